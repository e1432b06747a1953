// The cut-scene player: the level's scenes by name, and the one that plays,
// driving a camera of its own (the world camera is saved meanwhile) and
// walking a game object along the scene's target path.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CutScene.h"
#include "NoCaseLess.h"

struct KX_Camera;
class BridgeItem;
class ItemManager;

class CutSceneMgr {
 public:
  static constexpr int kTicksPerSecond = 60;

  explicit CutSceneMgr(KX_Camera* sceneCamera = nullptr) : sceneCamera_(sceneCamera) {}
  // Stops a running scene and frees the scene camera.
  virtual ~CutSceneMgr();
  CutSceneMgr(const CutSceneMgr&) = delete;
  CutSceneMgr& operator=(const CutSceneMgr&) = delete;

  // The scene camera (owned from now on) and the router that finds the
  // walked objects.
  void Init(KX_Camera* sceneCamera, ItemManager* router);
  KX_Camera* GetCamera() const { return sceneCamera_; }

  // Deletes every scene (stopping one that plays).
  void Clear();
  // Clear, then one scene a file, added under its name even when its file
  // did not load. True only when every file loaded.
  bool LoadScenes(const std::vector<std::string>& files, bool packed);
  // Takes the scene over. False for null or a name already there in any
  // letter case; the scene is then deleted.
  bool AddScene(CutScene* scene);
  CutScene* FindScene(const std::string& name) const;

  // Starts the named scene (stopping one that plays). False, with no scene
  // running, without a scene camera, for a name not loaded, without camera
  // keys, or without target keys and a target object. With `restoreCamera`
  // the world camera comes back when the scene stops.
  bool Play(const std::string& name, bool restoreCamera);
  // One frame of the running scene; it stops once its paths have ended.
  void Update(float frameTime);
  // The walked object goes to the last target key, the world camera comes
  // back when the scene was started so (else it stays saved for a later
  // RestoreCamera), and nothing runs any more.
  bool Stop();
  // The saved world camera becomes the world and active camera again, and
  // is no longer held.
  void RestoreCamera();

  bool IsRunning() const { return running_ != nullptr; }
  CutScene* GetRunningScene() const { return running_; }
  KX_Camera* GetSavedCamera() const { return savedCamera_; }
  // The walked game object, or null.
  BridgeItem* GetTarget() const;
  std::size_t GetSceneCount() const { return scenes_.size(); }

 private:
  // The node's placing, turn and motion, and those of its enabled children.
  void MoveTarget(BridgeItem* target, const float* at, const float* turn, bool turnIt);

  std::map<std::string, std::unique_ptr<CutScene>, NoCaseLess> scenes_;
  CutScene* running_ = nullptr;
  KX_Camera* sceneCamera_ = nullptr;  // owned
  // The world camera in place when the first of a row of scenes started; it
  // stays until it is given back, so a scene started over another does not
  // take the scene camera for the world's.
  KX_Camera* savedCamera_ = nullptr;
  bool restoreCamera_ = false;
  std::uint32_t targetId_ = 0;  // the walked object's id; 0 none
  ItemManager* router_ = nullptr;
};
