#include <cstring>
#include <string>

#include "KX_Entity.h"
#include "object_fixture.h"

namespace {

using ObjectInstance = ObjectTest;

std::vector<OM_Entity*> g_calls;
void Record(OM_Entity* e) { g_calls.push_back(e); }

TEST_F(ObjectInstance, NumbersCountUpAndADeletedNumberIsNotTakenAgain) {
  OM_Object* crate = AddType("Crate");
  for (int i = 0; i < 3; ++i) ASSERT_NE(Add(crate, 0, 0, 0), nullptr);
  for (const char* name : {"Crate1", "Crate2", "Crate3"}) EXPECT_NE(OM_FindEntityName(name, Terrain_Globals.Entities), nullptr) << name;
  EXPECT_EQ(OM_FindEntityName("Crate01", Terrain_Globals.Entities), nullptr);

  OM_RemoveEntity(OM_FindEntityName("Crate2", Terrain_Globals.Entities));
  EXPECT_EQ(CountEntities(), 2);
  EXPECT_EQ(Add(crate, 0, 0, 0)->Number, 4);
  // A hint below a free number lets it be taken again.
  crate->NextInstance = 1;
  EXPECT_EQ(Add(crate, 0, 0, 0)->Number, 2);

  // Another object's numbers are its own.
  EXPECT_EQ(Add(AddType("Barrel"), 0, 0, 0)->Number, 1);
}

// The number is the smallest from the hint on (1 for a hint below 1) that no
// instance of the same object name has, the new instance included; the type
// then hints one past it.
TEST_F(ObjectInstance, TheNextNumberIsTheFirstFreeOneFromTheHint) {
  OM_Object* crate = AddType("Crate");
  // Crate numbers 1, 2, 2, 3, 5, 6, 9, -4; Barrel holds 4 and 7; the wide
  // name fills its field and differs from "Crate" only past it.
  for (const int32_t number : {1, 2, 2, 3, 5, 6, 9, -4}) Add(crate, 0, 0, 0)->Number = number;
  OM_Object* barrel = AddType("Barrel");
  for (const int32_t number : {4, 7}) Add(barrel, 0, 0, 0)->Number = number;
  OM_Entity* wide = Add(AddType("Wide"), 0, 0, 0);
  std::memcpy(wide->ObjectName, "CrateABCDEFGHIJK", sizeof wide->ObjectName);  // no terminator
  wide->Number = 10;
  OM_Entity* fresh = Add(crate, 0, 0, 0);
  const struct {
    int32_t hint, own, number;
  } cases[] = {
      {1, 0, 4},   {-7, 0, 4},  {0, 0, 4}, {4, 0, 4},    {5, 0, 7},   {7, 0, 7},
      {9, 0, 10},  {10, 0, 10}, {2, 0, 4}, {4, 4, 7},    {7, 7, 8},   {40, 0, 40},
      {-4, 0, 4},  {6, 8, 7},   {8, 8, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "hint " << c.hint << ", own number " << c.own);
    fresh->Number = c.own;
    EXPECT_EQ(OM_NextInstanceNumber(fresh, c.hint), c.number);
    EXPECT_EQ(crate->NextInstance, c.number + 1);
  }
  const int32_t barrelNext = barrel->NextInstance;
  // A run of many taken numbers is passed in one step.
  fresh->Number = 0;
  for (int32_t n = 10; n < 300; ++n) Add(crate, 0, 0, 0)->Number = n;
  EXPECT_EQ(OM_NextInstanceNumber(fresh, 2), 4);
  EXPECT_EQ(OM_NextInstanceNumber(fresh, 5), 7);
  EXPECT_EQ(OM_NextInstanceNumber(fresh, 9), 300);
  EXPECT_EQ(OM_NextInstanceNumber(nullptr, -2), 1);
  EXPECT_EQ(barrel->NextInstance, barrelNext);  // only the instance's own type is told

  // The largest number leaves no next one to hint: the type's next instance
  // looks from 1 again.
  fresh->Number = 0;
  EXPECT_EQ(OM_NextInstanceNumber(fresh, 2147483647), 2147483647);
  fresh->Number = 2147483647;
  EXPECT_EQ(Add(crate, 0, 0, 0)->Number, 4);
}

// An instance's name is its object name followed by its number as "%i"
// writes it, the whole of both.
TEST_F(ObjectInstance, FindingByNameMatchesTheWholeNameAndNumber) {
  OM_Object* crate = AddType("Crate");
  OM_Entity* first = Add(crate, 0, 0, 0);
  OM_Entity* negative = Add(crate, 0, 0, 0);
  negative->Number = -12;
  OM_Entity* large = Add(crate, 0, 0, 0);
  large->Number = 2147483647;
  OM_Entity* wide = Add(AddType("Wide"), 0, 0, 0);
  std::memcpy(wide->ObjectName, "ABCDEFGHIJKLMNOP", sizeof wide->ObjectName);  // no terminator
  struct Case {
    const char* name;
    OM_Entity* found;
  };
  const Case cases[] = {
      {"Crate1", first},        {"Crate-12", negative}, {"Crate2147483647", large}, {"ABCDEFGHIJKLMNOP1", wide},
      {"Crate", nullptr},       {"Crate12", nullptr},   {"Crate-1", nullptr},       {"Crat1", nullptr},
      {"crate1", nullptr},      {"Crate1 ", nullptr},   {"", nullptr},              {"ABCDEFGHIJKLMNO1", nullptr},
      {"Crate+1", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(OM_FindEntityName(c.name, Terrain_Globals.Entities), c.found) << c.name;
  EXPECT_EQ(OM_FindEntityName(nullptr, Terrain_Globals.Entities), nullptr);
}


// Found by name after the list changed under earlier look-ups: the first
// instance spelling a name wins, as a walk of the list would find it.
TEST_F(ObjectInstance, FindingByNameFollowsTheListAsItChanges) {
  OM_Object* box = AddType("Box");
  OM_Object* box1 = AddType("Box1");
  const auto find = [](const char* name) { return OM_FindEntityName(name, Terrain_Globals.Entities); };
  std::vector<OM_Entity*> boxes;
  for (int i = 0; i < 11; ++i) boxes.push_back(Add(box, 0, 0, 0));
  ASSERT_EQ(boxes[10]->Number, 11);
  EXPECT_EQ(find("Box11"), boxes[10]);
  EXPECT_EQ(find("box11"), nullptr);

  // Appended after a look-up: a second spelling of "Box11" is not the first.
  OM_Entity* other = Add(box1, 0, 0, 0);
  ASSERT_EQ(other->Number, 1);
  EXPECT_EQ(find("Box11"), boxes[10]);
  EXPECT_EQ(find("Box1"), boxes[0]);

  // Deleted: the next spelling is found; renamed: the old name is gone and
  // the new one found.
  OM_RemoveEntity(boxes[10]);
  EXPECT_EQ(find("Box11"), other);
  boxes[3]->Number = 40;
  EXPECT_EQ(find("Box4"), nullptr);
  EXPECT_EQ(find("Box40"), boxes[3]);
  other->Number = 7;
  EXPECT_EQ(find("Box11"), nullptr);
  EXPECT_EQ(find("Box17"), other);

  // Another list than the world's is walked as it is.
  EXPECT_EQ(OM_FindEntityName("Box3", boxes[4]), nullptr);
  EXPECT_EQ(OM_FindEntityName("Box6", boxes[4]), boxes[5]);

  // The whole list deleted and made again.
  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  EXPECT_EQ(find("Box1"), nullptr);
  box->NextInstance = 1;
  OM_Entity* again = Add(box, 0, 0, 0);
  EXPECT_EQ(find("Box1"), again);
}
// A caller that unlinks an instance and frees it itself leaves nothing for
// the look-up to find, even when a later instance takes the freed one's
// name: on a started engine, whose free gives the memory back (the
// sanitizers see any read of it).
TEST_F(ObjectInstance, AnInstanceItsCallerUnlinkedAndFreedIsFoundByNameNoMore) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  OM_Object* crate = AddType("Crate");
  OM_Entity* c[3];
  for (auto& e : c) ASSERT_NE(e = Add(crate, 0, 0, 0), nullptr);
  const auto find = [](const char* name) { return OM_FindEntityName(name, Terrain_Globals.Entities); };
  ASSERT_EQ(find("Crate2"), c[1]);
  c[0]->Next = c[2];
  OM_FreeEntity(c[1]);
  c[2]->Number = 2;
  EXPECT_EQ(find("Crate2"), c[2]);
  EXPECT_EQ(find("Crate3"), nullptr);
  EXPECT_EQ(find("Crate1"), c[0]);
  EXPECT_EQ(CountEntities(), 2);
}

// Types are found by name through the same changes: appended after a
// look-up, named right after they are appended, deleted (a later type of
// the name comes forward), the list emptied by hand or deleted whole.
TEST_F(ObjectInstance, FindingATypeByNameFollowsTheListAsItChanges) {
  const auto find = [](const char* name) { return OM_FindObjectName(name, Terrain_Globals.Objects); };
  OM_Object* tree = AddType("Tree");
  EXPECT_EQ(find("Tree"), tree);
  EXPECT_EQ(find("Rock"), nullptr);
  OM_Object* rock = AddType("Rock");
  EXPECT_EQ(find("Rock"), rock);
  EXPECT_EQ(find("Tree"), tree);

  // Appended, looked for before it has a name, then named.
  OM_Object* late = OM_AppendObject(&Terrain_Globals.Objects);
  EXPECT_EQ(find("Bush"), nullptr);
  EXPECT_EQ(find(""), late);
  std::strcpy(late->Name, "Bush");
  EXPECT_EQ(find("Bush"), late);
  EXPECT_EQ(find(""), nullptr);

  // A second type of a name is not the first; it comes forward once the
  // first is deleted.
  OM_Object* tree2 = AddType("Tree");
  EXPECT_EQ(find("Tree"), tree);
  OM_DeleteObject(0, &Terrain_Globals.Objects);
  EXPECT_EQ(find("Tree"), tree2);
  EXPECT_EQ(find("Rock"), rock);

  // Names the field cannot hold are never found.
  std::memcpy(rock->Name, "ABCDEFGHIJKLMNOP", sizeof rock->Name);  // no terminator
  EXPECT_EQ(find("ABCDEFGHIJKLMNOP"), nullptr);
  EXPECT_EQ(find("Rock"), nullptr);

  // Another list than the world's is walked as it is.
  EXPECT_EQ(OM_FindObjectName("Tree", late), tree2);
  EXPECT_EQ(OM_FindObjectName("Rock", late), nullptr);

  // A list of the host's own in the world's place, then the world's again.
  OM_Object* world = Terrain_Globals.Objects;
  Terrain_Globals.Objects = nullptr;
  EXPECT_EQ(find("Tree"), nullptr);
  OM_Object* own = AddType("Tree");
  EXPECT_EQ(find("Tree"), own);
  OM_DeleteObject(0, &Terrain_Globals.Objects);
  Terrain_Globals.Objects = world;
  EXPECT_EQ(find("Tree"), tree2);

  while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
  EXPECT_EQ(find("Tree"), nullptr);
  EXPECT_EQ(find("Bush"), nullptr);
  OM_Object* again = AddType("Bush");
  EXPECT_EQ(find("Bush"), again);
}

// Records are appended after the last one however the list changed since
// the last append: its last record deleted, its head deleted, records
// linked or unlinked by hand, the list emptied, another list in its place.
TEST_F(ObjectInstance, AppendingKeepsTheListsOrderThroughEveryChange) {
  OM_Object* type = AddType("Box");
  std::vector<OM_Entity*> order;
  const auto append = [&] {
    order.push_back(OM_AppendEntity(&Terrain_Globals.Entities));
    order.back()->Object = type;
  };
  const auto expectOrder = [&](const char* what) {
    std::vector<OM_Entity*> listed;
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) listed.push_back(e);
    EXPECT_EQ(listed, order) << what;
    EXPECT_EQ(OM_FindLastEntity(Terrain_Globals.Entities), order.empty() ? nullptr : order.back()) << what;
  };
  for (int i = 0; i < 3; ++i) append();
  expectOrder("three appended");

  OM_DeleteEntity(2, &Terrain_Globals.Entities);
  order.pop_back();
  append();
  expectOrder("the last deleted");

  OM_DeleteEntity(0, &Terrain_Globals.Entities);
  order.erase(order.begin());
  append();
  expectOrder("the head deleted");

  // Linked by hand after the last, then the last unlinked and freed by hand.
  OM_Entity* byHand = static_cast<OM_Entity*>(KX_malloc(sizeof(OM_Entity)));
  order.back()->Next = byHand;
  order.push_back(byHand);
  append();
  expectOrder("one linked by hand");
  order[order.size() - 2]->Next = nullptr;
  OM_FreeEntity(order.back());
  order.pop_back();
  append();
  expectOrder("the last unlinked and freed by hand");

  // Another list in the world's place, then the world's again.
  OM_Entity* world = Terrain_Globals.Entities;
  const std::vector<OM_Entity*> worldOrder = order;
  Terrain_Globals.Entities = nullptr;
  order.clear();
  append();
  append();
  expectOrder("another list");
  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  Terrain_Globals.Entities = world;
  order = worldOrder;
  append();
  expectOrder("the world's list again");

  // Types: the same tail, kept per list.
  AddType("Rock");
  OM_DeleteObject(1, &Terrain_Globals.Objects);
  OM_Object* tree = AddType("Tree");
  EXPECT_EQ(OM_FindObjectIndex(0, Terrain_Globals.Objects), type);
  EXPECT_EQ(OM_FindObjectIndex(1, Terrain_Globals.Objects), tree);
  EXPECT_EQ(OM_FindLastObject(Terrain_Globals.Objects), tree);
}

TEST_F(ObjectInstance, ListsKeepCreationOrderAndPositionsOutsideThemChangeNothing) {
  OM_Object* a = AddType("A");
  OM_Object* b = AddType("B");
  EXPECT_EQ(OM_FindObjectIndex(0, Terrain_Globals.Objects), a);
  EXPECT_EQ(OM_FindObjectIndex(-3, Terrain_Globals.Objects), a);
  EXPECT_EQ(OM_FindObjectIndex(1, Terrain_Globals.Objects), b);
  EXPECT_EQ(OM_FindObjectIndex(2, Terrain_Globals.Objects), nullptr);
  EXPECT_EQ(OM_FindLastObject(Terrain_Globals.Objects), b);
  EXPECT_EQ(OM_FindObjectName("B", Terrain_Globals.Objects), b);
  EXPECT_EQ(OM_FindObjectName("b", Terrain_Globals.Objects), nullptr);

  OM_Entity* e[3];
  for (auto& x : e) x = Add(a, 0, 0, 0);
  EXPECT_EQ(OM_FindLastEntity(Terrain_Globals.Entities), e[2]);
  OM_DeleteEntity(5, &Terrain_Globals.Entities);
  EXPECT_EQ(CountEntities(), 3);
  OM_DeleteEntity(1, &Terrain_Globals.Entities);
  EXPECT_EQ(OM_FindEntityIndex(1, Terrain_Globals.Entities), e[2]);
  OM_Entity stranger{};
  OM_RemoveEntity(&stranger);
  EXPECT_EQ(CountEntities(), 2);
  EXPECT_EQ(OM_FindLastEntity(nullptr), nullptr);
}

TEST_F(ObjectInstance, ANewTypeStartsWithUnitScalesAndStaticShadows) {
  OM_Object* t = AddType("T");
  EXPECT_EQ(t->Scale[0], 1.0f);
  EXPECT_EQ(t->Scale[1], 1.0f);
  EXPECT_EQ(t->Scale[2], 1.0f);
  EXPECT_EQ(t->IconScale, 1.0f);
  EXPECT_EQ(t->AnimSpeed, 1.0f);
  EXPECT_EQ(t->Flags, OM_SHADOW_STATIC);
}

TEST_F(ObjectInstance, DestroyingTwiceCallsBackTwiceAndOnlyMarks) {
  OM_Object* t = AddType("T");
  t->Destroy = Record;
  OM_Entity* e = Add(t, 0, 0, 0);
  g_calls.clear();
  OM_DestroyEntity(e);
  EXPECT_TRUE(g_calls.empty()) << "without its mask bit the slot is not called";
  EXPECT_TRUE(e->Flags & OM_DELETE_PENDING);
  t->CallbackMask = OM_CALLBACK_DESTROY;
  OM_DestroyEntity(e);
  OM_DestroyEntity(e);
  EXPECT_EQ(g_calls, (std::vector<OM_Entity*>{e, e}));
  EXPECT_EQ(CountEntities(), 1);
}

OM_Entity* g_started = nullptr;
float g_startedAt[3];
OM_QuadNode* g_startedNode = nullptr;
void Started(OM_Entity* e) {
  g_started = e;
  std::memcpy(g_startedAt, e->Pos, sizeof g_startedAt);
  g_startedNode = e->VisNode;
}

TEST_F(ObjectInstance, TheStartCallbackComesLastWithTheInstancePlacedAndLinked) {
  MakeTerrain(64, 64, 100);
  OM_BuildQuadTree();
  OM_Object* t = AddType("T", Mesh(10));
  t->Start = Started;
  t->CallbackMask = OM_CALLBACK_START;
  g_started = nullptr;
  OM_Entity* e = Add(t, 700, 5, 900);
  ASSERT_EQ(g_started, e);
  EXPECT_EQ(g_startedAt[0], 700.0f);
  EXPECT_EQ(g_startedAt[2], 900.0f);
  EXPECT_NE(g_startedNode, nullptr);
  EXPECT_EQ(g_startedNode, e->VisNode);
}

TEST_F(ObjectInstance, TheInstanceCopiesItsType) {
  OM_Object* t = AddType("T");
  t->Flags = OM_HIDDEN | OM_COLLISION_SOLID;
  t->Flags2 = OM_VISIBLE_INDOORS;
  t->AnimSpeed = 2.5f;
  t->Scale[1] = 3;
  t->RotSpeed[2] = 7;
  t->LODMode = OM_LOD_FIXED;
  t->LODBias = 4;
  t->PhysicsMode = OM_PHYSICS_FLOAT;
  t->HoverHeight = 6;
  t->CollisionBottom = -1, t->CollisionTop = 2, t->CollisionRadius = 9;
  t->CustomSize = 200;
  OM_Entity* e = Add(t, 1, 2, 3);
  EXPECT_STREQ(e->ObjectName, "T");
  EXPECT_EQ(e->Object, t);
  EXPECT_EQ(e->Flags, OM_HIDDEN | OM_COLLISION_SOLID);
  EXPECT_EQ(e->Flags2, OM_VISIBLE_INDOORS);
  EXPECT_EQ(e->AnimSpeed, 2.5f);
  EXPECT_EQ(e->Scale[1], 3.0f);
  EXPECT_EQ(e->RotSpeed[2], 7.0f);
  EXPECT_EQ(e->LODMode, OM_LOD_FIXED);
  EXPECT_EQ(e->LODBias, 4.0f);
  EXPECT_EQ(e->PhysicsMode, OM_PHYSICS_FLOAT);
  EXPECT_EQ(e->HoverHeight, 6.0f);
  EXPECT_EQ(e->CollisionRadius, 9.0f);
  EXPECT_EQ(e->CollisionTop, 2.0f);
  ASSERT_NE(e->CustomData, nullptr);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(e->CustomData[i], 0) << i;
  // No backing entity: the instance is where it was put.
  EXPECT_EQ(e->Pos[2], 3.0f);
}

TEST_F(ObjectInstance, EachKindHasItsBackingEntity) {
  OM_Object* mesh = AddType("Mesh", Mesh(10));
  mesh->Rot[1] = 45;
  mesh->Flags = OM_SHADOW_DYNAMIC;
  OM_Entity* m = Add(mesh, 10, 20, 30);
  ASSERT_NE(m->Entity, nullptr);
  EXPECT_EQ(m->Entity->Transform.Position[0], 10.0f);
  EXPECT_EQ(m->Pos[1], 20.0f);
  EXPECT_EQ(m->Rot[1], 0.0f) << "a new entity is unrotated; the type's rotation is not applied";
  EXPECT_EQ(m->Flags, OM_SHADOW_DYNAMIC);

  OM_Object* icon = AddType("Icon");
  icon->IconSprite = Mesh(1);
  icon->Flags = OM_SHADOW_STATIC | OM_SHADOW_DYNAMIC | OM_HIDDEN;
  OM_Entity* i = Add(icon, 1, 2, 3);
  EXPECT_NE(i->Entity, nullptr);
  EXPECT_EQ(i->Flags, OM_SHADOW_NONE | OM_HIDDEN);

  // A character type that cannot be made leaves the instance without an
  // entity, still in the list.
  OM_Object* hero = AddType("Hero");
  std::strcpy(hero->LODMeshFiles[0], "HERO.CHR");
  hero->Flags = OM_CHARACTER;
  OM_Entity* h = Add(hero, 1, 2, 3);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Character, nullptr);
  EXPECT_EQ(h->Entity, nullptr);
  EXPECT_EQ(OM_FindLastEntity(Terrain_Globals.Entities), h);
}

TEST_F(ObjectInstance, TheCharacterTypeIsTheMeshFileNameAlone) {
  const struct {
    const char* file;
    const char* type;
  } cases[] = {{"HERO.CHR", "HERO"}, {"chars/Hero.chr", "Hero"}, {"a\\b.c.chr", "b.c"}, {"plain", "plain"}, {"", ""}};
  for (const auto& c : cases) {
    char out[64];
    OM_CharacterTypeName(c.file, out, sizeof out);
    EXPECT_STREQ(out, c.type) << c.file;
  }
  char small[4];
  OM_CharacterTypeName("LONGNAME.CHR", small, sizeof small);
  EXPECT_STREQ(small, "LON");
}

TEST_F(ObjectInstance, TheGroundHoldsOnlyInstancesWithAPhysicsMode) {
  ASSERT_NO_FATAL_FAILURE(StartWithMode());
  MakeTerrain(8, 8, 64);
  ASSERT_NO_FATAL_FAILURE(FlatGround(20));
  OM_Object* t = AddType("T", Mesh(1));
  t->HoverHeight = 5;
  t->PhysicsMode = OM_PHYSICS_GROUND;
  EXPECT_EQ(Add(t, 100, 500, 100)->Pos[1], 20.0f) << "the hover height is not added";
  t->PhysicsMode = OM_PHYSICS_NONE;
  EXPECT_EQ(Add(t, 100, 500, 100)->Pos[1], 500.0f);
  FreeTerrain();
  t->PhysicsMode = OM_PHYSICS_GROUND;
  EXPECT_EQ(Add(t, 100, 500, 100)->Pos[1], 500.0f) << "without a terrain";
}

TEST_F(ObjectInstance, ShadowVolumeModes) {
  const struct {
    uint16_t flags;
    uint8_t flags2;
    uint32_t mode;
  } cases[] = {
      {OM_SHADOW_STATIC, 0, 25},
      {OM_SHADOW_DYNAMIC, 0, 26},
      {0, 0, 26},
      {OM_SHADOW_STATIC, OM_NO_SILHOUETTE, 29},
      {OM_SHADOW_DYNAMIC, OM_NO_SILHOUETTE, 30},
  };
  for (const auto& c : cases) EXPECT_EQ(OM_ShadowVolumeMode(c.flags, c.flags2), c.mode) << c.flags << " " << int(c.flags2);
}

TEST_F(ObjectInstance, AVolumeIsBuiltOnlyWithStencilShadowsAndTheInstanceFlag) {
  OM_Object* t = AddType("T", Mesh(1));
  t->Flags2 = OM_STENCIL_SHADOW;
  Terrain_Globals.StencilShadows = 0;
  EXPECT_EQ(Add(t, 0, 0, 0)->HasVolume, 0);
  Terrain_Globals.StencilShadows = 1;
  EXPECT_EQ(Add(t, 0, 0, 0)->HasVolume, 1);
  t->Flags2 = 0;
  EXPECT_EQ(Add(t, 0, 0, 0)->HasVolume, 0);
}

TEST_F(ObjectInstance, FreeingStopsSoundsFollowingTheEntityAndLeavesBorrowedLevelsAlone) {
  SND_Allocate3DSoundList(4);
  OM_Object* t = AddType("T", Mesh(1));
  // Borrowed from another type: freeing this one must not touch it.
  static int borrowed;
  t->CollisionBSPLevel = reinterpret_cast<KXBSP_Level*>(&borrowed);
  OM_Entity* e = Add(t, 0, 0, 0);
  OM_Entity* other = Add(t, 0, 0, 0);
  SND_3DSoundList[0].InUse = 1;
  SND_3DSoundList[0].Entity = e->Entity;
  SND_3DSoundList[1].InUse = 1;
  SND_3DSoundList[1].Entity = other->Entity;
  OM_RemoveEntity(e);
  EXPECT_EQ(SND_3DSoundList[0].Entity, nullptr);
  EXPECT_EQ(SND_3DSoundList[1].Entity, other->Entity);
}

}  // namespace
