// Saved games without a running level: the slot index's entries and dates on
// the test clock, an index missing or unreadable, a missing folder, a slot's
// file written before its index entry, and the bytes of a saved world.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>

#include "BridgeItem.h"
#include "ControlMgr.h"
#include "Creature.h"
#include "Exception.h"
#include "FSM.h"
#include "GameGlobals.h"
#include "GameMgr.h"
#include "GameSave.h"
#include "IOArchive.h"
#include "Hero.h"
#include "Inventory.h"
#include "ItemManager.h"
#include "KX_Camera.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "Message.h"
#include "OM_ObjectManager.h"
#include "Stat.h"
#include "TW_Engine.h"
#include "Weapon.h"
#include "kxp/clock_test.h"
#include "saved_world.h"
#include "temp_folder.h"

namespace {

using kxtest::AddStat;

namespace fs = std::filesystem;

// The base's set-up runs first and its tear-down last, so everything done here happens while the
// temporary folder is in place.
class SaveTest : public kxtest::TempFolderTest {
 protected:
  SaveTest() : TempFolderTest("kx_save_") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    kxp::UseTestClock();
    fs::create_directory("SavedGames");
  }
  void TearDown() override {
    // The message and the router are globals that outlive a test. A message left behind would let
    // the next test's check for a shown failure pass without one.
    DebugMessage.clear();
    DebugMessageTime = 0;
    Router.Clear();
    kxp::UseSystemClock();
    TempFolderTest::TearDown();
  }
  // The index as read back; null when it cannot be read.
  static std::unique_ptr<TextFileIOArchive> ReadIndex() {
    // The unique_ptr frees the archive when Read throws. Only Exception is turned into null; an
    // error of another type escapes and fails the test.
    std::unique_ptr<TextFileIOArchive> index(CreateTextFileIOArchive(SlotIndexPath));
    try {
      index->Read();
    } catch (const Exception&) {
      return nullptr;
    }
    return index;
  }
};

TEST_F(SaveTest, NamesOfSlotsAndTheirEntries) {
  // Numbers are padded to two digits, so 3 gives "03" and 12 stays as it is.
  EXPECT_EQ(SlotFileName(3), "SavedGames\\Slot03.gam");
  EXPECT_EQ(SlotFileName(12), "SavedGames\\Slot12.gam");
  EXPECT_EQ(SlotEntryName(0), "Slot00");
}

TEST_F(SaveTest, ASlotSavedTwiceKeepsOneEntryWithTheSecondDate) {
  ASSERT_FALSE(fs::exists("SavedGames/Savedata.dat"));
  ASSERT_TRUE(WriteSlotIndex(2, 0, false)) << "a missing index counts as empty";
  ASSERT_TRUE(WriteSlotIndex(7, 1, false));
  // One day, one hour, one minute and one second after the test epoch.
  kxp::AdvanceTestClock((((24 + 1) * 60 + 1) * 60 + 1) * 1000ull);
  // The clock has moved by ((25 x 60 + 1) x 60 + 1) = 90061 seconds, so this second save of slot 7
  // must change both its level and its date.
  ASSERT_TRUE(WriteSlotIndex(7, 3, false));
  auto index = ReadIndex();
  ASSERT_NE(index, nullptr);
  // Two entries after three writes show that the second save of slot 7 replaced the first instead
  // of adding to it.
  EXPECT_EQ(index->root->Values().size(), 2u);
  Section* seven = index->root->GetSection("Slot07");
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->GetInt("LevelNum"), 3);
  EXPECT_EQ(seven->GetString("Date"), "2001-01-02, 01:01:01");
  // Slot 2 still has the date of the epoch: rewriting the index for one slot leaves the other
  // entries alone.
  EXPECT_EQ(index->root->GetSection("Slot02")->GetString("Date"), "2001-01-01, 00:00:00");
}

TEST_F(SaveTest, AnUnreadableIndexIsKeptAsideBeforeANewOne) {
  // Each pass overwrites the good index the previous one left, and the inner braces close the
  // stream so that the bytes are on disk before WriteSlotIndex reads them.
  for (const char* bad : {"", "SECTION{ nonsense", "\xFF\xFF\xFF\xFF\x01"}) {
    { std::ofstream("SavedGames/Savedata.dat", std::ios::binary) << bad; }
    ASSERT_TRUE(WriteSlotIndex(4, 2, false)) << bad;
    auto index = ReadIndex();
    ASSERT_NE(index, nullptr) << bad;
    EXPECT_EQ(index->root->GetSection("Slot04")->GetInt("LevelNum"), 2);
    // Nothing is asked of the copy when the index had no bytes. The third pass already finds the
    // second's copy there and needs it replaced, or the comparison fails.
    if (*bad) {
      std::ifstream kept("SavedGames/Savedata.dat.bad", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), bad) << "kept as it was";
    }
  }
}

TEST_F(SaveTest, WithoutTheFolderNothingIsWrittenOrMadeAndTheFailureIsShown) {
  // This removes only an empty folder, which it still is straight after SetUp.
  fs::remove("SavedGames");
  GameMgr game;
  game.currentLevel = 0;
  EXPECT_FALSE(game.SaveGameAndIndex(3));
  EXPECT_FALSE(fs::exists("SavedGames")) << "the folder is never made";
  EXPECT_FALSE(DebugMessage.empty());
  EXPECT_FALSE(WriteSlotIndex(3, 0, false));
}

TEST_F(SaveTest, TheSlotIsWrittenFirstAndTheIndexOnlyAfterIt) {
  GameMgr game;
  game.currentLevel = 2;
  // A folder where the slot's file should be: the save fails, the index
  // does not name the slot.
  fs::create_directory("SavedGames/Slot05.gam");
  EXPECT_FALSE(game.SaveGameAndIndex(5));
  // The folder held no index before this save, so its absence shows that the index step was not
  // reached.
  EXPECT_FALSE(fs::exists("SavedGames/Savedata.dat"));
  EXPECT_FALSE(DebugMessage.empty());

  // The same game object then saves to another slot, so a failed save must not block the next one.
  ASSERT_TRUE(game.SaveGameAndIndex(6));
  std::unique_ptr<TextFileIOArchive> slot(CreateTextFileIOArchive(SlotFileName(6)));
  ASSERT_NO_THROW(slot->Read());
  EXPECT_EQ(slot->root->GetInt("CurrentLevel"), 2);
  // Both manager sections are expected although this test creates no items or heroes.
  EXPECT_NE(slot->root->GetSection("ItemManager"), nullptr);
  EXPECT_NE(slot->root->GetSection("HeroManager"), nullptr);
  auto index = ReadIndex();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->root->GetSection("Slot06")->GetInt("LevelNum"), 2);
}

class SavedBytesTest : public SaveTest {
 protected:
  void TearDown() override {
    // Bridge items were set up with pointers to entities, so the router is emptied before the
    // entities go, and the entities before their types. Both loops delete the head until the list
    // is null and rely on each delete moving the head on.
    Router.Clear();
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
    SaveTest::TearDown();
  }
  static std::string Bytes(const fs::path& path) {
    // Binary mode keeps line ends unconverted. A file that cannot be opened yields an empty
    // string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The file a save writes, byte for byte: a hero and an armed guardian
// mid-attack, placed off the grid, with a message waiting. Any change to how
// the game's objects or the archive write their values shows here.
TEST_F(SavedBytesTest, AWorldIsWrittenAsBefore) {
  KX_InitMemoryTracking();
  KX_InitializeMath();
  KX_Camera* camera = KX_AllocCamera();
  KX_InitializeCamera(camera);
  KX_SetActiveCamera(camera);
  const float heroAt[3] = {1.25f, -0.5f, 3.0f};
  OM_Entity* hero = OM_AddInstance(kxtest::AddObjectType("Prince"), heroAt);
  auto* heroItem = new gb::Hero;
  heroItem->TypeItemId = "Prince";
  AddStat(heroItem, "HITPOINTS", 100);
  (new BridgeItem(&Router))->Init(heroItem, {hero});
  Router.SetPlayerByObject(hero);
  OM_Object* guardianType = kxtest::AddObjectType("Guardian");
  {
    // With i at 0 the guardian has 30 hit points, stands at x 0.1, is in mode 0 and has spent 12.5
    // in the attack state. These values are part of the expected bytes.
    const int i = 0;
    auto* c = new gb::Creature;
    c->TypeItemId = "Guardian";
    c->AIData.ViewRange = 400;
    c->AIData.AngleOfView = 60.5;
    c->AIData.GuardianMode = i;
    c->WalkSpeed = 2.125;
    c->UseBBox = true;
    // The box is 16 wide in x and z and reaches up to 40; MinY keeps its default.
    c->MinX = c->MinZ = -8;
    c->MaxX = c->MaxZ = 8;
    c->MaxY = 40;
    AddStat(c, "HITPOINTS", 30 - i);
    AddStat(c, "MANA", 10);
    kxtest::ArmWithSword(c);
    // 0.1 has no exact binary form while -12.75 has, so the saved position covers both a rounded
    // and an exact number.
    const float at[3] = {80.0f * float(i) + 0.1f, 0.0f, -12.75f};
    auto* object = new BridgeItem(&Router);
    object->Init(c, {OM_AddInstance(guardianType, at)});
    // The controller is reached through Control, so this comes after Init.
    FSM* ai = object->Control->GetAIController();
    ASSERT_NE(ai, nullptr);
    // State and duration are assigned directly, so the save finds the guardian at an exact point
    // inside a state without any frame having run.
    ai->CurrentState = i ? FSM::StateGuard : FSM::StateAttack;
    ai->CurrentStateDuration = 12.5 + i;
  }
  // No update runs between this post and the save, so the message is still queued when the world
  // is written.
  Router.PostMessage(MSG_CHANGE_SOUNDTRACK, "", 0, "", 0, "MANAGER", new IntMsgData(2), true, 1500);
  GameMgr game;
  game.currentLevel = 1;
  ASSERT_TRUE(game.SaveGame(3));
  // KX_TEST_DATA must be set in the environment to the folder of test data.
  const std::string expected = Bytes(fs::path(std::getenv("KX_TEST_DATA")) / "saves" / "guardians.gam");
  // Without this check, a reference and a save that both could not be read would compare as equal.
  ASSERT_FALSE(expected.empty());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
  EXPECT_TRUE(Bytes("SavedGames/Slot03.gam") == expected) << "the saved file differs from tests/data/saves/guardians.gam";
}

}  // namespace
