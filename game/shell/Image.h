// One picture of the 2D interface: a texture drawn as a pre-transformed,
// alpha-blended quad in screen pixels, loaded from a file or made blank.
#pragma once

#include <d3d8.h>

#include <string>

class Image {
 public:
  // One corner of the quad: vertex format XYZRHW | DIFFUSE | TEX1, 28 bytes.
  struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
  };
  static constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

  // Loads the texture from file; invalid when it cannot be loaded. A width or
  // height of exactly 0 takes the texture's.
  Image(IDirect3DDevice8* device, const std::string& file, float x, float y, float z, float width, float height);
  // A one-level managed texture of width x height in format, opaque black;
  // invalid when it cannot be made.
  Image(IDirect3DDevice8* device, D3DFORMAT format, float width, float height);
  virtual ~Image();

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Null when the picture cannot be had.
  static Image* CreateFromFile(IDirect3DDevice8* device, const std::string& file, float x, float y, float z,
                               float width, float height);
  static Image* CreateBlank(IDirect3DDevice8* device, D3DFORMAT format, float width, float height);

  // Holders share an image by AddRef and drop it by Release, which deletes it
  // at a count of 0.
  void AddRef() { ++refCount_; }
  void Release();

  bool IsValid() const { return valid_; }

  void SetPosition(float x, float y, float z);
  // Changes only the depth, keeping a scaled position as it is.
  void SetDepth(float z);
  void SetSize(float width, float height);
  // Stretches: position, origin offset and size follow the base values times
  // the factors (a factor of exactly 0 keeps the stored one for its axis);
  // the texture extents stay.
  void SetScale(float sx, float sy);
  // Clamped to 0..255.
  void SetAlpha(int alpha);
  void SetShown(bool shown) { shown_ = shown; }
  // The point of the picture that sits at its position (the cursor's hot
  // spot, a slider's centre); also its base value.
  void SetOrigin(float ox, float oy);

  // 0 and nothing drawn when not shown; else the draw call's result.
  HRESULT Draw();
  // Copies the rectangle src of this image's level 0 (null: all of it) into
  // target's level 0 at (x, y). E_FAIL for a null target or a missing surface.
  HRESULT CopyTo(int x, int y, const RECT* src, Image* target);

  IDirect3DTexture8* GetTexture() const { return texture_; }
  const D3DSURFACE_DESC& GetSurfaceDesc() const { return desc_; }
  const Vertex* GetQuad() const { return quad_; }
  float GetX() const { return x_; }
  float GetY() const { return y_; }
  float GetZ() const { return z_; }
  float GetWidth() const { return width_; }
  float GetHeight() const { return height_; }
  float GetBaseWidth() const { return baseWidth_; }
  float GetBaseHeight() const { return baseHeight_; }
  float GetTextureWidth() const { return texWidth_; }
  float GetTextureHeight() const { return texHeight_; }
  float GetScaleX() const { return scaleX_; }
  float GetScaleY() const { return scaleY_; }
  float GetUExtent() const { return uExtent_; }
  float GetVExtent() const { return vExtent_; }
  int GetAlpha() const { return alpha_; }
  bool IsShown() const { return shown_; }

 protected:
  void UpdateQuad();

 private:
  void Initialise();
  void AdjustTexCoords();

  bool valid_ = false;
  IDirect3DDevice8* device_ = nullptr;
  IDirect3DTexture8* texture_ = nullptr;
  Vertex quad_[4] = {};
  float x_ = 0, y_ = 0, z_ = 0;
  float baseX_ = 0, baseY_ = 0, baseZ_ = 0;
  float width_ = 0, height_ = 0;
  float baseWidth_ = 0, baseHeight_ = 0;
  float originX_ = 0, originY_ = 0;
  float baseOriginX_ = 0, baseOriginY_ = 0;
  float texWidth_ = 0, texHeight_ = 0;
  float scaleX_ = 1, scaleY_ = 1;
  float widthFraction_ = 0, heightFraction_ = 0;  // kept, not used for drawing
  int alpha_ = 255;
  D3DSURFACE_DESC desc_ = {};
  float uExtent_ = 1, vExtent_ = 1;
  bool shown_ = true;
  int refCount_ = 1;
};
