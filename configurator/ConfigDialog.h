// The configurator's main dialog: banner, the two settings pages on a tab
// control, and the Reset keys, Save, Launch game, Support and Exit buttons.
#pragma once

#include <commctrl.h>
#include <kxp/dlgframe.h>

#include <string>

#include "GameConfig.h"
#include "GameSettingsPage.h"
#include "MainSettingsPage.h"

class ConfigDialog : public kxp::Dialog {
 public:
  ConfigDialog();
  ~ConfigDialog() override;

  // Hides both pages and shows the given one; nothing without a page.
  void ShowPage(kxp::Dialog* page);

  MainSettingsPage& MainPage() { return mainPage_; }
  GameSettingsPage& GamePage() { return gamePage_; }
  GameConfigIni& Config() { return config_; }
  const std::string& ProgramFolder() const { return folder_; }

 protected:
  BOOL OnInitDialog() override;
  const MessageEntry* GetMessageMap() const override;

 private:
  MessageHandler OnPaint, OnQueryDragIcon, OnSetFocus, OnActivate, OnTabChanged, OnSysCommand;
  MessageHandler OnExit, OnSave, OnLaunchGame, OnSupport, OnResetKeys;  // the buttons

  // The duplicate check, then the pages into the record and the record into
  // Config.ini. False when duplicates refused the save.
  bool StoreSettings();
  void ShowError(const std::string& text);

  MainSettingsPage mainPage_;
  GameSettingsPage gamePage_;
  GameConfigIni config_;
  HIMAGELIST images_ = nullptr;
  std::string folder_;        // the program's folder, Windows-shaped, no trailing backslash
  std::string settingsPath_;  // folder + "\" + Config.ini
  kxp::Dialog* lastPage_ = nullptr;
  HICON icon_ = nullptr;
};
