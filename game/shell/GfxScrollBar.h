// A scroll bar: a track bar between two step buttons, all three its children.
#pragma once

#include <array>
#include <string>

#include "GfxControl.h"

class Command;
class GfxPushButton;
class GfxTrackBar;

class GfxScrollBar : public GfxControl {
 public:
  // The four state pictures of a step button: normal, hot, pushed, disabled.
  using ButtonFiles = std::array<std::string, 4>;  // as GfxPushButton::StateFiles

  // The track (range 0..100, step 1, no margins, growing down or right)
  // fills the strip between the buttons, squares of buttonSize at the ends;
  // the lower button steps by -step, the upper by +step (a vertical bar's
  // upper button sits at the top and steps by -step).
  GfxScrollBar(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width,
               int height, const std::string& trackNormalFile, const std::string& trackHotFile,
               const std::string& sliderFile, bool horizontal, int thickness, int sliderSize, int buttonSize,
               int step, const ButtonFiles& lowerFiles, const ButtonFiles& upperFiles, Command* trackCommand);

  GfxTrackBar* GetTrack() const { return track_; }
  GfxPushButton* GetLowerButton() const { return lower_; }
  GfxPushButton* GetUpperButton() const { return upper_; }
  int GetStep() const { return step_; }
  int GetInitialValue() const { return initialValue_; }

  bool OnMouseMove(int x, int y, unsigned flags) override;
  bool OnButtonDown(int x, int y, unsigned flags) override;
  bool OnButtonUp(int x, int y, unsigned flags) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void UpdateLayout() override;
  void SetAlpha(int alpha) override;

 private:
  enum Part { kTrack, kLower, kUpper, kParts };
  // The part whose rectangle holds the point (right and bottom edges
  // outside), or kParts.
  int HitPart(int x, int y) const;
  Window* PartWindow(int part) const;

  GfxTrackBar* track_ = nullptr;
  GfxPushButton* lower_ = nullptr;
  GfxPushButton* upper_ = nullptr;
  RECT rects_[kParts] = {};      // scaled, in the scroll bar's coordinates
  RECT baseRects_[kParts] = {};  // unscaled
  int current_ = kParts;         // the part that last had the mouse
  POINT currentCorner_ = {0, 0};
  int step_;
  int initialValue_;  // the track's value at construction
};
