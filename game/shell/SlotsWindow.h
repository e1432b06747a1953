// The base of the load and save screens: a list of the ten save slots, each
// shown as its level's picture and the date of the save, read from the slot
// index.
#pragma once

#include <string>

#include "MenuWindow.h"

class GfxImgListBox;
class Image;

class SlotsWindow : public MenuWindow {
 public:
  static constexpr int kSlotCount = 10;

  // listName names the slot list, actionName the button that loads or saves
  // (its pictures are the main menu's actionPictures), screenFolder the
  // screen's picture folder; slot is the game manager's slot field.
  SlotsWindow(MenuWinMgr* manager, IDirect3DDevice8* device, const std::string& name, int width, int height,
              int* slot, const std::string& screenFolder, const std::string& listName,
              const std::string& actionName, const std::string& actionPictures);
  ~SlotsWindow() override;

  void SetLanguage(const std::string& language) override;
  // Refreshes the slots from the index and clears the selection.
  void OnShow() override;
  // A selection in the slot list goes into the slot field.
  void Update(Subject* changed) override;

  // The picture of a slot: the level's picture (its first 170 x 32 pixels)
  // and the date in glyphs, on a blank 512 x 512 picture. Null when the
  // level has no picture or the picture cannot be made.
  Image* ComposeSlotPicture(int levelNum, const std::string& date);

  GfxImgListBox* GetList() const { return list_; }
  bool IsSlotUsed(int slot) const { return used_[slot]; }
  Image* GetDigits() const { return digits_; }

 protected:
  // Reads the slot index into the list; an index that cannot be read counts
  // as ten empty slots.
  void RefreshSlots();
  // Tells whether a slot holds a game (the load screen keeps these).
  virtual bool TracksUsedSlots() const { return false; }

  int* slot_;
  bool used_[kSlotCount] = {};

 private:
  void FillEmptySlots();

  std::string screenFolder_;
  std::string actionName_;
  std::string actionPictures_;
  GfxImgListBox* list_;
  Image* digits_ = nullptr;  // LangCommon\Digits.tga
};
