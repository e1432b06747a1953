// The image list: pages, fades and the slide show.
#include "ImageList.h"

#include <algorithm>

#include "Image.h"

namespace {
// Holds a reference to each picture and draws the current one, giving position, depth, alpha and
// scale to all of them alike. Update runs either a fade step or the page clock, not both in one
// call. A page turn with fading on goes through three stages: fade out, SetCurrent at alpha 0,
// fade in.
constexpr int kMaxAlpha = 255;
}

ImageList::ImageList(IDirect3DDevice8* device, double pageTime) : device_(device), pageTime_(pageTime) {}

ImageList::~ImageList() { Clear(); }

bool ImageList::Add(Image* image) {
  if (!image) return false;
  images_.push_back(image);
  image->SetPosition(x_, y_, z_);
  return true;
}

bool ImageList::AddFile(const std::string& file, float width, float height) {
  return Add(Image::CreateFromFile(device_, file, 0, 0, 0, width, height));
}

void ImageList::Clear() {
  // Gives up only the list's own reference; current_ holds none, so it must be cleared too.
  for (Image* image : images_) image->Release();
  images_.clear();
  current_ = nullptr;
  index_ = -1;
}

void ImageList::SetCurrent(int index) {
  if (index < 0 || index >= Count()) {
    index_ = -1;
    return;
  }
  index_ = index;
  current_ = images_[static_cast<size_t>(index)];
  if (fade_) {
    fadeDelta_ = fadeStep_;
    fadingNow_ = true;
    // The new page starts invisible, and Update raises it by fadeDelta_ a call.
    SetAlpha(0);
  }
}

void ImageList::SetPosition(float x, float y, float z) {
  x_ = x;
  y_ = y;
  z_ = z;
  for (Image* image : images_) image->SetPosition(x, y, z);
}

void ImageList::SetDepth(float z) {
  z_ = z;
  for (Image* image : images_) image->SetDepth(z);
}

void ImageList::SetAlpha(int alpha) {
  alpha_ = std::clamp(alpha, 0, kMaxAlpha);
  for (Image* image : images_) image->SetAlpha(alpha_);
}

void ImageList::SetScale(float sx, float sy) {
  scaleX_ = sx;
  scaleY_ = sy;
  for (Image* image : images_) image->SetScale(sx, sy);
}

void ImageList::SetFade(bool fade, int step) {
  fade_ = fade;
  fadeStep_ = step;
}

void ImageList::Draw() {
  if (current_) current_->Draw();
}

void ImageList::Update(double frameTime) {
  if (!current_) return;
  if (fadingNow_) {
    SetAlpha(alpha_ + fadeDelta_);
    // Tested on the clamped alpha: from 0 with a step of 100 it goes 100, 200, 255 and stops at
    // the third call.
    const bool goesOn = (fadeDelta_ > 0 && alpha_ < kMaxAlpha) || (fadeDelta_ < 0 && alpha_ >= 1);
    if (!goesOn) {
      fadingNow_ = false;
      fadeDelta_ = -fadeDelta_;
    }
    return;
  }
  if (!autoAdvance_ || pageTime_ <= 0) return;
  elapsed_ += frameTime;
  if (elapsed_ < pageTime_) return;
  // The elapsed time is kept during the fade out, so the first call after it comes here again with
  // alpha 0 and turns the page.
  if (fade_ && alpha_ > 0) {
    fadeDelta_ = -fadeStep_;
    fadingNow_ = true;
    return;
  }
  elapsed_ = 0;
  // A current image means the list is not empty, so the modulus is not 0. The last page wraps to
  // 0, and an index of -1 also leads to 0.
  SetCurrent((index_ + 1) % Count());
}
