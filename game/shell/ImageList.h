// Several pictures of which one is shown at a time: chosen by the caller, or
// turned as a timed slide show with fades.
#pragma once

#include <d3d8.h>

#include <string>
#include <vector>

class Image;

class ImageList {
 public:
  // pageTime is in the unit of Update's frame time (ticks of 1/60 s).
  ImageList(IDirect3DDevice8* device, double pageTime);
  virtual ~ImageList();

  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;

  // Takes over the image and places it at the list's position; false for null.
  bool Add(Image* image);
  // False when the file cannot be loaded.
  bool AddFile(const std::string& file, float width, float height);
  int Count() const { return static_cast<int>(images_.size()); }
  void Clear();

  // An index outside 0..Count()-1 sets the index to -1 and keeps the current
  // image.
  void SetCurrent(int index);
  int GetCurrentIndex() const { return index_; }
  Image* GetCurrent() const { return current_; }
  Image* GetImage(int index) const { return images_[static_cast<size_t>(index)]; }

  void SetPosition(float x, float y, float z);
  void SetDepth(float z);
  // Clamped to 0..255 and given to every image.
  void SetAlpha(int alpha);
  int GetAlpha() const { return alpha_; }
  void SetScale(float sx, float sy);
  // Fading between pages by step alpha units a frame.
  void SetFade(bool fade, int step);
  void SetAutoAdvance(bool on) { autoAdvance_ = on; }
  bool IsFading() const { return fadingNow_; }

  void Draw();
  // Advances the fade, or the page once its time is up.
  void Update(double frameTime);

 private:
  IDirect3DDevice8* device_;
  double pageTime_;
  double elapsed_ = 0;
  bool autoAdvance_ = true;
  Image* current_ = nullptr;
  int index_ = -1;
  std::vector<Image*> images_;  // owned (reference counted)
  float x_ = 0, y_ = 0, z_ = 0;
  int alpha_ = 255;
  float scaleX_ = 1, scaleY_ = 1;
  bool fade_ = false;     // pages fade in and out
  bool fadingNow_ = false;
  int fadeStep_ = 0;
  int fadeDelta_ = 0;
};
