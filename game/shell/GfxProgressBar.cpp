// Progress bars: the filled part's place and size.
#include "GfxProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Image.h"

namespace {
// Even an empty bar shows this much of its fill.
constexpr double kMinimumFill = 2.0;
}  // namespace

GfxProgressBar::GfxProgressBar(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y,
                               int width, int height, const std::string& frameFile, const std::string& barFile,
                               int marginX, int marginY, int minimum, int maximum, bool horizontal)
    : GfxControl(device, parent, name, x, y, width, height),
      marginX_(marginX),
      marginY_(marginY),
      minimum_(minimum),
      maximum_(maximum),
      value_(minimum),
      horizontal_(horizontal) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // Both pictures start at the full size of the control; UpdateLayout then shrinks the bar to its
  // filled part.
  frame_ = Image::CreateFromFile(device, frameFile, fx, fy, kBackgroundDepth, GetBaseWidth(), GetBaseHeight());
  bar_ = Image::CreateFromFile(device, barFile, fx, fy, kBackgroundDepth, GetBaseWidth(), GetBaseHeight());
  UpdateLayout();
}

GfxProgressBar::~GfxProgressBar() {
  if (frame_) frame_->Release();
  if (bar_) bar_->Release();
}

void GfxProgressBar::SetValue(int value) {
  // std::clamp needs its lower bound first, so the two limits are sorted in case minimum_ is the
  // larger.
  const int v = std::clamp(value, std::min(minimum_, maximum_), std::max(minimum_, maximum_));
  if (v != value_) {
    Notify();
    value_ = v;
  }
  UpdateLayout();
}

void GfxProgressBar::UpdateLayout() {
  Window::UpdateLayout();
  const float sx = GetScaleX(), sy = GetScaleY();
  const float X = GetScreenX(), Y = GetScreenY(), W = GetWidth(), H = GetHeight();
  if (frame_) {
    frame_->SetScale(sx, sy);
    frame_->SetPosition(X, Y, kBackgroundDepth);
  }
  if (!bar_) return;
  bar_->SetScale(sx, sy);
  const int range = std::abs(maximum_ - minimum_);
  // The room for the fill is the control's size along the bar's direction, less the scaled margin
  // at both ends.
  const double available = horizontal_ ? W - 2.0 * marginX_ * sx : H - 2.0 * marginY_ * sy;
  // An empty range would divide by zero: it shows the minimum fill.
  const double filled = (range ? (value_ - minimum_) * available / range : 0.0) + kMinimumFill;
  // The fill starts a pixel early and is two longer than its share. At x 0, width 104, margin 2
  // and scale 1, value 25 of 0 to 100 gives a fill 27 wide from x = 1; a full bar is 102 wide.
  const double left = std::ceil(X + marginX_ * sx) - 1;
  if (horizontal_) {
    bar_->SetPosition(static_cast<float>(left), static_cast<float>(std::ceil(Y + marginY_ * sy) - 1), kBackgroundDepth);
    bar_->SetSize(static_cast<float>(filled), static_cast<float>(std::ceil(H - 2.0 * marginY_ * sy) + 2));
  } else {
    // A vertical bar grows upwards: its top moves by what is not filled, so the lower edge stays
    // put. With height 104 and margin 2, value 25 puts the top at 76 and a full bar at 1; both end
    // at 103.
    bar_->SetPosition(static_cast<float>(left), static_cast<float>(std::ceil(Y + marginY_ * sy + available - filled) + 1),
                      kBackgroundDepth);
    bar_->SetSize(static_cast<float>(std::ceil(W - 2.0 * marginX_ * sx) + 2), static_cast<float>(filled));
  }
}

void GfxProgressBar::SetAlpha(int alpha) {
  if (frame_) frame_->SetAlpha(alpha);
  if (bar_) bar_->SetAlpha(alpha);
}

void GfxProgressBar::Draw() {
  // The frame comes second, so that it is drawn over the edges of the fill.
  if (bar_) bar_->Draw();
  if (frame_) frame_->Draw();
}
