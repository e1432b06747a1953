// A vertical list of pictures with one selected entry and a scroll bar beside
// it (the save-slot lists).
#pragma once

#include <string>
#include <vector>

#include "GfxControl.h"
#include "GfxScrollBar.h"

class Command;
class Image;

class GfxImgListBox : public GfxControl {
 public:
  // The scroll bar "<name>Scroller" becomes a child of the list's parent, at
  // the list's right edge, scrollBarWidth wide. The selection command is not
  // owned.
  GfxImgListBox(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width,
                int height, const std::string& listFile, const std::string& trackNormalFile,
                const std::string& trackHotFile, const std::string& sliderFile, int scrollBarWidth, int sliderSize,
                int buttonSize, int step, const GfxScrollBar::ButtonFiles& lowerFiles,
                const GfxScrollBar::ButtonFiles& upperFiles, int leftMargin, int topMargin, int itemHeight,
                D3DCOLOR highlight, Command* selectionCommand);
  ~GfxImgListBox() override;

  // Takes over the picture and scrolls back to the top; -1 for null, else
  // the new count.
  int AddItem(Image* image);
  // Replaces (and releases) item index; nothing for null or an index out of
  // the list.
  void SetItem(int index, Image* image);
  void ClearItems();
  int Count() const { return static_cast<int>(items_.size()); }
  Image* GetItem(int index) const { return items_[static_cast<size_t>(index)]; }
  // Ignored at or past the count; a negative index clears the selection. On
  // a change observers are told, then the selection command runs.
  void SetSelection(int index);
  int GetSelection() const { return selection_; }
  GfxScrollBar* GetScrollBar() const { return scrollBar_; }
  int GetScrollValue() const;

  bool OnMouseMove(int x, int y, unsigned flags) override;
  bool OnButtonDown(int x, int y, unsigned flags) override;
  bool OnButtonUp(int x, int y, unsigned flags) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void UpdateLayout() override;
  void SetScale(float sx, float sy) override;
  void SetAlpha(int alpha) override;
  void Draw() override;

 private:
  void UpdateScrollRange();
  void DrawHighlight(const RECT& r);

  std::vector<Image*> items_;  // owned (reference counted)
  int selection_ = -1;
  int itemHeight_, baseItemHeight_;
  int leftMargin_, baseLeftMargin_;
  int topMargin_, baseTopMargin_;
  Image* list_ = nullptr;  // background of the list area
  GfxScrollBar* scrollBar_ = nullptr;
  RECT scrollRect_ = {};      // scaled; points at or right of its left go to the scroll bar
  RECT baseScrollRect_ = {};  // unscaled
  D3DCOLOR highlight_;
  Command* selectionCommand_;  // not owned
  bool ownsScrollBar_;         // without a parent nobody else owns the scroll bar
};
