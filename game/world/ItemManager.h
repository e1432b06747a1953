// Least stand-in for the game's message router and registry of game
// objects: it holds only the flags and requests the main loop reads, the
// story-dialog manager it embeds and a record of the calls made to it. Game
// objects, delivery by group, the frame step and saving come with "Game
// world: bounding boxes, message router, audio manager and motion manager",
// which replaces this class.
#pragma once

#include <cstdint>
#include <string>

#include "DialogMgr.h"
#include "MessageRouter.h"

class CutSceneMgr;

class ItemManager : public MessageRouter {
 public:
  explicit ItemManager(const std::string& logFileName = "") : MessageRouter(logFileName) {}

  // The frame step: counted only.
  void Update(float frameTime);
  // Forgets the level's game objects and pending messages.
  void ResetItemManager();

  // The player's current motion type, or -1 when there is no player or it
  // has no current motion (a saved "PlayerId" may name nobody).
  int GetPlayerMotionType() const { return hasPlayer ? playerMotionType : -1; }

  uint32_t PlayerId = 0;
  bool LevelEnded = false;
  bool PlayerKilled = false;
  bool IsWater = false;
  std::string PendingForm;       // hero form asked for; emptied by the main loop
  int32_t PendingSoundtrack = 0;  // track asked for
  DialogMgr Dialogs;

  // The least player: whether there is one and its motion type (-1: none).
  bool hasPlayer = false;
  int playerMotionType = -1;
  int updates = 0;  // frame steps taken
};

// The one router of the program, built before WinMain (GameGlobals.cpp).
extern ItemManager Router;
