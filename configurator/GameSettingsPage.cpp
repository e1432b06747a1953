// The game settings page: language box, binding boxes filled from the key
// list, and the duplicate check made before saving.
#include "GameSettingsPage.h"

#include "KeyList.h"
#include "resource.h"

namespace {
// Moves the language and the bindings between a settings record and the combo boxes. OnInitDialog
// has to run first, because it collects the box handles that the other methods send messages to.
// SetValues keeps the record's pointer for ResetKeys, so the record must outlive that use. A
// binding is selected by its index in keylist::kKeys, which holds only while the boxes keep their
// rows in the order added.
constexpr int kLanguageCount = 2;  // English, German: the template's entries
}

// Some numbers also belong to main dialog controls (1019 is IDC_RESET_KEYS); lookups go through
// this dialog, so they don't clash.
const int GameSettingsPage::kKeyBoxIds[GameConfig::KeyCount] = {
    1008, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1019, 1022, 1023, 1024, 1025, 1018, 1026, 1027};

GameSettingsPage::GameSettingsPage() : kxp::Dialog(IDD_GAME_SETTINGS) {}

BOOL GameSettingsPage::OnInitDialog() {
  kxp::Dialog::OnInitDialog();
  for (int i = 0; i < GameConfig::KeyCount; ++i) boxes_[i] = GetDlgItem(kKeyBoxIds[i]);
  return TRUE;
}

void GameSettingsPage::SetValues(GameConfig* config) {
  config_ = config;
  int language = config->UILanguage >= 0 && config->UILanguage < kLanguageCount ? config->UILanguage : 0;
  SendDlgItemMessageA(GetSafeHwnd(), IDC_LANGUAGE, CB_SETCURSEL, language, 0);
  for (HWND box : boxes_) {
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    for (const keylist::KeyEntry& k : keylist::kKeys) {
      LRESULT at = SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(k.text));
      SendMessageA(box, CB_SETITEMDATA, at, k.value);
    }
  }
  for (int i = 0; i < GameConfig::KeyCount; ++i) keys_[i] = config->keys[i];
  SelectBindings();
}

// A binding missing from the list gives -1, which makes CB_SETCURSEL clear the box.
void GameSettingsPage::SelectBindings() {
  for (int i = 0; i < GameConfig::KeyCount; ++i)
    SendMessageA(boxes_[i], CB_SETCURSEL, keylist::IndexOfBinding(keys_[i]), 0);
}

void GameSettingsPage::GetValues(GameConfig* config) {
  config->UILanguage = static_cast<int>(SendDlgItemMessageA(GetSafeHwnd(), IDC_LANGUAGE, CB_GETCURSEL, 0, 0));
  for (int i = 0; i < GameConfig::KeyCount; ++i) {
    LRESULT sel = SendMessageA(boxes_[i], CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR) continue;  // an unknown binding stays as it was read
    keys_[i] = static_cast<int>(SendMessageA(boxes_[i], CB_GETITEMDATA, sel, 0));
    config->keys[i] = keys_[i];
  }
}

// Compares rows, not texts: the two "Delete" entries are rows 2 and 9 and don't collide.
HWND GameSettingsPage::FindDuplicateKey() const {
  for (int i = 0; i < GameConfig::KeyCount - 1; ++i) {
    LRESULT a = SendMessageA(boxes_[i], CB_GETCURSEL, 0, 0);
    for (int j = i + 1; j < GameConfig::KeyCount; ++j)
      if (SendMessageA(boxes_[j], CB_GETCURSEL, 0, 0) == a) return boxes_[j];
  }
  return nullptr;
}

// Changes the record at once, without waiting for GetValues; before SetValues it does nothing.
void GameSettingsPage::ResetKeys() {
  if (!config_) return;
  config_->SetDefaultKeys();
  for (int i = 0; i < GameConfig::KeyCount; ++i) keys_[i] = config_->keys[i];
  SelectBindings();
}
