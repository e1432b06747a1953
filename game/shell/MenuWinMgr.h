// The game's menu window manager: the window manager of the menu screens,
// with their language, per-frame step and Escape handling.
#pragma once

#include <string>

#include "WinMgr.h"

class MenuWinMgr : public WinMgr {
 public:
  // Every registered screen reloads its pictures for the language.
  virtual void SetLanguage(const std::string& language);
  // The language of the table; an index outside 0..1 gives "English".
  virtual void SetLanguageIndex(int index);
  // False with no active window, else the active window's OnCancel.
  virtual bool OnCancel();

  // The active screen's Tick; frameTime in ticks of 1/60 s.
  void Update(double frameTime);
};
