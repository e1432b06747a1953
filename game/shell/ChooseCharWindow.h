// The hero choice: one button a hero class, enabled as the level offers the
// hero, and a tip picture of the hovered hero.
#pragma once

#include "MenuWindow.h"

class HeroesManager;

class ChooseCharWindow : public MenuWindow {
 public:
  ChooseCharWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height,
                   HeroesManager* heroes);
  void SetLanguage(const std::string& language) override;
  // Enables the hero buttons; the hover is kept.
  void OnShow() override;
  // Shows the hovered hero's tip, or "tipEmpty".
  void OnHoverChanged(Window* hover) override;

  Window* GetShownTip() const { return shownTip_; }

 private:
  HeroesManager* heroes_;
  Window* shownTip_ = nullptr;
};
