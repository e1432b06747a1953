// Push buttons: their state pictures, layout and drawing.
#include "GfxPushButton.h"

#include "Image.h"

GfxPushButton::GfxPushButton(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y,
                             int width, int height, const std::string& normalFile, const std::string& hotFile,
                             const std::string& pushedFile, const std::string& disabledFile, Command* command)
    : GfxButton(device, parent, name, x, y, width, height, command) {
  // SetImages also runs the layout, so the new button is ready to draw once the constructor ends.
  SetImages(normalFile, hotFile, pushedFile, disabledFile);
}

GfxPushButton::~GfxPushButton() { ReleaseImages(); }

void GfxPushButton::ReleaseImages() {
  for (Image*& image : images_) {
    if (image) image->Release();
    // The null keeps the destructor or a second SetImages from releasing the same picture twice.
    image = nullptr;
  }
}

void GfxPushButton::SetImages(const std::string& normalFile, const std::string& hotFile,
                              const std::string& pushedFile, const std::string& disabledFile) {
  ReleaseImages();
  // The order must match the enum kNormal, kHot, kPushed, kDisabled, because GetStateImage indexes
  // images_ with those names.
  const std::string* files[kStates] = {&normalFile, &hotFile, &pushedFile, &disabledFile};
  for (int i = 0; i < kStates; ++i)
    images_[i] = Image::CreateFromFile(GetDevice(), *files[i], GetBaseX(), GetBaseY(), kBackgroundDepth,
                                       GetBaseWidth(), GetBaseHeight());
  // The pictures were just created at the base position and size; the layout moves them to the
  // screen position and applies the scale.
  UpdateLayout();
}

void GfxPushButton::UpdateLayout() {
  Window::UpdateLayout();
  for (Image* image : images_) {
    if (!image) continue;
    image->SetScale(GetScaleX(), GetScaleY());
    image->SetPosition(GetScreenX(), GetScreenY(), kBackgroundDepth);
  }
}

void GfxPushButton::SetAlpha(int alpha) {
  for (Image* image : images_)
    if (image) image->SetAlpha(alpha);
}

// The order of the tests is the priority: a disabled button that is also hot shows the disabled
// picture, and a pushed one under the mouse the pushed picture. A null result is not replaced by
// the normal picture.
Image* GfxPushButton::GetStateImage() const {
  if (!IsEnabled()) return images_[kDisabled];
  if (pushed_) return images_[kPushed];
  if (IsHot()) return images_[kHot];
  return images_[kNormal];
}

void GfxPushButton::Draw() {
  if (Image* image = GetStateImage()) image->Draw();
}
