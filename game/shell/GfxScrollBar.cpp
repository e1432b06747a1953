// Scroll bars: their three parts and the mouse among them.
#include "GfxScrollBar.h"

#include "GameMath.h"
#include "GfxPushButton.h"
#include "GfxTrackBar.h"
#include "TrackChangeCmd.h"

namespace {
// The track counts in these units and not in pixels, so a step of 5 moves the value by 5 out of
// 100 whatever the size of the bar.
constexpr int kTrackMinimum = 0;
constexpr int kTrackMaximum = 100;
}  // namespace

GfxScrollBar::GfxScrollBar(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y,
                           int width, int height, const std::string& trackNormalFile, const std::string& trackHotFile,
                           const std::string& sliderFile, bool horizontal, int thickness, int sliderSize,
                           int buttonSize, int step, const ButtonFiles& lowerFiles, const ButtonFiles& upperFiles,
                           Command* trackCommand)
    : GfxControl(device, parent, name, x, y, width, height), step_(step) {
  RECT track, lower, upper;
  // With width 200 and buttonSize 16 the track spans x 16 to 184, the lower button 0 to 16 and the
  // upper 184 to 200.
  if (horizontal) {
    SetRect(&track, buttonSize, 0, width - buttonSize, thickness);
    SetRect(&lower, 0, 0, buttonSize, buttonSize);
    SetRect(&upper, width - buttonSize, 0, width, buttonSize);
  } else {
    SetRect(&track, 0, buttonSize, thickness, height - buttonSize);
    SetRect(&lower, 0, height - buttonSize, buttonSize, height);
    SetRect(&upper, 0, 0, buttonSize, buttonSize);
  }
  // sliderSize runs along the bar; across it the slider takes the bar's full width or height, not
  // the thickness.
  const int sliderW = horizontal ? sliderSize : width, sliderH = horizontal ? height : sliderSize;
  // The track has to be made before the buttons, because their commands are given its pointer.
  track_ = new GfxTrackBar(device, this, name + "Bar", track.left, track.top, track.right - track.left,
                           track.bottom - track.top, trackNormalFile, trackHotFile, sliderFile, horizontal, sliderW,
                           sliderH, 0, 0, kTrackMinimum, kTrackMaximum, 1, true, trackCommand);
  // The track grows to the right or down. A step of 10 thus gives the left button -10, but the
  // lower button of a vertical bar, at the bottom, +10.
  const int lowerStep = horizontal ? -step : step;
  lower_ = new GfxPushButton(device, this, name + "btnLo", lower.left, lower.top, buttonSize, buttonSize,
                             lowerFiles[0], lowerFiles[1], lowerFiles[2], lowerFiles[3],
                             new TrackChangeCmd(track_, lowerStep));
  upper_ = new GfxPushButton(device, this, name + "btnHi", upper.left, upper.top, buttonSize, buttonSize,
                             upperFiles[0], upperFiles[1], upperFiles[2], upperFiles[3],
                             new TrackChangeCmd(track_, -lowerStep));
  // Both sets of rectangles must be filled before UpdateLayout, which computes the scaled ones
  // from the base ones.
  baseRects_[kTrack] = rects_[kTrack] = track;
  baseRects_[kLower] = rects_[kLower] = lower;
  baseRects_[kUpper] = rects_[kUpper] = upper;
  initialValue_ = track_->GetValue();
  UpdateLayout();
}

Window* GfxScrollBar::PartWindow(int part) const {
  switch (part) {
    case kTrack: return track_;
    case kLower: return lower_;
    case kUpper: return upper_;
    default: return nullptr;
  }
}

// As right and bottom edges are outside, x = 16 on a horizontal bar with 16-pixel buttons hits the
// track and not the lower button.
int GfxScrollBar::HitPart(int x, int y) const {
  for (int part = kTrack; part < kParts; ++part)
    if (PtInRect(&rects_[part], POINT{x, y})) return part;
  return kParts;
}

// A point outside all parts leaves current_ as it was, so a drag that slips off the track still
// reaches the track. The part gets the point relative to its own corner.
bool GfxScrollBar::OnMouseMove(int x, int y, unsigned flags) {
  const bool result = Window::OnMouseMove(x, y, flags);
  const int hit = HitPart(x, y);
  if (hit != kParts && hit != current_) {
    // The old part is left before the new one is entered, so two parts are not hot together. At
    // first current_ is kParts and there is no old part.
    if (Window* old = PartWindow(current_)) old->OnMouseLeave();
    current_ = hit;
    currentCorner_ = POINT{rects_[hit].left, rects_[hit].top};
    PartWindow(hit)->OnMouseEnter();
  }
  if (Window* part = PartWindow(current_)) part->OnMouseMove(x - currentCorner_.x, y - currentCorner_.y, flags);
  return result;
}

// The press goes to the part chosen by the last move, not to the one under this point; before a
// first move onto a part it reaches none.
bool GfxScrollBar::OnButtonDown(int x, int y, unsigned flags) {
  const bool result = Window::OnButtonDown(x, y, flags);
  if (Window* part = PartWindow(current_)) part->OnButtonDown(x - currentCorner_.x, y - currentCorner_.y, flags);
  return result;
}

bool GfxScrollBar::OnButtonUp(int x, int y, unsigned flags) {
  const bool result = Window::OnButtonUp(x, y, flags);
  if (Window* part = PartWindow(current_)) part->OnButtonUp(x - currentCorner_.x, y - currentCorner_.y, flags);
  return result;
}

void GfxScrollBar::OnMouseEnter() {
  if (Window* part = PartWindow(current_)) part->OnMouseEnter();
}

void GfxScrollBar::OnMouseLeave() {
  if (Window* part = PartWindow(current_)) part->OnMouseLeave();
}

void GfxScrollBar::UpdateLayout() {
  Window::UpdateLayout();
  if (!track_) return;  // still being built
  track_->SetScale(GetScaleX(), GetScaleY());
  const float scale[2] = {GetScaleX(), GetScaleY()};
  // Scaling starts from the base rectangles again, so repeated layouts do not add up their
  // rounding.
  for (int part = kTrack; part < kParts; ++part) ScaleRect(&rects_[part], &baseRects_[part], scale);
  // The corner has to follow the new rectangles, or the next mouse event would reach the part with
  // shifted coordinates.
  if (current_ != kParts) currentCorner_ = POINT{rects_[current_].left, rects_[current_].top};
}

void GfxScrollBar::SetAlpha(int alpha) {
  // There is no null test here: all three parts must exist, as they do from the end of the
  // constructor.
  for (int part = kTrack; part < kParts; ++part) PartWindow(part)->SetAlpha(alpha);
}
