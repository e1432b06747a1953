// The game settings page: the language box, the binding boxes filled from the
// key list, the duplicate check before saving and the key reset.
#include "KeyList.h"
#include "configurator_fixture.h"

namespace cfgtest {
namespace {

using GameSettingsPageTest = ConfiguratorTest;
using kxp::dialogstest::Click;
using kxp::dialogstest::PickItem;

// Action numbers as KeyBox takes them; the same number ends the ini name, so Jump is key05 and
// Attack is key08.
constexpr int kJump = 5, kAttack = 8;

TEST_F(GameSettingsPageTest, FillsEveryBoxWithTheKeyListAndSelectsTheFirstEqualEntry) {
  WriteConfig("[Control]\r\nkey04=42\r\nkey05=14\r\nkey06=485\r\nUILanguage=7\r\n");
  Run([](ConfigDialog& d, HWND) {
    EXPECT_EQ(Entries(Item(d.GamePage(), IDC_LANGUAGE)), (std::vector<std::string>{"English", "German"}));
    EXPECT_EQ(Selection(Item(d.GamePage(), IDC_LANGUAGE)), 0);  // 7 is no language
    for (int i = 0; i < GameConfig::KeyCount; ++i) ASSERT_EQ(Entries(KeyBox(d, i)).size(), 91u);
    EXPECT_EQ(SelectedText(KeyBox(d, 4)), "Left shift");
    // Entries 2 and 9 both read "Delete", so the index is compared here; the text could not tell
    // them apart.
    EXPECT_EQ(Selection(KeyBox(d, 5)), 2);  // the first "Delete"
    // 485 is 0x1E5, a code the key list lacks, so the box is left without a selection.
    EXPECT_EQ(Selection(KeyBox(d, 6)), CB_ERR);
    EXPECT_EQ(SelectedText(KeyBox(d, 8)), "Left Mousebtn");
    // The item data carries the binding code, and IndexOfBinding maps 0xD3 back to the same entry
    // 9.
    EXPECT_EQ(SendMessageA(KeyBox(d, 9), CB_GETITEMDATA, 9, 0), 0xD3);
  });
}

TEST_F(GameSettingsPageTest, AnUnknownBindingIsKeptWhenSaved) {
  WriteConfig("[Control]\r\nkey06=485\r\n");
  // The box of key06 has no selection, so the save must keep the record's 485 instead of taking a
  // code from the box.
  Run([](ConfigDialog&, HWND hwnd) { Click(GetDlgItem(hwnd, IDC_SAVE)); });
  EXPECT_NE(SavedConfig().find("key06=485"), std::string::npos);
}

struct Pair {
  const char* name;
  int jump;    // key list entry of Jump
  int attack;  // and of Attack
  bool refused;
};

TEST_F(GameSettingsPageTest, SavingRefusesTwoActionsOnOneEntry) {
  // Entries are compared, not their texts: 2 and 9 share a name and still pass. The refused case
  // goes first, because no line in the loop deletes the file that an accepted save leaves.
  const Pair cases[] = {
      {"both Space", 7, 7, true},
      {"the two Delete entries", 2, 9, false},
  };
  for (const Pair& c : cases) {
    Run([&](ConfigDialog& d, HWND hwnd) {
      PickItem(KeyBox(d, kJump), c.jump);
      PickItem(KeyBox(d, kAttack), c.attack);
      Click(GetDlgItem(hwnd, IDC_SAVE));
    });
    EXPECT_EQ(kxp::MessageBoxes().size(), c.refused ? 1u : 0u) << c.name;
    EXPECT_EQ(std::filesystem::exists(ConfigPath()), !c.refused) << c.name;
    kxp::ClearMessageBoxes();
  }
}

TEST_F(GameSettingsPageTest, ARefusedSaveShowsTheGamePageFocusesTheLaterBoxAndLeavesTheFile) {
  // 485 and 486 differ, but neither selects an entry, and two boxes without a selection count as
  // equal, which is enough for a refusal.
  const std::string file = "[Control]\r\nkey02=485\r\nkey07=486\r\n; kept as it is\r\n";
  WriteConfig(file);
  Run([&](ConfigDialog& d, HWND hwnd) {
    Click(GetDlgItem(hwnd, IDC_SAVE));
    ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
    const kxp::MessageBoxRecord& box = kxp::MessageBoxes()[0];
    EXPECT_EQ(box.text, "Some keys were used several times!");
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(GetFocus(), KeyBox(d, 7));
    EXPECT_TRUE(IsWindowVisible(d.GamePage().GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(d.MainPage().GetSafeHwnd()));
    // Setting a tab by message sends no TCN_SELCHANGE, so the tab and the visible page could
    // disagree; both are checked.
    EXPECT_EQ(SendDlgItemMessageA(hwnd, IDC_TAB, TCM_GETCURSEL, 0, 0), 1);
    Click(GetDlgItem(hwnd, IDC_LAUNCH));  // refused too: no launch, the dialog stays
    EXPECT_FALSE(kxp::dialogstest::Ended(hwnd));
  });
  EXPECT_EQ(SavedConfig(), file);
}

TEST_F(GameSettingsPageTest, ResetKeysRestoresTheDefaultBindings) {
  // 485 leaves box 15 without a selection, so the reset must fill an empty box too.
  WriteConfig("[Control]\r\nkey00=30\r\nkey08=-2\r\nkey15=485\r\n");
  Run([](ConfigDialog& d, HWND hwnd) {
    EXPECT_EQ(SelectedText(KeyBox(d, 0)), "A");
    Click(GetDlgItem(hwnd, IDC_RESET_KEYS));
    const char* expected[] = {"Up arrow", "Down arrow", "Left arrow", "Right arrow", "Left shift", "Space",
                              "F1", "F2", "Left Mousebtn", "1", "2", "3", "4", "5", "6", "7"};
    for (int i = 0; i < GameConfig::KeyCount; ++i) EXPECT_EQ(SelectedText(KeyBox(d, i)), expected[i]) << i;
    Click(GetDlgItem(hwnd, IDC_SAVE));
  });
  // Reading the file back compares codes, which texts shared by two entries could not settle.
  GameConfigIni read;
  read.SetFileName(ConfigPath().string());
  read.Read();
  GameConfigIni defaults;
  for (int i = 0; i < GameConfig::KeyCount; ++i) EXPECT_EQ(read.keys[i], defaults.keys[i]) << i;
}

TEST(GameSettingsPageKeyList, HoldsNinetyOneEntriesWithTwoDeletes) {
  int deletes = 0;
  // The std::string makes == compare characters, not pointers; each match adds 1.
  for (const keylist::KeyEntry& k : keylist::kKeys) deletes += std::string(k.text) == "Delete";
  EXPECT_EQ(deletes, 2);
  EXPECT_EQ(keylist::IndexOfBinding(0xD3), 9);
  EXPECT_EQ(keylist::IndexOfBinding(0x2B), 90);
  EXPECT_EQ(keylist::IndexOfBinding(0x1E5), -1);
}

}  // namespace
}  // namespace cfgtest
