// The dialog layer under the configurator: notifications only for a person's
// actions, templates, dialog units, and bad settings files handled.
#include "configurator_fixture.h"

namespace cfgtest {
namespace {

using DialogLayerTest = ConfiguratorTest;

TEST_F(DialogLayerTest, OnlyAPersonsPickNotifies) {
  Run([](ConfigDialog& d, HWND) {
    HWND windowed = Item(d.MainPage(), IDC_WINDOWED);
    HWND modes = Item(d.MainPage(), IDC_MODE);
    // The box is enabled and checked by hand, a state the mode handler would undo. If it survives
    // the message below, the handler did not run; the later pick by a person disables and clears
    // it.
    EnableWindow(windowed, TRUE);
    CheckDlgButton(d.MainPage().GetSafeHwnd(), IDC_WINDOWED, BST_CHECKED);
    SendMessageA(modes, CB_SETCURSEL, 1, 0);  // the program's choice: no CBN_SELCHANGE
    EXPECT_TRUE(IsWindowEnabled(windowed));
    EXPECT_EQ(IsDlgButtonChecked(d.MainPage().GetSafeHwnd(), IDC_WINDOWED), static_cast<UINT>(BST_CHECKED));
    kxp::dialogstest::PickItem(modes, 2);  // a person's: the mode handler runs
    EXPECT_FALSE(IsWindowEnabled(windowed));
    EXPECT_EQ(IsDlgButtonChecked(d.MainPage().GetSafeHwnd(), IDC_WINDOWED), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(Selection(modes), 2);
    // Disabled controls ignore a person.
    kxp::dialogstest::PickItem(Item(d.MainPage(), IDC_ADAPTER), 0);
    kxp::dialogstest::Click(windowed);
    EXPECT_EQ(IsDlgButtonChecked(d.MainPage().GetSafeHwnd(), IDC_WINDOWED), static_cast<UINT>(BST_UNCHECKED));
  });
}

TEST_F(DialogLayerTest, TemplatesMapDialogUnitsAndAMissingOneFails) {
  // No template has the id 999. The modal call reports that with -1 and the modeless one with a
  // null window.
  EXPECT_EQ(DialogBoxParamA(kxp::ProgramInstance(), MAKEINTRESOURCEA(999), nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(CreateDialogParamA(kxp::ProgramInstance(), MAKEINTRESOURCEA(999), nullptr, nullptr, 0), nullptr);
  Run([](ConfigDialog&, HWND hwnd) {
    // At base units of 6 x 13 this becomes 438, 65, 513, 91, so the Save button is expected 75
    // pixels wide.
    RECT r{292, 40, 342, 56};
    ASSERT_TRUE(MapDialogRect(hwnd, &r));
    RECT save;
    GetWindowRect(GetDlgItem(hwnd, IDC_SAVE), &save);
    RECT dialog;
    GetClientRect(hwnd, &dialog);
    // GetWindowRect answers in screen coordinates, so the client area's origin is subtracted to
    // compare with the mapped rectangle.
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(save.left - origin.x, r.left);
    EXPECT_EQ(save.top - origin.y, r.top);
    EXPECT_EQ(save.right - save.left, r.right - r.left);
    // The tab order starts at "Reset keys" and skips the disabled lists.
    EXPECT_EQ(GetNextDlgTabItem(hwnd, nullptr, FALSE), GetDlgItem(hwnd, IDC_TAB));
  });
}

// Goes through an empty file, plain garbage, numbers far out of range, and a language and keys
// that make no sense. Opening must still leave a language selected and the slider within 1 to 100.
TEST_F(DialogLayerTest, BrokenSettingsFilesOpenWithSaneValues) {
  const char* files[] = {
      "",
      "garbage\r\n[[[\r\n=\r\nno equals sign\r\n\x01\x02\xff\r\n",
      ("[Video]\r\nAdapter=99999999999\r\nXRes=-5\r\nYRes=2147483647\r\nDepth=-1\r\n"
       "[Control]\r\nUILanguage=-3\r\nkey00=2147483647\r\nkey01=-2147483648\r\nMouseSensitivity=-1e308\r\n"),
      "[Control]\r\nUILanguage=7\r\nkey03=0\r\nkey09=abc\r\n",
  };
  for (const char* text : files) {
    // Replaces what the previous round saved, so each text is read on its own.
    WriteConfig(text);
    Run([&](ConfigDialog& d, HWND hwnd) {
      // A language number without an entry, such as -3 or 7, would leave the list with no
      // selection, seen here as -1.
      EXPECT_GE(Selection(Item(d.GamePage(), IDC_LANGUAGE)), 0) << text;
      LRESULT pos = SendMessageA(Item(d.MainPage(), IDC_SENSITIVITY), TBM_GETPOS, 0, 0);
      EXPECT_TRUE(pos >= 1 && pos <= 100) << text;
      // Saving also has to get through with the values that came from the broken file.
      kxp::dialogstest::Click(GetDlgItem(hwnd, IDC_SAVE));
    });
  }
}

}  // namespace
}  // namespace cfgtest
