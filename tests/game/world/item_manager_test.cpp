/*
 * Exercises ItemManager, the registry that maps ids and engine entities to game objects and steps
 * those objects frame by frame. The tests place objects through the WorldTest fixture, make a
 * router call, then look at which messages the RecordingItem objects heard and how often they were
 * updated. Four suites cover registration and removal, the frame walk, the player's depth in
 * water, and the search for attack targets. Order matters throughout: objects get rising ids as
 * they are added, and both the walk and the hit lists follow those ids.
 */
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "BoundingBox.h"
#include "CCharacter.h"
#include "ControlMgr.h"
#include "GameMath.h"
#include "ItemManager.h"
#include "Stat.h"
#include "world_fixture.h"

namespace {

using Codes = std::vector<std::int32_t>;

class RouterRegistry : public WorldTest {};

TEST_F(RouterRegistry, NewIdsFollowTheLargestAndWantedIdsAreKept) {
  // The router takes over an object it accepts and nothing here deletes it afterwards. A refused
  // object stays with the caller, which is why past is deleted by hand below.
  auto* first = new BridgeItem(&router);
  EXPECT_TRUE(router.AddItem(first, 0));
  EXPECT_EQ(first->GetId(), 1u);
  auto* fifth = new BridgeItem(&router);
  fifth->SetId(5);
  EXPECT_TRUE(router.AddItem(fifth, 5));
  // Passing 0 asks for the largest id plus one: with 1 and 5 taken the crate gets 6, and the gap
  // from 2 to 4 is not filled.
  RecordingItem* crate = Add(gb::ItemClassPowerUp, "Crate", {Place("Crate"), Place("Crate")});
  EXPECT_EQ(crate->GetId(), 6u);
  EXPECT_EQ(crate->GetName(), "Crate1") << "named after its first node";
  EXPECT_EQ(router.FindItemByObject(crate->Nodes[1]), crate);
  EXPECT_FALSE(router.AddItem(crate, 0)) << "it has an id already";
  EXPECT_FALSE(router.AddItem(crate, 5)) << "and 5 is taken";
  auto* none = new BridgeItem(&router);
  // With the highest 32-bit id taken, largest plus one would wrap to 0, the value that asks for a
  // new id, so the next add has to be refused.
  none->SetId(UINT32_MAX);
  EXPECT_TRUE(router.AddItem(none, UINT32_MAX));
  auto* past = new BridgeItem(&router);
  EXPECT_FALSE(router.AddItem(past, 0)) << "no id is left past the last";
  delete past;
  EXPECT_EQ(router.FindItem(0), nullptr);
}

TEST_F(RouterRegistry, DestroyingUnmapsBeforeTheEngineCallsBack) {
  OM_Object* type = Type("Crate");
  // Destroy is a plain function pointer, so the lambda cannot capture. The router and the counter
  // are static to be reachable from it, and are set anew here so that a repeated run starts from
  // 0.
  static ItemManager* callbackRouter;
  static int callbacks;
  callbackRouter = &router;
  callbacks = 0;
  type->Destroy = [](OM_Entity* e) {
    ++callbacks;
    callbackRouter->OnObjectDestroyed(e);
  };
  type->CallbackMask = OM_CALLBACK_DESTROY;
  RecordingItem* crate = Add(gb::ItemClassPowerUp, "Crate", {Place("Crate"), Place("Crate")});
  RecordingItem* other = Add(gb::ItemClassPowerUp, "Crate", {Place("Crate")});
  OM_Entity* node = crate->Nodes[0];
  // Removing with true destroys the crate's two nodes as well, hence two callbacks. Each one
  // re-enters the router through OnObjectDestroyed, so the mapping must be gone by then, or the
  // router would look up an object it is in the middle of removing.
  router.RemoveItem(crate->GetId(), true);
  EXPECT_EQ(callbacks, 2);
  EXPECT_TRUE(node->Flags & OM_DELETE_PENDING);
  EXPECT_EQ(router.FindItemByObject(node), nullptr);
  // The engine destroying a node of a live object: it leaves the object.
  OM_Entity* otherNode = other->Nodes[0];
  // This destruction starts in the engine, not in the router, so here the callback does find an
  // owner. The object loses its one node but keeps its id and its place in the registry.
  OM_DestroyEntity(otherNode);
  EXPECT_EQ(callbacks, 3);
  EXPECT_TRUE(other->Nodes.empty());
  EXPECT_EQ(router.FindItemByObject(otherNode), nullptr);
  EXPECT_EQ(router.FindItem(other->GetId()), other);
}

// A parent's destructor removes its children through the router, erasing
// entries of the registry while the registry is being walked.
TEST_F(RouterRegistry, DeletingAParentTakesItsChildrenAndNoOneElse) {
  RecordingItem* parent = Add(gb::ItemClassHero, "Prince", {Place("Prince")});
  RecordingItem* sword = Add(gb::ItemClassWeapon, "Sword", {Place("Sword")});
  RecordingItem* bow = Add(gb::ItemClassWeapon, "Bow");
  RecordingItem* wolf = Add(gb::ItemClassCreature, "Wolf");
  // The bow is a child and also marked for deletion itself, so it could be reached twice in one
  // walk, and 99 belongs to no object. Both must pass without a second delete.
  parent->Children = {sword->GetId(), bow->GetId(), 99};
  sword->Children = {parent->GetId()};  // a loop from a damaged save
  OM_Entity* swordNode = sword->Nodes[0];
  parent->DeleteFlag = true;
  bow->DeleteFlag = true;
  router.Update(1);
  EXPECT_EQ(router.GetItems().size(), 1u);
  EXPECT_EQ(router.FindItem(wolf->GetId()), wolf);
  EXPECT_EQ(wolf->updates, 1);
  EXPECT_FALSE(swordNode->Flags & OM_DELETE_PENDING) << "children leave their entities";

  // Both ways of emptying the registry meet a parent with one child added after it and one, the
  // wolf, added before it, so entries vanish on both sides of the walk's position.
  for (bool clear : {false, true}) {
    RecordingItem* p = Add(gb::ItemClassHero, "Prince");
    RecordingItem* child = Add(gb::ItemClassWeapon, "Sword");
    p->Children = {child->GetId(), wolf->GetId()};
    if (clear)
      router.Clear();
    else
      router.DeleteAllItems();
    EXPECT_TRUE(router.GetItems().empty());
    // The old wolf was deleted with the rest, so the pointer is renewed before the next pass uses
    // it as a child.
    wolf = Add(gb::ItemClassCreature, "Wolf");
  }
}

TEST_F(RouterRegistry, ThePlayerIsSetByItsEntityAndForgottenWithIt) {
  RecordingItem* hero = AddPlayer();
  router.PlayerKilled = true;
  // Null is ignored altogether and leaves PlayerKilled set. An entity clears the flag even when no
  // object owns it, but then the current player stays.
  router.SetPlayerByObject(nullptr);
  EXPECT_TRUE(router.PlayerKilled);
  router.SetPlayerByObject(Place("Stone"));
  EXPECT_FALSE(router.PlayerKilled);
  EXPECT_EQ(router.GetPlayer(), hero) << "an entity of no object changes nothing else";
  EXPECT_EQ(router.PlayerId, hero->GetId());
  router.RemoveItem(hero->GetId(), false);
  EXPECT_EQ(router.GetPlayer(), nullptr);
  EXPECT_EQ(router.PlayerId, 0u);
  EXPECT_EQ(router.GetPlayerMotionType(), -1);
}

class RouterFrame : public WorldTest {};

TEST_F(RouterFrame, PlayerInRangeReachesUpToTheNotifyRangeInclusive) {
  RecordingItem* hero = AddPlayer(0, 0, 0);
  RecordingItem* near = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 0, 0, 10)});  // 10 away, facing the origin
  RecordingItem* far = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 0, 11, 0)});
  RecordingItem* hidden = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 1, 0, 0)});
  // The distances to the hero are 10, 11 and 1 against a range of 10: near sits exactly on the
  // limit and is told, far is just past it.
  for (RecordingItem* r : {near, far, hidden}) r->Item->NotifyRange = 10;
  hidden->Item->Enabled = false;
  router.Update(1);
  EXPECT_EQ(near->Codes(), Codes{MSG_PLAYER_IN_RANGE});
  EXPECT_TRUE(far->heard.empty());
  EXPECT_EQ(hidden->Codes(), Codes{MSG_PLAYER_IN_RANGE}) << "told, though it ignores it";
  EXPECT_EQ(hidden->updates, 0) << "a disabled object does not update";
  EXPECT_EQ(near->updates, 1);
  for (std::int32_t code : hero->Codes()) EXPECT_NE(code, MSG_PLAYER_IN_RANGE) << "never the player itself";

  // A scene asked for mid-walk that does not start freezes the player: the
  // objects after it hear nothing this frame; the next frame unfreezes.
  near->onUpdate = [](RecordingItem* self) {
    self->SendMessage(MSG_START_ANIMATION, "MANAGER", 0, "", new AnimationMsgData, true, 0);
  };
  // hidden stands 1 away and far 11, so both are now exactly in range. If far hears nothing, the
  // reason is the freeze and not its distance.
  hidden->Item->NotifyRange = 1;
  far->Item->NotifyRange = 11;
  router.Update(1);
  EXPECT_TRUE(router.PlayerFrozen);
  EXPECT_EQ(far->Codes(), Codes{}) << "after the freeze";
  near->onUpdate = nullptr;
  router.Update(1);
  EXPECT_FALSE(router.PlayerFrozen);
  EXPECT_EQ(far->Codes(), Codes{MSG_PLAYER_IN_RANGE});

  router.PlayerKilled = true;
  router.Update(1);
  // Four frames have run. near was updated in the first three, the hero in all four, this last one
  // with PlayerKilled set.
  EXPECT_EQ(near->updates, 3) << "only the dead player moves";
  EXPECT_EQ(hero->updates, 4);
}

TEST_F(RouterFrame, TheWalkStopsWhenADialogStarts) {
  RecordingItem* a = Add(gb::ItemClassCreature, "Wolf");
  RecordingItem* b = Add(gb::ItemClassCreature, "Wolf");
  LoadDialog("Hello");
  // a was added first and so is updated first; the dialog it starts is already running when the
  // walk would come to b.
  a->onUpdate = [this](RecordingItem*) { router.Dialogs.StartDialog("Hello"); };
  router.Update(1);
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(b->updates, 0);
}

class RouterWater : public WorldTest {};

// With a box, water below the centre gives mode 0, between the centre and three quarters mode 1,
// and from three quarters up mode 2. Modes 0 and 1 both send the above-water message. Without a
// box the node's own height is the single limit, so these cases go straight from 0 to 2.
TEST_F(RouterWater, ThePlayersDepthSetsItsModeAndMessages) {
  struct Case {
    const char* what;
    bool isWater;
    bool box;        // a box from y 0 to 20 around the node (centre 10, three quarters 15)
    float nodeY;
    float water;
    int oxygen;      // -1: no oxygen stat
    int mode;
    Codes codes;
  } cases[] = {
      {"a dry level", false, true, 0, 100, -1, 0, {}},
      {"box centre above", true, true, 0, 9.5f, -1, 0, {MSG_ABOVE_WATER}},
      {"three quarters above", true, true, 0, 14, -1, 1, {MSG_ABOVE_WATER}},
      {"three quarters at the surface", true, true, 0, 15, 5, 2, {MSG_UNDER_WATER}},
      {"under with air", true, true, 0, 30, 5, 2, {MSG_UNDER_WATER}},
      {"under without air", true, true, 0, 30, 0, 2, {MSG_NO_OXYGEN, MSG_UNDER_WATER}},
      {"no box, above", true, false, 5, 4, -1, 0, {MSG_ABOVE_WATER}},
      {"no box, at the surface", true, false, 5, 5, -1, 2, {MSG_UNDER_WATER}},
  };
  for (const Case& c : cases) {
    // A new hero for each case starts with no messages heard, no box and no oxygen stat from the
    // case before.
    router.Clear();
    RecordingItem* hero = AddPlayer(0, c.nodeY, 0);
    if (c.box) {
      hero->BBox = new BoundingBox(-5, 0, -5, 5, 20, 5);
    }
    // At -1 the stat is left out entirely. A missing stat is not the same as an empty one: the
    // last case is under water without it and gets no MSG_NO_OXYGEN.
    if (c.oxygen >= 0) {
      hero->Item->Stats["OXYGEN"] = std::make_unique<gb::Stat>("OXYGEN");
      hero->Item->Stats["OXYGEN"]->CurValue = c.oxygen;
    }
    router.IsWater = c.isWater;
    LevelInfo.WaterHeight = c.water;
    CCharacter* controller = hero->Control->GetPlayerController();
    ASSERT_NE(controller, nullptr);
    // No case expects 7, so a mode left unwritten shows up, also on the dry level, where 0 has to
    // be set although no message is sent.
    controller->EnvironmentMode = 7;
    router.UpdateWater();
    EXPECT_EQ(controller->EnvironmentMode, c.mode) << c.what;
    EXPECT_EQ(hero->Codes(), c.codes) << c.what;
  }
}

TEST_F(RouterWater, AnUnderWaterPlayerUsesItsTurnedBox) {
  RecordingItem* hero = AddPlayer(0, 0, 0);
  hero->BBox = new BoundingBox(-5, 0, -3, 5, 2, 3);  // lying flat: centre 1, top 2
  hero->Nodes[0]->Rot[0] = 90;                        // pitched up, the box stands: top 4
  router.IsWater = true;
  LevelInfo.WaterHeight = 1.5f;
  // The box is still unturned in this frame: three quarters of its height from 0 to 2 is 1.5,
  // exactly the water height, which counts as under water.
  router.Update(1);  // under water, so the object's own step turns its box
  ASSERT_NE(hero->SwimBox, nullptr);
  // A pitch of 90 degrees swaps the half sizes of y and z, 1 and 3, while the centre stays at 1.
  // The turned box reaches from -2 to 4.
  EXPECT_NEAR(hero->SwimBox->Extents[1], 3, 1e-4);
  EXPECT_NEAR(hero->SwimBox->Centre[1], 1, 1e-4);
  hero->heard.clear();
  router.UpdateWater();
  // Three quarters of the turned box is -2 + 0.75 * 6 = 2.5, above the water at 1.5, while the
  // centre at 1 is below it. The same water that gave mode 2 for the flat box now gives mode 1.
  EXPECT_EQ(hero->Control->GetPlayerController()->EnvironmentMode, 1) << "three quarters of the turned box: 2.5";
  EXPECT_EQ(hero->Codes(), Codes{MSG_ABOVE_WATER});
}

class RouterHits : public WorldTest {};

TEST_F(RouterHits, AttacksReachEnabledCreaturesNearTheSegment) {
  RecordingItem* hero = AddPlayer(0, 0, 0);
  RecordingItem* onLine = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 0, 0, 10)});
  RecordingItem* aside = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 2, 0, 5)});
  RecordingItem* high = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 0, 40, 5)});
  RecordingItem* crate = Add(gb::ItemClassPowerUp, "Crate", {Place("Crate", 0, 0, 5)});
  RecordingItem* hidden = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 0, 0, 4)});
  hidden->Item->Enabled = false;
  float end[3] = {0, 0, 20};
  std::list<BridgeItem*> hits;
  router.FindHits(hero, end, 3.0, hits);
  EXPECT_EQ(hits, (std::list<BridgeItem*>{onLine, aside})) << "in id order; crates and hidden ones are no targets";
  (void)crate;
  double distance = -1;
  // onLine lies right on the segment but 10 from the hero; aside is about 5.4 from the hero and is
  // the one chosen. The distance handed back for it is 2, its gap from the segment.
  EXPECT_EQ(router.FindNearestHit(hero, end, 3.0, &distance), aside);
  EXPECT_NEAR(distance, 2.0, 1e-6);
  float nowhere[3] = {100, 0, 0};
  // This swing runs along x and passes aside at a distance of 5, outside the radius. With no hit
  // the distance is set to the radius, replacing the earlier 2.
  EXPECT_EQ(router.FindNearestHit(hero, nowhere, 3.0, &distance), nullptr);
  EXPECT_EQ(distance, 3.0);

  // With boxes: the plane only, within the heights. The end's y is zeroed.
  hero->BBox = new BoundingBox(-1, 0, -1, 1, 10, 1);
  for (RecordingItem* r : {onLine, aside}) r->BBox = new BoundingBox(-1, 0, -1, 1, 10, 1);
  high->BBox = new BoundingBox(-1, 40, -1, 1, 50, 1);
  float raised[3] = {0, 30, 20};
  hits.clear();
  router.FindHits(hero, raised, 3.0, hits);
  EXPECT_EQ(raised[1], 0);
  EXPECT_EQ(hits, (std::list<BridgeItem*>{onLine, aside}));
  // The heights are taken from the boxes as they stand: the wolf's node is still at y 40, but its
  // box from 5 to 50 now overlaps the hero's from 0 to 10.
  high->BBox->Set(-1, 5, -1, 1, 50, 1);
  hits.clear();
  router.FindHits(hero, raised, 3.0, hits);
  EXPECT_EQ(hits, (std::list<BridgeItem*>{onLine, aside, high}));
}

TEST_F(RouterHits, ALaterHitWinsOnlyWhenStrictlyCloser) {
  RecordingItem* hero = AddPlayer(0, 0, 0);
  RecordingItem* first = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 1, 0, 5)});
  // Its distance equals that of first, from the hero and from the segment alike, so a comparison
  // that accepted equals would return this one in the last check.
  Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", -1, 0, 5)});  // as near, later
  RecordingItem* nearer = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 0, 0, 3)});
  float end[3] = {0, 0, 20};
  EXPECT_EQ(router.FindNearestHit(hero, end, 2.0), nearer);
  nearer->Item->Enabled = false;
  EXPECT_EQ(router.FindNearestHit(hero, end, 2.0), first);
}

// The query's quick rejections keep exactly the hits of the full
// point-to-segment test, at the radius, past the ends and for a swing of no
// length, and the candidates follow the registry and their nodes as they
// change.
TEST_F(RouterHits, HitsAreThoseOfThePointToSegmentTestAsTheRegistryChanges) {
  RecordingItem* hero = AddPlayer(0, 0, 0);
  std::vector<RecordingItem*> wolves;
  std::vector<std::array<float, 3>> spots;
  // The values lie on the radius of 3 and a hair to either side of it, beside the swing and beyond
  // both its ends, where a rejection by rounded bounds would first go wrong.
  for (float x : {-4.0f, -3.0f, -2.9999f, 0.0f, 3.0f, 3.0001f})
    for (float z : {-3.0001f, -3.0f, 0.0f, 10.0f, 20.0f, 23.0f, 23.001f})
      spots.push_back({x, 0.0f, z});
  spots.push_back({2.4f, 0.0f, 21.8f});  // near an end, off its line
  for (const auto& at : spots) wolves.push_back(Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", at[0], at[1], at[2])}));
  const float origin[3] = {0, 0, 0};
  for (const std::array<float, 3>& swing : {std::array<float, 3>{0, 0, 20}, std::array<float, 3>{0, 0, 0}}) {
    std::list<BridgeItem*> expected;
    for (size_t i = 0; i < spots.size(); ++i)
      if (PointNearSegment(origin, swing.data(), spots[i].data(), 3.0)) expected.push_back(wolves[i]);
    // FindHits can write to the end it is given, as the zeroed height above shows, so each query
    // gets its own copy.
    float end[3] = {swing[0], swing[1], swing[2]};
    std::list<BridgeItem*> hits;
    router.FindHits(hero, end, 3.0, hits);
    EXPECT_EQ(hits, expected) << "swing to z " << swing[2];
    EXPECT_FALSE(expected.empty());
  }
  const auto count = [&] {
    float end[3] = {0, 0, 20};
    std::list<BridgeItem*> hits;
    router.FindHits(hero, end, 3.0, hits);
    return hits.size();
  };
  const size_t before = count();
  RecordingItem* late = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 0, 0, 1)});
  EXPECT_EQ(count(), before + 1) << "registered after the last query";
  router.RemoveItem(late->GetId(), false);
  EXPECT_EQ(count(), before) << "removed: not seen again";
  // The engine destroying a registered wolf's only node: the wolf stays,
  // but stands nowhere, so no swing reaches it.
  RecordingItem* unplaced = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf", 0, 0, 2)});
  EXPECT_EQ(count(), before + 1);
  // The router is told directly, so the type needs no Destroy callback for this.
  router.OnObjectDestroyed(unplaced->Nodes[0]);
  ASSERT_EQ(router.FindItem(unplaced->GetId()), unplaced);
  EXPECT_EQ(count(), before) << "its node gone: not seen again";
}

}  // namespace
