// Fades the whole screen to black or from black with one stretched black
// picture whose alpha changes by a fixed step a frame.
#pragma once

#include <d3d8.h>

class Image;

class CFader {
 public:
  enum Mode { kIdle = 0, kFadeIn = 1, kFadeOut = 2 };
  static constexpr float kDepth = 0.001f;
  static constexpr int kSpeed = 5;

  explicit CFader(IDirect3DDevice8* device);
  virtual ~CFader();

  CFader(const CFader&) = delete;
  CFader& operator=(const CFader&) = delete;

  // Makes the black picture over the render target; false when the target
  // cannot be described or the picture cannot be made.
  bool Init();
  // Fade in (1) starts from alpha 255, fade out (2) from 0.
  void Start(int mode);
  // One frame of the fade; a fade has finished when the mode is back to 0.
  void Render();
  // One frame's step of the fade without drawing it; true when the picture
  // has some alpha to draw.
  bool Step();

  int GetMode() const { return mode_; }
  Image* GetPicture() const { return picture_; }

 private:
  IDirect3DDevice8* device_;
  Image* picture_ = nullptr;
  int mode_ = kIdle;
  int speed_ = kSpeed;
};
