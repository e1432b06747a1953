// The HUD: its parts, numbers composed from glyphs, and drawing.
#include "GameHUD.h"

#include <d3dx8.h>

#include <string>

#include "GameGlobals.h"
#include "GfxProgressBar.h"
#include "Image.h"

namespace {

constexpr float kBackDepth = 0.1f, kFrontDepth = 0.09f, kDigitsDepth = 0.5f;
constexpr int kBarLong = 256, kBarShort = 64, kBarMinimum = 0, kBarMaximum = 100;
constexpr int kBarMarginAlong = 59, kBarMarginAcross = 19;
constexpr int kSideBarY = (DesignScreenHeight - kBarLong) / 2;
constexpr int kHealthX = 16, kManaX = DesignScreenWidth - kBarShort - kHealthX, kOxygenY = 16;
constexpr int kOxygenX = (DesignScreenWidth - kBarLong) / 2;
constexpr float kNumberDown = 6;               // below the icons' row
constexpr float kCountRight = 64 - 20;         // right of a potion icon
constexpr float kWeaponNumberRight = 64 - 20 * 0.5f - 2;
constexpr float kNumberWidth = 32, kNumberHeight = 16;
constexpr int kGlyphWidth = 6, kGlyphHeight = 9, kGlyphCount = 10;

std::string Hud(const char* file) { return HudFolder + "\\" + file; }

// Clear in every texel.
VOID FillClear(D3DXVECTOR4* out, D3DXVECTOR2*, D3DXVECTOR2*, LPVOID) { *out = D3DXVECTOR4(0, 0, 0, 0); }

}  // namespace

GameHUD::GameHUD(IDirect3DDevice8* device, const std::string& name)
    : Window(device, nullptr, name, 0, 0, DesignScreenWidth, DesignScreenHeight, "Gfx\\Hud\\Corners.png"),
      weapons_(device, 0) {
  if (Image* back = GetBackground()) back->SetDepth(kBackDepth);
  health_ = new GfxProgressBar(device, this, "healthBar", kHealthX, kSideBarY, kBarShort, kBarLong,
                               Hud("ProgressBackV.png"), Hud("ProgressBarHealth.png"), kBarMarginAcross,
                               kBarMarginAlong, kBarMinimum, kBarMaximum, false);
  mana_ = new GfxProgressBar(device, this, "manaBar", kManaX, kSideBarY, kBarShort, kBarLong, Hud("ProgressBackV.png"),
                             Hud("ProgressBarMana.png"), kBarMarginAcross, kBarMarginAlong, kBarMinimum, kBarMaximum,
                             false);
  oxygen_ = new GfxProgressBar(device, this, "oxygenBar", kOxygenX, kOxygenY, kBarLong, kBarShort,
                               Hud("ProgressBackH.png"), Hud("ProgressBarOxygen.png"), kBarMarginAlong,
                               kBarMarginAcross, kBarMinimum, kBarMaximum, true);
  weapons_.SetPosition(HudWeaponSlotX, HudSlotsY, kBackDepth);
  healthIcon_ = Image::CreateFromFile(device, Hud("HBottle.png"), HudHealthPotionX, HudSlotsY, kBackDepth, 0, 0);
  manaIcon_ = Image::CreateFromFile(device, Hud("MBottle.png"), HudManaPotionX, HudSlotsY, kBackDepth, 0, 0);
  digits_ = Image::CreateFromFile(device, Hud("Digits.png"), 0, 0, kDigitsDepth, 0, 0);
  FitToScreen(DesignScreenWidth, DesignScreenHeight);
  SetDepths();
}

GameHUD::~GameHUD() {
  for (Image* image : {healthIcon_, healthNumber_, manaIcon_, manaNumber_, weaponNumber_, digits_})
    if (image) image->Release();
}

// Everything but the frame lies in front of it.
void GameHUD::SetDepths() {
  weapons_.SetDepth(kFrontDepth);
  for (Image* image : {healthIcon_, healthNumber_, manaIcon_, manaNumber_, weaponNumber_})
    if (image) image->SetDepth(kFrontDepth);
}

int GameHUD::SetBar(GfxProgressBar* bar, int percent) {
  if (!bar) return -1;
  bar->SetValue(percent);
  SetDepths();
  return bar->GetValue();
}

int GameHUD::SetHealth(int percent) { return SetBar(health_, percent); }
int GameHUD::SetMana(int percent) { return SetBar(mana_, percent); }
int GameHUD::SetOxygen(int percent) { return SetBar(oxygen_, percent); }

void GameHUD::ShowOxygen(bool show) {
  if (oxygen_) oxygen_->SetVisible(show);
}

Image* GameHUD::ComposeNumber(int number, float x, float y) {
  if (!digits_) return nullptr;
  Image* picture = Image::CreateBlank(GetDevice(), digits_->GetSurfaceDesc().Format, kNumberWidth, kNumberHeight);
  if (!picture) return nullptr;
  // A blank picture is opaque black, which would hide the scene behind the
  // whole number as a black field: the number lies over the scene, so only
  // its glyphs may cover it.
  if (FAILED(D3DXFillTexture(picture->GetTexture(), FillClear, nullptr))) {
    picture->Release();
    return nullptr;
  }
  ++composed_;
  const std::string text = std::to_string(number);
  for (size_t i = 0; i < text.size(); ++i) {
    const int glyph = text[i] - '0';
    const int at = kGlyphWidth * static_cast<int>(i);
    // Only digits have glyphs, and glyphs past the picture are left out.
    if (glyph < 0 || glyph >= kGlyphCount) continue;
    if (at + kGlyphWidth > static_cast<int>(kNumberWidth)) break;
    const RECT cell = {kGlyphWidth * glyph, 0, kGlyphWidth * glyph + kGlyphWidth, kGlyphHeight};
    digits_->CopyTo(at, 0, &cell, picture);
  }
  picture->SetPosition(x, y, kFrontDepth);
  picture->SetScale(GetScaleX(), GetScaleY());
  return picture;
}

void GameHUD::SetHealthPotions(int count) {
  if (count == healthPotions_) return;
  healthPotions_ = count;
  if (healthNumber_) healthNumber_->Release();
  healthNumber_ = ComposeNumber(count, HudHealthPotionX + kCountRight, HudSlotsY + kNumberDown);
}

void GameHUD::SetManaPotions(int count) {
  if (count == manaPotions_) return;
  manaPotions_ = count;
  if (manaNumber_) manaNumber_->Release();
  manaNumber_ = ComposeNumber(count, HudManaPotionX + kCountRight, HudSlotsY + kNumberDown);
}

int GameHUD::SetWeapon(int index) {
  weapons_.SetCurrent(index);
  const int shown = weapons_.GetCurrentIndex();
  if (weaponNumber_) weaponNumber_->Release();
  weaponNumber_ = ComposeNumber(shown + 1, HudWeaponSlotX + kWeaponNumberRight, HudSlotsY + kNumberDown);
  return shown;
}

bool GameHUD::AddWeaponIcon(const std::string& file, float width, float height) {
  if (!weapons_.AddFile(file, width, height)) return false;
  // The icons before it already stand at the HUD's scale (SetScale gives it
  // to all of them) and in front: only the new one is placed so, and a hero
  // with many weapons does not move every earlier icon once per icon.
  Image* icon = weapons_.GetImage(weapons_.Count() - 1);
  icon->SetScale(GetScaleX(), GetScaleY());
  icon->SetDepth(kFrontDepth);
  return true;
}

void GameHUD::ClearWeaponIcons() { weapons_.Clear(); }

void GameHUD::SetScale(float sx, float sy) {
  Window::SetScale(sx, sy);
  weapons_.SetScale(GetScaleX(), GetScaleY());
  for (Image* image : {healthIcon_, manaIcon_, weaponNumber_, healthNumber_, manaNumber_})
    if (image) image->SetScale(GetScaleX(), GetScaleY());
}

void GameHUD::Draw() {
  Window::Draw();
  weapons_.Draw();
  for (Image* image : {healthIcon_, manaIcon_, weaponNumber_, healthNumber_, manaNumber_})
    if (image) image->Draw();
}
