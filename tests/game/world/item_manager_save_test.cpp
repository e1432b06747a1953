/*
 * Checks that a world saved to a Section tree and loaded again is the same world, with its
 * objects, entities, message queue and manager flags. The usual path is to build a world, Save it,
 * Clear the router and Load the tree into a second ItemManager over the same global entity list,
 * where nodes are matched by name. Other tests write the tree by hand, with damaged records or
 * with children lists that share objects or form loops, and check what Load keeps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BoundingBox.h"
#include "ItemManager.h"
#include "MotionMgr.h"
#include "Section.h"
#include "../data/section_dump.h"
#include "collision_world.h"
#include "world_fixture.h"

namespace {

class RouterSaving : public WorldTest {
 protected:
  // A player, a crate on two nodes, a wolf with children and a modificator,
  // and three queued messages.
  void MakeWorld() {
    // The order in which the objects are added gives the ids the tests rely on: player 1, crate 2,
    // wolf 3.
    AddPlayer(1, 2, 3);
    crate = Add(gb::ItemClassPowerUp, "Crate", {Place("Crate", 5, 0, 0), Place("Crate", 6, 0, 0)});
    crate->Item->UseBBox = true;
    crate->Item->MaxX = crate->Item->MaxY = crate->Item->MaxZ = 2;
    crate->CreateBoundingBox();
    OM_Entity* wolfNode = Place("Wolf", 0, 0, 9);
    wolfNode->Rot[1] = 45;
    RecordingItem* wolf = Add(gb::ItemClassCreature, "Wolf", {wolfNode});
    wolf->Children = {crate->GetId()};
    wolf->MultiplyAttack = 2.5;
    wolf->TicksRemain = 30;
    wolf->EffectName = "Haste";
    // The delays are 300, 100 and 200, so posting order and due order differ; the save is expected
    // to list the messages by due time, with 100 under key 0.
    Post(MSG_TIMEOUT, "", wolf->GetId(), nullptr, 300);
    Post(MSG_DAMAGES, "Wolf", 0, new IntMsgData(4), 100);
    auto* move = new VectorMsgData(1, 2, 3);
    router.PostMessage(MSG_MOVE_ABSOLUTE, "SELF", crate->GetId(), "Crate1", 0, "", move, true, 200);
    router.IsWater = true;
    router.LevelEnded = true;
  }

  std::string SaveDump(ItemManager& r) {
    Section s;
    r.Save(&s);
    return Dump(s);
  }

  RecordingItem* crate = nullptr;
};

TEST_F(RouterSaving, ALoadedWorldSavesTheSameSections) {
  MakeWorld();
  Section saved;
  router.Save(&saved);
  ASSERT_NE(saved.GetSection("MessageRouter"), nullptr);
  Section::KeyList queued;
  saved.GetSection("MessageRouter")->GetKeyNames(queued);
  EXPECT_EQ(queued, (Section::KeyList{"0", "1", "2"}));
  EXPECT_EQ(saved.GetSection("MessageRouter")->GetSection("0")->GetInt("DeliveryDelay"), 100);
  const std::string before = Dump(saved);

  // Into a new router over the same world: the nodes are found again by name.
  router.Clear();
  // Counted after Clear, which leaves the entities in the world; Load must find these and not add
  // to them.
  const std::size_t entities = [] {
    std::size_t n = 0;
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) ++n;
    return n;
  }();
  ItemManager loaded("");
  loaded.Load(&saved);
  std::size_t after = 0;
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) ++after;
  EXPECT_EQ(after, entities) << "no entity made twice";
  // Saves again from the loaded router and compares the text. The test does not move the clock in
  // between, so the remaining delays have to match as well.
  EXPECT_EQ(SaveDump(loaded), before);
  ASSERT_NE(loaded.GetPlayer(), nullptr);
  EXPECT_EQ(loaded.GetPlayer()->GetId(), loaded.PlayerId);
  EXPECT_TRUE(loaded.IsWater);
  EXPECT_TRUE(loaded.LevelEnded);
  BridgeItem* box = loaded.FindItem(2);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->BBox, nullptr) << "an enabled object's box is made again";
  loaded.Clear();
}

TEST_F(RouterSaving, NodesMissingFromTheWorldAreMadeAgainAndOthersEntitiesStay) {
  MakeWorld();
  Section saved;
  router.Save(&saved);
  router.Clear();
  // The crate's second node went with the level; a new object owns the wolf.
  OM_Entity* second = OM_FindEntityName("Crate2", Terrain_Globals.Entities);
  ASSERT_NE(second, nullptr);
  OM_DeleteEntity(1, &Terrain_Globals.Entities);  // Crate1 was placed second (after Prince1)
  ItemManager loaded("");
  // Registered before Load, so it already holds id 1 and the entity Wolf1. The saved player, also
  // id 1, is dropped, and the saved wolf is loaded without nodes.
  RecordingItem* squatter = new RecordingItem(&loaded);
  squatter->Init(Item(gb::ItemClassCreature, "Wolf"), {OM_FindEntityName("Wolf1", Terrain_Globals.Entities)});
  loaded.Load(&saved);
  BridgeItem* crateBack = loaded.FindItem(2);
  ASSERT_NE(crateBack, nullptr);
  ASSERT_EQ(crateBack->Nodes.size(), 2u);
  EXPECT_EQ(std::string(crateBack->Nodes[0]->ObjectName), "Crate");
  EXPECT_EQ(crateBack->Nodes[0]->Pos[0], 5.0f) << "placed from the saved node";
  EXPECT_EQ(crateBack->Nodes[1], second);
  BridgeItem* wolfBack = loaded.FindItem(3);
  ASSERT_NE(wolfBack, nullptr);
  EXPECT_TRUE(wolfBack->Nodes.empty()) << "its entity is another object's";
  EXPECT_EQ(loaded.FindItem(1), squatter) << "id 1 was taken: the saved player goes";
  EXPECT_EQ(loaded.GetPlayer(), nullptr);
  loaded.Clear();
}

TEST_F(RouterSaving, DamagedRecordsLoadWhatTheyCan) {
  Section s;
  s.AddInt("PlayerId", 42);  // names nobody
  Section* queue = s.AddSection("MessageRouter");
  queue->AddString("junk", "not a message");
  Section* late = queue->AddSection("0");
  late->AddInt("MsgCode", MSG_TIMEOUT);
  late->AddInt("ReceiverId", 1);
  // The longest delay an int can hold: added to the clock it must not wrap into the past, or the
  // Update at the end would deliver it. The other message, at -300, is overdue from the start.
  late->AddInt("DeliveryDelay", INT32_MAX);
  Section* early = queue->AddSection("1");
  // Neither an unknown code nor a data section without usable content costs the message its place:
  // both queue entries are expected after the load.
  early->AddInt("MsgCode", 9999);
  early->AddInt("DeliveryDelay", -300);
  early->AddSection("MsgData")->AddString("x", "y");
  Section* items = s.AddSection("Items");
  items->AddInt("7", 3);  // not a section
  Section* noClass = items->AddSection("1");
  noClass->AddInt("ItemClass", 77);
  noClass->AddSection("MsgItem")->AddInt("MsgItemID", 1);
  // Both claim id 5, so one of them has to go. Their children entry is text, not a number, and
  // must leave the list empty.
  for (const char* key : {"2", "3"}) {
    Section* twin = items->AddSection(key);
    twin->AddInt("ItemClass", gb::ItemClassCreature);
    twin->AddSection("MsgItem")->AddInt("MsgItemID", 5);
    twin->AddSection("Childrens")->AddString("0", "not a number");
  }
  // Has no MsgItem section and so no saved id; it is expected to get 6, the next after 5.
  Section* zero = items->AddSection("4");
  zero->AddInt("ItemClass", gb::ItemClassPowerUp);
  router.Load(&s);
  EXPECT_EQ(router.GetQueue().size(), 2u);
  EXPECT_EQ(router.GetPlayer(), nullptr);
  // Four object sections are offered: the one of class 77 and one twin fall away, two remain.
  ASSERT_EQ(router.GetItems().size(), 2u) << "no classless object, one of the twins, the one without id";
  EXPECT_NE(router.FindItem(5), nullptr);
  EXPECT_NE(router.FindItem(6), nullptr) << "an object saved without an id gets a new one";
  EXPECT_TRUE(router.FindItem(5)->Children.empty());
  router.Update(1);  // the overdue one goes, the far one waits
  EXPECT_EQ(router.GetQueue().size(), 1u);
}

// The children lists of a loaded world, over entities the engine can move.
class LoadedChildren : public CollisionWorld {};

// A saved world of objects 1, 2, ... (no nodes) with the given children.
void SaveChildren(Section& s, const std::vector<std::vector<std::uint32_t>>& children) {
  s.AddInt("PlayerId", 0);
  Section* items = s.AddSection("Items");
  for (std::size_t i = 0; i < children.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    Section* item = items->AddSection(id);
    item->AddInt("ItemClass", gb::ItemClassPowerUp);
    item->AddSection("MsgItem")->AddInt("MsgItemID", static_cast<std::int32_t>(i + 1));
    Section* list = item->AddSection("Childrens");
    for (std::size_t k = 0; k < children[i].size(); ++k)
      list->AddInt(std::to_string(k), static_cast<std::int32_t>(children[i][k]));
  }
}

TEST_F(LoadedChildren, FormTreesOfEachIdOnce) {
  using Lists = std::vector<std::vector<std::uint32_t>>;
  const struct {
    const char* what;
    Lists saved;
    Lists loaded;
  } cases[] = {
      {"a forest stays as saved, in order, unknown ids too", {{3, 2, 99}, {4}, {}, {}, {6}, {}},
       {{3, 2, 99}, {4}, {}, {}, {6}, {}}},
      {"an id once, and not the object's own", {{1, 2, 2, 3, 1}, {}, {}}, {{2, 3}, {}, {}}},
      {"a shared child stays with the first object loaded", {{3}, {3, 4}, {}, {}}, {{3}, {4}, {}, {}}},
      {"the id that would close a loop goes", {{2}, {3}, {1}}, {{2}, {3}, {}}},
      {"an ancestor further up closes a loop too", {{2}, {3}, {4}, {1, 5}, {}}, {{2}, {3}, {4}, {5}, {}}},
  };
  // Row i belongs to object i + 1. In the loop case 1 lists 2 and 2 lists 3, so 3 may not list 1
  // and its list ends up empty; in the longer chain object 4 loses 1 but keeps 5.
  for (const auto& c : cases) {
    Section s;
    SaveChildren(s, c.saved);
    ItemManager loaded("");
    loaded.Load(&s);
    for (std::size_t i = 0; i < c.loaded.size(); ++i) {
      BridgeItem* item = loaded.FindItem(static_cast<std::uint32_t>(i + 1));
      ASSERT_NE(item, nullptr) << c.what;
      EXPECT_EQ(item->Children, c.loaded[i]) << c.what << ": object " << i + 1;
    }
    loaded.Clear();
  }
}

TEST_F(LoadedChildren, AMoveReachesEachOnceWhereTheSaveListsItTwice) {
  // A chain of crates, each listing the next one twice.
  constexpr int kCrates = 5;
  std::vector<RecordingItem*> crates;
  for (int i = 0; i < kCrates; ++i) crates.push_back(Add(gb::ItemClassPowerUp, "Crate", {Solid("Crate")}));
  // If the double entries survived the load, each link would double the moves: the crates would
  // move 1, 2, 4, 8 and 16 times, and the last would end at x = 16 instead of 1.
  for (int i = 0; i + 1 < kCrates; ++i) crates[i]->Children = {crates[i + 1]->GetId(), crates[i + 1]->GetId()};
  const std::uint32_t first = crates[0]->GetId();
  Section saved;
  router.Save(&saved);
  router.Clear();
  ItemManager loaded("");
  loaded.Load(&saved);
  loaded.PostMessage(MSG_MOVE_RELATIVE, "", 0, "", first, "", new VectorMsgData(1, 0, 0), true, 0);
  int moved = 0;
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next, ++moved) ExpectNear(e->Pos, {1, 0, 0}, 0, "a crate");
  EXPECT_EQ(moved, kCrates);
  loaded.Clear();
}

TEST_F(RouterSaving, WithoutAQueueSectionTheQueueStaysEmpty) {
  Section s;
  s.AddInt("PlayerId", 0);
  router.Load(&s);
  EXPECT_TRUE(router.GetQueue().empty());
  EXPECT_TRUE(router.GetItems().empty());
  // Nothing is compared afterwards: the call only has to return when given a null section.
  router.Load(nullptr);
}

}  // namespace
