// Least stand-in for the input manager: it keeps the bindings it is given
// and reads nothing into actions. Player control by the bound keys and mouse
// comes with "Game world: level objects, weapon children, control manager,
// key bindings and player control", which replaces this class.
#pragma once

class GameConfig;

class InputMgr {
 public:
  // The key bindings and mouse settings of the settings record.
  void SetBindings(const GameConfig& config);
  void Update() {}

  int keys[16] = {};
  float mouseSensitivity = 0.0f;
  bool swapYAxis = false;
  // The mouse movement of this frame and its factors, which turn the follow
  // camera; the sensitivities follow the settings (Y negated when swapped).
  float mouseDeltaX = 0.0f;
  float mouseDeltaY = 0.0f;
  float sensitivityX = 1.0f;
  float sensitivityY = 1.0f;
};

// The program's input manager, built before WinMain (GameGlobals.cpp).
extern InputMgr InputManager;
