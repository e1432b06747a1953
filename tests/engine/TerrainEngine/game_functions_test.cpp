/*
 * Tests the registry that ties class names to init functions, and then the callbacks which the
 * engine's own classes install. A case adds types, runs TW_InitializeGameFunctions to attach
 * callbacks to the types that exist by then, fills the custom data blocks of instances and calls
 * Touch, Trigger or Draw directly through the type. Results are read from positions, player
 * blocks, level-change globals or the fixture's list of noted triggers. The registry starts each
 * case with the nine engine classes, so a game's first registration lands in entry 9.
 */
#include "KXGFX.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "TW_GameFunctions.h"
#include "game_functions_fixture.h"

namespace {

using GameFunctions = GameFunctionTest;

int g_gameInits = 0;

// A game's init for a type. It assigns the whole mask, so the mask shows which init ran last,
// while callbacks set by an earlier init, other than Destroy, stay in place.
void GameInit(OM_Object* type) {
  ++g_gameInits;
  type->Destroy = [](OM_Entity*) {};
  type->CallbackMask = OM_CALLBACK_DESTROY;
}

TEST_F(GameFunctions, TheEngineClassesAreTheFirstNineEntriesWithTheirMasks) {
  // Masks add up single callback bits: Teleport's 49 is 32 + 16 + 1, the bits that Counter, Ammo
  // and AmbientSound carry alone.
  const struct {
    const char* name;
    uint32_t mask;
  } classes[] = {{"Counter", 32}, {"Path", 8},          {"Teleport", 49}, {"JumpPad", 16},    {"Ammo", 16},
                 {"Armor", 16},   {"AmbientSound", 1}, {"Camera", 8},    {"LevelChange", 16}};
  ASSERT_EQ(TW_GameFunctions().Count, 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(TW_GameFunctions().Entries[i].Name, classes[i].name);
    OM_Object* type = AddType(classes[i].name);
    type->CallbackMask = 0xFFFF;  // set exactly, not added to
  }
  AddType("camera")->CallbackMask = 7;  // names match case and all
  TW_InitializeGameFunctions();
  // Types are linked in the order they were added, so the walk runs in step with the table and
  // ends on the lower-case "camera", which no entry matched.
  OM_Object* type = Terrain_Globals.Objects;
  for (const auto& c : classes) {
    EXPECT_EQ(type->CallbackMask, c.mask) << c.name;
    type = type->Next;
  }
  EXPECT_EQ(type->CallbackMask, 7u);
}

TEST_F(GameFunctions, EveryMatchingEntryRunsInOrderSoALaterRegistrationWins) {
  EXPECT_EQ(TW_RegisterObjectInit("Camera", GameInit), 7) << "the characters with the terminator";
  OM_Object* camera = AddType("Camera");
  g_gameInits = 0;
  TW_InitializeGameFunctions();
  EXPECT_EQ(g_gameInits, 1);
  // Both inits ran on the type: the mask is the game's, but the Draw pointer from the engine's
  // init is still there.
  EXPECT_EQ(camera->CallbackMask, uint32_t(OM_CALLBACK_DESTROY));
  EXPECT_NE(camera->Draw, nullptr) << "the engine's init ran first";
  // Registered twice, the same name runs twice.
  TW_RegisterObjectInit("Camera", GameInit);
  g_gameInits = 0;
  TW_InitializeGameFunctions();
  EXPECT_EQ(g_gameInits, 2);
}

// After a reset the next registration goes behind the emptied entries, here into entry 10 after
// nine engine classes and one Barrel. The engine's classes are emptied too, so Counter gets no
// callbacks until they are registered again.
TEST_F(GameFunctions, AResetEmptiesTheEntriesButKeepsTheirCount) {
  TW_RegisterObjectInit("Barrel", GameInit);
  OM_Object* barrel = AddType("Barrel");
  OM_Object* counter = AddType("Counter");
  TW_ResetGameFunctions();
  EXPECT_EQ(TW_GameFunctions().Count, 10);
  g_gameInits = 0;
  TW_InitializeGameFunctions();
  EXPECT_EQ(g_gameInits, 0);
  EXPECT_EQ(counter->CallbackMask, 0u);
  TW_RegisterObjectInit("Barrel", GameInit);
  EXPECT_STREQ(TW_GameFunctions().Entries[10].Name, "Barrel");
  TW_InitializeGameFunctions();
  EXPECT_EQ(g_gameInits, 1);
  EXPECT_EQ(barrel->CallbackMask, uint32_t(OM_CALLBACK_DESTROY));
}

TEST_F(GameFunctions, AFullRegistryRefusesMoreAndLongNamesAreCut) {
  const std::string longName(40, 'x');
  // 31 characters are kept and the terminator makes 32; the return value counts what was stored,
  // not the 40 passed in.
  EXPECT_EQ(TW_RegisterObjectInit(longName.c_str(), GameInit), 32);
  EXPECT_EQ(std::string(TW_GameFunctions().Entries[9].Name), std::string(31, 'x'));
  while (TW_GameFunctions().Count < TW_MAX_GAME_FUNCTIONS) ASSERT_GT(TW_RegisterObjectInit("Filler", GameInit), 0);
  // A full registry answers 0 and leaves its last entry alone.
  EXPECT_EQ(TW_RegisterObjectInit("Camera", GameInit), 0);
  EXPECT_EQ(TW_GameFunctions().Count, TW_MAX_GAME_FUNCTIONS);
  EXPECT_STREQ(TW_GameFunctions().Entries[TW_MAX_GAME_FUNCTIONS - 1].Name, "Filler");
  EXPECT_EQ(TW_RegisterObjectInit(nullptr, GameInit), 0);
}

// --- GameFunctionCounters ---

class GameFunctionCounters : public GameFunctionTest {
 protected:
  // A counter firing at fireAt whose target is "door", and two doors.
  void SetUp() override {
    GameFunctionTest::SetUp();
    OM_Object* type = Class("Counter", sizeof(TW_CounterData));
    OM_Object* door = Class("Door", 0);
    // Door is no engine class, so its callback is set by hand and the initialisation below leaves
    // it as it is.
    door->Trigger = NoteTrigger;
    door->CallbackMask = OM_CALLBACK_TRIGGER;
    // The wall shares the trigger name but has no trigger callback, so a firing counter has to
    // pass over it.
    Class("Wall", 0);
    TW_InitializeGameFunctions();
    counter_ = Add(type, 0, 0, 0);
    std::strcpy(counter_->TargetName, "door");
    // Door is listed twice on purpose, which gives two instances of one type; targets_ keeps them
    // in the order they are added, the wall last.
    for (OM_Object* t : {door, door, OM_FindObjectName("Wall", Terrain_Globals.Objects)}) {
      OM_Entity* e = Add(t, 0, 0, 0);
      std::strcpy(e->TriggerName, "door");
      targets_.push_back(e);
    }
  }

  // Calls the callback as a trigger from nowhere. The name "x" differs from "door" so that a test
  // can tell which name the targets receive.
  void Fire() { counter_->Object->Trigger(counter_, nullptr, "x"); }

  OM_Entity* counter_ = nullptr;
  std::vector<OM_Entity*> targets_;
};

// Count goes 1, 2 without firing; at 3 it equals FireAt, both doors are triggered and Count
// returns to 0. Three more triggers repeat the round, making four notes in all.
TEST_F(GameFunctionCounters, ACounterOfThreeFiresEveryTargetOnceOnItsThirdTriggerAndStartsAgain) {
  Data<TW_CounterData>(counter_).FireAt = 3;
  Fire();
  Fire();
  EXPECT_TRUE(Triggered().empty());
  Fire();
  ASSERT_EQ(Triggered().size(), 2u) << "the wall has no trigger callback";
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Triggered()[i].instance, targets_[i]);
    EXPECT_EQ(Triggered()[i].source, counter_);
    EXPECT_EQ(Triggered()[i].name, "door");
  }
  EXPECT_EQ(Data<TW_CounterData>(counter_).Count, 0);
  for (int i = 0; i < 3; ++i) Fire();
  EXPECT_EQ(Triggered().size(), 4u);
}

// With FireAt at 1 each trigger would fire, so it is HasFired, set by the first firing, that stops
// the second.
TEST_F(GameFunctionCounters, FireOnceFiresOnlyOnceAndNoCustomDataDoesNothing) {
  Data<TW_CounterData>(counter_).FireAt = 1;
  Data<TW_CounterData>(counter_).FireOnce = 1;
  Fire();
  Fire();
  EXPECT_EQ(Triggered().size(), 2u);
  EXPECT_EQ(Data<TW_CounterData>(counter_).HasFired, 1);
  // A block too small for a counter's fields counts as none.
  Data<TW_CounterData>(counter_) = TW_CounterData{};
  // The cleared block no longer has FireOnce or HasFired set, so only the size check can keep the
  // counter from firing.
  Data<TW_CounterData>(counter_).FireAt = 1;
  counter_->Object->CustomSize = 8;
  Fire();
  EXPECT_EQ(Triggered().size(), 2u);
}

// A trigger callback that closes a loop, handing the trigger straight back to the counter with
// this instance as the source.
void Refire(OM_Entity* instance, OM_Entity*, const char*) {
  // Whatever it is handed, a loop fires the first counter of the world again.
  OM_Object* counter = OM_FindObjectName("Counter", Terrain_Globals.Objects);
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next)
    if (e->Object == counter) counter->Trigger(e, instance, "again");
}

// The counter is reached again in two ways while it fires: as its own target and through the
// doors' Refire. With FireAt at 1 each nested entry would fire once more and the recursion would
// never end. Count at 0 shows that the nested triggers were not counted either.
TEST_F(GameFunctionCounters, ACounterFiringItselfIsNotEnteredAgain) {
  Data<TW_CounterData>(counter_).FireAt = 1;
  std::strcpy(counter_->TriggerName, "door");  // it is one of its own targets
  targets_[0]->Object->Trigger = Refire;
  Fire();
  EXPECT_EQ(Data<TW_CounterData>(counter_).Count, 0);
}

// --- Pick-ups, level change, player ---

TEST_F(GameFunctions, PickupsCountIntoThePlayerBlockAndTypesOutsideItAreIgnored) {
  OM_Object* ammo = Class("Ammo", sizeof(TW_PickupData));
  OM_Object* armor = Class("Armor", sizeof(TW_PickupData));
  OM_Object* hero = Class("Hero", 0);
  TW_InitializeGameFunctions();
  const float origin[3] = {0, 0, 0};
  OM_Entity* player = TW_CreateGamePlayer("Hero", origin);
  ASSERT_NE(player, nullptr);
  OM_Entity* stranger = Add(hero, 0, 0, 0);
  // The word is an index into the player block read as 32-bit integers. Ammo of type 0 is word
  // 2343, so type 33 is 2343 + 33 = 2376, the last one accepted; 34 and -1 fall outside and change
  // nothing. Armor ignores its type and adds to word 2.
  const struct {
    OM_Object* type;
    int32_t kind, amount;
    int32_t word;  // of the player block that changes; -1 none
  } cases[] = {
      {ammo, 0, 10, 2343}, {ammo, 33, 4, 2376}, {ammo, 34, 5, -1},
      {ammo, -1, 5, -1},   {armor, 99, 7, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.kind);
    OM_Entity* pickup = Add(c.type, 0, 0, 0);
    Data<TW_PickupData>(pickup) = {c.kind, c.amount};
    // The player is shared by all cases and its amounts pile up, so each case compares against a
    // copy taken just before the touch.
    const TW_PlayerData before = *player->PlayerData;
    pickup->Object->Touch(pickup, player, nullptr);
    pickup->Object->Touch(pickup, stranger, nullptr);  // no player block: nothing
    const auto* was = reinterpret_cast<const int32_t*>(&before);
    const auto* now = reinterpret_cast<const int32_t*>(player->PlayerData);
    // The whole block is compared, so a write to a wrong word fails the case as well as a missing
    // one.
    for (int32_t w = 0; w < int32_t(sizeof before / 4); ++w)
      ASSERT_EQ(now[w], was[w] + (w == c.word ? c.amount : 0)) << "word " << w;
  }
}

TEST_F(GameFunctions, TheGamePlayerIsASolidSlidingCylinderWithAPlayerBlock) {
  Class("Hero", 0);
  const float at[3] = {5, 6, 7};
  EXPECT_EQ(TW_CreateGamePlayer("Nobody", at), nullptr);
  OM_Entity* player = TW_CreateGamePlayer("Hero", at);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->PlayerData, nullptr);
  EXPECT_EQ(player->PlayerData->Armor, 0);
  // The case gives the type neither these flags nor a cylinder; they come with being created as a
  // player.
  EXPECT_EQ(player->Flags & (OM_SLIDE | OM_COLLISION_SOLID), OM_SLIDE | OM_COLLISION_SOLID);
  EXPECT_EQ(player->CollisionRadius, 64.0f);
  EXPECT_EQ(player->CollisionTop, 32.0f);
  EXPECT_EQ(player->CollisionBottom, 0.0f);
  EXPECT_EQ(player->Pos[2], 7.0f);
}

// A level change needs both a player block and Number 1. The second player has the block but
// Number 2, the bare instance has Number 1 but no block, and only the first player has both.
TEST_F(GameFunctions, OnlyTheFirstPlayerChangesTheLevel) {
  OM_Object* gate = Class("LevelChange", sizeof(TW_LevelChangeData));
  Class("Hero", 0);
  TW_InitializeGameFunctions();
  OM_Entity* change = Add(gate, 0, 0, 0);
  Name(Data<TW_LevelChangeData>(change).NextLevel, "level2.twl");
  const float origin[3] = {0, 0, 0};
  OM_Entity* first = TW_CreateGamePlayer("Hero", origin);
  OM_Entity* second = TW_CreateGamePlayer("Hero", origin);
  ASSERT_EQ(second->Number, 2);
  // These globals outlive a case, so they are cleared before anything is expected to leave them
  // alone.
  NextLevelName[0] = 0;
  ChangingLevel = 0;
  gate->Touch(change, second, nullptr);
  OM_Entity* bare = Add(OM_FindObjectName("Hero", Terrain_Globals.Objects), 0, 0, 0);
  bare->Number = 1;
  gate->Touch(change, bare, nullptr);
  EXPECT_EQ(ChangingLevel, 0);
  EXPECT_STREQ(NextLevelName, "");
  gate->Touch(change, first, nullptr);
  EXPECT_EQ(*KX_GetChangingLevel(), 1);
  EXPECT_STREQ(KX_GetNextLevelName(), "level2.twl");
}

// --- Teleports and jump pads ---

TEST_F(GameFunctions, TeleportsAndJumpPadsPlaceTheToucherBeyondTheDestination) {
  OM_Object* teleport = Class("Teleport", sizeof(TW_TeleportData));
  OM_Object* pad = Class("JumpPad", sizeof(TW_JumpPadData));
  OM_Object* marker = Class("Marker", 0);
  OM_Object* walker = Class("Walker", 0);
  TW_InitializeGameFunctions();
  EXPECT_EQ(pad->Touch, teleport->Touch) << "one function for both";
  OM_Entity* destination = Add(marker, 1000, 50, 2000);  // "Marker1"
  // Only the direction of the slide on x and z counts, not its speed or its y part: 3 and -0.5
  // both give the full step of 22. A slide of y alone has no course, so the toucher stays over the
  // destination.
  const struct {
    const char* what;
    OM_Object* type;
    float slide[3];
    float want[3];
  } cases[] = {
      // r = 20, the walker's bottom 10: 1.1 x 20 = 22 along the course, 11 down.
      {"teleport, moving along +x", teleport, {3, -9, 0}, {1022, 39, 2000}},
      {"jump pad, moving along -z", pad, {0, 0, -0.5f}, {1000, 39, 1978}},
      {"standing still lands on the destination", teleport, {0, 5, 0}, {1000, 39, 2000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OM_Entity* sender = Add(c.type, 0, 0, 0);
    sender->CollisionRadius = 20;
    // The teleport's block is written through the jump pad's layout as well, which works only
    // while Destination lies at the same offset in both.
    Name(Data<TW_JumpPadData>(sender).Destination, "Marker1");
    OM_Entity* toucher = Add(walker, 0, 0, 0);
    toucher->CollisionBottom = 10;
    for (int a = 0; a < 3; ++a) toucher->SlideVelocity[a] = c.slide[a];
    c.type->Touch(sender, toucher, nullptr);
    for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(toucher->Pos[a], c.want[a]) << a;
    // A destination nobody has: nothing moves.
    Name(Data<TW_JumpPadData>(sender).Destination, "Marker9");
    OM_PositionEntity(toucher, 1, 2, 3);
    c.type->Touch(sender, toucher, nullptr);
    EXPECT_EQ(toucher->Pos[0], 1.0f);
  }
  (void)destination;
}

// A triggered teleport acts on the source of the trigger, and only while its Triggered field is
// set. It writes the instance's position fields; the engine entity keeps its old transform.
TEST_F(GameFunctions, ATriggeredTeleportMovesOnlyItsSourcesFieldsAndAnEmptyOneIsAnObstacle) {
  OM_Object* teleport = Class("Teleport", sizeof(TW_TeleportData));
  OM_Object* marker = Class("Marker", 0);
  TW_InitializeGameFunctions();
  Add(marker, 300, 40, 500);
  OM_Entity* t = Add(teleport, 0, 0, 0);
  Name(Data<TW_TeleportData>(t).Destination, "Marker1");
  OM_Entity* source = Add(marker, 7, 8, 9);
  teleport->Trigger(t, source, "go");
  EXPECT_EQ(source->Pos[0], 7.0f) << "the trigger switch is off";
  Data<TW_TeleportData>(t).Triggered = 1;
  teleport->Trigger(t, source, "go");
  EXPECT_EQ(source->Pos[0], 300.0f);
  EXPECT_EQ(source->Pos[2], 500.0f);
  EXPECT_EQ(source->Entity->Transform.Position[0], 7.0f) << "its entity is not moved";

  // The start callback runs as the instance is added, with a zero block: no
  // destination.
  teleport->Flags = OM_COLLISION_SOLID | OM_SLIDE | OM_SHADOW_STATIC;
  OM_Entity* empty = Add(teleport, 0, 0, 0);
  EXPECT_EQ(empty->Flags, OM_COLLISION_SOLID);
}

}  // namespace

namespace {

// --- Editor links ---

TEST_F(GameFunctions, CameraAndPathLinksAreDrawnOnlyInTheEditor) {
  // An ASSERT inside the helper returns only from the helper, so this wrapper is needed to stop
  // the test as well.
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  OM_Object* camera = Class("Camera", sizeof(TW_CameraData));
  OM_Object* path = Class("Path", sizeof(TW_PathData));
  TW_InitializeGameFunctions();
  Look({0, 100, -500}, {0, 0, 0});
  OM_Entity* c = Add(camera, 0, 0, 0);
  OM_Entity* p = Add(path, 100, 0, 0);
  Data<TW_CameraData>(c).Show = 1;
  // The two instances name each other, so each has an existing partner to draw a link to.
  Name(Data<TW_CameraData>(c).LooksAt, "Path1");
  Name(Data<TW_PathData>(p).Next, "Camera1");
  // A colour that neither class uses. It is set before each draw, so finding it afterwards means
  // that the callback chose no colour of its own.
  const uint32_t none = KXGFX_MakeColor(1, 2, 3);
  const struct {
    const char* what;
    int32_t editor, show;
    OM_Entity* drawer;
    uint32_t colour;
  } cases[] = {
      {"a camera outside the editor", 0, 1, c, none},
      {"a camera in the editor: yellow", 1, 1, c, KXGFX_MakeColor(255, 255, 0)},
      {"a camera not shown", 1, 0, c, none},
      {"a path in the editor: green", 1, 1, p, KXGFX_MakeColor(0, 255, 0)},
      {"a path outside the editor", 0, 1, p, none},
  };
  // The callbacks draw, so the calls are kept between the start and the end of a frame.
  KX_NewFrame();
  for (const auto& k : cases) {
    Terrain_Globals.EditorMode = k.editor;
    Data<TW_CameraData>(c).Show = k.show;
    KXGFX_SetColor(none);
    k.drawer->Object->Draw(k.drawer);
    EXPECT_EQ(KX_Globals.DrawColor, k.colour) << k.what;
  }
  KX_RenderFrame();
}

}  // namespace
