// A game object: a thing of the running level as the game sees it. It binds
// the thing's data (a backend item, owned) to the engine entities that show
// it (its nodes), plays its motions through a motion manager and is steered
// by a control manager; it answers the messages the router delivers to it by
// showing, hiding, moving, turning, damaging and equipping itself, passing
// each message on to its triggers and its controller, and it is saved and
// loaded with a saved game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MsgItem.h"
#include "SpellMgr.h"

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
  // Replaces the backend item of a bound object (taken over): the children
  // go with their entities, the boxes are made again, the weapons' children
  // anew. Type name, managers and nodes stay.
  void SetBackendItem(gb::BackendItem* item);
  // Over a new object in a loaded world: nodes found by name are taken over
  // unless another object owns them; missing ones are made from their type.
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
  // "Collided" to the object of every entity hit, and "Player collided" both
  // ways when either side is the player.
  void SendCollisionMessages(const std::vector<OM_Entity*>& hits);
  // The modificator's factor while its ticks last, else 1.
  double GetAttackMultiplier() const { return TicksRemain > 0.0 ? MultiplyAttack : 1.0; }
  // Ends the modificator and gives its effect back.
  void ResetModificator();

  // --- Children (weapons) ---
  bool CreateChildItem(gb::BackendItem* item);
  void CreateWeaponChildren();
  void RemoveChildren(bool destroyEntities);
  void HideChildren();
  void UpdateWeaponChildren();
  void SyncCurrentWeaponChild();

  gb::BackendItem* Item = nullptr;      // owned
  gb::Character* Character = nullptr;   // the item seen as a character, or null
  std::vector<OM_Entity*> Nodes;        // the first gives position, angles and character
  MotionMgr* Motions = nullptr;         // owned
  ControlMgr* Control = nullptr;        // owned
  std::string TypeName;                 // the item's TypeItemId when bound; receiver groups match it
  // The owner id of an object that nobody launched.
  static constexpr std::int32_t kNoOwner = -1;
  std::int32_t OwnerId = kNoOwner;      // the launcher's id (as unsigned); not saved
  BoundingBox* BBox = nullptr;          // owned; while the item asks for one and the object shows
  BoundingBox* SwimBox = nullptr;       // owned; the turned box while the player is under water
  bool DeleteFlag = false;              // the router deletes the object in its next frame step
  double MultiplyAttack = 1.0;          // the modificator: attack factor,
  double TicksRemain = 0.0;             // frame-time units left,
  std::string EffectName;               // its spell
  EffectHandle Effect;                  // and the spell's effect at the object
  std::vector<std::uint32_t> Children;  // ids of the child objects (weapons)
  bool OnFloor = false;                 // the last absolute move was stopped above its goal

 private:
  void SetAnglePivot();
  void ShowNodes(bool shown);
  void BoxFollows();
  // The message's own action, before the triggers and the controller.
  void Act(Message* message);
  // Each registered child (an enabled one only when asked) sends itself the
  // code with the record made by `record` (null for none).
  template <class MakeRecord>
  void ForwardToChildren(std::int32_t code, bool enabledOnly, MakeRecord record);
  // Where "Move object absolute" really takes the object.
  void CollisionMove(float* target);
  void MoveNodesTo(const float* at);
  // The child shows itself and takes the first node's place, turn and
  // motion; with `alignToAnimation` the frame is the character's own.
  void ShowWeaponChild(BridgeItem* child, bool alignToAnimation);
  void StartEffect();

  ItemManager* router_;
  bool forwarding_ = false;  // passing a message to the children: no child passes it back
  bool showingWeapons_ = false;  // in UpdateWeaponChildren: no child shows its weapons back to it
};
