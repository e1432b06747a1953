// Loading saved games on the demo level: a slot that is not there, slot
// files that are broken in the ways a disk or a person breaks them, a save
// without the heroes, a level whose library can no longer be read, and a
// game saved mid-play that comes back as it was.
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BridgeItem.h"
#include "CCharacter.h"
#include "ControlMgr.h"
#include "Creature.h"
#include "DemoContent.h"
#include "FSM.h"
#include "GameMath.h"
#include "HeroesManager.h"
#include "IOArchive.h"
#include "TW_Engine.h"
#include "MainMenu.h"
#include "MenuWinMgr.h"
#include "Message.h"
#include "Missile.h"
#include "MissileCtrl.h"
#include "OM_ObjectManager.h"
#include "SpellMgr.h"
#include "Window.h"
#include "game_fixture.h"

namespace {

namespace fs = std::filesystem;

class LoadGameTest : public GameTest {
 protected:
  // The loads look at no picture: a small window keeps the drawing of the
  // pre-level dialogs quick.
  void SetUp() override {
    GameTest::SetUp();
    SetWindowSize(320, 240);
    StartGame();
    PressSpaceThroughDialogs();
  }
  bool StartMeadow() { return game->StartLevel(0, false, &frameTime); }
  bool Load(int slot) { return game->LoadGame(slot, &frameTime); }
  bool SaveEnabled() const { return game->mainMenu->FindChild("btnSave")->IsEnabled(); }
  fs::path SlotPath(int slot) const {
    char name[32];
    std::snprintf(name, sizeof name, "Slot%02d.gam", slot);
    return dir_ / "SavedGames" / name;
  }
  std::string SlotBytes(int slot) const {
    std::ifstream in(SlotPath(slot), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteSlotBytes(int slot, const std::string& bytes) const {
    std::ofstream(SlotPath(slot), std::ios::binary | std::ios::trunc) << bytes;
  }
  // The slot's file read, changed and written back in the text form.
  void EditSlot(int slot, const std::function<void(Section&)>& change) const {
    std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(SlotPath(slot).string()));
    archive->Read();
    change(*archive->root);
    archive->Write();
  }

  // The main menu open over a game reset, with nothing of a level left.
  ::testing::AssertionResult InTheMenuWithNothingLeft() const {
    std::string wrong;
    if (!game->winMgr->IsShown()) wrong += " menus hidden;";
    if (game->inGame) wrong += " in game;";
    if (SaveEnabled()) wrong += " save enabled;";
    if (!game->levelFreed) wrong += " level not freed;";
    if (!game->loadedLibraries.empty() || !game->backend.Patterns.Libraries().empty()) wrong += " libraries left;";
    if (!Router.GetItems().empty()) wrong += " game objects left;";
    if (EngineLights.NumUsed != 0) wrong += " lights left;";
    if (wrong.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong;
  }
  ::testing::AssertionResult Playing() const {
    std::string wrong;
    if (game->winMgr->IsShown()) wrong += " menus shown;";
    if (!game->inGame) wrong += " not in game;";
    if (!SaveEnabled()) wrong += " save disabled;";
    if (!Router.GetPlayer()) wrong += " no player;";
    if (wrong.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong;
  }
};

TEST_F(LoadGameTest, ASlotNeverSavedEndsTheRunningLevelInTheMenu) {
  ASSERT_TRUE(StartMeadow());
  ASSERT_FALSE(fs::exists(SlotPath(0)));
  EXPECT_FALSE(Load(0));
  EXPECT_TRUE(InTheMenuWithNothingLeft());
  // Without the saved-games folder at all, the same.
  fs::remove_all(dir_ / "SavedGames");
  EXPECT_FALSE(Load(0));
  EXPECT_TRUE(InTheMenuWithNothingLeft());
  EXPECT_FALSE(fs::exists(dir_ / "SavedGames"));
}

// Every broken file ends in the menu with the level freed; the good file
// beside them still loads, after all of them.
TEST_F(LoadGameTest, BrokenSlotFilesEndInTheMenuWithNothingLeft) {
  ASSERT_TRUE(StartMeadow());
  ASSERT_TRUE(game->SaveGame(1));
  const std::string good = SlotBytes(1);
  ASSERT_FALSE(good.empty());
  std::string packed;
  {
    // The same tree in the packed form, which the text reader does not take.
    std::unique_ptr<TextFileIOArchive> text(CreateTextFileIOArchive(SlotPath(1).string()));
    text->Read();
    std::unique_ptr<FileIOArchive> bin(CreateFileIOArchive((dir_ / "packed.gam").string()));
    const std::function<void(const Section&, Section&)> copy = [&](const Section& from, Section& to) {
      for (const auto& [key, value] : from.Values()) {
        if (const auto* s = value.AsString()) to.AddString(key, *s);
        if (const auto* i = value.AsInt()) to.AddInt(key, *i);
        if (const auto* d = value.AsDouble()) to.AddDouble(key, *d);
        if (const Section* c = value.AsSection()) copy(*c, *to.AddSection(key));
      }
    };
    copy(*text->root, *bin->root);
    bin->Write();
    std::ifstream in(dir_ / "packed.gam", std::ios::binary);
    packed.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto level = [](int n) {
    return [n](Section& root) {
      root.RemoveKey("CurrentLevel");
      root.AddInt("CurrentLevel", n);
    };
  };
  // An inventory whose grid would take a terabyte: its reader throws inside
  // the router's load, after the level has loaded.
  const auto hugeInventory = [](Section& root) {
    Section* items = root.GetSection("ItemManager")->GetSection("Items");
    ASSERT_NE(items, nullptr);
    ASSERT_FALSE(items->Values().empty());
    Section* stored = items->Values().begin()->second.AsSection()->GetSection("BackendItem");
    ASSERT_NE(stored, nullptr);
    stored->RemoveKey("Inventory");
    Section* inventory = stored->AddSection("Inventory");
    inventory->AddInt("Width", 1 << 20);
    inventory->AddInt("Height", 1 << 20);
  };
  struct Case {
    const char* what;
    std::string bytes;                    // the file, unless `change` is given
    std::function<void(Section&)> change;  // applied to the good file
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2), {}},
      {"packed", packed, {}},
      {"not an archive", "\xFF\xFF\xFF", {}},
      {"level -1", good, level(-1)},
      {"level -7", good, level(-7)},
      {"a level the list lacks", good, level(game->backend.Levels.GetLevelCount())},
      {"level INT_MAX", good, level(INT_MAX)},
      {"level INT_MIN", good, level(INT_MIN)},
      {"an inventory too large", good, hugeInventory},
  };
  for (const Case& c : cases) {
    WriteSlotBytes(2, c.bytes);
    if (c.change) EditSlot(2, c.change);
    EXPECT_FALSE(Load(2)) << c.what;
    EXPECT_TRUE(InTheMenuWithNothingLeft()) << c.what;
  }
  fs::create_directory(SlotPath(3));
  EXPECT_FALSE(Load(3)) << "a folder of the slot's name";
  EXPECT_TRUE(InTheMenuWithNothingLeft());

  // An empty archive is a game without a level key or game objects: level 0
  // loads, without a player.
  WriteSlotBytes(2, "");
  EXPECT_TRUE(Load(2));
  EXPECT_TRUE(game->inGame);
  EXPECT_EQ(game->currentLevel, 0);
  EXPECT_EQ(Router.GetPlayer(), nullptr);
  EXPECT_TRUE(Router.GetItems().empty());

  // A level of the wrong kind of key reads as level 0, which loads.
  EditSlot(1, [](Section& root) {
    root.RemoveKey("CurrentLevel");
    root.AddString("CurrentLevel", "7");
  });
  EXPECT_TRUE(Load(1));
  EXPECT_TRUE(Playing());
  EXPECT_EQ(game->currentLevel, 0);
}

TEST_F(LoadGameTest, ASaveWithoutHeroesLoadsWithResetHeroes) {
  ASSERT_TRUE(StartMeadow());
  ASSERT_TRUE(game->SaveGame(4));
  HeroForm* form = game->heroes.FindForm(demodata::kHeroForms[0].name);
  ASSERT_NE(form, nullptr);
  const std::uint32_t playerId = Router.PlayerId;

  // With the heroes: the form played comes back with its game object's id
  // and its stored copy.
  ASSERT_TRUE(Load(4));
  EXPECT_TRUE(Playing());
  EXPECT_EQ(Router.PlayerId, playerId);
  EXPECT_EQ(form->ItemID, playerId);
  EXPECT_NE(form->BackendItemCopy, nullptr);

  EditSlot(4, [](Section& root) { root.RemoveKey("HeroManager"); });
  ASSERT_TRUE(Load(4));
  EXPECT_TRUE(Playing()) << "the player comes from the router";
  EXPECT_EQ(form->ItemID, 0u);
  EXPECT_EQ(form->BackendItemCopy, nullptr);
  EXPECT_TRUE(game->heroes.IsHeroEnabled(demodata::kHeroNames[0])) << "the level enables its heroes";
}

// A library of the level that cannot be read when the game is loaded: the
// load ends in the menu with every library, light and game object freed;
// once the library is back, the same slot loads.
TEST_F(LoadGameTest, ALibraryThatCannotBeReadEndsTheLoadInTheMenu) {
  ASSERT_TRUE(StartMeadow());
  ASSERT_TRUE(game->SaveGame(5));
  gb::LevelInfo& meadow = *game->backend.Levels.GetLevel(0);
  const std::list<std::string> good = meadow.BackendLibs;
  meadow.BackendLibs.push_back("Data\\Logic\\Missing.pat");
  EXPECT_FALSE(Load(5));
  EXPECT_TRUE(InTheMenuWithNothingLeft());
  meadow.BackendLibs = good;
  EXPECT_TRUE(Load(5));
  EXPECT_TRUE(Playing());
}

// What the round trip compares: where things are, what they are doing and
// how long they have left.
struct PlayState {
  float player[3], jumpSpeedY;
  bool jumping;
  int behaviour;
  float guardian[3];
  int guardianState;
  double guardianTimeLeft;
  float arrow[3];
  double arrowFramesLeft;
  bool arrowEmits;
  std::vector<std::pair<std::int64_t, int>> queue;  // milliseconds still to wait, code
  bool operator==(const PlayState&) const = default;
};

void PrintTo(const PlayState& s, std::ostream* out) {
  *out << std::setprecision(9) << "player " << s.player[0] << "," << s.player[1] << "," << s.player[2] << " jump " << s.jumping << "/"
       << s.jumpSpeedY << " behaviour " << s.behaviour << "; guardian " << s.guardian[0] << "," << s.guardian[2]
       << " state " << s.guardianState << " left " << s.guardianTimeLeft << "; arrow " << s.arrow[0] << ","
       << s.arrow[1] << "," << s.arrow[2] << " left " << s.arrowFramesLeft << " emits " << s.arrowEmits << "; "
       << s.queue.size() << " queued" << (s.queue.empty() ? 0 : s.queue[0].first) << " ms";
}

class RoundTripTest : public LoadGameTest {
 protected:
  // The first game object of the type name.
  static BridgeItem* Find(const std::string& typeName) {
    for (const auto& [id, item] : Router.GetItems())
      if (item->TypeName == typeName) return item;
    return nullptr;
  }
  static std::string WithoutPivots(const std::string& file) {
    std::istringstream in(file);
    std::string out, line;
    while (std::getline(in, line))
      if (line.find("\"AnglePivot\"") == std::string::npos) out += line + "\n";
    return out;
  }
  static PlayState Snapshot() {
    PlayState s{};
    BridgeItem* player = Router.GetPlayer();
    const CCharacter* hero = player->Control->GetPlayerController();
    GetEntityPosition(player->GetFirstNode(), s.player);
    s.jumping = hero->JumpMode;
    s.jumpSpeedY = hero->JumpSpeedY;
    s.behaviour = hero->CharacterBehaviour;
    BridgeItem* guardian = Find(demodata::kCreatures[0].name);
    GetEntityPosition(guardian->GetFirstNode(), s.guardian);
    s.guardianState = guardian->Control->GetAIController()->CurrentState;
    // Saved games keep numbers as "%f" does, to six decimals.
    const auto saved = [](double v) { return std::round(v * 1e6) / 1e6; };
    s.guardianTimeLeft = saved(guardian->Control->GetAIController()->CurrentStateDuration);
    const MissileCtrl* arrow = Find(demodata::kArrow.name)->Control->GetMissileController();
    std::copy(arrow->Location, arrow->Location + 3, s.arrow);
    s.arrowFramesLeft = saved(arrow->FramesLeft);
    s.arrowEmits = SpellManager.Follow(arrow->GetFlyEffect()) != nullptr;
    for (const auto& [time, message] : Router.GetQueue())
      s.queue.emplace_back(static_cast<std::int64_t>(time) - GetTickCount(), message->MsgCode);
    return s;
  }
};

// Saved mid-play with the hero in the air, a creature dying, an arrow flying
// with its trail and a message waiting: loading puts all of it back, and
// saving again writes the same file.
TEST_F(RoundTripTest, AGameSavedMidPlayComesBackAsItWas) {
  ASSERT_TRUE(StartMeadow());
  for (int i = 0; i < 3; ++i) Turn();
  BridgeItem* player = Router.GetPlayer();
  ASSERT_NE(player, nullptr);
  // The level's guardian, killed.
  BridgeItem* guardian = Find(demodata::kCreatures[0].name);
  ASSERT_NE(guardian, nullptr);
  ASSERT_NE(guardian->Control->GetAIController(), nullptr);

  Router.PostMessage(MSG_DAMAGES, "", player->GetId(), "", guardian->GetId(), "", new IntMsgData(100000), true, 0);
  auto* arrow = dynamic_cast<gb::Missile*>(game->backend.Patterns.CreateItem(demodata::kArrow.name));
  ASSERT_NE(arrow, nullptr);
  float from[3];
  GetEntityPosition(player->GetFirstNode(), from);
  const float along[3] = {1, 0, 0};
  LaunchMissile(&Router, player, arrow, from, along);
  // Long after the save: still waiting when it is loaded back.
  Router.PostMessage(MSG_CHANGE_SOUNDTRACK, "", 0, "", 0, "MANAGER", new IntMsgData(0), true, 600000);
  player->Control->GetPlayerController()->StartJump(1.0);
  Turn();

  const PlayState saved = Snapshot();
  ASSERT_TRUE(saved.jumping) << "in the air";
  ASSERT_EQ(saved.guardianState, FSM::StateDying) << "its death motion plays";
  ASSERT_TRUE(saved.arrowEmits) << "the arrow's trail";
  ASSERT_GT(saved.arrowFramesLeft, 0.0);
  ASSERT_EQ(saved.queue.size(), 1u);
  ASSERT_TRUE(game->SaveGame(6));

  for (int i = 0; i < 5; ++i) Turn();
  ASSERT_NE(Snapshot(), saved) << "the game went on";
  ASSERT_TRUE(Load(6));
  EXPECT_TRUE(Playing());
  EXPECT_EQ(Snapshot(), saved);
  // Saved again, the file is the same but for the characters' pivot, which
  // a load takes from the body's heading: the hero was turned to the level's
  // start heading after its pivot was set.
  ASSERT_TRUE(game->SaveGame(7));
  EXPECT_EQ(WithoutPivots(SlotBytes(7)), WithoutPivots(SlotBytes(6)));
}

}  // namespace
