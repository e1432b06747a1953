// The fader: its black picture, the fade steps and their drawing.
#include "CFader.h"

#include "Image.h"

namespace {
constexpr float kBlankSize = 32;
constexpr int kMaxAlpha = 255;
}  // namespace

CFader::CFader(IDirect3DDevice8* device) : device_(device) {}

CFader::~CFader() {
  if (picture_) picture_->Release();
}

bool CFader::Init() {
  if (!device_) return false;
  IDirect3DSurface8* target = nullptr;
  if (FAILED(device_->GetRenderTarget(&target))) return false;
  D3DSURFACE_DESC desc;
  const HRESULT hr = target->GetDesc(&desc);
  target->Release();
  if (FAILED(hr)) return false;
  if (picture_) picture_->Release();
  picture_ = Image::CreateBlank(device_, desc.Format, kBlankSize, kBlankSize);
  if (!picture_) return false;
  picture_->SetPosition(0, 0, kDepth);
  picture_->SetSize(static_cast<float>(desc.Width), static_cast<float>(desc.Height));
  picture_->SetShown(true);
  picture_->SetAlpha(0);
  return true;
}

void CFader::Start(int mode) {
  mode_ = mode;
  if (!picture_) return;
  if (mode == kFadeIn) picture_->SetAlpha(kMaxAlpha);
  if (mode == kFadeOut) picture_->SetAlpha(0);
}

void CFader::Render() {
  if (Step()) picture_->Draw();
}

bool CFader::Step() {
  // Without a picture there is nothing to fade; the fade ends at once so a
  // caller waiting for the idle mode is not held forever.
  if (!picture_) {
    mode_ = kIdle;
    return false;
  }
  int applied = picture_->GetAlpha();
  if (mode_ == kFadeIn) {
    applied -= speed_;
    picture_->SetAlpha(applied);
    if (picture_->GetAlpha() == 0) mode_ = kIdle;
  } else if (mode_ == kFadeOut) {
    applied += speed_;
    picture_->SetAlpha(applied);
    if (picture_->GetAlpha() == kMaxAlpha) mode_ = kIdle;
  }
  return applied > 0;
}
