// The game's message router and the registry of a level's game objects: it
// registers them by id and by engine entity, delivers messages by receiver
// group (holding them back while a story dialog or cut-scene runs), answers
// the messages to "MANAGER", drives every object once a frame with the
// player's water state, answers the player's hit queries, and saves and
// loads all of it with a saved game.
#pragma once

#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "CutSceneMgr.h"
#include "DialogMgr.h"
#include "MessageRouter.h"

class BridgeItem;
class NaviMesh;
struct OM_Entity;
namespace gb {
class Patterns;
}

class ItemManager : public MessageRouter {
 public:
  explicit ItemManager(const std::string& logFileName = "");
  // Deletes every game object (their engine entities stay).
  ~ItemManager() override;

  // --- Registry ---

  // Registers the object: under `wantedId` when that is not 0 and free (the
  // object's own id and name stay), else, for an object without an id, under
  // one past the largest id, naming it after its first node. False, with
  // nothing changed, for an object that has an id already; the caller keeps
  // it then.
  bool AddItem(BridgeItem* item, std::uint32_t wantedId);
  BridgeItem* FindItem(std::uint32_t id) const;
  // The object the entity is a node of, or null.
  BridgeItem* FindItemByObject(const OM_Entity* entity) const;
  // Unmaps the object's nodes (destroying them when asked) and deletes the
  // object; the caller removes its id from the registry.
  void DestroyItem(BridgeItem* item, bool destroyEntities);
  // DestroyItem and removal of the id; nothing for an id not registered.
  void RemoveItem(std::uint32_t id, bool destroyEntities);
  // The engine is destroying the entity: it leaves its object's nodes.
  void OnObjectDestroyed(OM_Entity* entity);
  // The entity belongs to no object any more.
  void ForgetObject(const OM_Entity* entity) {
    objects_.erase(entity);
    ++registryChanges_;
  }
  // An object's nodes were added to or taken away from outside the registry.
  void NodesChanged() { ++registryChanges_; }
  // Deletes every object (engine entities stay), both maps and the queue.
  void DeleteAllItems();
  // The queue, the objects, the player, the patterns and the mesh go; the
  // flags and the pending requests stay.
  void Clear();
  void SetPlayerByObject(OM_Entity* entity);
  void SetNaviMesh(NaviMesh* mesh);
  // Keeps the patterns and registers the level objects' init function for
  // every component name (ItemManagerLevelObjects.cpp); nothing for null.
  void SetItemPatterns(gb::Patterns* patterns);
  // InitLevelObject for each component name of each pattern, in pattern
  // name order, each name once per run; nothing without patterns.
  void RegisterPatternObjectInits();
  // The entity's game object: the one that owns it already, else a new one
  // bound to a copy of the first pattern (in name order) whose components
  // name the entity's object type. Null without patterns, without such a
  // pattern, for null or an entity without type.
  BridgeItem* CreateItemForObject(OM_Entity* entity);
  gb::Patterns* GetItemPatterns() const { return patterns_; }
  NaviMesh* GetNaviMesh() const { return naviMesh_; }
  const std::map<std::uint32_t, BridgeItem*>& GetItems() const { return items_; }

  // --- Delivery and frame ---

  // Holds a message back while it is not due or a dialog or cut-scene runs;
  // otherwise hands it to its receivers by group and deletes it.
  void Deliver(Message* message) override;
  // The messages to "MANAGER".
  virtual void HandleMessage(Message* message);
  // The frame step: flagged objects go, due messages are delivered, then the
  // water state, "Player in range" and each enabled object's own update.
  void Update(double frameTime);
  void UpdateWater();
  // The player's current motion type, or -1 without a player or current motion.
  int GetPlayerMotionType() const;
  BridgeItem* GetPlayer() const { return player_; }

  // --- Hit queries of the player's attacks ---

  // Appends, in id order, every enabled creature the attack from the
  // attacker's first node to `end` within `radius` hits. An attacker with a
  // box tests in the horizontal plane and sets end's y to 0.
  void FindHits(BridgeItem* attacker, float* end, double radius, std::list<BridgeItem*>& hits);
  // The hit nearest the attacker, or null; `outDistance` (when given) gets
  // its distance from the attack's segment, or the radius without a hit.
  BridgeItem* FindNearestHit(BridgeItem* attacker, float* end, double radius, double* outDistance = nullptr);

  // --- Saving ---

  void Save(Section* section) override;
  // Over an empty manager in a loaded world.
  void Load(Section* section) override;

  std::uint32_t PlayerId = 0;  // 0 without a player
  bool PlayerFrozen = false;   // a cut-scene or dialog started by a message runs
  bool LevelEnded = false;     // read and cleared by the main loop
  bool PlayerKilled = false;   // read by the main loop
  bool IsWater = false;        // set by the level start
  std::string PendingForm;     // hero form asked for; emptied by the main loop
  std::int32_t PendingSoundtrack = 0;  // track asked for
  DialogMgr Dialogs;
  CutSceneMgr CutScenes;

 private:
  void DeliverToId(Message* message);
  void DeliverToAll(Message* message);
  void DeliverToType(Message* message);
  void DeliverSelf(Message* message);
  void DeliverToPlayer(Message* message);
  // Calls visit(id, object) for each registered object in ascending id order; objects
  // registered or removed by a visit are seen or skipped as the registry then
  // stands. Stops when visit returns false.
  template <class Visit>
  void WalkItems(Visit visit) {
    auto it = items_.begin();
    while (it != items_.end()) {
      const std::uint32_t id = it->first;
      const std::uint64_t erasures = erasures_;
      if (!visit(id, it->second)) return;
      // An erased entry may have been the next one: look the next id up.
      it = erasures == erasures_ ? std::next(it) : items_.upper_bound(id);
    }
  }
  // Erases the id's entry, counting it for the walks.
  void EraseItem(std::map<std::uint32_t, BridgeItem*>::iterator it) {
    items_.erase(it);
    ++erasures_;
    ++registryChanges_;
  }
  // The registered objects in id order with their first nodes, in one
  // array: the hit queries walk it many times a frame. Made again when the
  // registry or an object's nodes have changed.
  struct HitCandidate {
    BridgeItem* item;
    const OM_Entity* node;  // its first node, or null
  };
  const std::vector<HitCandidate>& HitCandidates();
  void PostToPlayer(std::int32_t code);
  // The candidates of a hit query that the attack reaches, in id order.
  template <class OnHit>
  void FindHitsWith(BridgeItem* attacker, float* end, double radius, OnHit onHit);

  std::map<std::uint32_t, BridgeItem*> items_;     // owned
  std::map<const OM_Entity*, std::uint32_t> objects_;  // node -> its object's id
  std::uint64_t erasures_ = 0;  // counts removals from items_, for the walks
  std::uint64_t registryChanges_ = 0;  // counts changes of items_ and of its objects' nodes
  std::vector<HitCandidate> hitCandidates_;  // items_' objects as of hitCandidatesAt_
  std::uint64_t hitCandidatesAt_ = ~std::uint64_t{0};
  BridgeItem* player_ = nullptr;
  gb::Patterns* patterns_ = nullptr;
  NaviMesh* naviMesh_ = nullptr;
};

// Empties the router when a level is freed.
void ResetItemManager();

struct OM_Object;
// The init function the engine calls for the object types named by item
// patterns: the type's destroy callback becomes OnLevelObjectDestroyed and
// is the only callback the engine calls for its entities.
void InitLevelObject(OM_Object* object);
// The engine destroys the entity: it leaves its game object (global router).
void OnLevelObjectDestroyed(OM_Entity* entity);

// The one router of the program, built before WinMain (GameGlobals.cpp).
extern ItemManager Router;
