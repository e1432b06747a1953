// SDL's video subsystem, started once: on the screen when there is one,
// offscreen (headless) otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window_internal.h"

namespace kxp {

using namespace win;

namespace win {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool HeadlessDriverName(const char* d) {
  return d && (std::strcmp(d, "offscreen") == 0 || std::strcmp(d, "dummy") == 0);
}

}  // namespace win

bool EnsureVideo() {
  WindowState& s = Windows();
  if (s.videoTried) return s.videoUp;
  s.videoTried = true;
  if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!EnvSet("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // Ctrl+C ends the program as usual instead of becoming a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Offscreen windows never have focus; joysticks must report anyway.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "kxp: video unavailable: %s\n", SDL_GetError());
    return false;
  }
  s.videoUp = true;
  // Keep the GL library loaded for the whole run: unloading it with the last
  // window would leave the driver's allocations without a name at exit.
  SDL_GL_LoadLibrary(nullptr);
  // Windows are made before any device, and on X11 the window's pixel format
  // is fixed when it is made: ask for what a Direct3D device may want later
  // (a 32-bit colour buffer with a 24-bit depth and an 8-bit stencil buffer).
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  UpdateSdlCursor();
  return true;
}

bool Headless() {
  WindowState& s = Windows();
  if (s.videoUp) return HeadlessDriverName(SDL_GetCurrentVideoDriver());
  const char* d = std::getenv("SDL_VIDEODRIVER");
  if (d && *d) return HeadlessDriverName(d);
  return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}
}  // namespace kxp
