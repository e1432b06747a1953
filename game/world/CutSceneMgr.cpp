/*
 * Lends the engine's view to a scene camera while one cut-scene plays. Play swaps the cameras and
 * sets the opening view, Update steps both tracks and moves the camera and the walked object, and
 * Stop ends the scene. The walked object is kept as an id and looked up again whenever it is
 * needed, while the running scene is a plain pointer into the scene map, so a scene must be
 * stopped before the map is cleared. Play fails until a scene camera has been given.
 */
#include "CutSceneMgr.h"

#include "BackendItem.h"
#include "BoundingBox.h"
#include "BridgeItem.h"
#include "GameMath.h"
#include "ItemManager.h"
#include "KX_Camera.h"
#include "Message.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"

namespace {

// A null turn leaves the node's rotation as it is.
void PlaceAndPlay(OM_Entity* node, const float* at, const float* turn, const std::string& motion) {
  if (turn) OM_RotateEntityAbs(node, turn[0], turn[1], turn[2]);
  OM_PositionEntity(node, at[0], at[1], at[2]);
  PlayEntityMotion(node, motion.c_str(), 0);
}

}  // namespace

CutSceneMgr::~CutSceneMgr() {
  // Stop still reads the running scene, so it comes before the scenes are deleted.
  Stop();
  scenes_.clear();
  KX_FreeCamera(sceneCamera_);
}

void CutSceneMgr::Init(KX_Camera* sceneCamera, ItemManager* router) {
  // The same camera given again is kept and a running scene goes on; a different one ends the
  // scene and frees the old camera.
  if (sceneCamera != sceneCamera_) {
    Stop();
    KX_FreeCamera(sceneCamera_);
  }
  sceneCamera_ = sceneCamera;
  router_ = router;
}

// --- Scenes ---

void CutSceneMgr::Clear() {
  Stop();
  scenes_.clear();
}

bool CutSceneMgr::LoadScenes(const std::vector<std::string>& files, bool packed) {
  Clear();
  bool all = true;
  for (const std::string& file : files) {
    auto* scene = new CutScene;
    if (!scene->Load(file, packed)) all = false;
    AddScene(scene);
  }
  return all;
}

bool CutSceneMgr::AddScene(CutScene* scene) {
  if (!scene) return false;
  // Owned from here on, so the return for a name already taken deletes the scene.
  std::unique_ptr<CutScene> owned(scene);
  if (scenes_.count(scene->Name)) return false;
  // The keys are timed in seconds and the tracks run in frame-time units: at 60 a second, a key of
  // 2 seconds lasts 120 units.
  scene->Camera.SetTicksPerSecond(kTicksPerSecond);
  scene->Target.SetTicksPerSecond(kTicksPerSecond);
  scenes_.emplace(scene->Name, std::move(owned));
  return true;
}

CutScene* CutSceneMgr::FindScene(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}

BridgeItem* CutSceneMgr::GetTarget() const {
  return targetId_ != 0 && router_ ? router_->FindItem(targetId_) : nullptr;
}

// --- Playing ---

bool CutSceneMgr::Play(const std::string& name, bool restoreCamera) {
  CutScene* scene = FindScene(name);
  if (!sceneCamera_ || !scene) return false;
  // The world camera saved by a scene that still runs stays the one to come
  // back to.
  KX_Camera* worldCamera = savedCamera_;
  if (running_) Stop();

  BridgeItem* target = nullptr;
  OM_Entity* targetEntity = nullptr;
  if (scene->UsePlayerEntity) {
    target = router_ ? router_->GetPlayer() : nullptr;
    targetEntity = target ? target->GetFirstNode() : nullptr;
  } else {
    targetEntity = OM_FindEntityName(scene->EntityName.c_str(), Terrain_Globals.Entities);
    target = targetEntity && router_ ? router_->FindItemByObject(targetEntity) : nullptr;
  }
  // Without target keys the camera needs a game object to look at; with keys the scene plays even
  // when no object is found.
  if (scene->Camera.IsEmpty() || (scene->Target.IsEmpty() && !target)) {
    // Kept so that whoever restores the camera still finds the world's.
    savedCamera_ = worldCamera;
    return false;
  }

  running_ = scene;
  targetId_ = target ? target->GetId() : 0;
  restoreCamera_ = restoreCamera;
  // EngineCamera is the world's only when no scene has saved one yet; otherwise it may still be
  // the scene camera.
  savedCamera_ = worldCamera ? worldCamera : EngineCamera;
  EngineCamera = sceneCamera_;
  KX_SetActiveCamera(sceneCamera_);
  scene->Camera.Reset();
  scene->Target.Reset();

  // Reset leaves a track's position at its last key, so the opening view is taken from the first
  // keys instead.
  const CameraKey* first = scene->Camera.GetFirstKey();
  KX_PositionCameraSource(sceneCamera_, first->X, first->Y, first->Z);
  if (const CameraKey* look = scene->Target.GetFirstKey()) {
    KX_PositionCameraTarget(sceneCamera_, look->X, look->Y, look->Z);
    if (target) {
      const float at[3] = {look->X, look->Y, look->Z};
      MoveTarget(target, at, nullptr, false);
    }
  } else if (targetEntity) {
    // With no target path the camera is aimed once at where the object stands now; Update does not
    // aim it again.
    float at[3];
    GetEntityPosition(targetEntity, at);
    KX_PositionCameraTarget(sceneCamera_, at[0], at[1], at[2]);
  }
  KX_CameraDirection(sceneCamera_);
  return true;
}

// Needs a running scene for the motion's name. The target moves by its first node, an enabled
// child by all its nodes, and all of them go to the same point.
void CutSceneMgr::MoveTarget(BridgeItem* target, const float* at, const float* turn, bool turnIt) {
  const std::string& motion = running_->AnimName;
  if (OM_Entity* node = target->GetFirstNode()) PlaceAndPlay(node, at, turnIt ? turn : nullptr, motion);
  for (std::uint32_t childId : target->Children) {
    BridgeItem* child = router_ ? router_->FindItem(childId) : nullptr;
    if (!child || !child->Item || !child->Item->Enabled) continue;
    for (OM_Entity* node : child->Nodes) PlaceAndPlay(node, at, turnIt ? turn : nullptr, motion);
  }
}

void CutSceneMgr::Update(float frameTime) {
  if (!running_) return;
  CutScene* scene = running_;
  float cameraAt[3];
  float lookAt[3];
  // The result is not needed: it is false as soon as one track stands still, for instance in a
  // hold, while the end is judged by the finished flags below.
  scene->Step(frameTime, cameraAt, lookAt);
  const bool hasTargetKeys = !scene->Target.IsEmpty();
  if (scene->Camera.IsFinished() && (!hasTargetKeys || scene->Target.IsFinished())) {
    Stop();
    return;
  }
  BridgeItem* target = GetTarget();
  if (hasTargetKeys && !scene->Target.IsFinished() && target) {
    if (OM_Entity* node = target->GetFirstNode()) {
      float from[3];
      GetEntityPosition(node, from);
      // Measured against a heading of 0, the bearing is the absolute turn about y. It has to be
      // taken before the move, while the node still stands behind the new point.
      const float turn[3] = {0.0f, static_cast<float>(AngleToTarget(from, lookAt, 0.0)), 0.0f};
      MoveTarget(target, lookAt, turn, true);
    }
  }
  KX_SetActiveCamera(sceneCamera_);
  KX_PositionCameraSource(sceneCamera_, cameraAt[0], cameraAt[1], cameraAt[2]);
  if (hasTargetKeys) KX_PositionCameraTarget(sceneCamera_, lookAt[0], lookAt[1], lookAt[2]);
  KX_CameraDirection(sceneCamera_);
}

bool CutSceneMgr::Stop() {
  if (running_ && !running_->Target.IsEmpty()) {
    if (BridgeItem* target = GetTarget()) {
      const CameraKey* last = running_->Target.GetLastKey();
      target->SendMessage(MSG_TELEPORT, "", target->GetId(), "", new VectorMsgData(last->X, last->Y, last->Z), true,
                          0);
    }
  }
  // A scene that leaves its camera (for a dialog that gives the world's back
  // when it stops) keeps the saved world camera until then.
  if (restoreCamera_) RestoreCamera();
  // Cleared last, because the teleport above needs both the scene and the id.
  running_ = nullptr;
  targetId_ = 0;
  return true;
}

void CutSceneMgr::RestoreCamera() {
  // With nothing saved this does nothing, so the dialog player can call it and then Stop.
  if (!savedCamera_) return;
  EngineCamera = savedCamera_;
  KX_SetActiveCamera(savedCamera_);
  savedCamera_ = nullptr;
}
