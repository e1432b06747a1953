// A headless device in a fresh temporary folder for the interface tests, and
// the pictures they write.
#pragma once

#include <SDL.h>
#include <d3d8.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Image.h"
#include "MsgTarget.h"
#include "datawriters/TgaFile.h"
#include "kxp/d3d_test.h"
#include "kxp/program.h"
#include "kxp/window_test.h"
#include "picture.h"
#include "present.h"
#include "temp_folder.h"

class UiTest : public kxtest::TempFolderTest {
 protected:
  UiTest() : TempFolderTest("kx_ui_") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    Open(800, 600);
  }
  void TearDown() override {
    Close();
    kxp::d3dtest::ResetCapsProfile();
    TempFolderTest::TearDown();
  }

  void Open(UINT width, UINT height) {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = kxtest::WindowedPresent(width, height);
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  }
  void Close() {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
    dev = nullptr;
    d3d = nullptr;
  }

  void Clear(D3DCOLOR colour, float z = 1.0f) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, z, 0);
  }
  D3DCOLOR Pixel(UINT x, UINT y) { return kxp::d3dtest::ReadPixel(dev, x, y) & 0xFFFFFF; }

  // A TGA from the data writers; texel(x, y) gives ARGB.
  static void WriteTga(const std::string& path, int width, int height,
                       const std::function<uint32_t(int, int)>& texel) {
    kxdata::Canvas c(width, height, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) c.Set(x, y, texel(x, y));
    ASSERT_TRUE(kxdata::WriteTga(path, c));
  }
  static void WriteSolidTga(const std::string& path, int width, int height, uint32_t argb) {
    ASSERT_TRUE(kxdata::WriteTga(path, kxdata::Canvas(width, height, argb)));
  }
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(kxdata::WriteBytes(path, bytes));
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
};

// Channel-wise comparison within a tolerance.
inline ::testing::AssertionResult RgbNear(D3DCOLOR got, D3DCOLOR want, int tol = 2) {
  for (int s = 0; s < 24; s += 8) {
    const int a = (int)((got >> s) & 0xff), b = (int)((want >> s) & 0xff);
    if (std::abs(a - b) > tol)
      return ::testing::AssertionFailure() << std::hex << "got " << got << ", want " << want;
  }
  return ::testing::AssertionSuccess();
}

// The texels of a picture's level 0 as 32-bit words, rows top first.
inline std::vector<uint32_t> Texels(Image* image) {
  const D3DSURFACE_DESC& d = image->GetSurfaceDesc();
  std::vector<uint32_t> out(static_cast<size_t>(d.Width) * d.Height);
  D3DLOCKED_RECT lr;
  if (FAILED(image->GetTexture()->LockRect(0, &lr, nullptr, D3DLOCK_READONLY))) return {};
  for (UINT y = 0; y < d.Height; ++y)
    std::memcpy(&out[y * d.Width], static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, d.Width * 4);
  image->GetTexture()->UnlockRect(0);
  return out;
}

// Dispatches every message waiting in the platform's queue.
inline void PumpMessages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// A mouse move to (x, y) of the window, then a left press and release there,
// as SDL events for the platform's pump.
inline void PushSdlClick(HWND hwnd, int x, int y) {
  SDL_Window* sw = kxp::SdlWindowOf(hwnd);
  ASSERT_NE(sw, nullptr);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(sw);
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    e = SDL_Event{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(sw);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

// A platform window of 800 x 600 whose procedure hands its mouse messages to
// a receiver, as the game's window hands them to the menus.
class InputWindow {
 public:
  explicit InputWindow(MsgTarget* receiver) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Forward;
    wc.hInstance = kxp::ProgramInstance();
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, kClass, "Varn", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, kxp::ProgramInstance(),
                           nullptr);
    if (hwnd) ShowWindow(hwnd, SW_SHOWNORMAL);
    PumpMessages();
    Receiver() = receiver;
  }
  ~InputWindow() {
    Receiver() = nullptr;
    if (hwnd) DestroyWindow(hwnd);
    PumpMessages();
    UnregisterClassA(kClass, kxp::ProgramInstance());
  }
  InputWindow(const InputWindow&) = delete;
  InputWindow& operator=(const InputWindow&) = delete;

  HWND hwnd = nullptr;

 private:
  static constexpr const char* kClass = "UiInputTest";
  static MsgTarget*& Receiver() {
    static MsgTarget* receiver = nullptr;
    return receiver;
  }
  static LRESULT CALLBACK Forward(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Receiver() && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)
      Receiver()->HandleMessage(msg, static_cast<unsigned>(wParam), static_cast<int>(lParam));
    return DefWindowProcA(h, msg, wParam, lParam);
  }
};
