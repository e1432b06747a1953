// The load and save screens over a slot index the tests write: slot pictures
// from the level picture and the date glyphs, the slot field, the load
// button's rule, and every kind of broken index survived.
#include <cstring>
#include <memory>

#include "GfxImgListBox.h"
#include "IOArchive.h"
#include "file_text.h"
#include "Image.h"
#include "menu_fixture.h"

namespace {

class SlotsTest : public MenuTest {
 protected:
  struct Slot {
    int index;
    bool levelIsText;
    int levelNum;
    const char* date;  // null: no Date key
  };
  void WriteIndex(std::initializer_list<Slot> slots) {
    std::filesystem::create_directories("SavedGames");
    std::unique_ptr<TextFileIOArchive> index(CreateTextFileIOArchive(SlotIndexPath));
    for (const Slot& s : slots) {
      char key[16];
      std::snprintf(key, sizeof(key), "Slot%02d", s.index);
      Section* section = index->root->AddSection(key);
      if (s.levelIsText)
        section->AddString("LevelNum", "3");
      else
        section->AddInt("LevelNum", s.levelNum);
      if (s.date) section->AddString("Date", s.date);
    }
    index->Write();
  }
  static std::string IndexFile() { return "SavedGames/Savedata.dat"; }

  // Whether a w x h block at (ax, ay) of a equals the one at (bx, by) of b.
  static bool SameBlock(const std::vector<uint32_t>& a, int aw, int ax, int ay, const std::vector<uint32_t>& b,
                        int bw, int bx, int by, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (a[(ay + y) * aw + ax + x] != b[(by + y) * bw + bx + x]) return false;
    return true;
  }
  GfxImgListBox* List() { return Child<GfxImgListBox>(LoadMenuName, "loadSlots"); }
};

TEST_F(SlotsTest, LoadScreenShowsSavedSlotsAndOffersOnlyUsedOnes) {
  WriteIndex({{3, false, 3, "2004-05-12, 14:30:00"}, {5, false, 20, "2004-05-12, 14:30:00"}, {7, false, -1, "x"}});
  BuildScreens();
  Click(At(572 + 90, 260 + 32));  // btnLoad of the main menu
  ASSERT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(LoadMenuName));
  auto* load = static_cast<LoadWindow*>(mgr->FindWindow(LoadMenuName));
  ASSERT_EQ(List()->Count(), 10);
  EXPECT_TRUE(load->IsSlotUsed(3));
  EXPECT_TRUE(load->IsSlotUsed(5));
  EXPECT_FALSE(load->IsSlotUsed(7));
  EXPECT_EQ(List()->GetItem(5)->GetTextureWidth(), 380);  // LevelNum 20 has no picture: the entry stays

  Image* slot = List()->GetItem(3);
  ASSERT_EQ(slot->GetTextureWidth(), 512);
  const auto picture = Texels(slot);
  Image* level = Image::CreateFromFile(dev, "Gfx\\Menus\\English\\Levels\\Sewers2.tga", 0, 0, 0, 0, 0);
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(SameBlock(picture, 512, 0, 0, Texels(level), 256, 0, 0, 170, 32));
  level->Release();
  const auto digits = Texels(load->GetDigits());
  const int glyphs[] = {2, 0, 0, 4, 10, 0, 5, 10, 1, 2, 13, -1, 1, 4, 12, 3, 0, 12, 0, 0};
  const std::vector<uint32_t> black(12 * 32, picture[511 * 512]);
  for (int i = 0; i < 20; ++i) {
    const int x = 170 + 12 * i;
    if (glyphs[i] < 0)
      EXPECT_TRUE(SameBlock(picture, 512, x, 0, black, 12, 0, 0, 12, 32)) << "cell " << i;
    else
      EXPECT_TRUE(SameBlock(picture, 512, x, 0, digits, 168, 12 * glyphs[i], 0, 12, 32)) << "cell " << i;
  }
  EXPECT_EQ(170 + 12 * 19, 398);
  EXPECT_TRUE(SameBlock(picture, 512, 410, 0, black, 12, 0, 0, 12, 32));  // nothing after the date

  // An empty slot is stored but cannot be loaded; a used one can; Cancel -1.
  Window* button = Child(LoadMenuName, "btnLoad");
  EXPECT_FALSE(button->IsEnabled());
  Click(At(40 + 100, 130 + 12 + 5 * 32 + 10));
  EXPECT_EQ(fields.loadSlot, 5);
  EXPECT_EQ(List()->GetSelection(), 5);
  Click(At(40 + 100, 130 + 12 + 7 * 32 + 10));
  EXPECT_EQ(fields.loadSlot, 7);
  EXPECT_FALSE(button->IsEnabled());
  Click(At(40 + 100, 130 + 12 + 3 * 32 + 10));
  EXPECT_EQ(fields.loadSlot, 3);
  EXPECT_TRUE(button->IsEnabled());
  Click(At(412 + 90, 504 + 32));
  EXPECT_EQ(fields.loadSlot, -1);
  EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(MainMenuName));

  // Shown again: the selection is cleared and loading offered no more.
  mgr->OpenWindow(LoadMenuName);
  EXPECT_EQ(List()->GetSelection(), -1);
  EXPECT_FALSE(button->IsEnabled());
}

TEST_F(SlotsTest, SaveScreenStoresTheChosenSlotAndHidesTheMenus) {
  BuildScreens();
  mgr->OpenWindow(SaveMenuName);
  Click(At(40 + 100, 130 + 12 + 2 * 32 + 10));
  EXPECT_EQ(fields.saveSlot, 2);
  Click(At(205 + 90, 504 + 32));  // btnSave
  EXPECT_FALSE(mgr->IsShown());
  EXPECT_EQ(mgr->GetActiveWindow(), mgr->FindWindow(MainMenuName));
}

TEST_F(SlotsTest, BrokenSlotIndexesAreSurvived) {
  BuildScreens();
  std::string valid;
  WriteIndex({{3, false, 3, "2004-05-12, 14:30:00"}});
  valid = kxtest::FileText(IndexFile());
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  std::string high = "2004-05-12, 14:30:00";
  high[4] = static_cast<char>(0xE9);
  high[7] = static_cast<char>(0x80);
  const struct {
    const char* what;
    std::function<void()> write;
    bool picture;  // slot 3 gets a slot picture
  } cases[] = {
      {"missing", [] {}, false},
      {"empty", [&] { WriteBytes(IndexFile(), {}); }, false},
      {"truncated", [&] { WriteBytes(IndexFile(), bytes(valid.substr(0, valid.size() / 2))); }, false},
      {"malformed", [&] { WriteBytes(IndexFile(), bytes("SECTION <<<\r\nINT\r\n")); }, false},
      {"packed", [&] { WriteBytes(IndexFile(), {0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'a'}); }, false},
      // A LevelNum of another type reads as 0, like any absent number.
      {"LevelNum as text", [&] { WriteIndex({{3, true, 0, "2004-05-12, 14:30:00"}}); }, true},
      {"negative", [&] { WriteIndex({{3, false, -5, "2004"}}); }, false},
      {"huge", [&] { WriteIndex({{3, false, 2147483647, "2004"}}); }, false},
      {"Date missing", [&] { WriteIndex({{3, false, 3, nullptr}}); }, true},
      {"Date long", [&] { WriteIndex({{3, false, 3, std::string(300, '7').c_str()}}); }, true},
      {"Date with bytes above 127", [&] { WriteIndex({{3, false, 3, high.c_str()}}); }, true},
      {"Date of other characters", [&] { WriteIndex({{3, false, 3, ";<=>?@AZaz~\x01"}}); }, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("SavedGames");
    std::filesystem::create_directories("SavedGames");
    c.write();
    auto* load = static_cast<LoadWindow*>(mgr->FindWindow(LoadMenuName));
    mgr->OpenWindow(MainMenuName);
    load->SetLanguage("English");  // back to empty entries
    EXPECT_NO_THROW(mgr->OpenWindow(LoadMenuName));
    ASSERT_EQ(List()->Count(), 10);
    EXPECT_EQ(List()->GetItem(3)->GetTextureWidth(), c.picture ? 512 : 380);
    for (int i = 0; i < 10; ++i) {
      if (i != 3) {
        EXPECT_FALSE(load->IsSlotUsed(i));
      }
    }
    Shot(At(100, 200));  // draws
    Click(At(40 + 100, 130 + 12 + 3 * 32 + 10));
    EXPECT_EQ(fields.loadSlot, 3);
  }
}

TEST_F(SlotsTest, DateGlyphsKeepToTheirCellsAndThePicture) {
  BuildScreens();
  auto* load = static_cast<LoadWindow*>(mgr->FindWindow(LoadMenuName));
  const auto digits = Texels(load->GetDigits());
  // ';', '<' and '=' land on glyphs 11 to 13; '>' and beyond have none.
  Image* odd = load->ComposeSlotPicture(0, ";<=>A");
  ASSERT_NE(odd, nullptr);
  const auto texels = Texels(odd);
  const std::vector<uint32_t> black(12 * 32, texels[511 * 512]);
  const int want[] = {11, 12, 13, -1, -1};
  for (int i = 0; i < 5; ++i) {
    const int x = 170 + 12 * i;
    EXPECT_TRUE(want[i] < 0 ? SameBlock(texels, 512, x, 0, black, 12, 0, 0, 12, 32)
                            : SameBlock(texels, 512, x, 0, digits, 168, 12 * want[i], 0, 12, 32))
        << i;
  }
  odd->Release();
  // 28 cells fit from x = 170; the 29th would pass the 512-pixel edge.
  Image* longDate = load->ComposeSlotPicture(14, std::string(40, '8'));
  ASSERT_NE(longDate, nullptr);
  const auto l = Texels(longDate);
  EXPECT_TRUE(SameBlock(l, 512, 170 + 12 * 27, 0, digits, 168, 12 * 8, 0, 12, 32));
  longDate->Release();
  EXPECT_EQ(load->ComposeSlotPicture(15, "1"), nullptr);
  EXPECT_EQ(load->ComposeSlotPicture(-1, "1"), nullptr);
}

}  // namespace
