// Least stand-in for the game object, which binds a backend item to the
// engine entities that show it: it holds what the router, the managers and
// saved games need of it (id, backend item, nodes, type name, boxes, motion
// and control managers, children, delete flag) and binds, updates, saves and
// loads them. Missing: the message table's own actions beyond showing and
// hiding, the children's weapons, the modificator's spell effect and the
// collision moves, which "Game world: follow camera and collision moves,
// spells and spell effects, game objects" adds when it replaces this class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MsgItem.h"

class BoundingBox;
class ControlMgr;
class ItemManager;
class MotionMgr;
class NaviMesh;
struct OM_Entity;
namespace gb {
class BackendItem;
class Character;
}  // namespace gb

class BridgeItem : public MsgItem {
 public:
  explicit BridgeItem(ItemManager* router);
  BridgeItem(const BridgeItem&) = delete;
  BridgeItem& operator=(const BridgeItem&) = delete;
  // Removes the children from the router (their entities stay) and deletes
  // what the object owns; its own engine entities are left alone.
  ~BridgeItem() override;

  // Binds the backend item (taken over) to the entities and registers the
  // object with a new id. Nothing for a null item.
  void Init(gb::BackendItem* item, const std::vector<OM_Entity*>& entities);
  void Load(Section* section) override;
  void Save(Section* section) override;
  void HandleMessage(Message* message) override;
  virtual void Update(double frameTime);

  OM_Entity* GetFirstNode() const { return Nodes.empty() ? nullptr : Nodes.front(); }
  std::string GetTypeItemId() const { return TypeName; }
  // The node named "%s%i" of its object name and number, or null.
  OM_Entity* FindNodeByName(const std::string& name) const;
  // The engine is destroying the entity: it leaves the nodes and the router.
  void OnNodeDestroyed(OM_Entity* entity);
  void SetNaviMesh(NaviMesh* mesh);
  void CreateBoundingBox();
  void DeleteBoundingBox();
  // The bounding box turned with the first node; null without either.
  BoundingBox* CreateSwimBox() const;
  // Where sounds and effects of the object start: the swim box's centre,
  // else the bounding box's, else the first node's position; false (and
  // nothing written) when the object has none of them.
  bool GetPosition(float* out) const;
  ItemManager* GetItemManager() const { return router_; }

  gb::BackendItem* Item = nullptr;      // owned
  gb::Character* Character = nullptr;   // the item seen as a character, or null
  std::vector<OM_Entity*> Nodes;        // the first gives position, angles and character
  MotionMgr* Motions = nullptr;         // owned
  ControlMgr* Control = nullptr;        // owned
  std::string TypeName;                 // the item's TypeItemId when bound; receiver groups match it
  std::int32_t OwnerId = -1;            // the object that launched this one; not saved
  BoundingBox* BBox = nullptr;          // owned; while the item asks for one and the object shows
  BoundingBox* SwimBox = nullptr;       // owned; the turned box while the player is under water
  bool DeleteFlag = false;              // the router deletes the object in its next frame step
  double MultiplyAttack = 1.0;          // the modificator: attack factor,
  double TicksRemain = 0.0;             // frames left,
  std::string EffectName;               // and its spell
  std::vector<std::uint32_t> Children;  // ids of the child objects (weapons)
  bool OnFloor = false;                 // the last absolute move was stopped above its goal

 private:
  void SetAnglePivot();
  void ShowNodes(bool shown);

  ItemManager* router_;
};
