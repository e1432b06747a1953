// What the benchmarks with a plain-OpenGL peer share: the engine's screen on
// a hidden window, the peer's own OpenGL context on that window (so neither
// side disturbs the other's state), its programs, an off-screen target the
// size of the screen.
#pragma once

#include <windows.h>

#include <SDL.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Globals.h"
#include "KX_Init.h"

namespace benchpeer {

// Software OpenGL on SDL's off-screen driver, as the tests draw.
inline void UseOffscreenDrawing() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
}

// The engine opened on a window of its own, in a windowed mode of the size;
// false when there is no device. records is KX_Initialize's argument.
inline bool OpenEngineScreen(const char* className, int width, int height, int32_t records, HWND* window) {
  UseOffscreenDrawing();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  *window = CreateWindowExA(0, className, className, WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                            nullptr, nullptr);
  KX_Settings.Windowed = 1;
  KX_SetWindow(*window, 0);
  KX_Initialize(records);
  if (KX_DetectD3D() != 6) return false;
  KX_InitializeD3D();
  return KX_SetMode(width, height, 60) == 1;
}

// A program of the two sources, attributes bound to the given locations.
inline GLuint LinkProgram(const char* vertex, const char* fragment,
                          std::initializer_list<std::pair<GLuint, const char*>> attributes) {
  auto compile = [](GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      std::fprintf(stderr, "peer shader: %s\n", log);
    }
    return s;
  };
  const GLuint program = glCreateProgram();
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  for (const auto& [location, name] : attributes) glBindAttribLocation(program, location, name);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return program;
}

// A colour and depth-stencil target of the size; Bind draws into it, the
// viewport over all of it.
struct Target {
  GLuint fbo = 0, colour = 0, depth = 0;
  int width, height;
  Target(int w, int h) : width(w), height(h) {
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
  void Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
  }
  ~Target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
};

// A second OpenGL context on the window current now (the device's), for the
// peer; the device's context is current again when it goes.
class Context {
 public:
  Context() : window_(SDL_GL_GetCurrentWindow()), device_(SDL_GL_GetCurrentContext()) {
    peer_ = window_ ? SDL_GL_CreateContext(window_) : nullptr;
    Device();
  }
  ~Context() {
    Device();
    if (peer_) SDL_GL_DeleteContext(peer_);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  bool ok() const { return peer_ != nullptr; }
  void Peer() { SDL_GL_MakeCurrent(window_, peer_); }
  void Device() { SDL_GL_MakeCurrent(window_, device_); }

 private:
  SDL_Window* window_;
  SDL_GLContext device_, peer_ = nullptr;
};

}  // namespace benchpeer
