// Least stand-in for the cut-scene player: it keeps the camera it is given
// and knows scenes by name only (Known); playing one holds it as the current
// scene until Stop, and nothing moves. Loading and playing cut-scenes come
// with "Game story and saves: saved games and slot index, cut-scenes, story
// dialogs", which replaces this class.
#pragma once

#include <set>
#include <string>

struct KX_Camera;
class ItemManager;

class CutSceneMgr {
 public:
  void Init(KX_Camera* camera, ItemManager* router) {
    camera_ = camera;
    router_ = router;
  }
  KX_Camera* GetCamera() const { return camera_; }

  // False, with nothing started, for a scene it does not know.
  bool Play(const std::string& name, bool restoreCamera) {
    (void)restoreCamera;
    if (!Known.count(name)) return false;
    current_ = name;
    return true;
  }
  void Stop() { current_.clear(); }
  // A scene is running while it has a current scene.
  bool IsRunning() const { return !current_.empty(); }

  std::set<std::string> Known;  // the scenes it can play

 private:
  KX_Camera* camera_ = nullptr;
  ItemManager* router_ = nullptr;
  std::string current_;
};
