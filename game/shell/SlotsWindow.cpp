// The slot screens: the slot list, the slot index and the slot pictures.
#include "SlotsWindow.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "CloseMenuCmd.h"
#include "CloseWindowCmd.h"
#include "Exception.h"
#include "GameGlobals.h"
#include "GfxImgListBox.h"
#include "GfxPushButton.h"
#include "IOArchive.h"
#include "Image.h"
#include "MenuPaths.h"
#include "MenuWinMgr.h"
#include "PlayWaveCommand.h"
#include "SetValCmd.h"
#include "SwitchWindowCmd.h"
#include "TripleCommand.h"

namespace {

// Shows the save slots as composed pictures in a list and passes the chosen row on through the
// slot pointer. SetLanguage loads the digit strip and fills the list with empty rows; OnShow then
// reads the index and replaces the rows of slots that hold a game. Picking a row writes its number
// through slot_, cancel writes -1 there, and the action button leaves the value in place and runs
// the closing commands.
constexpr int kListX = 40, kListY = 130, kListWidth = 420, kListHeight = 340;
constexpr int kItemHeight = 32, kListMargin = 12;
constexpr D3DCOLOR kHighlight = 0x806080C0;
constexpr int kButtonWidth = 183, kButtonHeight = 64, kActionX = 205, kCancelX = 412;
constexpr float kSlotDepth = 0.5f;

// The slot picture: the level's picture, then the date from kDateX on.
constexpr float kSlotSide = 512;
constexpr int kLevelPartWidth = 170, kRowHeight = 32;
// The strip has fourteen cells of 12 pixels: the ten digits, then '-', '/', ':' and ','. The date
// starts where the level part ends, at 170.
constexpr int kDateX = 170, kGlyphWidth = 12, kGlyphCount = 14;

// Indexed by the saved LevelNum, so the order must stay as it is: level 2 shows Sewers1.
const char* const kLevelNames[] = {"Palace",   "City",     "Sewers1",   "Sewers2", "Camp",
                                   "Oasis1",   "Oasis2",   "Mountains", "Frontier1", "Caves",
                                   "Jungle1",  "Jungle2",  "Frontier2", "Swamps",  "Battle"};
constexpr int kLevelCount = static_cast<int>(std::size(kLevelNames));

// The glyph of a date character, -1 for an empty cell. Characters past '9'
// land on the punctuation glyphs as the digits' arithmetic puts them.
int DateGlyph(unsigned char c) {
  switch (c) {
    case ' ': return -1;
    case '-': return 10;
    case '/': return 11;
    case ':': return 12;
    case ',': return 13;
    default: {
      // '7' gives 7; ';' gives 11 and so the '/' glyph; 'A' gives 17, which is out of range and
      // leaves the cell empty.
      const int g = static_cast<int>(c) - '0';
      return g >= 0 && g < kGlyphCount ? g : -1;
    }
  }
}

}  // namespace

SlotsWindow::SlotsWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width,
                         int height, int* slot, const std::string& screenFolder, const std::string& listName,
                         const std::string& actionName, const std::string& actionPictures)
    : MenuWindow(manager, device, name, width, height, ""),
      slot_(slot),
      screenFolder_(screenFolder),
      actionName_(actionName),
      actionPictures_(actionPictures) {
  // Made without pictures or rows; SetLanguage supplies them, so a derived constructor has to call
  // it.
  list_ = new GfxImgListBox(device, this, listName, kListX, kListY, kListWidth, kListHeight, "", "", "", "", 0, 0, 0,
                            0, {}, {}, kListMargin, kListMargin, kItemHeight, kHighlight, nullptr);
  auto click = [] { return new PlayWaveCommand(ClickSoundPath); };
  new GfxPushButton(device, this, actionName, kActionX, LoadMenuButtonsY, kButtonWidth, kButtonHeight, "", "", "",
                    "", new TripleCommand(click(), new CloseWindowCmd(manager, name), new CloseMenuCmd(manager)));
  new GfxPushButton(device, this, "btnCancel", kCancelX, LoadMenuButtonsY, kButtonWidth, kButtonHeight, "", "", "",
                    "",
                    new TripleCommand(click(), new SetValCmd<int>(slot, -1),
                                      new SwitchWindowCmd(manager, name, MainMenuName)));
}

SlotsWindow::~SlotsWindow() {
  if (digits_) digits_->Release();
}

void SlotsWindow::SetLanguage(const std::string& language) {
  MenuWindow::SetLanguage(language);
  const std::string langCommon = LanguageMenuFolder(language, "Common");
  SetBackground(MenuFile(LanguageMenuFolder(language, screenFolder_), "background.png"));
  // The old strip is released before the pointer is overwritten, or its reference would be lost.
  if (digits_) digits_->Release();
  digits_ = Image::CreateFromFile(GetDevice(), MenuFile(langCommon, "Digits.tga"), 0, 0, kSlotDepth, 0, 0);
  static_cast<GfxPushButton*>(FindChild(actionName_))
      ->SetImages(ButtonStateFiles(LanguageMenuFolder(language, "MainMenu"), actionPictures_));
  static_cast<GfxPushButton*>(FindChild("btnCancel"))->SetImages(ButtonStateFiles(langCommon, "btnCancel"));
  // This also drops the pictures of saved games; they come back with the next OnShow.
  FillEmptySlots();
  AdjustLayout();
}

void SlotsWindow::FillEmptySlots() {
  list_->ClearItems();
  const std::string empty = MenuFile(LanguageMenuFolder(GetLanguage(), "Common"), "EmptySlot.tga");
  for (int i = 0; i < kSlotCount; ++i)
    list_->AddItem(Image::CreateFromFile(GetDevice(), empty, 0, 0, kSlotDepth, 0, kItemHeight));
}

void SlotsWindow::OnShow() {
  MenuWindow::OnShow();
  RefreshSlots();
  list_->SetSelection(-1);
}

void SlotsWindow::Update(Subject* changed) {
  if (changed != list_) return;
  const int selection = list_->GetSelection();
  // Clearing the selection in OnShow gives -1, which is ignored here, so the slot field keeps its
  // value.
  if (selection >= 0 && selection < kSlotCount && slot_) *slot_ = selection;
}

void SlotsWindow::RefreshSlots() {
  std::unique_ptr<TextFileIOArchive> index(CreateTextFileIOArchive(SlotIndexPath));
  try {
    index->Read();
  } catch (const Exception&) {
    // Whatever the failure, a null index leads to the empty-slot branch below.
    index.reset();
  } catch (const std::exception&) {
    index.reset();
  }
  if (!index) {
    // A missing or unreadable index holds no games.
    std::fill(std::begin(used_), std::end(used_), false);
    FillEmptySlots();
    // No layout follows here, so the new rows are given the window's scale by hand.
    list_->SetScale(GetScaleX(), GetScaleY());
    return;
  }
  for (int i = 0; i < kSlotCount; ++i) {
    char key[16];
    // Slot 3 is looked up as "Slot03".
    std::snprintf(key, sizeof(key), "Slot%02d", i);
    const Section* section = index->root->GetSection(key);
    if (!section) continue;
    const int levelNum = section->GetInt("LevelNum");
    if (TracksUsedSlots()) used_[i] = levelNum >= 0;
    // A negative level marks a free slot; its row stays as it is.
    if (levelNum < 0) continue;
    Image* picture = ComposeSlotPicture(levelNum, section->GetString("Date"));
    if (!picture) continue;
    if (i >= list_->Count()) {
      // There is no row to hand the picture to, so it is released here.
      picture->Release();
      continue;
    }
    picture->SetScale(GetScaleX(), GetScaleY());
    list_->SetItem(i, picture);
  }
}

Image* SlotsWindow::ComposeSlotPicture(int levelNum, const std::string& date) {
  // Only the fifteen levels have pictures.
  if (levelNum < 0 || levelNum >= kLevelCount) return nullptr;
  const std::string file = MenuFile(LanguageMenuFolder(GetLanguage(), "Levels"), std::string(kLevelNames[levelNum]) + ".tga");
  Image* level = Image::CreateFromFile(GetDevice(), file, 0, 0, kSlotDepth, 0, 0);
  if (!level) return nullptr;
  Image* picture = Image::CreateBlank(GetDevice(), level->GetSurfaceDesc().Format, kSlotSide, kSlotSide);
  if (!picture) {
    level->Release();
    return nullptr;
  }
  // A level picture smaller than 170 x 32 is copied only as far as it reaches.
  const RECT part = {0, 0, std::min(static_cast<LONG>(level->GetTextureWidth()), static_cast<LONG>(kLevelPartWidth)),
                     std::min(static_cast<LONG>(level->GetTextureHeight()), static_cast<LONG>(kRowHeight))};
  level->CopyTo(0, 0, &part, picture);
  level->Release();
  // Without the digit strip the slot still shows its level, just no date.
  if (!digits_) return picture;
  for (size_t i = 0; i < date.size(); ++i) {
    const int x = kDateX + kGlyphWidth * static_cast<int>(i);
    // The 28th character ends at 506 and is the last that fits; a 29th would end at 518.
    if (x + kGlyphWidth > static_cast<int>(kSlotSide)) break;  // past the picture's edge
    const int glyph = DateGlyph(static_cast<unsigned char>(date[i]));
    // An empty cell is skipped but still takes up its 12 pixels, since x comes from the index.
    if (glyph < 0) continue;
    // Glyph 7 is cut from x 84 to 96.
    const RECT cell = {kGlyphWidth * glyph, 0, kGlyphWidth * glyph + kGlyphWidth, kRowHeight};
    digits_->CopyTo(x, 0, &cell, picture);
  }
  return picture;
}
