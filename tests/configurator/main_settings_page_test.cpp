// The main settings page: adapters, devices and modes from the Direct3D 8
// stand-in, the windowed and stencil boxes and the sensitivity track bar.
#include "configurator_fixture.h"

namespace cfgtest {
namespace {

using MainSettingsPageTest = ConfiguratorTest;

TEST_F(MainSettingsPageTest, ListsTheAdapterItsDevicesAndTheModesInRange) {
  // The modes are given unsorted. The list is expected by size and then by depth, so 640x480 with
  // 16 bpp comes before 32 bpp although it is set after it.
  kxp::d3dtest::SetDisplayModes({Mode(800, 600, D3DFMT_X8R8G8B8), Mode(640, 400, D3DFMT_R5G6B5),
                                 Mode(640, 480, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_R5G6B5),
                                 Mode(800, 600, D3DFMT_X8R8G8B8), Mode(1280, 1024, D3DFMT_X8R8G8B8),
                                 Mode(1024, 768, D3DFMT_R5G6B5), Mode(1024, 768, D3DFMT_X1R5G5B5)});
  Run([](ConfigDialog& d, HWND) {
    MainSettingsPage& p = d.MainPage();
    EXPECT_EQ(Entries(Item(p, IDC_ADAPTER)), std::vector<std::string>{"OpenGL display adapter"});
    EXPECT_EQ(Entries(Item(p, IDC_DEVICE)),
              (std::vector<std::string>{"HAL - hardware acceleration enabled", "REF - software emulation"}));
    // 640 x 400 is below the minimum height and 1280 x 1024 above the
    // maximum; the repeated 800 x 600 is dropped; two 16-bit formats of one
    // size make two entries.
    EXPECT_EQ(Entries(Item(p, IDC_MODE)),
              (std::vector<std::string>{"640x480 - 16 bpp", "640x480 - 32 bpp", "800x600 - 32 bpp",
                                        "1024x768 - 16 bpp", "1024x768 - 16 bpp"}));
    // The boxes are filled but disabled: the user can read the adapter and device, not change
    // them.
    EXPECT_FALSE(IsWindowEnabled(Item(p, IDC_ADAPTER)));
    EXPECT_FALSE(IsWindowEnabled(Item(p, IDC_DEVICE)));
    EXPECT_FALSE(IsWindowEnabled(Item(p, IDC_WINDOWED)));
    // The mode's own flag is true even though the windowed box is disabled; it follows the device
    // caps, not the box.
    EXPECT_TRUE(p.Adapters()[0]->devices[0]->modes[0].windowed);
  });
}

struct ModeChoice {
  const char* config;
  const char* selected;
};

TEST_F(MainSettingsPageTest, SelectsTheRecordsModeOrTheFirstEntry) {
  kxp::d3dtest::SetDisplayModes({Mode(640, 480, D3DFMT_R5G6B5), Mode(1024, 768, D3DFMT_X8R8G8B8),
                                 Mode(1280, 1024, D3DFMT_X8R8G8B8)});
  // Size and depth must all match. The second case differs from a listed mode only in depth, and
  // the third names a mode that is too high to be listed, so both fall back to entry 0.
  const ModeChoice cases[] = {
      {"XRes=1024\r\nYRes=768\r\nDepth=32\r\n", "1024x768 - 32 bpp"},
      {"XRes=1024\r\nYRes=768\r\nDepth=16\r\n", "640x480 - 16 bpp"},
      {"XRes=1280\r\nYRes=1024\r\nDepth=32\r\n", "640x480 - 16 bpp"},
  };
  for (const ModeChoice& c : cases) {
    WriteConfig(std::string("[Video]\r\n") + c.config);
    Run([&](ConfigDialog& d, HWND) { EXPECT_EQ(SelectedText(Item(d.MainPage(), IDC_MODE)), c.selected) << c.config; });
  }
}

TEST_F(MainSettingsPageTest, AWindowedRecordIsShownClearedAndSavedAsFullScreen) {
  WriteConfig("[Video]\r\nWindowed=1\r\n");
  Run([](ConfigDialog& d, HWND hwnd) {
    // The box is clear in spite of Windowed=1 and is disabled as well, so a save without any input
    // turns the record's 1 into 0.
    EXPECT_EQ(IsDlgButtonChecked(d.MainPage().GetSafeHwnd(), IDC_WINDOWED), static_cast<UINT>(BST_UNCHECKED));
    kxp::dialogstest::Click(GetDlgItem(hwnd, IDC_SAVE));
  });
  EXPECT_NE(SavedConfig().find("Windowed=0"), std::string::npos);
}

TEST_F(MainSettingsPageTest, TheTrackBarShowsAndSavesTheSensitivity) {
  Run([](ConfigDialog& d, HWND hwnd) {
    HWND track = Item(d.MainPage(), IDC_SENSITIVITY);
    // No config is written, so this is the default sensitivity of 0.5; the thumb stands at the
    // value times 100.
    EXPECT_EQ(SendMessageA(track, TBM_GETPOS, 0, 0), 50);
    EXPECT_EQ(SendMessageA(track, TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(SendMessageA(track, TBM_GETRANGEMAX, 0, 0), 100);
    EXPECT_EQ(SendMessageA(track, TBM_GETLINESIZE, 0, 0), 5);
    EXPECT_EQ(SendMessageA(track, TBM_GETPAGESIZE, 0, 0), 5);
    EXPECT_EQ(WindowText(Item(d.MainPage(), IDC_SENSITIVITY_TEXT)), "0.50");
    // Position 73 means 0.73. The label follows the thumb at once with two decimals, while the
    // file gets six decimals when saved.
    kxp::dialogstest::MoveThumb(track, 73);
    EXPECT_EQ(WindowText(Item(d.MainPage(), IDC_SENSITIVITY_TEXT)), "0.73");
    kxp::dialogstest::Click(GetDlgItem(hwnd, IDC_SAVE));
  });
  EXPECT_NE(SavedConfig().find("MouseSensitivity=0.730000"), std::string::npos);
}

struct Sensitivity {
  const char* text;
  int position;
};

TEST_F(MainSettingsPageTest, ABadSensitivityIsClampedIntoTheTrackBarsRange) {
  // The position is the value times 100, rounded and held within 1 to 100: 0.999 gives 99.9 and so
  // 100, and -3 gives -300 and so 1. 1e30 would overflow an int, so it has to be limited before
  // the conversion. NaN compares false with every bound, so it needs a path of its own to reach 1.
  const Sensitivity cases[] = {{"abc", 1}, {"-3", 1}, {"1e30", 100}, {"nan", 1}, {"0.999", 100}, {"0.01", 1}};
  for (const Sensitivity& c : cases) {
    WriteConfig(std::string("[Control]\r\nMouseSensitivity=") + c.text + "\r\n");
    Run([&](ConfigDialog& d, HWND) {
      EXPECT_EQ(SendMessageA(Item(d.MainPage(), IDC_SENSITIVITY), TBM_GETPOS, 0, 0), c.position) << c.text;
    });
  }
}

TEST_F(MainSettingsPageTest, WithoutDirect3DTheListsStayEmptyAndTheVideoValuesAreKept) {
  // This has to come before Run, since the lists are filled while the dialog opens.
  kxp::SetModuleMissing("d3d8.dll", true);
  // 1234 x 567 at 24 bits matches no mode set in these tests, so finding it in the saved file
  // shows that the record's values were kept and not replaced by a list entry.
  WriteConfig("[Video]\r\nXRes=1234\r\nYRes=567\r\nDepth=24\r\nUseHAL=1\r\n[Control]\r\nMouseSensitivity=0.9\r\n");
  Run([](ConfigDialog& d, HWND hwnd) {
    EXPECT_EQ(d.MainPage().EnumerateAdapters(), E_FAIL);
    EXPECT_TRUE(Entries(Item(d.MainPage(), IDC_ADAPTER)).empty());
    EXPECT_TRUE(Entries(Item(d.MainPage(), IDC_MODE)).empty());
    // With no mode to read, GetValues returns -1 and must leave the caller's record alone; the 1
    // in XRes would reveal a write.
    GameConfigIni probe;
    probe.XRes = 1;
    EXPECT_EQ(d.MainPage().GetValues(&probe), -1);
    EXPECT_EQ(probe.XRes, 1);
    kxp::dialogstest::Click(GetDlgItem(hwnd, IDC_SAVE));
  });
  std::string saved = SavedConfig();
  EXPECT_NE(saved.find("XRes=1234"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Depth=24"), std::string::npos);
  EXPECT_NE(saved.find("MouseSensitivity=0.900000"), std::string::npos);
}

TEST_F(MainSettingsPageTest, ANegativeAdapterSelectsNoneAndEmptiesTheLists) {
  // The device and mode lists depend on the selected adapter, so an index of -2 empties both.
  // XRes=999 must then outlast the save, as there is no mode to replace it.
  WriteConfig("[Video]\r\nAdapter=-2\r\nXRes=999\r\n");
  Run([](ConfigDialog& d, HWND hwnd) {
    EXPECT_EQ(Selection(Item(d.MainPage(), IDC_ADAPTER)), CB_ERR);
    EXPECT_TRUE(Entries(Item(d.MainPage(), IDC_DEVICE)).empty());
    EXPECT_TRUE(Entries(Item(d.MainPage(), IDC_MODE)).empty());
    kxp::dialogstest::Click(GetDlgItem(hwnd, IDC_SAVE));
  });
  EXPECT_NE(SavedConfig().find("XRes=999"), std::string::npos);
}

TEST_F(MainSettingsPageTest, DeviceCapsDecideTheDevicesAndTheWindowedFlag) {
  // Starting from the default profile keeps all other caps as they were, so the results come from
  // these two changes.
  kxp::d3dtest::CapsProfile caps = kxp::d3dtest::DefaultCapsProfile();
  caps.halAvailable = false;
  caps.canRenderWindowed = false;
  kxp::d3dtest::SetCapsProfile(caps);
  WriteConfig("[Video]\r\nUseHAL=1\r\n");
  Run([](ConfigDialog& d, HWND hwnd) {
    EXPECT_EQ(Entries(Item(d.MainPage(), IDC_DEVICE)), std::vector<std::string>{"REF - software emulation"});
    for (const DisplayMode& m : d.MainPage().Adapters()[0]->devices[0]->modes) EXPECT_FALSE(m.windowed);
    kxp::dialogstest::Click(GetDlgItem(hwnd, IDC_SAVE));
  });
  // REF is the only device left to select, so the save replaces the record's UseHAL=1 with 0.
  EXPECT_NE(SavedConfig().find("UseHAL=0"), std::string::npos);
}

TEST_F(MainSettingsPageTest, ModesOutsideTheHeightsLeaveNoDevice) {
  kxp::d3dtest::SetDisplayModes({Mode(320, 240, D3DFMT_R5G6B5), Mode(640, 400, D3DFMT_X8R8G8B8)});
  Run([](ConfigDialog& d, HWND) {
    // The adapter itself stays in the table. Heights 240 and 400 are both too low, and a device
    // left without modes is dropped, so the mode list has nothing to show either.
    EXPECT_TRUE(d.MainPage().Adapters()[0]->devices.empty());
    EXPECT_TRUE(Entries(Item(d.MainPage(), IDC_DEVICE)).empty());
    EXPECT_TRUE(Entries(Item(d.MainPage(), IDC_MODE)).empty());
  });
}

TEST_F(MainSettingsPageTest, MoreModesThanTheTableHoldsAreCutAtOneHundred) {
  std::vector<D3DDISPLAYMODE> many;
  // Each width from 640 to 939 occurs once and the heights run from 480 to 679, so no mode is
  // dropped as a duplicate or for its height. Only the table's limit can bring 300 down to 100.
  for (UINT i = 0; i < 300; ++i) many.push_back(Mode(640 + i, 480 + (i % 200), i % 2 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8));
  kxp::d3dtest::SetDisplayModes(many);
  Run([](ConfigDialog& d, HWND) {
    EXPECT_EQ(d.MainPage().Adapters()[0]->devices[0]->modes.size(), 100u);
    EXPECT_EQ(Entries(Item(d.MainPage(), IDC_MODE)).size(), 100u);
  });
}

}  // namespace
}  // namespace cfgtest
