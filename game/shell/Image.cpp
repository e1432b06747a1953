// Interface pictures: loading, blank textures, the quad and its drawing.
#include "Image.h"

#include <d3dx8.h>

#include <algorithm>

namespace {

// Obtains a texture from a file or as a blank, then keeps a four-corner quad in step with
// position, origin, size, scale and alpha. Both constructors end in Initialise once the texture is
// ready; a failed one leaves the object invalid, which the two Create functions turn into null.
// The setters of those values rebuild the quad at once, so Draw only sets device state and submits
// it.
constexpr int kMaxAlpha = 255;

// Opaque black in every texel.
VOID FillOpaqueBlack(D3DXVECTOR4* out, D3DXVECTOR2*, D3DXVECTOR2*, LPVOID) { *out = D3DXVECTOR4(0, 0, 0, 1); }

}  // namespace

Image::Image(IDirect3DDevice8* device, const std::string& file, float x, float y, float z, float width,
             float height)
    : device_(device) {
  // On failure Initialise is skipped, since it calls through texture_ unchecked, and valid_ keeps
  // its initial false.
  if (!device || file.empty() || FAILED(D3DXCreateTextureFromFileA(device, file.c_str(), &texture_))) {
    texture_ = nullptr;
    return;
  }
  x_ = x;
  y_ = y;
  z_ = z;
  width_ = width;
  height_ = height;
  valid_ = true;
  Initialise();
}

Image::Image(IDirect3DDevice8* device, D3DFORMAT format, float width, float height) : device_(device) {
  if (!device ||
      FAILED(D3DXCreateTexture(device, static_cast<UINT>(width), static_cast<UINT>(height), 1, 0, format,
                               D3DPOOL_MANAGED, &texture_))) {
    texture_ = nullptr;
    return;
  }
  // A new texture's contents are undefined, so every texel is written; if that fails the texture
  // is dropped and the image stays invalid.
  if (FAILED(D3DXFillTexture(texture_, FillOpaqueBlack, nullptr))) {
    texture_->Release();
    texture_ = nullptr;
    return;
  }
  width_ = width;
  height_ = height;
  valid_ = true;
  Initialise();
}

Image::~Image() {
  if (texture_) texture_->Release();
}

Image* Image::CreateFromFile(IDirect3DDevice8* device, const std::string& file, float x, float y, float z,
                             float width, float height) {
  // The new image starts at a count of 1, which the caller takes over and must Release.
  auto* image = new Image(device, file, x, y, z, width, height);
  if (image->IsValid()) return image;
  delete image;
  return nullptr;
}

Image* Image::CreateBlank(IDirect3DDevice8* device, D3DFORMAT format, float width, float height) {
  auto* image = new Image(device, format, width, height);
  if (image->IsValid()) return image;
  delete image;
  return nullptr;
}

void Image::Release() {
  // The object deletes itself, so a shared image must come from new and a holder must not touch it
  // after its own Release.
  if (--refCount_ == 0) delete this;
}

void Image::Initialise() {
  originX_ = originY_ = 0;
  shown_ = true;
  alpha_ = kMaxAlpha;
  // An emptied description gives a texture size of 0, which the tests below keep out of the
  // divisions.
  if (FAILED(texture_->GetLevelDesc(0, &desc_))) desc_ = {};
  texWidth_ = static_cast<float>(desc_.Width);
  texHeight_ = static_cast<float>(desc_.Height);
  // Settled before the base values are copied, so that SetScale has a real size to multiply.
  if (width_ == 0) width_ = texWidth_;
  if (height_ == 0) height_ = texHeight_;
  widthFraction_ = texWidth_ > 0 ? width_ / texWidth_ : 0;
  heightFraction_ = texHeight_ > 0 ? height_ / texHeight_ : 0;
  // Full extents come first, because AdjustTexCoords writes only an axis on which the picture is
  // smaller than the texture.
  uExtent_ = vExtent_ = 1;
  baseX_ = x_;
  baseY_ = y_;
  baseZ_ = z_;
  baseWidth_ = width_;
  baseHeight_ = height_;
  baseOriginX_ = originX_;
  baseOriginY_ = originY_;
  AdjustTexCoords();
  UpdateQuad();
}

// A picture smaller than its (padded) texture shows the texture's top-left
// part at one texel a pixel.
void Image::AdjustTexCoords() {
  // A width of 640 on a 1024 texture gives a u extent of 0.625.
  if (width_ > 0 && width_ < texWidth_) uExtent_ = width_ / texWidth_;
  if (height_ > 0 && height_ < texHeight_) vExtent_ = height_ / texHeight_;
}

void Image::SetPosition(float x, float y, float z) {
  x_ = baseX_ = x;
  y_ = baseY_ = y;
  z_ = baseZ_ = z;
  UpdateQuad();
}

void Image::SetDepth(float z) {
  z_ = baseZ_ = z;
  UpdateQuad();
}

void Image::SetSize(float width, float height) {
  width_ = baseWidth_ = width;
  height_ = baseHeight_ = height;
  AdjustTexCoords();
  UpdateQuad();
}

void Image::SetScale(float sx, float sy) {
  if (sx != 0) scaleX_ = sx;
  if (sy != 0) scaleY_ = sy;
  // Worked from the base values, so calls do not compound: a base width of 100 scaled by 2 and
  // then by 3 is 300, not 600.
  x_ = baseX_ * sx;
  y_ = baseY_ * sy;
  originX_ = baseOriginX_ * sx;
  originY_ = baseOriginY_ * sy;
  width_ = baseWidth_ * sx;
  height_ = baseHeight_ * sy;
  UpdateQuad();
}

void Image::SetAlpha(int alpha) {
  alpha_ = std::clamp(alpha, 0, kMaxAlpha);
  UpdateQuad();
}

void Image::SetOrigin(float ox, float oy) {
  originX_ = baseOriginX_ = ox;
  originY_ = baseOriginY_ = oy;
  UpdateQuad();
}

void Image::UpdateQuad() {
  // With the origin at 16 and the position at 100 the left edge is 84.
  const float x0 = x_ - originX_, y0 = y_ - originY_;
  // The far corners lie on the last pixel: from 0, a width of 640 ends at 639.
  const float x1 = x0 + width_ - 1, y1 = y0 + height_ - 1;
  // White with alpha in the top byte, 0x80FFFFFF for 128: modulating by it keeps the texture's
  // colours and scales only its alpha.
  const D3DCOLOR colour = (static_cast<D3DCOLOR>(alpha_) << 24) | 0xFFFFFF;
  // Strip order, top pair then bottom pair, so that the two triangles share the top-right to
  // bottom-left diagonal.
  const float corners[4][4] = {
      {x0, y0, 0, 0}, {x1, y0, uExtent_, 0}, {x0, y1, 0, vExtent_}, {x1, y1, uExtent_, vExtent_}};
  for (int i = 0; i < 4; ++i)
    quad_[i] = Vertex{corners[i][0], corners[i][1], z_, z_, colour, corners[i][2], corners[i][3]};
}

HRESULT Image::Draw() {
  if (!shown_) return 0;
  IDirect3DDevice8* d = device_;
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetVertexShader(kVertexFormat);
  d->SetTexture(0, texture_);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  d->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  // The depth test passes for every pixel, so pictures cover one another in drawing order,
  // whatever their z.
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  const HRESULT hr = d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad_, sizeof(Vertex));
  // Blending, the depth comparison and the texture are put back; the other states stay as set
  // above, so later drawing must set those it depends on.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  d->SetTexture(0, nullptr);
  return hr;
}

HRESULT Image::CopyTo(int x, int y, const RECT* src, Image* target) {
  if (!target || !texture_ || !target->texture_) return E_FAIL;
  IDirect3DSurface8* from = nullptr;
  IDirect3DSurface8* to = nullptr;
  // GetSurfaceLevel adds a reference, so each surface obtained is released on every way out.
  if (FAILED(texture_->GetSurfaceLevel(0, &from))) return E_FAIL;
  if (FAILED(target->texture_->GetSurfaceLevel(0, &to))) {
    from->Release();
    return E_FAIL;
  }
  const POINT at{x, y};
  const HRESULT hr = device_->CopyRects(from, src, src ? 1 : 0, to, &at);
  to->Release();
  from->Release();
  return hr;
}
