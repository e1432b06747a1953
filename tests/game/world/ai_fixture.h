// Creatures under the AI in a world of the test's own making: a creature
// with perception settings, hit points and named motions on a node that
// follows the absolute moves and turns it sends itself (the nodes have no
// model, which the engine's own moves need), the hero as the
// router's player, weapons and missile patterns. The random generator is
// seeded by the test.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AnimSystem.h"
#include "FSM.h"
#include "ControlMgr.h"
#include "GameMath.h"
#include "Inventory.h"
#include "Missile.h"
#include "Patterns.h"
#include "Section.h"
#include "Stat.h"
#include "Weapon.h"
#include "world_fixture.h"

// Draws once so the generator has taken its own seed, then fixes the seed.
inline void FixAISeed(unsigned seed) {
  RandomInt(0, 0);
  std::srand(seed);
}

// A weapon of the test: action, reach, dice and delay.
struct WeaponSpec {
  std::string name;
  std::int32_t action = 0;
  double distance = 0;
  std::int32_t dice = 1, faces = 1;
  double delay = 0;
  std::string missile;
  double damageRange = 0;
};

inline gb::Weapon* MakeWeapon(const WeaponSpec& s) {
  auto* w = new gb::Weapon;
  w->TypeItemId = s.name;
  w->WeaponAction = s.action;
  w->WeaponDistance = s.distance;
  w->WeaponDicesNum = s.dice;
  w->WeaponFacesNum = s.faces;
  w->WeaponDelay = s.delay;
  w->WeaponMissileType = s.missile;
  w->WeaponDamageRange = s.damageRange;
  return w;
}

inline void SetStat(gb::BackendItem* item, const std::string& name, std::int32_t value, std::int32_t base) {
  auto stat = std::make_unique<gb::Stat>(name);
  stat->BaseValue = base;
  stat->CurValue = value;
  item->Stats[name] = std::move(stat);
}

// Missile patterns loaded into a pattern catalogue.
inline void LoadMissilePatterns(gb::Patterns& patterns, const std::vector<const gb::BackendItem*>& items) {
  Section root;
  root.AddString("Format", "ITEMS_P");
  Section* list = root.AddSection("ItemsPatterns");
  for (const gb::BackendItem* item : items) {
    Section* s = list->AddSection(item->TypeItemId);
    s->AddInt("ItemClass", item->ItemClass);
    const_cast<gb::BackendItem*>(item)->Save(s);
  }
  patterns.Load(&root);
}

class AITest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    FixAISeed(1);
  }

  // A creature at (x, 0, z) facing heading `yaw` with the view settings;
  // `fill` may change the backend item before it is bound.
  template <class Fill>
  RecordingItem* AddCreature(float x, float z, Fill fill, double yaw = 0) {
    auto* creature = new gb::Creature;
    creature->TypeItemId = "Wolf";
    creature->AIData.ViewRange = 100;
    creature->AIData.HearRange = 50;
    creature->AIData.AngleOfView = 30;
    creature->WalkSpeed = 5;
    creature->SetSpeed(5);
    SetStat(creature, "HITPOINTS", 20, 20);
    creature->Animations = std::make_unique<gb::AnimSystem>(creature);
    for (auto [type, name] : {std::pair{gb::MT_IDLE, "IDLE"}, {gb::MT_WALK, "WALK"}, {gb::MT_ATTACK, "ATTACK"},
                              {gb::MT_DAMAGE, "DAMAGE"}, {gb::MT_DIE, "DIE"}, {gb::MT_BODY, "BODY"},
                              {gb::MT_DEFENSE, "DEFENSE"}})
      creature->Animations->Motions[type][gb::DefaultWeaponName].push_back(name);
    fill(creature);
    OM_Entity* node = Place("Wolf", x, 0, z);
    node->Rot[1] = static_cast<float>(yaw);
    auto* object = new RecordingItem(&router);
    // The test's world applies the creature's own moves and turns.
    object->onMessage = [](RecordingItem* self, Message* m) {
      auto* v = m->Data<VectorMsgData>();
      OM_Entity* n = self->GetFirstNode();
      if (!v || !n) return;
      float* to = m->MsgCode == MSG_MOVE_ABSOLUTE ? n->Pos : m->MsgCode == MSG_ROTATE_ABSOLUTE ? n->Rot : nullptr;
      if (!to) return;
      to[0] = float(v->X), to[1] = float(v->Y), to[2] = float(v->Z);
    };
    object->Init(creature, {node});
    return object;
  }
  RecordingItem* AddCreature(float x = 0, float z = 0) {
    return AddCreature(x, z, [](gb::Creature*) {});
  }

  static FSM* Ai(BridgeItem* object) { return object->Control ? object->Control->GetAIController() : nullptr; }
  static gb::Creature* Backend(BridgeItem* object) { return dynamic_cast<gb::Creature*>(object->Item); }

  // Moves the object's first node (the test's nodes have no model, which
  // the engine's own moves need).
  static void MoveTo(BridgeItem* object, float x, float y, float z) {
    OM_Entity* node = object->GetFirstNode();
    node->Pos[0] = x, node->Pos[1] = y, node->Pos[2] = z;
  }
};

// Notes every "Start animation" an object hears: name, immediacy and mode.
struct AnimationLog {
  struct Entry {
    std::string name;
    bool immediate;
    std::int32_t mode;
  };
  void Attach(RecordingItem* object) {
    auto previous = object->onMessage;
    object->onMessage = [this, previous](RecordingItem* self, Message* m) {
      if (previous) previous(self, m);
      if (auto* a = m->Data<AnimationMsgData>(); a && m->MsgCode == MSG_START_ANIMATION)
        entries.push_back({a->AnimationName, a->RunAnimationImmediately, a->AnimationMode});
    };
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Entry& e : entries) names.push_back(e.name);
    return names;
  }
  std::vector<Entry> entries;
};
