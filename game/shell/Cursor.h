// The mouse cursor: a picture whose hot spot sits at the mouse position and
// whose alpha pulses within a range.
#pragma once

#include "Image.h"

class Cursor : public Image {
 public:
  static constexpr float kDepth = 0.01f;

  // The picture at (0, 0), depth 0.01, at its own size, with the hot spot as
  // its origin offset; invalid when the file cannot be loaded.
  Cursor(IDirect3DDevice8* device, const std::string& file, float hotX, float hotY);
  // Null when the picture cannot be had.
  static Cursor* Create(IDirect3DDevice8* device, const std::string& file, float hotX, float hotY);

  // Each pulls the alpha into the new range.
  void SetMinAlpha(int alpha);
  void SetMaxAlpha(int alpha);
  void SetAlphaStep(int step) { alphaStep_ = step; }
  int GetAlphaStep() const { return alphaStep_; }

  // One step of the alpha; at a bound the step turns back.
  void Pulse();

 private:
  int minAlpha_ = 0;
  int maxAlpha_ = 255;
  int alphaStep_ = 0;
};
