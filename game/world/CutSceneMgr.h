// Least stand-in for the cut-scene player: it keeps the camera it is given
// and plays nothing. Cut-scenes come with "Game story and saves: saved games
// and slot index, cut-scenes, story dialogs", which replaces this class.
#pragma once

struct KX_Camera;
class ItemManager;

class CutSceneMgr {
 public:
  void Init(KX_Camera* camera, ItemManager* router) {
    camera_ = camera;
    router_ = router;
  }
  KX_Camera* GetCamera() const { return camera_; }

 private:
  KX_Camera* camera_ = nullptr;
  ItemManager* router_ = nullptr;
};

// The router's cut-scene player (the router embeds it when it comes).
extern CutSceneMgr CutScenes;
