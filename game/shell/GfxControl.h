// A control of the interface: a window without background picture.
#pragma once

#include "Window.h"

class GfxControl : public Window {
 public:
  GfxControl(IDirect3DDevice8* device, Window* parent, const std::string& name, int x, int y, int width, int height)
      : Window(device, parent, name, x, y, width, height, "") {}
};
