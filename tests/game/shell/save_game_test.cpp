// Saved games without a running level: the slot index's entries and dates on
// the test clock, an index missing or unreadable, a missing folder, and a
// slot's file written before its index entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Exception.h"
#include "GameGlobals.h"
#include "GameMgr.h"
#include "GameSave.h"
#include "IOArchive.h"
#include "ItemManager.h"
#include "kxp/clock_test.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

class SaveTest : public kxtest::TempFolderTest {
 protected:
  SaveTest() : TempFolderTest("kx_save_") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    kxp::UseTestClock();
    fs::create_directory("SavedGames");
  }
  void TearDown() override {
    DebugMessage.clear();
    DebugMessageTime = 0;
    Router.Clear();
    kxp::UseSystemClock();
    TempFolderTest::TearDown();
  }
  // The index as read back; null when it cannot be read.
  static std::unique_ptr<TextFileIOArchive> ReadIndex() {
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
  ASSERT_TRUE(WriteSlotIndex(7, 3, false));
  auto index = ReadIndex();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->root->Values().size(), 2u);
  Section* seven = index->root->GetSection("Slot07");
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->GetInt("LevelNum"), 3);
  EXPECT_EQ(seven->GetString("Date"), "2001-01-02, 01:01:01");
  EXPECT_EQ(index->root->GetSection("Slot02")->GetString("Date"), "2001-01-01, 00:00:00");
}

TEST_F(SaveTest, AnUnreadableIndexIsKeptAsideBeforeANewOne) {
  for (const char* bad : {"", "SECTION{ nonsense", "\xFF\xFF\xFF\xFF\x01"}) {
    { std::ofstream("SavedGames/Savedata.dat", std::ios::binary) << bad; }
    ASSERT_TRUE(WriteSlotIndex(4, 2, false)) << bad;
    auto index = ReadIndex();
    ASSERT_NE(index, nullptr) << bad;
    EXPECT_EQ(index->root->GetSection("Slot04")->GetInt("LevelNum"), 2);
    if (*bad) {
      std::ifstream kept("SavedGames/Savedata.dat.bad", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), bad) << "kept as it was";
    }
  }
}

TEST_F(SaveTest, WithoutTheFolderNothingIsWrittenOrMadeAndTheFailureIsShown) {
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
  EXPECT_FALSE(fs::exists("SavedGames/Savedata.dat"));
  EXPECT_FALSE(DebugMessage.empty());

  ASSERT_TRUE(game.SaveGameAndIndex(6));
  std::unique_ptr<TextFileIOArchive> slot(CreateTextFileIOArchive(SlotFileName(6)));
  ASSERT_NO_THROW(slot->Read());
  EXPECT_EQ(slot->root->GetInt("CurrentLevel"), 2);
  EXPECT_NE(slot->root->GetSection("ItemManager"), nullptr);
  EXPECT_NE(slot->root->GetSection("HeroManager"), nullptr);
  auto index = ReadIndex();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->root->GetSection("Slot06")->GetInt("LevelNum"), 2);
}

}  // namespace
