// Runs the configurator's dialog headless with its program file in a fresh
// temporary folder: a test writes Config.ini there, acts inside the modal
// hook and reads back what was saved.
#pragma once

#include <commctrl.h>
#include <kxp/d3d_test.h>
#include <kxp/dialogs_test.h>
#include <kxp/modules_test.h>
#include <kxp/program.h>
#include <kxp/program_test.h>
#include <kxp/shell_test.h>
#include <kxp/window_test.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ConfigDialog.h"
#include "file_text.h"
#include "resource.h"
#include "temp_folder.h"

namespace cfgtest {

// Base of the configurator's dialog tests. SetUp points the program path into a fresh folder,
// WriteConfig prepares the settings there, Run opens the dialog and calls the test's action from
// the modal hook, and SavedConfig reads the result. The hook, program path, message boxes and
// display settings belong to the process, so TearDown resets them for the next test.
class ConfiguratorTest : public kxtest::TempFolderTest {
 protected:
  ConfiguratorTest() : kxtest::TempFolderTest("kx_cfg_") {}

  void SetUp() override {
    kxtest::TempFolderTest::SetUp();
    // Needs dir_, so the base class must have made the folder first.
    PlaceProgramIn(dir_);
    kxp::ClearMessageBoxes();
  }

  void TearDown() override {
    kxp::dialogstest::SetModalHook(nullptr);
    kxp::SetProgramPath(nullptr);
    kxp::ClearMissingModules();
    kxp::ClearMessageBoxes();
    kxp::d3dtest::ResetDisplayModes();
    kxp::d3dtest::ResetCapsProfile();
    kxtest::TempFolderTest::TearDown();
  }

  void PlaceProgramIn(const std::filesystem::path& folder) {
    // The program file itself is not created here; only its path counts, and ConfigPath takes the
    // folder from it.
    program_ = (folder / "VarnConfigurator").string();
    kxp::SetProgramPath(program_.c_str());
  }

  std::filesystem::path ConfigPath() const {
    return std::filesystem::path(program_).parent_path() / "Config.ini";
  }

  // Binary mode keeps the "\r\n" of the tests as written. The stream is a temporary, so the file
  // is closed before the dialog can read it.
  void WriteConfig(const std::string& text) { std::ofstream(ConfigPath(), std::ios::binary) << text; }
  std::string SavedConfig() const { return kxtest::FileText(ConfigPath()); }

  // Runs ConfigDialog modally; act runs while it is open. Returns its result.
  INT_PTR Run(const std::function<void(ConfigDialog&, HWND)>& act = nullptr) {
    ConfigDialog dialog;
    // The hook refers to the local dialog and to act, so it must be removed before this method
    // returns.
    kxp::dialogstest::SetModalHook([&](HWND hwnd) {
      if (act) act(dialog, hwnd);
    });
    INT_PTR r = dialog.DoModal();
    kxp::dialogstest::SetModalHook(nullptr);
    return r;
  }

  std::string program_;
};

// The entries of a drop-down list, in order.
inline std::vector<std::string> Entries(HWND combo) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // CB_GETLBTEXT takes no buffer size, so entries must be shorter than 256 characters.
    char text[256] = {};
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

inline int Selection(HWND combo) { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }

inline std::string SelectedText(HWND combo) {
  int sel = Selection(combo);
  // Without a selection CB_GETCURSEL gives CB_ERR, which is -1, and there is no entry to ask for.
  if (sel < 0) return "";
  char text[256] = {};
  SendMessageA(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text));
  return text;
}

inline std::string WindowText(HWND hwnd) {
  char text[256] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

inline HWND Item(kxp::Dialog& d, int id) { return GetDlgItem(d.GetSafeHwnd(), id); }

inline HWND KeyBox(ConfigDialog& d, int binding) {
  // The binding indexes the table of control ids unchecked, so it must be a valid position there.
  return Item(d.GamePage(), GameSettingsPage::kKeyBoxIds[binding]);
}

inline D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f) { return D3DDISPLAYMODE{w, h, 60, f}; }

}  // namespace cfgtest
