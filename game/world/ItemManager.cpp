#include "ItemManager.h"

#include "CutSceneMgr.h"

void ItemManager::Update(float frameTime) {
  (void)frameTime;
  ++updates;
}

void ItemManager::ResetItemManager() {
  PlayerId = 0;
  LevelEnded = false;
  PlayerKilled = false;
  hasPlayer = false;
  playerMotionType = -1;
}
