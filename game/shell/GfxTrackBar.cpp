// Track bars: values from points and the step grid, the slider's place.
#include "GfxTrackBar.h"

#include <algorithm>
#include <cmath>

#include "Image.h"

GfxTrackBar::GfxTrackBar(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y,
                         int width, int height, const std::string& trackNormalFile, const std::string& trackHotFile,
                         const std::string& sliderFile, bool horizontal, int sliderWidth, int sliderHeight,
                         int startMargin, int endMargin, int minimum, int maximum, int step, bool downward,
                         Command* command)
    : GfxButton(device, parent, name, x, y, width, height, command),
      horizontal_(horizontal),
      startMargin_(startMargin),
      endMargin_(endMargin),
      baseStartMargin_(startMargin),
      baseEndMargin_(endMargin),
      value_(minimum),
      previousValue_(minimum),
      minimum_(minimum),
      maximum_(maximum),
      step_(step != 0 ? step : 1),  // a step of 0 would divide by zero
      downward_(downward) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  trackNormal_ = Image::CreateFromFile(device, trackNormalFile, fx, fy, kBackgroundDepth, GetBaseWidth(), GetBaseHeight());
  trackHot_ = Image::CreateFromFile(device, trackHotFile, fx, fy, kBackgroundDepth, GetBaseWidth(), GetBaseHeight());
  slider_ = Image::CreateFromFile(device, sliderFile, fx, fy, kBackgroundDepth, static_cast<float>(sliderWidth),
                                  static_cast<float>(sliderHeight));
  // With the origin at its centre, the slider's position in UpdateLayout is that of its middle,
  // and at the ends of the travel half of it reaches past the value's point.
  if (slider_) slider_->SetOrigin(sliderWidth * 0.5f, sliderHeight * 0.5f);
  // Comes after the pictures are loaded, as it computes the travel and then lays them out.
  SetRange(minimum, maximum);
}

GfxTrackBar::~GfxTrackBar() {
  for (Image* image : {trackNormal_, trackHot_, slider_})
    if (image) image->Release();
}

void GfxTrackBar::RecalcLength() {
  const float size = horizontal_ ? GetWidth() : GetHeight();
  // A width of 200 with margins of 10 at both ends leaves 180 pixels. Margins larger than the bar
  // make this negative, which SetValueFromPoint treats as no travel.
  length_ = static_cast<int>(size) - startMargin_ - endMargin_;
  range_ = maximum_ - minimum_;
}

void GfxTrackBar::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  RecalcLength();
  UpdateLayout();
}

// Integer division drops the remainder: with step 5 an offset of 13 becomes 10. Callers pass the
// distance from the minimum, so the grid starts there and not at 0.
int GfxTrackBar::SnapToStep(int offset) const { return offset / step_ * step_; }

void GfxTrackBar::SetValue(int value) {
  // std::clamp needs its low bound not above the high one; a maximum below the minimum therefore
  // collapses to the minimum.
  int v = std::clamp(value, minimum_, std::max(minimum_, maximum_));
  // In a range from 3 with step 5, 12 becomes 9, then 5, then 8. The maximum is reached only if
  // the range is a multiple of the step: 0 to 100 by 30 ends at 90.
  v = SnapToStep(v - minimum_) + minimum_;
  value_ = v;
  if (v != previousValue_) {
    // Stored before the command runs, so a command that sets the same value again does not start
    // itself once more.
    previousValue_ = v;
    // The base class must be named: this class overrides Click with an empty body.
    GfxButton::Click();
  }
  UpdateLayout();
}

void GfxTrackBar::SetValueFromPoint(int x, int y) {
  // UpdateLayout may have changed the scaled margins since the length was last computed.
  RecalcLength();
  int p;
  if (horizontal_)
    p = x - startMargin_;
  else if (downward_)
    p = y - startMargin_;
  else
    p = static_cast<int>(GetHeight()) - startMargin_ - y;
  // A drag past either end holds the end value. For an upward bar 200 high with margin 10, y = 190
  // gives 0 and y = 10 gives 180.
  p = std::clamp(p, 0, std::max(length_, 0));
  // Without travel every point is the minimum.
  int v = length_ > 0 ? static_cast<int>(std::trunc(static_cast<double>(range_) * p / length_)) : 0;
  // With range 100, travel 180 and step 5, point 95 gives 52.8, cut to 52 and snapped to 50. The
  // product is taken in double, so a large range cannot overflow an int.
  v = SnapToStep(v);
  // A maximum below the minimum makes the range negative; the value then stays at the minimum.
  if (v < 0) v = 0;
  v += minimum_;
  value_ = v;
  if (v != previousValue_) {
    previousValue_ = v;
    Notify();
    GfxButton::Click();
  }
  UpdateLayout();
}

bool GfxTrackBar::OnMouseMove(int x, int y, unsigned flags) {
  const bool result = Window::OnMouseMove(x, y, flags);
  // Without this test, merely moving over the bar would drag the slider.
  if (armed_) SetValueFromPoint(x, y);
  return result;
}

bool GfxTrackBar::OnButtonDown(int x, int y, unsigned flags) {
  const bool result = GfxButton::OnButtonDown(x, y, flags);
  // The slider jumps to the pressed point at once, without waiting for a move.
  SetValueFromPoint(x, y);
  return result;
}

void GfxTrackBar::UpdateLayout() {
  Window::UpdateLayout();
  const float sx = GetScaleX(), sy = GetScaleY();
  for (Image* track : {trackNormal_, trackHot_}) {
    if (!track) continue;
    track->SetScale(sx, sy);
    track->SetPosition(GetScreenX(), GetScreenY(), kBackgroundDepth);
  }
  // Guards the division by range_ below; Draw leaves the slider out in the same case.
  if (range_ <= 0 || !slider_) return;
  slider_->SetScale(sx, sy);
  const float axis = horizontal_ ? sx : sy;
  // Taken from the unscaled margins, so that repeated layouts do not scale them again and again.
  startMargin_ = static_cast<int>(baseStartMargin_ * axis);
  endMargin_ = static_cast<int>(baseEndMargin_ * axis);
  // The reverse of SetValueFromPoint. Multiplying first matters, as value / range in integers
  // would be 0 below the maximum: 50 of 100 over 180 pixels gives 90.
  const int offset = (value_ - minimum_) * length_ / range_;
  float px, py;
  if (horizontal_) {
    px = std::trunc(GetScreenX() + offset + startMargin_);
    py = GetScreenY() + GetHeight() * 0.5f;
  } else if (downward_) {
    px = GetScreenX() + GetWidth() * 0.5f;
    py = std::trunc(GetScreenY() + offset + startMargin_);
  } else {
    px = GetScreenX() + GetWidth() * 0.5f;
    py = std::trunc(GetScreenY() + GetHeight() - (offset + startMargin_));
  }
  slider_->SetPosition(px, py, kBackgroundDepth);
}

void GfxTrackBar::SetScale(float sx, float sy) {
  Window::SetScale(sx, sy);
  // The travel is in scaled pixels, so it is computed again once the window has its new scale.
  RecalcLength();
}

void GfxTrackBar::SetAlpha(int alpha) {
  for (Image* image : {trackNormal_, trackHot_, slider_})
    if (image) image->SetAlpha(alpha);
}

void GfxTrackBar::Draw() {
  if (Image* track = IsHot() ? trackHot_ : trackNormal_) track->Draw();
  // A bar with an empty range has no place for its slider.
  if (slider_ && range_ > 0) slider_->Draw();
}
