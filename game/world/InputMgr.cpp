#include "InputMgr.h"

#include "GameConfig.h"

void InputMgr::SetBindings(const GameConfig& config) {
  for (int i = 0; i < 16; ++i) keys[i] = config.keys[i];
  mouseSensitivity = config.MouseSensitivity;
  swapYAxis = config.SwapYAxis;
  sensitivityX = sensitivityY = config.MouseSensitivity;
  if (swapYAxis) sensitivityY = -sensitivityY;
}
