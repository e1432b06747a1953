// The stencil shadow tests: the transform-and-light fixture's 64 x 64 device
// (an orthographic view along +z, one unit a pixel) with a stencil buffer,
// converted boxes and triangles as shadow casters, and the shadow engine's
// records emptied again after each case.
#pragma once

#include <memory>
#include <vector>

#include "../lib/tnl_fixture.h"
#include "KX_Camera.h"
#include "KXSE_Internal.h"
#include "KXSE_Volume.h"

class ShadowTest : public TnLTest {
 protected:
  void SetUp() override {
    TnLTest::SetUp();
    savedShadow_ = KX_ShadowEngine_Globals;
    savedCount_ = KXSE_VolumeCount;
    KX_ShadowEngine_Globals = {};
    KXSE_VolumeCount = 0;
    KX_Settings.UseStencil = 1;
  }

  void TearDown() override {
    if (camera_) {
      KX_Globals.ActiveCamera = nullptr;
      KX_FreeCamera(camera_);
    }
    for (auto& v : volumes_) KXSE_FreeVolume(v.get());
    KXSE_Close();
    KX_ShadowEngine_Globals = savedShadow_;
    KXSE_VolumeCount = savedCount_;
    TnLTest::TearDown();
  }

  // An active camera (near 1, far 1000) and the engine viewport on the
  // whole device, as the overlay needs them.
  void UseCamera() {
    camera_ = KX_AllocCamera();
    KX_InitializeCamera(camera_);
    camera_->Near = 1.0f;
    camera_->Far = 1000.0f;
    KX_Globals.ActiveCamera = camera_;
    KX_Viewport& vp = KX_Globals.Viewport;
    vp.Width = vp.Height = float(kSize);
    vp.CentreX = vp.CentreY = vp.HalfWidth = vp.HalfHeight = kSize / 2.0f;
    vp.X1 = vp.Y1 = 0;
    vp.X2 = vp.Y2 = kSize - 1;
  }

  // A zeroed volume record that the fixture frees.
  KXSE_Volume* NewVolume() {
    volumes_.push_back(std::make_unique<KXSE_Volume>());
    return volumes_.back().get();
  }

  // A closed box from lo to hi, its triangles wound so that
  // (c - b) x (b - a) points out of the box, as the volumes take a lit face.
  static SegmentShape Box(std::array<float, 3> lo, std::array<float, 3> hi) {
    SegmentShape s;
    for (int i = 0; i < 8; ++i) s.vertices.push_back({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
    // Each side: its four corners around, and the axis and sign of its outward normal.
    struct Side {
      int c[4];
      int axis;
      float sign;
    } sides[] = {{{0, 2, 6, 4}, 0, -1}, {{1, 3, 7, 5}, 0, 1}, {{0, 1, 5, 4}, 1, -1},
                 {{2, 3, 7, 6}, 1, 1},  {{0, 1, 3, 2}, 2, -1}, {{4, 5, 7, 6}, 2, 1}};
    for (const Side& side : sides) {
      for (auto tri : {std::array<int, 3>{side.c[0], side.c[1], side.c[2]}, {side.c[0], side.c[2], side.c[3]}}) {
        if (Normal(s, tri)[side.axis] * side.sign < 0) std::swap(tri[1], tri[2]);
        s.faces.push_back(tri);
      }
    }
    return s;
  }

  // (c - b) x (b - a) of a face of the shape.
  static std::array<float, 3> Normal(const SegmentShape& s, std::array<int, 3> f) {
    const auto& a = s.vertices[f[0]];
    const auto& b = s.vertices[f[1]];
    const auto& c = s.vertices[f[2]];
    const float u[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const float v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  }

  // The shape converted to device buffers and shown by an entity at identity.
  KX_Entity* Caster(const SegmentShape& shape) { return Converted({shape}, AddMaterial(kCountingMethod, 255, 255, 255)); }

  // The three floats of vertex i of a part.
  static std::array<float, 3> At(const KXSE_SegmentVolume& part, int i) {
    return {part.Vertices[i * 3], part.Vertices[i * 3 + 1], part.Vertices[i * 3 + 2]};
  }

  KX_Camera* camera_ = nullptr;
  KX_ShadowEngine_GlobalsRecord savedShadow_{};
  int32_t savedCount_ = 0;
  std::vector<std::unique_ptr<KXSE_Volume>> volumes_;
};
