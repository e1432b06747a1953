// The base of the menu screens: a parentless window registered with the menu
// window manager, laid out on the 800 x 600 design screen, scaled and
// centred on the render target, with pictures per interface language.
#pragma once

#include <string>

#include "Window.h"

class MenuWinMgr;

class MenuWindow : public Window {
 public:
  // A window at (0, 0) without parent, registered with the manager
  // (AddWindow), then laid out.
  MenuWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height,
             const std::string& backgroundFile);

  // FitToScreen on the design screen.
  virtual void AdjustLayout();
  // Stores the language; screens reload their pictures, then AdjustLayout.
  virtual void SetLanguage(const std::string& language);
  // The active screen's step each menu frame; nothing in the base.
  virtual void Tick(double frameTime);
  // Runs the command of a "btnCancel" button; false when there is none.
  bool OnCancel() override;

  // Replaces the background with the picture at the base size (a larger
  // picture is cropped); placed by the next layout.
  void SetBackground(const std::string& file);

  MenuWinMgr* GetManager() const { return manager_; }
  const std::string& GetLanguage() const { return language_; }

 private:
  MenuWinMgr* manager_;
  std::string language_;
};
