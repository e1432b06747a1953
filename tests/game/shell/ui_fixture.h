// A headless device in a fresh temporary folder for the interface tests, and
// the pictures they write.
#pragma once

#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "byte_builder.h"
#include "kxp/d3d_test.h"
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

  // A 32-bit uncompressed TGA, rows top first; texel(x, y) gives ARGB.
  static void WriteTga(const std::string& path, int width, int height,
                       const std::function<uint32_t(int, int)>& texel) {
    std::vector<uint8_t> b;
    kxtest::PutBytes(b, {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    kxtest::Put16(b, (uint32_t)width);
    kxtest::Put16(b, (uint32_t)height);
    kxtest::PutBytes(b, {32, 0x28});  // 8 alpha bits, top-left origin
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) kxtest::Put32(b, texel(x, y));  // B, G, R, A
    WriteBytes(path, b);
  }
  static void WriteSolidTga(const std::string& path, int width, int height, uint32_t argb) {
    WriteTga(path, width, height, [argb](int, int) { return argb; });
  }
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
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
