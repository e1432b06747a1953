// The configurator's main dialog run headless: its pages and tabs, saving,
// launching the game, the support page and closing.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <kxp/resources.h>

#include "ConfigApp.h"
#include "GameConfig.h"
#include "configurator_fixture.h"

namespace cfgtest {
namespace {

using ConfigDialogTest = ConfiguratorTest;
using kxp::dialogstest::Click;

TEST_F(ConfigDialogTest, StartShowsTheMainPageOnTheFirstOfTwoTabs) {
  Run([this](ConfigDialog& d, HWND hwnd) {
    HWND tab = GetDlgItem(hwnd, IDC_TAB);
    EXPECT_EQ(WindowText(hwnd), "Tale of Varn config");
    EXPECT_EQ(kxp::dialogstest::TabText(tab, 0), "Main Settings");
    EXPECT_EQ(kxp::dialogstest::TabText(tab, 1), "Game Settings");
    EXPECT_EQ(kxp::dialogstest::TabImage(tab, 0), 0);
    EXPECT_EQ(kxp::dialogstest::TabImage(tab, 1), 1);
    EXPECT_TRUE(IsWindowVisible(d.MainPage().GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(d.GamePage().GetSafeHwnd()));
    // The pages are children of the tab control, not of the dialog, so their positions are
    // measured from the tab below.
    EXPECT_EQ(GetParent(d.MainPage().GetSafeHwnd()), tab);

    // Both pages sit at x 4 and 2 below the tab row.
    RECT area;
    GetClientRect(tab, &area);
    // With FALSE the message turns the control's whole rectangle into the area left for pages, so
    // area.top becomes the height of the tab row.
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (HWND page : {d.MainPage().GetSafeHwnd(), d.GamePage().GetSafeHwnd()}) {
      RECT tr, pr;
      // Window rectangles are in screen coordinates; subtracting the tab's corner from the page's
      // gives the offset inside the tab.
      GetWindowRect(tab, &tr);
      GetWindowRect(page, &pr);
      EXPECT_EQ(pr.left - tr.left, 4);
      EXPECT_EQ(pr.top - tr.top, area.top + 2);
    }
    // The tab images: the mask colour (0, 128, 128) is transparent.
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(tab, TCM_GETIMAGELIST, 0, 0));
    EXPECT_EQ(ImageList_GetImageCount(images), 2);
    // Pixel (0, 0) has the mask colour and must come back as 0, alpha included, while (5, 5)
    // belongs to the picture and must have full alpha.
    EXPECT_EQ(kxp::dialogstest::ImagePixel(images, 0, 0, 0), 0u);
    EXPECT_EQ(kxp::dialogstest::ImagePixel(images, 0, 5, 5) >> 24, 0xFFu);

    // The dialog is 352 x 274 dialog units: 528 x 445 pixels of client area
    // at the headless base units 6 x 13.
    RECT client;
    GetClientRect(hwnd, &client);
    // Horizontal units are a quarter of the base width and vertical ones an eighth of the base
    // height: 352 * 6 / 4 = 528 and 274 * 13 / 8 = 445.25, rounded to 445.
    EXPECT_EQ(client.right, 528);
    EXPECT_EQ(client.bottom, 445);
    EXPECT_EQ(d.Config().GetFileName(), kxp::ToWindowsPath(ConfigPath().string()));
  });
}

// One edit is made on each page with a switch in between, and Save is clicked while the game page
// is hidden. Both edits must reach the file, so switching may hide a page but must not lose the
// state of its controls.
TEST_F(ConfigDialogTest, TabsSwitchPagesAndKeepTheEditsOfBoth) {
  Run([](ConfigDialog& d, HWND hwnd) {
    HWND tab = GetDlgItem(hwnd, IDC_TAB);
    Click(Item(d.MainPage(), IDC_STENCIL));  // stencil shadows default on: now off
    kxp::dialogstest::PickTab(tab, 1);
    EXPECT_FALSE(IsWindowVisible(d.MainPage().GetSafeHwnd()));
    EXPECT_TRUE(IsWindowVisible(d.GamePage().GetSafeHwnd()));
    kxp::dialogstest::PickItem(Item(d.GamePage(), IDC_LANGUAGE), 1);
    kxp::dialogstest::PickTab(tab, 0);
    EXPECT_TRUE(IsWindowVisible(d.MainPage().GetSafeHwnd()));
    Click(GetDlgItem(hwnd, IDC_SAVE));
  });
  // Save leaves the dialog open, and the file is read after Run has returned, so this also shows
  // that ending the dialog does not undo the save.
  std::string saved = SavedConfig();
  EXPECT_NE(saved.find("StencilShadows=0"), std::string::npos) << saved;
  EXPECT_NE(saved.find("UILanguage=1"), std::string::npos) << saved;
}

// Checks the round trip in two ways: a second save must produce the same text as the first, and a
// separate GameConfigIni must read back the values the dialog held.
TEST_F(ConfigDialogTest, SaveWritesWhatTheGameReadsBackUnchangedAndStaysOpen) {
  WriteConfig("[Control]\r\nMouseSensitivity=0.57\r\nkey05=44\r\nSwapYAxis=1\r\n");
  GameConfigIni shown;
  Run([&](ConfigDialog& d, HWND hwnd) {
    Click(GetDlgItem(hwnd, IDC_SAVE));
    std::string first = SavedConfig();
    Click(GetDlgItem(hwnd, IDC_SAVE));
    EXPECT_EQ(SavedConfig(), first);
    EXPECT_FALSE(kxp::dialogstest::Ended(hwnd));
    // The dialog lives inside Run and is gone when it returns, so its settings are copied out for
    // the comparisons below.
    shown.CopyFrom(d.Config());
  });
  GameConfigIni read;
  read.SetFileName(ConfigPath().string());
  read.Read();
  EXPECT_FLOAT_EQ(read.MouseSensitivity, 0.57f);  // rounded to position 57, not cut to 56
  EXPECT_EQ(read.keys[5], 44);
  EXPECT_TRUE(read.SwapYAxis);
  EXPECT_EQ(read.Windowed, 0);
  EXPECT_EQ(read.XRes, shown.XRes);
  EXPECT_EQ(read.Depth, shown.Depth);
  for (int i = 0; i < GameConfig::KeyCount; ++i) EXPECT_EQ(read.keys[i], shown.keys[i]) << i;
  EXPECT_TRUE(kxp::MessageBoxes().empty());
}

// Three endings give IDCANCEL: the Exit button, the close box, and a run in which the hook does
// nothing. No file existed beforehand, so its absence at the end proves that none of them wrote
// one.
TEST_F(ConfigDialogTest, ExitAndTheCloseBoxCancelAndWriteNothing) {
  EXPECT_EQ(Run([](ConfigDialog&, HWND hwnd) { Click(GetDlgItem(hwnd, IDC_EXIT)); }), IDCANCEL);
  EXPECT_EQ(Run([](ConfigDialog&, HWND hwnd) { kxp::dialogstest::PressCloseBox(hwnd); }), IDCANCEL);
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
}

TEST_F(ConfigDialogTest, AFailedWriteIsReportedAndTheDialogStays) {
  std::filesystem::create_directory(ConfigPath());  // a folder where the file should go
  Run([](ConfigDialog&, HWND hwnd) {
    Click(GetDlgItem(hwnd, IDC_SAVE));
    EXPECT_FALSE(kxp::dialogstest::Ended(hwnd));
  });
  ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
  EXPECT_EQ(kxp::MessageBoxes()[0].caption, "Error");
  EXPECT_NE(kxp::MessageBoxes()[0].text.find("could not be saved"), std::string::npos);
  // The type also carries button flags, so the mask isolates the icon before comparing.
  EXPECT_EQ(kxp::MessageBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
}

TEST_F(ConfigDialogTest, LaunchWritesTheSettingsAndStartsTheGameInItsFolder) {
  std::filesystem::path folder = dir_ / "Varn";  // not the current folder
  std::filesystem::create_directory(folder);
  PlaceProgramIn(folder);
  std::filesystem::path mark = dir_ / "started";
  std::filesystem::path game = folder / "TaleOfVarn";
  std::ofstream(game) << "#!/bin/sh\npwd > '" << mark.string() << ".tmp'; mv '" << mark.string() << ".tmp' '"
                      << mark.string() << "'\n";
  // Without the execute permission the script could not be started as a program.
  chmod(game.c_str(), 0755);
  EXPECT_EQ(Run([](ConfigDialog&, HWND hwnd) { Click(GetDlgItem(hwnd, IDC_LAUNCH)); }), IDOK);
  EXPECT_TRUE(std::filesystem::exists(folder / "Config.ini"));
  // Up to a minute: a loaded machine may take seconds to start a program.
  for (int i = 0; i < 6000 && !std::filesystem::exists(mark); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The script's pwd ends with a newline. Its output must name the program's folder, not the one
  // the tests run in.
  EXPECT_EQ(kxtest::FileText(mark), folder.string() + "\n");
  EXPECT_TRUE(kxp::MessageBoxes().empty());
}

// A failed start is reported once but does not change the outcome: the dialog ends with IDOK, and
// the settings are in the file all the same.
TEST_F(ConfigDialogTest, LaunchWithoutTheGameSaysSoAndStillEnds) {
  EXPECT_EQ(Run([](ConfigDialog&, HWND hwnd) { Click(GetDlgItem(hwnd, IDC_LAUNCH)); }), IDOK);
  ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
  EXPECT_NE(kxp::MessageBoxes()[0].text.find("could not be started"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(ConfigPath()));
}

TEST_F(ConfigDialogTest, AProgramPathLongerThanTheOldBuffersKeepsItsWholeFolder) {
  std::filesystem::path deep = dir_;
  // Six nested names of 60 letters add 366 characters with their separators, well past 261, while
  // each name stays within what a file system allows for one component.
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  PlaceProgramIn(deep);
  ASSERT_GT(kxp::ToWindowsPath(program_).size(), 261u);
  Run([](ConfigDialog&, HWND hwnd) { Click(GetDlgItem(hwnd, IDC_SAVE)); });
  EXPECT_TRUE(std::filesystem::exists(deep / "Config.ini"));
}

TEST_F(ConfigDialogTest, SupportOpensThePageShippedBesideTheProgram) {
  Run([](ConfigDialog&, HWND hwnd) { Click(GetDlgItem(hwnd, IDC_SUPPORT)); });
  ASSERT_EQ(kxp::MessageBoxes().size(), 1u);  // not shipped: said so
  EXPECT_NE(kxp::MessageBoxes()[0].text.find("Support.html"), std::string::npos);

  std::ofstream(dir_ / "Support.html") << "<html></html>";
  // The fixture does not clear the list of opened files, so an earlier test may have left entries;
  // the check is for one more than before.
  size_t before = kxp::ShellExecuted().size();
  Run([](ConfigDialog&, HWND hwnd) { Click(GetDlgItem(hwnd, IDC_SUPPORT)); });
  auto opened = kxp::ShellExecuted();
  ASSERT_EQ(opened.size(), before + 1);
  EXPECT_EQ(opened.back().file, "file://" + (dir_ / "Support.html").string());
}

TEST_F(ConfigDialogTest, TheApplicationRunsTheDialogAndReportsAMissingTemplate) {
  // InitInstance returns false even after a normal run, so the outcome has to be read from
  // LastResult. No hook is set here, and the dialog ends with IDCANCEL as it does for Run without
  // an action.
  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_EQ(theApp.LastResult(), IDCANCEL);

  kxp::ProgramResources saved = kxp::CurrentProgramResources();
  kxp::ProgramResources none = saved;
  // With a count of zero no dialog template can be found, though the rest of the resources stay in
  // place.
  none.dialogCount = 0;
  kxp::SetProgramResources(none);
  EXPECT_FALSE(theApp.InitInstance());
  // The resources are shared by the whole process, so they are put back before the checks: a
  // failing ASSERT would return early and leave later tests without templates.
  kxp::SetProgramResources(saved);
  EXPECT_EQ(theApp.LastResult(), -1);
  ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
  EXPECT_NE(kxp::MessageBoxes()[0].text.find("template is missing"), std::string::npos);
}

}  // namespace
}  // namespace cfgtest
