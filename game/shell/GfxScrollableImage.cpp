// Scrollable pictures: the view, the offsets and the clipped drawing.
#include "GfxScrollableImage.h"

#include <algorithm>
#include <cmath>

#include "GameMath.h"
#include "Image.h"

namespace {
// Used for loading alone; the constructor then places the picture at kPictureDepth.
constexpr float kLoadDepth = 0.5f;
}

GfxScrollableImage::GfxScrollableImage(IDirect3DDevice8* device, Window* parent, const std::string& name, int x,
                                       int y, int width, int height, const std::string& pictureFile, int marginX,
                                       int marginY, const std::string& backgroundFile)
    : Window(device, parent, name, x, y, width, height, backgroundFile),
      marginX_(static_cast<float>(marginX)),
      marginY_(static_cast<float>(marginY)),
      scaledMarginX_(marginX_),
      scaledMarginY_(marginY_) {
  picture_ = Image::CreateFromFile(device, pictureFile, 0, 0, kLoadDepth, 0, 0);
  if (picture_) picture_->SetPosition(0, 0, kPictureDepth);
  // The order matters: the layout needs the content size for the minimum offsets, and ScrollTo
  // needs those limits and the view to place the picture.
  SetContentSize(0, 0);
  UpdateLayout();
  ScrollTo(0, 0);
}

GfxScrollableImage::~GfxScrollableImage() {
  if (picture_) picture_->Release();
}

void GfxScrollableImage::SetScale(float sx, float sy) {
  Window::SetScale(sx, sy);
  scaledMarginX_ = marginX_ * GetScaleX();
  scaledMarginY_ = marginY_ * GetScaleY();
  if (picture_) picture_->SetScale(GetScaleX(), GetScaleY());
  // The view was laid out by Window::SetScale with the margins as they stood
  // before, so it is inset by the margins times the factors once; only the
  // picture moves to the new view.
  ScrollTo(offsetX_, offsetY_);
}

void GfxScrollableImage::UpdateLayout() {
  Window::UpdateLayout();
  const float sx = GetScaleX(), sy = GetScaleY();
  // The margin is scaled twice: once into the scaled margin, once here.
  view_.left = static_cast<LONG>(std::ceil(GetScreenX() + sx * scaledMarginX_));
  view_.right = static_cast<LONG>(std::ceil(GetScreenX() + GetWidth() - sx * scaledMarginX_));
  view_.top = static_cast<LONG>(std::ceil(GetScreenY() + sy * scaledMarginY_));
  view_.bottom = static_cast<LONG>(std::ceil(GetScreenY() + GetHeight() - sy * scaledMarginY_));
  // At scale 1, a window at x 10 with width 200 and margin 5 has a view from 15 to 205, so 190
  // wide.
  viewWidth_ = view_.right - view_.left;
  viewHeight_ = view_.bottom - view_.top;
  // Content 300 wide in a view of 190 gives -110, the offset at which its right edge meets the
  // view's. Content that fits gives 0 and cannot move left.
  minOffsetX_ = std::min(0.0f, viewWidth_ - contentWidth_ * sx);
  minOffsetY_ = std::min(0.0f, viewHeight_ - contentHeight_ * sy);
}

void GfxScrollableImage::SetContentSize(float width, float height) {
  if (width <= 0) width = picture_ ? picture_->GetWidth() : 0;
  if (height <= 0) height = picture_ ? picture_->GetHeight() : 0;
  contentWidth_ = width;
  contentHeight_ = height;
  minOffsetX_ = contentWidth_ > viewWidth_ ? viewWidth_ - contentWidth_ : 0;
  minOffsetY_ = contentHeight_ > viewHeight_ ? viewHeight_ - contentHeight_ : 0;
  // One axis larger than the view is enough. IsScrolling returns false at once when this is not
  // set.
  scrollable_ = contentWidth_ > viewWidth_ || contentHeight_ > viewHeight_;
}

void GfxScrollableImage::ScrollTo(float x, float y) {
  if (!picture_) return;
  // Negative offsets move the picture left or up. The upper limit is above 0, so a page can also
  // start beyond the view's far edge and scroll in.
  x = std::min(std::max(x, minOffsetX_), static_cast<float>(view_.right));
  y = std::min(std::max(y, minOffsetY_), static_cast<float>(view_.bottom));
  picture_->SetPosition(view_.left + x, view_.top + y, picture_->GetZ());
  // The steps are taken after clamping and before the offsets are overwritten. A move blocked by a
  // limit therefore records 0, which is how IsScrolling sees the end.
  lastStepX_ = x - offsetX_;
  lastStepY_ = y - offsetY_;
  offsetX_ = x;
  offsetY_ = y;
}

void GfxScrollableImage::ScrollBy(float dx, float dy) { ScrollTo(offsetX_ + dx, offsetY_ + dy); }

bool GfxScrollableImage::IsScrolling() const {
  if (!scrollable_) return false;
  // Both axes must lie strictly between their limits here. A page that scrolls only vertically has
  // offset and minimum 0 in x, fails this test and is judged by its last step.
  if (minOffsetX_ < offsetX_ && offsetX_ < viewWidth_ && minOffsetY_ < offsetY_ && offsetY_ < viewHeight_) return true;
  // With a minimum of -110, a step from -100 by -20 stops at -110 and records -10, which still
  // counts as scrolling; the next one records 0 and ends it.
  const bool roomX = (lastStepX_ > 0 && offsetX_ <= contentWidth_) || (lastStepX_ < 0 && offsetX_ >= minOffsetX_);
  const bool roomY = (lastStepY_ > 0 && offsetY_ <= contentHeight_) || (lastStepY_ < 0 && offsetY_ >= minOffsetY_);
  return roomX || roomY;
}

void GfxScrollableImage::Draw() {
  Window::Draw();
  if (!picture_) return;
  IDirect3DDevice8* d = GetDevice();
  D3DVIEWPORT8 saved;
  // Without the old viewport there would be nothing to restore, so the picture is not drawn.
  if (FAILED(d->GetViewport(&saved))) return;
  // The view, kept inside the render target.
  float size[2] = {0, 0};
  GetRenderTargetSize(d, size);
  // The viewport must lie within the render target, and its fields are unsigned: a negative left
  // edge would turn into a huge number.
  const long left = std::max(static_cast<long>(view_.left), 0L), top = std::max(static_cast<long>(view_.top), 0L);
  const long right = std::min(static_cast<long>(view_.right), static_cast<long>(size[0]));
  const long bottom = std::min(static_cast<long>(view_.bottom), static_cast<long>(size[1]));
  // The view is wholly off the target, or the size was left at 0.
  if (right <= left || bottom <= top) return;
  D3DVIEWPORT8 clip = {static_cast<DWORD>(left), static_cast<DWORD>(top), static_cast<DWORD>(right - left),
                       static_cast<DWORD>(bottom - top), 0.0f, 1.0f};
  d->SetViewport(&clip);
  picture_->Draw();
  // Put back so that whatever is drawn next is not clipped to this view.
  d->SetViewport(&saved);
}
