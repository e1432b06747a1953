// Game objects in a world of the test's own making: object types and
// instances in the engine's lists (instances without a model, placed where
// the test says), backend items of a class and type name, and objects that
// record the messages they get. The test clock stands still until a test
// moves it; the router, the level's water height and both engine lists are
// put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <kxp/clock_test.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BackendItem.h"
#include "BridgeItem.h"
#include "Character.h"
#include "Creature.h"
#include "Hero.h"
#include "ItemManager.h"
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Math.h"
#include "StoryWriter.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"
#include "Weapon.h"
#include "temp_folder.h"

// What an object was told: the code, and the record's first number where the
// record has one.
struct Heard {
  std::int32_t code;
  std::uint32_t sender;
  bool operator==(const Heard&) const = default;
};

// A game object that notes every message it gets before handling it, and
// runs the test's hook on it.
class RecordingItem : public BridgeItem {
 public:
  using BridgeItem::BridgeItem;
  void HandleMessage(Message* message) override {
    heard.push_back({message->MsgCode, message->SenderId});
    if (onMessage) onMessage(this, message);
    BridgeItem::HandleMessage(message);
  }
  void Update(double frameTime) override {
    ++updates;
    if (onUpdate) onUpdate(this);
    BridgeItem::Update(frameTime);
  }
  // The codes heard, in order.
  std::vector<std::int32_t> Codes() const {
    std::vector<std::int32_t> codes;
    for (const Heard& h : heard) codes.push_back(h.code);
    return codes;
  }
  std::vector<Heard> heard;
  std::function<void(RecordingItem*, Message*)> onMessage;
  std::function<void(RecordingItem*)> onUpdate;
  int updates = 0;
};

class WorldTest : public kxtest::TempFolderTest {
 protected:
  WorldTest() : TempFolderTest("kx_world_") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    kxp::UseTestClock();
    water_ = LevelInfo.WaterHeight;
    engineCamera_ = EngineCamera;
    activeCamera_ = KX_Globals.ActiveCamera;
    ASSERT_EQ(Terrain_Globals.Entities, nullptr);
    ASSERT_EQ(Terrain_Globals.Objects, nullptr);
  }

  void TearDown() override {
    router.Clear();
    router.CutScenes.Clear();
    router.Dialogs.StopDialog();
    router.Dialogs.Clear();
    // Scenes move the world camera.
    EngineCamera = engineCamera_;
    KX_Globals.ActiveCamera = activeCamera_;
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
    LevelInfo.WaterHeight = water_;
    kxp::UseSystemClock();
    TempFolderTest::TearDown();
  }

  // An object type of that name (made once).
  OM_Object* Type(const std::string& name) {
    if (OM_Object* type = OM_FindObjectName(name.c_str(), Terrain_Globals.Objects)) return type;
    OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
    std::strncpy(type->Name, name.c_str(), sizeof type->Name - 1);
    return type;
  }
  // A new instance of the type at (x, y, z).
  OM_Entity* Place(const std::string& type, float x = 0, float y = 0, float z = 0) {
    const float at[3] = {x, y, z};
    return OM_AddInstance(Type(type), at);
  }

  // A backend item of the class with the type name. A character comes
  // without a base weapon, so that binding it makes no weapon child and the
  // ids follow the objects a test adds.
  static gb::BackendItem* Item(std::int32_t itemClass, const std::string& typeName) {
    gb::BackendItem* item = gb::CreateBackendItem(itemClass);
    item->TypeItemId = typeName;
    if (auto* character = dynamic_cast<gb::Character*>(item)) character->BaseWeapon.reset();
    return item;
  }

  // A bound, registered object of the class over the nodes.
  RecordingItem* Add(std::int32_t itemClass, const std::string& typeName, std::vector<OM_Entity*> nodes = {}) {
    auto* object = new RecordingItem(&router);
    object->Init(Item(itemClass, typeName), nodes);
    return object;
  }
  // The player: a hero on a node of its own at (x, y, z).
  RecordingItem* AddPlayer(float x = 0, float y = 0, float z = 0) {
    auto* gbHero = new gb::Hero;
    gbHero->TypeItemId = "Prince";
    gbHero->BaseWeapon.reset();
    auto* hero = new RecordingItem(&router);
    OM_Entity* node = Place("Prince", x, y, z);
    hero->Init(gbHero, {node});
    router.SetPlayerByObject(node);
    return hero;
  }

  // A scene the router's cut-scene player can play: a camera path of two
  // keys (half a second) looking at one key; the player gets a scene camera.
  void AddScene(const std::string& name) {
    if (!router.CutScenes.GetCamera()) {
      KX_InitializeMath();  // a playing scene makes the view matrix
      KX_Camera* camera = KX_AllocCamera();
      KX_InitializeCamera(camera);
      KX_SetCameraMode(camera, KX_CAMERA_TARGET);
      router.CutScenes.Init(camera, &router);
    }
    auto* scene = new CutScene;
    scene->Name = name;
    Section camera;
    demodata::FillSceneTrack(camera, {{0, 0, -10, 0.5, 0}, {5, 0, -10, 0, 0}});
    scene->Camera.Load(&camera);
    Section target;
    demodata::FillSceneTrack(target, {{0, 0, 0, 0, 0}});
    scene->Target.Load(&target);
    router.CutScenes.AddScene(scene);
  }

  // The router's dialogs become one dialog of a single plain page (no
  // picture, voice or scene; it turns at its first update).
  void LoadDialog(const std::string& name) {
    demodata::DialogDesc dialog;
    dialog.name = name;
    dialog.pages = {{"0"}};
    const std::string file = (dir_ / "story.ddf").string();
    ASSERT_TRUE(demodata::WriteStory(file, {dialog}));
    ASSERT_TRUE(router.Dialogs.Load(file, false));
  }

  void Post(std::int32_t code, const std::string& group, std::uint32_t receiver = 0, BaseMsgData* data = nullptr,
            std::uint32_t delay = 0, const std::string& receiverName = "", std::uint32_t sender = 0) {
    router.PostMessage(code, group, sender, "", receiver, receiverName, data, true, delay);
  }

  ItemManager router{""};
  float water_ = 0;
  KX_Camera* engineCamera_ = nullptr;
  KX_Camera* activeCamera_ = nullptr;
};
