// Least stand-in for the audio manager: the listener follows nothing. The
// level's sounds and the listener at the game camera come with "Game world:
// bounding boxes, message router, audio manager and motion manager", which
// replaces this class.
#pragma once

class CameraCtrl;

class AudioMgr {
 public:
  void UpdateListener(CameraCtrl* camera) { (void)camera; }
};

// The program's audio manager, built before WinMain (GameGlobals.cpp).
extern AudioMgr AudioManager;
