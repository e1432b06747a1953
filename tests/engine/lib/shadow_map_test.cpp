/*
 * Checks shadow mapping first by its numbers and then by its pixels. One fixture inspects the
 * record's defaults, the texture matrices and what the two passes leave behind; the other draws a
 * small scene and reads colours back. Both work through the global current record, which
 * KX_ShadowMap_Initialize sets and the setters change, so a map must exist before it is
 * configured. Rendering the map comes before the shadow pass, and the viewer's camera must be made
 * active again in between, because rendering leaves the light's camera active.
 */
#include <cmath>
#include <cstring>

#include "KX_Camera.h"
#include "KX_Frame.h"
#include "KX_Material.h"
#include "KX_RenderMethods.h"
#include "KX_ShadowMap.h"
#include "KX_ShadowMapInternal.h"
#include "KX_Texture.h"
#include "method_fixture.h"
#include "tnl_fixture.h"
#include "datawriters/TgaFile.h"

namespace {

// A 64 x 64 device with its texture and material tables; the current
// shadow-map record freed and the method table emptied again afterwards.
class ShadowMap : public MethodTest {
 protected:
  void SetUp() override {
    MethodTest::SetUp();
    saved_ = KX_ShadowMap_Settings;
    KX_ShadowMap_Settings = nullptr;
  }
  void TearDown() override {
    // Maps are freed while the tables they use still exist, and the earlier current record is put
    // back afterwards.
    for (KX_ShadowMap* m : maps_) KX_ShadowMap_Free(m);
    KX_ShadowMap_Settings = saved_;
    // The tables are missing if Begin stopped early, hence the checks here and for the materials.
    if (KX_Globals.Textures) {
      KX_FreeAllUserSurfaces();
      KX_DeleteAllTextures();
    }
    if (KX_Globals.MaterialTable) KX_DeleteAllMaterials();
    MethodTest::TearDown();
  }

  void Begin() {
    ASSERT_NO_FATAL_FAILURE(StartWithMode());
    KX_AllocTextures(16);
    KX_AllocMaterials(16);
  }

  // Each map is noted for TearDown, and the newest becomes the current one that the setters act
  // on.
  KX_ShadowMap* Make(int32_t w, int32_t h, const char* spotlight = nullptr) {
    KX_ShadowMap* m = KX_ShadowMap_Initialize(0, w, h, spotlight);
    maps_.push_back(m);
    return m;
  }

  static void Nothing() {}
  // Static, because the callbacks are plain functions with no access to the test object. It
  // outlives a test, so the user resets it.
  static inline int g_receivers = 0;
  static void CountReceivers() { ++g_receivers; }

  KX_ShadowMap* saved_ = nullptr;
  std::vector<KX_ShadowMap*> maps_;
};

TEST_F(ShadowMap, AFreshRecordHasItsDefaults) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  KX_ShadowMap* m = Make(64, 32, "a-spotlight-name-longer-than-thirty-one.tga");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(KX_ShadowMap_Settings, m);
  EXPECT_EQ(m->Color, 0xFF000000u);
  EXPECT_EQ(m->ZBias, -250.0f);
  // 60 degrees in radians.
  EXPECT_NEAR(m->FOV, 1.0472, 1e-4);
  ASSERT_NE(m->LightCamera, nullptr);
  EXPECT_EQ(m->LightCamera->FOV, m->FOV);
  EXPECT_EQ(m->LightCamera->Aspect, 1.0f);
  EXPECT_EQ(m->LightCamera->Mode, 1);
  // Viewport edges are inclusive: a width of 64 ends at 63.
  EXPECT_EQ(m->Viewport.X2, 63);
  EXPECT_EQ(m->Viewport.Y2, 31);
  EXPECT_EQ(m->Viewport.Flags, 8);
  EXPECT_EQ(std::strlen(m->SpotlightName), 31u);
  EXPECT_EQ(m->SpotlightEntity, nullptr);  // no such image: no spotlight
  EXPECT_EQ(KX_Globals.UserTextures[0].Kind, KX_USER_SHADOW_MAP);
  EXPECT_TRUE(Fatals().empty());

  KX_ShadowMap_SetColor(255, 128, 0);
  // The three bytes are packed below a full alpha: 255, 128, 0 becomes FF, FF, 80, 00.
  EXPECT_EQ(m->Color, 0xFFFF8000u);
  // The setter takes degrees; the record and its light camera hold radians.
  KX_ShadowMap_SetFOV(90);
  EXPECT_FLOAT_EQ(m->LightCamera->FOV, float(M_PI / 2));
}

// A point on the light's axis at distance d lands on the map's centre, half
// a texel in, with its depth scaled to 24 bits plus the bias.
TEST_F(ShadowMap, TheDepthStageMapsTheLightsAxisToTheCentreAndScaledDepth) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  KX_ShadowMap* m = Make(512, 256);
  // With both views identity, camera space and light space coincide, so a point on the z axis lies
  // on the light's axis.
  KX_MatrixIdentity(m->CameraView);
  KX_MatrixIdentity(m->LightView);
  float stage0[16], stage1[16];
  ASSERT_TRUE(KX_ShadowMapTextureMatrices(*m, stage0, stage1));
  const float n = m->LightCamera->Near, f = m->LightCamera->Far;
  const float d = (n + f) / 2;
  const float p[4] = {0, 0, d, 1};
  float t[4] = {}, s[4] = {};
  // Row vector times matrix, as Direct3D multiplies: element k of the point weighs row k.
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) t[j] += p[k] * stage0[k * 4 + j], s[j] += p[k] * stage1[k * 4 + j];
  // Half a texel depends on each side's own size: 0.5 / 512 across and 0.5 / 256 down. The
  // spotlight stage, checked last, has no such shift.
  EXPECT_NEAR(t[0] / t[3], 0.5 + 0.5 / 512, 1e-6);
  EXPECT_NEAR(t[1] / t[3], 0.5 + 0.5 / 256, 1e-6);
  const double depth = (double(d) - n) * f / (f - n) / d;  // 0 at near, 1 at far
  // 16777215 is the largest 24-bit depth and -250 the default bias. A float has steps of about 1
  // at this size, hence the tolerance of 4.
  EXPECT_NEAR(t[2] / t[3], depth * 16777215.0 - 250.0, 4.0);
  EXPECT_NEAR(s[0] / s[3], 0.5, 1e-6);
  EXPECT_NEAR(s[1] / s[3], 0.5, 1e-6);
}

// Inputs the projection or the inverse refuse leave the map unusable.
TEST_F(ShadowMap, UndefinedMatricesLeaveTheMapUnusable) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  KX_ShadowMap* m = Make(64, 64);
  float s0[16], s1[16];
  struct Case {
    const char* what;
    float degrees, nearDistance, farDistance, viewW;
  } cases[] = {{"usable", 60, 1, 1000, 1},        {"field of view 0.5 degrees", 0.5f, 1, 1000, 1},
               {"near equals far", 60, 10, 10, 1}, {"view without affine inverse", 60, 1, 1000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KX_ShadowMap_SetFOV(c.degrees);
    m->LightCamera->Near = c.nearDistance;
    m->LightCamera->Far = c.farDistance;
    KX_MatrixIdentity(m->CameraView);
    // Has to follow the identity call, which sets this element to 1. A 2 here means the view is no
    // longer affine.
    m->CameraView[15] = c.viewW;
    KX_MatrixIdentity(m->LightView);
    // Compares pointers, not texts, so it is true just for the first entry.
    EXPECT_EQ(KX_ShadowMapTextureMatrices(*m, s0, s1), c.what == cases[0].what);
  }
  // Rendered so, the receivers are not drawn.
  KX_ShadowMap_SetCasterCallback(Nothing);
  KX_ShadowMap_SetReceiverCallback(CountReceivers);
  g_receivers = 0;
  // Too narrow a field of view makes the map unusable again, this time through the full render.
  KX_ShadowMap_SetFOV(0.5f);
  m->LightCamera->Near = 1, m->LightCamera->Far = 1000;
  KX_ShadowMap_SetLightPosition(0, 100, 0);
  KX_ShadowMap_Render();
  EXPECT_EQ(m->Usable, 0);
  KX_ShadowMap_DrawShadowPass();
  EXPECT_EQ(g_receivers, 0);
  // The same record recovers once its inputs are valid, so a refusal is not permanent.
  KX_ShadowMap_SetFOV(60);
  KX_ShadowMap_Render();
  EXPECT_EQ(m->Usable, 1);
  KX_ShadowMap_DrawShadowPass();
  EXPECT_EQ(g_receivers, 1);
}

TEST_F(ShadowMap, BothPassesPutTheMethodTableBackAndTheLightCameraStaysActive) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  KX_ShadowMap* m = Make(64, 64);
  KX_RenderMethod before[256];
  int32_t translucent[256];
  std::memcpy(before, KX_LightMethod, sizeof before);
  std::memcpy(translucent, KX_Globals.MethodTables.Translucent, sizeof translucent);
  // Static so that lambdas without captures, which convert to plain function pointers, can write
  // them. The -1 is neither flag value, so a caster callback that did not run would be noticed.
  static KX_RenderMethod seen = nullptr;
  static int32_t seenFlag = -1;
  // Samples the tables in the middle of the pass, the one time the replacement methods are in
  // place.
  KX_ShadowMap_SetCasterCallback([] { seen = KX_LightMethod[17], seenFlag = KX_Globals.MethodTables.Translucent[40]; });
  KX_ShadowMap_SetReceiverCallback([] { seen = KX_LightMethod[200]; });
  KX_ShadowMap_SetLightPosition(10, 200, 30);
  KX_ShadowMap_Render();
  EXPECT_EQ(seen, &KX_ShadowMapCasterMethod);
  EXPECT_EQ(seenFlag, 0);
  EXPECT_EQ(KX_Globals.ActiveCamera, m->LightCamera);
  EXPECT_EQ(m->LightCamera->Source[1], 200.0f);
  // The whole table is compared byte for byte, so a single slot left replaced would fail.
  EXPECT_EQ(std::memcmp(before, KX_LightMethod, sizeof before), 0);
  EXPECT_EQ(std::memcmp(translucent, KX_Globals.MethodTables.Translucent, sizeof translucent), 0);
  KX_ShadowMap_DrawShadowPass();
  EXPECT_EQ(seen, &KX_ShadowMapReceiverMethod);
  EXPECT_EQ(std::memcmp(before, KX_LightMethod, sizeof before), 0);
  EXPECT_EQ(KX_Globals.SceneLights.NumUsed, 0);
}

}  // namespace

namespace {

// A floor (y = 0) and a square caster above it (y = 100), lit by a spot
// light at (-100, 200, 0) aimed at the origin: the caster's shadow covers
// x from 60 to 140, z from -40 to 40 on the floor. The frame is cleared to
// grey before the receivers darken it.
class ShadowMapPixels : public TnLTest {
 protected:
  static constexpr D3DCOLOR kFrame = 0xFF808080;

  void SetUp() override {
    TnLTest::SetUp();
    saved_ = KX_ShadowMap_Settings;
    KX_ShadowMap_Settings = nullptr;
  }
  void TearDown() override {
    if (map_) KX_ShadowMap_Free(map_);
    KX_ShadowMap_Settings = saved_;
    // Draw leaves the viewer active, so the pointer is cleared before that camera is freed.
    KX_Globals.ActiveCamera = nullptr;
    if (viewer_) KX_FreeCamera(viewer_);
    if (KX_Globals.Textures) {
      KX_FreeAllUserSurfaces();
      KX_DeleteAllTextures();
    }
    g_floor = g_caster = nullptr;
    TnLTest::TearDown();
  }

  // A level square with sides of 2 * half, centred on cx, made of two triangles that share the
  // diagonal from corner 0 to corner 2.
  static SegmentShape Flat(float y, float half, float cx = 0) {
    return {{{cx - half, y, -half}, {cx + half, y, -half}, {cx + half, y, half}, {cx - half, y, half}},
            {{0, 1, 2}, {0, 2, 3}}};
  }

  void Begin(const char* spotlight = nullptr) {
    ASSERT_NO_FATAL_FAILURE(StartTnL());
    KX_AllocTextures(16);
    const int32_t m = AddMaterial(kCountingMethod, 255, 255, 255);
    // Two-sided, so the winding of the squares cannot hide them from the light or the viewer.
    KX_Globals.MaterialTable[m].TwoSided = 1;
    g_floor = Converted({Flat(0, 200)}, m);
    // The light is 200 up and the caster 100, so offsets from the light double on the floor: edges
    // at x = -20 and 20 land at -100 + 2 * 80 = 60 and -100 + 2 * 120 = 140.
    g_caster = Converted({Flat(100, 20)}, m);
    map_ = KX_ShadowMap_Initialize(0, 256, 256, spotlight);
    ASSERT_NE(map_, nullptr);
    KX_ShadowMap_SetLightPosition(-100, 200, 0);
    KX_ShadowMap_SetLightTarget(0, 0, 0);
    // Three different factors, so exchanged channels show; 255 leaves blue unchanged.
    KX_ShadowMap_SetColor(64, 128, 255);
    KX_ShadowMap_SetCasterCallback([] { KX_RenderEntity(g_caster); });
    // The caster receives as well, which lets the tests look for shadow on its own lit face.
    KX_ShadowMap_SetReceiverCallback([] {
      KX_RenderEntity(g_floor);
      KX_RenderEntity(g_caster);
    });
    viewer_ = KX_AllocCamera();
    KX_InitializeCamera(viewer_);
    viewer_->Aspect = 1.0f;
    KX_PositionCameraSource(viewer_, 50, 400, -200);
    KX_PositionCameraTarget(viewer_, 50, 0, 0);
    KX_SetCameraMode(viewer_, 1);
  }

  // The grey frame, the map rendered, the viewer's frame with the receivers.
  void Draw() {
    IDirect3DDevice8* d = KX_Globals.Device;
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    KX_SetActiveCamera(viewer_);
    KX_ShadowMap_Render();
    ASSERT_EQ(KX_Globals.ActiveCamera, map_->LightCamera);
    ASSERT_EQ(map_->Usable, 1);
    // Without this the receivers would be drawn from the light's position.
    KX_SetActiveCamera(viewer_);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFrame, 1.0f, 0);
    KX_NewFrame();
    KX_ShadowMap_DrawShadowPass();
    KX_RenderFrame();
  }

  // The pixel showing world point p from the viewer.
  static D3DCOLOR Seen(float x, float y, float z) {
    // Repeats the device's transform by hand: view, projection, division by w, then scaling to
    // pixels with y turned over. It reads the current matrices, so it is valid after Draw, while
    // the viewer's are still set.
    IDirect3DDevice8* d = KX_Globals.Device;
    D3DMATRIX v, p;
    d->GetTransform(D3DTS_VIEW, &v);
    d->GetTransform(D3DTS_PROJECTION, &p);
    const float in[4] = {x, y, z, 1};
    float a[4] = {}, b[4] = {};
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) a[j] += in[k] * v.m[k][j];
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) b[j] += a[k] * p.m[k][j];
    const float px = (b[0] / b[3] + 1) / 2 * kSize, py = (1 - b[1] / b[3]) / 2 * kSize;
    return Pixel(UINT(px), UINT(py));
  }

  // Static because the callbacks cannot capture; TearDown clears them so no entity pointer reaches
  // the next test.
  static inline KX_Entity* g_floor = nullptr;
  static inline KX_Entity* g_caster = nullptr;
  KX_ShadowMap* saved_ = nullptr;
  KX_ShadowMap* map_ = nullptr;
  KX_Camera* viewer_ = nullptr;
};

TEST_F(ShadowMapPixels, TheFloorBehindTheCasterTakesTheShadowColourAndTheRestStays) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  ASSERT_NO_FATAL_FAILURE(Draw());
  // frame x shadow colour / 255 under the caster's shadow.
  EXPECT_LIT(Seen(100, 0, 0), 0x80 * 64 / 255.0, 0x80 * 128 / 255.0, 0x80 * 255 / 255.0);
  // Grey 128 times 64 / 255 is about 32 for red, and times 128 / 255 about 64 for green.
  EXPECT_LIT(Seen(90, 0, -20), 0x80 * 64 / 255.0, 0x80 * 128 / 255.0, 0x80);
  // Lit floor and the caster's own lit face keep the frame.
  EXPECT_LIT(Seen(0, 0, -60), 0x80, 0x80, 0x80);
  EXPECT_LIT(Seen(-20, 0, 120), 0x80, 0x80, 0x80);
  EXPECT_LIT(Seen(0, 100, 0), 0x80, 0x80, 0x80);
}

// The spotlight image (white in its middle eighth-squares, black around)
// projected from the light bounds the lit area.
TEST_F(ShadowMapPixels, TheSpotlightImageBoundsTheLitArea) {
  kxdata::Canvas spot(64, 64, 0xFF000000);
  // Texels 24 to 39 are white, a quarter of each side. The file must exist before Begin, which
  // loads it by name.
  spot.Fill(24, 24, 16, 16, 0xFFFFFFFF);
  ASSERT_TRUE(kxdata::WriteTga("spot.tga", spot));
  ASSERT_NO_FATAL_FAILURE(Begin("spot.tga"));
  ASSERT_NE(map_->SpotlightEntity, nullptr);
  ASSERT_NO_FATAL_FAILURE(Draw());
  // The light is about 224 from the origin, so z = -60 lies at 60 / 224 = 0.27 off the axis
  // against 0.58 at the edge of the 60 degree cone. That is 0.46 of the way out, past the white
  // part, which ends at 0.25.
  EXPECT_LIT(Seen(0, 0, 0), 0x80, 0x80, 0x80);  // on the light's axis: white
  EXPECT_LIT(Seen(0, 0, -60), 0, 0, 0);         // half-way to the cone's edge: black
}

TEST_F(ShadowMapPixels, ALargePositiveBiasShadowsTheCastersOwnFace) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  // About 6 percent of the 24-bit range, added to the receiver's depth: the face then counts as
  // lying behind the depth it stored itself.
  KX_ShadowMap_SetZBias(1.0e6f);
  ASSERT_NO_FATAL_FAILURE(Draw());
  EXPECT_LIT(Seen(0, 100, 0), 0x80 * 64 / 255.0, 0x80 * 128 / 255.0, 0x80);
}

}  // namespace
