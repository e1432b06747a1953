// The player's input state: the sixteen key bindings of the settings record
// read once per game frame into twenty action flags, and the mouse movement
// of the frame, measured against a rest point the pointer is put back to.
#pragma once

#include <array>

class GameConfig;

class InputMgr {
 public:
  // The action flags, by index.
  enum Action : int {
    ActForward = 0,
    ActBackward = 1,
    ActStrafeLeft = 2,
    ActStrafeRight = 3,
    ActRun = 4,
    ActJump = 5,
    ActAttack = 6,
    ActAttackBefore = 7,   // attack in the previous frame
    ActJumpBefore = 8,     // jump in the previous frame
    ActPreviousWeapon = 9, // no binding sets it
    ActNextWeapon = 10,    // no binding sets it
    ActManaPotion = 11,    // once per press
    ActHealPotion = 12,    // once per press
    ActWeapon1 = 13,       // up to ActWeapon1 + 6 for weapon 7
    ActionCount = 20,
  };
  static constexpr int WeaponKeyCount = 7;
  static constexpr int BindingCount = 16;
  // Where the pointer rests between readings.
  static constexpr int RestX = 160;
  static constexpr int RestY = 100;

  // Sensitivities 1, no movement, every flag clear, the pointer at rest.
  InputMgr();

  // CopyBindings, then both sensitivities from the record, Y negated when
  // its axis is swapped. Nothing for null.
  void ApplyConfig(const GameConfig* config);
  // The record's sixteen keys, the two potion keys exchanged: the table's
  // slot 6 holds the mana potion's key, slot 7 the heal potion's.
  void CopyBindings(const GameConfig& config);
  // One game frame's reading of the keyboard and mouse records; the pointer
  // is put back at rest afterwards.
  void Update();

  bool IsActive(int action) const { return action >= 0 && action < ActionCount && actions[action]; }

  std::array<bool, ActionCount> actions{};
  // The mouse movement of this frame (rest point minus the pointer) and its
  // factors, which turn the follow camera.
  float mouseDeltaX = 0.0f;
  float mouseDeltaY = 0.0f;
  float sensitivityX = 1.0f;
  float sensitivityY = 1.0f;
  // DirectInput key codes, or -1 / -2 for the left / right mouse button.
  std::array<int, BindingCount> bindings{};

 private:
  // Whether the binding's key or mouse button is held now.
  bool IsDown(int binding) const;
};

// The program's input manager, built before WinMain (GameGlobals.cpp).
extern InputMgr InputManager;
