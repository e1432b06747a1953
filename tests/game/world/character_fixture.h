// A game object on a character: the engine's type table with one type of a
// few motions filled in memory (a rigid, unanimated layer, so starting a
// motion sets the character's motion and frame and nothing else), a
// character entity of that type on an object-manager node, and a backend
// item whose animation system names the motions and sounds. The test
// reports a motion finished by setting the character's motion to
// CHR_NO_MOTION, as the engine's animation does at a motion's last frame.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AnimSystem.h"
#include "CHR_Character.h"
#include "CHR_Script.h"
#include "KX_Entity.h"
#include "world_fixture.h"

struct FixtureMotion {
  const char* name;
  int first, last;  // frames
};

class CharacterTest : public WorldTest {
 protected:
  // Motions by number.
  enum { kIdle, kStand, kWave, kNod, kJump };
  static constexpr FixtureMotion kMotions[] = {
      {"IDLE", 0, 10}, {"STAND", 0, 20}, {"WAVE", 5, 35}, {"NOD", 0, 8}, {"JUMP", 0, 12}};

  void SetUp() override {
    WorldTest::SetUp();
    CHR_AllocateCharacterTypes(2);
    ASSERT_NE(CharacterTypes, nullptr);
    layer_ = std::make_unique<CHR_CharacterLayer>();
    table_ = std::make_unique<CHR_MotionTable>();
    layer_->Active = 1;
    layer_->AnimationType = CHR_ANIM_ANS;
    layer_->Motions = table_.get();
    for (const FixtureMotion& m : kMotions) {
      CHR_Motion& motion = table_->Motions[table_->NumMotions++];
      std::strncpy(motion.Name, m.name, sizeof motion.Name - 1);
      motion.FirstFrame = m.first;
      motion.LastFrame = m.last;
    }
    CHR_CharacterType& type = CharacterTypes[1];
    std::strcpy(type.Name, "FIGURE");
    type.Index = 1;
    type.NumLayers = 1;
    type.Layers = layer_.get();
    layers_[0] = &body_;
    character_.Type = &type;
    character_.LayerEntities = layers_;
    character_.LayerActive = active_;
    character_.CurrentMotion = CHR_NO_MOTION;
  }

  void TearDown() override {
    router.Clear();
    // The type and the character are the test's own, not the engine's.
    std::memset(&CharacterTypes[1], 0, sizeof CharacterTypes[1]);
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) e->Character = nullptr;
    CHR_FreeCharacterTypes();
    WorldTest::TearDown();
  }

  // Animation tables: motion names by type for the default weapon.
  static void Motions(gb::BackendItem* item, std::int32_t type, std::vector<std::string> names) {
    if (!item->Animations) item->Animations = std::make_unique<gb::AnimSystem>(item);
    for (const std::string& n : names) item->Animations->Motions[type][gb::DefaultWeaponName].push_back(n);
  }
  static void Sound(gb::BackendItem* item, std::int32_t type, const std::string& name) {
    if (!item->Animations) item->Animations = std::make_unique<gb::AnimSystem>(item);
    item->Animations->Sounds[type][gb::DefaultWeaponName].push_back(name);
  }

  // A creature on the character whose animation tables `tables` fills
  // before it is bound.
  template <class Fill>
  RecordingItem* AddFigure(Fill tables, float x = 0) {
    gb::BackendItem* item = Item(gb::ItemClassCreature, "Figure");
    tables(item);
    OM_Entity* node = Place("Figure", x, 0, 0);
    node->Character = &character_;
    node->AnimSpeed = 1.5f;
    auto* object = new RecordingItem(&router);
    object->Init(item, {node});
    return object;
  }
  // A creature with STAND STILL, IDLE, BODY and other motions.
  RecordingItem* AddStandardFigure() {
    return AddFigure([](gb::BackendItem* item) {
      Motions(item, gb::MT_STAND_STILL, {"STAND"});
      Motions(item, gb::MT_IDLE, {"IDLE"});
      Motions(item, gb::MT_BODY, {"WAVE", "NOD"});
      Motions(item, gb::MT_JUMP, {"JUMP"});
    });
  }

  void Finish() { character_.CurrentMotion = CHR_NO_MOTION; }

  KX_Entity body_{};
  KX_Entity* layers_[1] = {};
  int32_t active_[1] = {1};
  CHR_CharacterEntity character_{};
  std::unique_ptr<CHR_CharacterLayer> layer_;
  std::unique_ptr<CHR_MotionTable> table_;
};
