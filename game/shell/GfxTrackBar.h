// A track bar: a slider on a track with an int value on a step grid, set by
// clicking or dragging along the track.
#pragma once

#include <string>

#include "GfxButton.h"

class Image;

class GfxTrackBar : public GfxButton {
 public:
  // The value starts at the minimum. A vertical bar grows downward when
  // downward is set, else upward from the bottom. A step of 0 counts as 1.
  GfxTrackBar(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width,
              int height, const std::string& trackNormalFile, const std::string& trackHotFile,
              const std::string& sliderFile, bool horizontal, int sliderWidth, int sliderHeight, int startMargin,
              int endMargin, int minimum, int maximum, int step, bool downward, Command* command);
  ~GfxTrackBar() override;

  // The value is not clamped to the new range.
  void SetRange(int minimum, int maximum);
  // Clamps, snaps down to the step grid and, on a change, runs the command
  // (observers are not told).
  void SetValue(int value);
  // The value under a point relative to the bar; on a change observers are
  // told, then the command runs. A bar without travel gives the minimum.
  void SetValueFromPoint(int x, int y);

  int GetValue() const { return value_; }
  int GetMinimum() const { return minimum_; }
  int GetMaximum() const { return maximum_; }
  int GetLength() const { return length_; }
  Image* GetSlider() const { return slider_; }

  bool OnMouseMove(int x, int y, unsigned flags) override;
  bool OnButtonDown(int x, int y, unsigned flags) override;
  void UpdateLayout() override;
  void SetScale(float sx, float sy) override;
  void SetAlpha(int alpha) override;
  void Draw() override;
  // Releasing the mouse on a track bar runs nothing.
  void Click() override {}

 private:
  void RecalcLength();
  int SnapToStep(int offset) const;

  Image* trackNormal_ = nullptr;
  Image* trackHot_ = nullptr;
  Image* slider_ = nullptr;
  bool horizontal_;
  int startMargin_, endMargin_;          // scaled
  int baseStartMargin_, baseEndMargin_;  // unscaled
  int value_, previousValue_;
  int minimum_, maximum_;
  int range_ = 0;   // maximum - minimum
  int length_ = 0;  // pixels of travel
  int step_;
  bool downward_;
};
