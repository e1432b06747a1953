// A progress bar: a frame over a bar picture filled in proportion to a value.
#pragma once

#include <string>

#include "GfxControl.h"

class Image;

class GfxProgressBar : public GfxControl {
 public:
  // The value starts at the minimum. A vertical bar fills upward.
  GfxProgressBar(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width,
                 int height, const std::string& frameFile, const std::string& barFile, int marginX, int marginY,
                 int minimum, int maximum, bool horizontal);
  ~GfxProgressBar() override;

  // Clamps; on a change observers are told, then the value is stored.
  void SetValue(int value);
  int GetValue() const { return value_; }
  Image* GetBar() const { return bar_; }

  void UpdateLayout() override;
  void SetAlpha(int alpha) override;
  void Draw() override;

 private:
  Image* frame_ = nullptr;
  Image* bar_ = nullptr;
  int marginX_, marginY_;  // unscaled
  int minimum_, maximum_;
  int value_;
  bool horizontal_;
};
