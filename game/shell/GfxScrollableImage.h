// A picture larger than its window, shown through a clipping viewport and
// moved by an offset (the story dialogs' text pages).
#pragma once

#include <string>

#include "Window.h"

class Image;

class GfxScrollableImage : public Window {
 public:
  static constexpr float kPictureDepth = 0.1f;

  GfxScrollableImage(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width,
                     int height, const std::string& pictureFile, int marginX, int marginY,
                     const std::string& backgroundFile);
  ~GfxScrollableImage() override;

  // A size of 0 or less takes the picture's.
  void SetContentSize(float width, float height);
  // Offsets are kept between the minimum offset and the view's right or
  // bottom coordinate. Nothing without a picture.
  void ScrollTo(float x, float y);
  void ScrollBy(float dx, float dy);
  // False once the content cannot move further the way it last moved.
  bool IsScrolling() const;

  Image* GetPicture() const { return picture_; }
  float GetOffsetX() const { return offsetX_; }
  float GetOffsetY() const { return offsetY_; }
  float GetMinOffsetX() const { return minOffsetX_; }
  float GetMinOffsetY() const { return minOffsetY_; }
  const RECT& GetView() const { return view_; }
  bool IsScrollable() const { return scrollable_; }

  void UpdateLayout() override;
  void SetScale(float sx, float sy) override;
  void Draw() override;

 private:
  Image* picture_ = nullptr;
  float marginX_, marginY_;
  float scaledMarginX_, scaledMarginY_;
  RECT view_ = {};  // screen pixels
  int viewWidth_ = 0, viewHeight_ = 0;
  float offsetX_ = 0, offsetY_ = 0;  // 0 or below while scrolled
  float contentWidth_ = 0, contentHeight_ = 0;
  float lastStepX_ = 0, lastStepY_ = 0;
  float minOffsetX_ = 0, minOffsetY_ = 0;  // 0 or below
  bool scrollable_ = false;
};
