#include "InputMgr.h"

#include <cmath>

#include "GameConfig.h"
#include "GameInput.h"
#include "KX_Input.h"

namespace {

// The table's slots, in the record's key order but for the potions.
enum Slot : int {
  SlotForward = 0,
  SlotBackward = 1,
  SlotLeft = 2,
  SlotRight = 3,
  SlotRun = 4,
  SlotJump = 5,
  SlotManaPotion = 6,
  SlotHealPotion = 7,
  SlotAttack = 8,
  SlotWeapon1 = 9,
};

// The record's heal and mana potion keys.
constexpr int kHealKey = 6;
constexpr int kManaKey = 7;

constexpr int kLeftButtonWord = 1;
constexpr int kRightButtonWord = 2;
constexpr int kKeyCodes = 256;

}  // namespace

InputMgr::InputMgr() {
  msetxy(RestX, RestY);
}

void InputMgr::ApplyConfig(const GameConfig* config) {
  if (!config) return;
  CopyBindings(*config);
  // Config.ini may spell a number the camera cannot turn by.
  sensitivityX = sensitivityY = std::isfinite(config->MouseSensitivity) ? config->MouseSensitivity : 0.0f;
  if (config->SwapYAxis) sensitivityY = -sensitivityY;
}

void InputMgr::CopyBindings(const GameConfig& config) {
  for (int i = 0; i < BindingCount; ++i) bindings[static_cast<size_t>(i)] = config.keys[i];
  bindings[SlotManaPotion] = config.keys[kManaKey];
  bindings[SlotHealPotion] = config.keys[kHealKey];
}

bool InputMgr::IsDown(int binding) const {
  // The button word is compared whole: with both buttons held neither
  // binding is down.
  if (binding == GameConfig::LeftMouseButton) return mouse.Buttons == kLeftButtonWord;
  if (binding == GameConfig::RightMouseButton) return mouse.Buttons == kRightButtonWord;
  // Config.ini may hold any number; only key codes index the key table.
  if (binding < 0 || binding >= kKeyCodes) return false;
  return kbdon[binding] != 0;
}

void InputMgr::Update() {
  auto held = [this](int slot) { return IsDown(bindings[static_cast<size_t>(slot)]); };
  actions[ActForward] = held(SlotForward);
  actions[ActBackward] = held(SlotBackward);
  actions[ActStrafeLeft] = held(SlotLeft);
  actions[ActStrafeRight] = held(SlotRight);
  actions[ActJumpBefore] = actions[ActJump];
  actions[ActJump] = held(SlotJump);
  actions[ActRun] = held(SlotRun);
  // Once per press; a mouse binding (or any other non-key) is never pressed.
  actions[ActManaPotion] = KeyWentDown(bindings[SlotManaPotion]);
  actions[ActHealPotion] = KeyWentDown(bindings[SlotHealPotion]);
  for (int i = 0; i < WeaponKeyCount; ++i) actions[static_cast<size_t>(ActWeapon1 + i)] = held(SlotWeapon1 + i);
  actions[ActAttackBefore] = actions[ActAttack];
  actions[ActAttack] = held(SlotAttack);

  mouseDeltaX = static_cast<float>(RestX - mouse.X);
  mouseDeltaY = static_cast<float>(RestY - mouse.Y);
  msetxy(RestX, RestY);
}
