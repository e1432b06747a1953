// A button drawn with one of four pictures: normal, hot, pushed, disabled.
#pragma once

#include <array>
#include <string>

#include "GfxButton.h"

class Image;

class GfxPushButton : public GfxButton {
 public:
  // The pictures of the states normal, hot, pushed, disabled.
  using StateFiles = std::array<std::string, 4>;

  // The pictures at (x, y), width x height; an empty or missing file gives
  // none, and that state then shows nothing.
  GfxPushButton(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width,
                int height, const std::string& normalFile, const std::string& hotFile, const std::string& pushedFile,
                const std::string& disabledFile, Command* command);
  ~GfxPushButton() override;

  // Replaces the four pictures, at the base position and size.
  void SetImages(const std::string& normalFile, const std::string& hotFile, const std::string& pushedFile,
                 const std::string& disabledFile);
  void SetImages(const StateFiles& files) { SetImages(files[0], files[1], files[2], files[3]); }
  // The picture the current state shows, or null.
  Image* GetStateImage() const;

  void UpdateLayout() override;
  void SetAlpha(int alpha) override;
  void Draw() override;

 private:
  enum { kNormal, kHot, kPushed, kDisabled, kStates };
  void ReleaseImages();
  Image* images_[kStates] = {};
};
