// Level objects: the init function registered for the object types that
// item patterns name, the game objects made for a level's entities, and the
// engine's destruction of an entity unbinding its game object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BackendItem.h"
#include "GameMgr.h"
#include "OM_Types.h"
#include "Patterns.h"
#include "Section.h"
#include "TW_GameFunctions.h"
#include "world_fixture.h"

namespace {

// One item pattern: name is its key in the library, and components are the entity type names that
// the pattern turns into game objects.
struct PatternEntry {
  std::string name;
  std::int32_t itemClass;
  std::vector<std::string> components;
};

// A pattern library as the pattern files give it.
void LoadPatterns(gb::Patterns& patterns, const std::vector<PatternEntry>& entries) {
  // The tree is built by saving real backend items, so each section holds what an item of its
  // class writes. ItemClass is put in separately, ahead of the item's own fields.
  Section root;
  root.AddString("Format", "ITEMS_P");
  Section* items = root.AddSection("ItemsPatterns");
  for (const PatternEntry& entry : entries) {
    std::unique_ptr<gb::BackendItem> item(gb::CreateBackendItem(entry.itemClass));
    item->TypeItemId = entry.name;
    for (const std::string& c : entry.components) item->Components.insert(c);
    Section* s = items->AddSection(entry.name);
    s->AddInt("ItemClass", entry.itemClass);
    item->Save(s);
  }
  patterns.Load(&root);
}

// Does nothing; its address serves as a marker that shows whether a type's Destroy was replaced.
void Untouched(OM_Entity*) {}

// Gives each test three patterns. Keg belongs to both Barrel and Alpha, and Barrel is listed
// first, so a lookup in listed order can be told from one in name order.
class LevelObjects : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    LoadPatterns(patterns_, {{"Barrel", gb::ItemClassPowerUp, {"Cask", "Keg"}},
                             {"Alpha", gb::ItemClassPowerUp, {"Keg"}},
                             {"Wolf", gb::ItemClassCreature, {"WolfBody"}}});
  }
  void TearDown() override {
    // Some tests use the global Router, which outlives them, instead of the fixture's own router.
    // It is emptied while the fixture's world is still up.
    Router.Clear();
    WorldTest::TearDown();
  }
  gb::Patterns patterns_;
};

TEST_F(LevelObjects, EntitiesOfNamedTypesBecomeGameObjects) {
  router.SetItemPatterns(&patterns_);
  OM_Entity* cask1 = Place("Cask");
  OM_Entity* cask2 = Place("Cask");
  OM_Entity* keg = Place("Keg");
  OM_Entity* rock = Place("Rock");
  BridgeItem* a = router.CreateItemForObject(cask1);
  BridgeItem* b = router.CreateItemForObject(cask2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a->GetId(), b->GetId());
  EXPECT_NE(a->Item, b->Item) << "each its own copy";
  EXPECT_EQ(a->TypeName, "Barrel");
  EXPECT_EQ(a->Nodes, std::vector<OM_Entity*>{cask1});
  // An entity that already has an object gets that object back, so asking twice adds nothing and
  // the count stays at 2.
  EXPECT_EQ(router.CreateItemForObject(cask1), a) << "the owner wins";
  EXPECT_EQ(router.GetItems().size(), 2u);
  BridgeItem* k = router.CreateItemForObject(keg);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->TypeName, "Alpha") << "the first pattern in name order";
  EXPECT_EQ(router.CreateItemForObject(rock), nullptr);
  EXPECT_EQ(router.CreateItemForObject(nullptr), nullptr);
  OM_Entity* typeless = Place("Cask");
  // An entity without a type has no name to look up in the patterns, so no object is made.
  typeless->Object = nullptr;
  EXPECT_EQ(router.CreateItemForObject(typeless), nullptr);
  EXPECT_EQ(router.GetItems().size(), 3u);

  ItemManager bare("");
  EXPECT_EQ(bare.CreateItemForObject(cask2), nullptr) << "no patterns";
  bare.SetItemPatterns(nullptr);
  EXPECT_EQ(bare.GetItemPatterns(), nullptr);
  router.SetItemPatterns(nullptr);
  EXPECT_EQ(router.GetItemPatterns(), &patterns_) << "none changes nothing";
}

TEST_F(LevelObjects, RegisteredTypesKeepOnlyTheDestroyCallback) {
  OM_Object* cask = Type("Cask");
  OM_Object* rock = Type("Rock");
  // Both types start with the same callback and the same four mask bits, so a difference
  // afterwards comes from cask being named by a pattern.
  for (OM_Object* type : {cask, rock}) {
    type->Destroy = Untouched;
    type->CallbackMask = OM_CALLBACK_START | OM_CALLBACK_UPDATE | OM_CALLBACK_DESTROY | OM_CALLBACK_TOUCH;
  }
  // SetItemPatterns registers the init function under the names, and TW_InitializeGameFunctions
  // then applies it to the types. Both types must exist by that second call.
  router.SetItemPatterns(&patterns_);
  TW_InitializeGameFunctions();
  EXPECT_EQ(cask->Destroy, OnLevelObjectDestroyed);
  EXPECT_EQ(cask->CallbackMask, static_cast<uint32_t>(OM_CALLBACK_DESTROY));
  EXPECT_EQ(rock->Destroy, Untouched);
  EXPECT_EQ(rock->CallbackMask & OM_CALLBACK_UPDATE, static_cast<uint32_t>(OM_CALLBACK_UPDATE));
}

TEST_F(LevelObjects, ManyLevelStartsNeverFillTheRegistry) {
  gb::Patterns many;
  std::vector<PatternEntry> entries;
  for (int i = 0; i < 12; ++i) entries.push_back({"P" + std::to_string(i), gb::ItemClassPowerUp, {"Many" + std::to_string(i)}});
  LoadPatterns(many, entries);
  // 50 starts of 12 names each would need 600 entries of the 512.
  for (int level = 0; level < 50; ++level) router.SetItemPatterns(&many);
  // A result above 0 means there was still room for one more name after all the level starts.
  EXPECT_GT(TW_RegisterObjectInit("LevelProbe", InitLevelObject), 0);
  // The last of the twelve names, so the whole list must have been registered for its type to be
  // set up.
  OM_Object* type = Type("Many11");
  TW_InitializeGameFunctions();
  EXPECT_EQ(type->Destroy, OnLevelObjectDestroyed) << "registered names stay in the engine";
}

TEST_F(LevelObjects, TheEngineDestroyingAnEntityUnbindsItsGameObject) {
  OM_Entity* first = Place("Cask");
  OM_Entity* other = Place("Cask");
  // The global Router is used here because the engine reaches the game through
  // OnLevelObjectDestroyed, a plain function that is given no router.
  Router.SetItemPatterns(&patterns_);
  TW_InitializeGameFunctions();
  BridgeItem* object = Router.CreateItemForObject(first);
  ASSERT_NE(object, nullptr);
  object->Nodes.push_back(other);  // a second node the router does not map
  OM_DestroyEntity(first);
  EXPECT_EQ(object->Nodes, std::vector<OM_Entity*>{other});
  EXPECT_EQ(Router.FindItemByObject(first), nullptr);
  EXPECT_EQ(Router.FindItem(object->GetId()), object) << "the object stays";
  // The callback runs again for an entity that is no longer mapped and has to leave the object
  // alone.
  OM_DestroyEntity(first);  // no owner any more
  // Takes out the node added by hand before TearDown clears the Router.
  object->Nodes.clear();
}

TEST_F(LevelObjects, TheGameWalksTheLevelsEntitiesInOrder) {
  Router.SetItemPatterns(&patterns_);
  OM_Entity* keg = Place("Keg");
  Place("Rock");
  OM_Entity* cask = Place("Cask");
  GameMgr::CreateItemsForObjects();
  ASSERT_EQ(Router.GetItems().size(), 2u);
  // The registry is ordered by id and ids rise with creation, so its first and last entries show
  // the order of the walk. The rock between the two makes no object.
  EXPECT_EQ(Router.GetItems().begin()->second->GetFirstNode(), keg);
  EXPECT_EQ(Router.GetItems().rbegin()->second->GetFirstNode(), cask);
}

}  // namespace
