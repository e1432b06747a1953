// The in-game overlay: a frame over the screen, health and mana bars, an
// oxygen bar shown while air runs low, and the weapon and potion icons with
// their numbers.
#pragma once

#include <string>

#include "ImageList.h"
#include "Window.h"

class GfxProgressBar;
class Image;

class GameHUD : public Window {
 public:
  GameHUD(IDirect3DDevice8* device, const std::string& name);
  ~GameHUD() override;

  // Each sets its bar (clamped to 0..100) and gives the bar's value.
  int SetHealth(int percent);
  int SetMana(int percent);
  int SetOxygen(int percent);
  void ShowOxygen(bool show);
  // A new count composes its number picture; the same count does nothing.
  void SetHealthPotions(int count);
  void SetManaPotions(int count);
  // Shows icon index and its number (index + 1); an index outside the icons
  // keeps the icon shown and shows 0. Gives the resulting index.
  int SetWeapon(int index);
  bool AddWeaponIcon(const std::string& file, float width, float height);
  void ClearWeaponIcons();

  void SetScale(float sx, float sy) override;
  void Draw() override;

  GfxProgressBar* GetHealthBar() const { return health_; }
  const ImageList& GetWeaponIcons() const { return weapons_; }
  Image* GetWeaponNumber() const { return weaponNumber_; }
  Image* GetHealthNumber() const { return healthNumber_; }
  Image* GetManaNumber() const { return manaNumber_; }
  // How many number pictures were composed so far.
  int GetComposedCount() const { return composed_; }

 private:
  // The number in glyphs of the digit picture on a blank 32 x 16 picture,
  // placed at (x, y) on the design screen; null without digits.
  Image* ComposeNumber(int number, float x, float y);
  void SetDepths();
  int SetBar(GfxProgressBar* bar, int percent);

  GfxProgressBar* health_ = nullptr;
  GfxProgressBar* mana_ = nullptr;
  GfxProgressBar* oxygen_ = nullptr;
  int healthPotions_ = -1;  // the counts shown
  int manaPotions_ = -1;
  Image* healthIcon_ = nullptr;
  Image* healthNumber_ = nullptr;
  Image* manaIcon_ = nullptr;
  Image* manaNumber_ = nullptr;
  ImageList weapons_;
  Image* weaponNumber_ = nullptr;
  Image* digits_ = nullptr;  // not drawn
  int composed_ = 0;
};
