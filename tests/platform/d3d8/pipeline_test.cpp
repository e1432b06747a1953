// Lighting, fog, texel layouts, palettes, bump mapping, compressed and cube
// textures, rendering to textures and depth-texture shadow tests.
#include <cmath>
#include <thread>

#include "d3d_fixture.h"

namespace {

// Memory layout of D3DFVF_XYZ | D3DFVF_NORMAL: position, then normal, with no padding. The field
// order has to match that vertex format, because the draw call passes only a pointer and a stride.
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};

// A full-viewport quad at eye depth z with identity transforms, facing the camera.
void LitQuad(IDirect3DDevice8* dev, float z) {
  // Strip order is top left, top right, bottom left, bottom right, so the first triangle winds
  // clockwise and survives the default culling. With identity transforms, x and y of ±1 are the
  // edges of the viewport.
  LitVertex v[4] = {{-1, 1, z, 0, 0, -1}, {1, 1, z, 0, 0, -1}, {-1, -1, z, 0, 0, -1}, {1, -1, z, 0, 0, -1}};
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
}

D3DCOLOR Scale(float r, float g, float b) {
  auto q = [](float f) { return (DWORD)(std::fmin(std::fmax(f, 0.f), 1.f) * 255.f + 0.5f); };
  return (q(r) << 16) | (q(g) << 8) | q(b);
}

}  // namespace

// Turns lighting on and makes stage 0 pass the diffuse colour straight through, so a pixel shows
// the result of the lighting sum with no texture involved.
class D3DPipelineLightTest : public D3DTest {
 protected:
  void SetUp() override {
    D3DTest::SetUp();
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DMATERIAL8 m{};
    // The other material colours stay zero, so ambient, specular and emissive terms add nothing
    // until a test sets its own material.
    m.Diffuse = {1, 1, 1, 1};
    dev->SetMaterial(&m);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  }
  // Draws the quad under light 0 alone and returns the centre pixel without alpha. The light stays
  // set and enabled afterwards, and material and render states are whatever the caller set before.
  D3DCOLOR DrawLit(const D3DLIGHT8& l) {
    dev->SetLight(0, &l);
    dev->LightEnable(0, TRUE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    LitQuad(dev, 0.5f);
    return Pixel(32, 32) & 0xFFFFFF;
  }
};

// The fixture of this file, so a filter on its suite selects this file.
class D3DPipelineTest : public D3DTest {};

TEST_F(D3DPipelineLightTest, DirectionalPointAndSpot) {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {1.f, 0.5f, 0.25f, 1.f};
  l.Direction = {0, 0, 1};
  // The light travels along +z and the normals point along -z, so N·L is 1 and the pixel is the
  // light's own diffuse colour.
  EXPECT_TRUE(ColourNear(DrawLit(l), Scale(1.f, 0.5f, 0.25f)));
  // Every corner of the quad is as far from the light, so the quad is even.
  float d = std::sqrt(2.f + 1.5f * 1.5f), ndl = 1.5f / d;
  // From the light at z = -1 to a corner is (±1, ±1, 1.5), so d = sqrt(4.25) = 2.06 and N·L = 1.5
  // / 2.06 = 0.73. With only Attenuation1 set, the light falls off as 1 / d, which leaves 1.5 /
  // 4.25 = 0.353, or 90 of 255.
  l.Type = D3DLIGHT_POINT;
  l.Diffuse = {1, 1, 1, 1};
  l.Position = {0, 0, -1};
  l.Range = 10.f;
  l.Attenuation1 = 1.f;
  float lit = ndl / d;
  EXPECT_TRUE(ColourNear(DrawLit(l), Scale(lit, lit, lit)));
  // Lighting is worked out at the vertices, so the centre is dark too, although it is only 1.5
  // from the light: the corners at 2.06 have nothing to interpolate.
  l.Range = 2.f;  // the corners are beyond the range
  EXPECT_TRUE(ColourNear(DrawLit(l), 0));
  l.Range = 10.f;
  l.Type = D3DLIGHT_SPOT;
  l.Direction = {0, 0, 1};
  l.Theta = 60.f * 3.14159265f / 180.f;
  l.Phi = 120.f * 3.14159265f / 180.f;
  l.Falloff = 1.f;
  // The cone points along +z, so the cosine of a corner's angle to its axis equals ndl. With half
  // angles of 30 and 60 degrees this is (0.728 - 0.5) / (0.866 - 0.5) = 0.62, and Falloff 1 keeps
  // the blend linear.
  float spot = (ndl - std::cos(l.Phi / 2)) / (std::cos(l.Theta / 2) - std::cos(l.Phi / 2));
  EXPECT_TRUE(ColourNear(DrawLit(l), Scale(lit * spot, lit * spot, lit * spot)));
  // A corner is about 43 degrees off the axis, and both half angles are now 30.
  l.Phi = l.Theta = 60.f * 3.14159265f / 180.f;  // the corners lie outside the cone
  EXPECT_TRUE(ColourNear(DrawLit(l), 0));
}

// Gives each term of the lighting sum its own channel, so a missing or misrouted term shows up as
// one wrong channel.
TEST_F(D3DPipelineLightTest, AmbientEmissiveAndMaterialSources) {
  D3DMATERIAL8 m{};
  m.Diffuse = {1, 1, 1, 1};
  m.Ambient = {1, 0, 0, 1};
  m.Emissive = {0, 0, 0.5f, 1};
  dev->SetMaterial(&m);
  dev->SetRenderState(D3DRS_AMBIENT, 0xFF808080);
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {0, 0.25f, 0, 1};
  l.Direction = {0, 0, 1};
  // Red is the global ambient 0x80 times the material's ambient 1, green is the light's 0.25 times
  // the white diffuse, and blue is the emissive 0.5, which needs no light.
  EXPECT_TRUE(ColourNear(DrawLit(l), Scale(128 / 255.f, 0.25f, 0.5f)));
  // Vertex colour as the diffuse source.
  struct V {
    float x, y, z, nx, ny, nz;
    DWORD c;
  } v[4] = {{-1, 1, .5f, 0, 0, -1, 0xFF00FF00}, {1, 1, .5f, 0, 0, -1, 0xFF00FF00},
            {-1, -1, .5f, 0, 0, -1, 0xFF00FF00}, {1, -1, .5f, 0, 0, -1, 0xFF00FF00}};
  dev->SetRenderState(D3DRS_AMBIENT, 0);
  m.Ambient = m.Emissive = {0, 0, 0, 0};
  dev->SetMaterial(&m);
  l.Diffuse = {1, 1, 1, 1};
  // Only the light's values change here; light 0 is still enabled from DrawLit.
  dev->SetLight(0, &l);
  dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
  EXPECT_RGB(Pixel(32, 32), 0x00FF00);
  // With vertex colours off, the diffuse source falls back to the material, so the same green
  // vertices come out white.
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
  EXPECT_RGB(Pixel(32, 32), 0xFFFFFF);
}

// Runs one white square through the three sources of a fog factor: per vertex, per pixel from the
// table mode, and the specular alpha of pre-transformed vertices. Fog is red, so red stays full
// and green and blue show the factor directly.
TEST_F(D3DPipelineTest, VertexTableAndPretransformedFog) {
  const auto v = WhiteSquare();
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
  dev->SetRenderState(D3DRS_FOGSTART, F2DW(0.f));
  dev->SetRenderState(D3DRS_FOGEND, F2DW(1.f));
  auto draw = [&]() {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    DrawStrip(v);
    return Pixel(32, 32) & 0xFFFFFF;
  };
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  // Linear fog at depth 0.5 gives (1 - 0.5) / (1 - 0) = 0.5, so half of the white is left in green
  // and blue.
  EXPECT_TRUE(ColourNear(draw(), Scale(1.f, 0.5f, 0.5f)));
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  // Vertex fog is switched off first so that just one mode is active. The density keeps its
  // default of 1, so the factor is exp(-0.5) = 0.61; start and end play no part in this mode.
  dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
  float f = std::exp(-0.5f);
  EXPECT_TRUE(ColourNear(draw(), Scale(1.f, f, f)));
  // Pre-transformed: the factor is the specular alpha.
  dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  // Field order follows XYZRHW, DIFFUSE, SPECULAR. The specular colour is black and only its alpha
  // 0x40 matters: 64 / 255 = 0.25 of the white remains.
  struct TV {
    float x, y, z, rhw;
    DWORD c, s;
  } tv[4] = {{0, 0, .5f, 1, 0xFFFFFFFF, 0x40000000}, {64, 0, .5f, 1, 0xFFFFFFFF, 0x40000000},
             {0, 64, .5f, 1, 0xFFFFFFFF, 0x40000000}, {64, 64, .5f, 1, 0xFFFFFFFF, 0x40000000}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, tv, sizeof(TV));
  float a = 0x40 / 255.f;
  EXPECT_TRUE(ColourNear(Pixel(32, 32) & 0xFFFFFF, Scale(1.f, a, a)));
}

class D3DPipelineFormatTest : public D3DTest {
 protected:
  // Opens its own small device in place of the base set-up, because the back buffer needs an alpha
  // channel for the tests to check alpha as well as colour. Both stage operations select argument
  // 1, the texture by default.
  void SetUp() override {
    Open(16, 16, D3DFMT_D24S8, D3DFMT_A8R8G8B8);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  }
  // Covers the target with the texture and returns the middle pixel, alpha included. The texture
  // is unbound before the return, so the caller can release it or write to it again.
  D3DCOLOR DrawTexture(IDirect3DBaseTexture8* t) {
    dev->SetTexture(0, t);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    dev->SetTexture(0, nullptr);
    return Pixel(8, 8);
  }
};

TEST_F(D3DPipelineFormatTest, TexelLayoutsOfEveryColourFormat) {
  struct Case {
    D3DFORMAT f;
    // Bytes of one texel in memory order, lowest first, so the vector's size is also the bytes per
    // texel. For R5G6B5, {0x08, 0x84} is the word 0x8408: red 16 of 31, green 32 of 63 and blue 8
    // of 31, which widen to 0x84, 0x82 and 0x42.
    std::vector<uint8_t> texel;
    // Formats without alpha read as opaque, A8 reads as black with its alpha, and luminance is
    // repeated in red, green and blue. For R3G3B2, 0xE9 is 111 010 01, giving 0xFF, 0x49 and 0x55.
    D3DCOLOR want;
  } cases[] = {
      {D3DFMT_A8R8G8B8, {0x33, 0x66, 0x99, 0xCC}, 0xCC996633},
      {D3DFMT_X8R8G8B8, {0x33, 0x66, 0x99, 0x00}, 0xFF996633},
      {D3DFMT_R8G8B8, {0x33, 0x66, 0x99}, 0xFF996633},
      {D3DFMT_R5G6B5, {0x08, 0x84}, 0xFF848242},
      {D3DFMT_X1R5G5B5, {0x00, 0x7E}, 0xFFFF8400},
      {D3DFMT_A1R5G5B5, {0x00, 0x7E}, 0x00FF8400},
      {D3DFMT_A1R5G5B5, {0x00, 0xFE}, 0xFFFF8400},
      {D3DFMT_A4R4G4B4, {0x4C, 0x8F}, 0x88FF44CC},
      {D3DFMT_R3G3B2, {0xE9}, 0xFFFF4955},
      {D3DFMT_A8R3G3B2, {0xE9, 0x80}, 0x80FF4955},
      {D3DFMT_A8, {0x80}, 0x80000000},
      {D3DFMT_L8, {0x80}, 0xFF808080},
      {D3DFMT_A8L8, {0x80, 0x40}, 0x40808080},
      {D3DFMT_A4L4, {0x4C}, 0x44CCCCCC},
  };
  for (const auto& c : cases) {
    IDirect3DTexture8* t = SolidTexture(c.f, 4, 4, c.texel);
    ASSERT_NE(t, nullptr);
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
    // Rows are expected to be packed without padding: 12 bytes for four R8G8B8 texels, 4 for the
    // one-byte formats.
    EXPECT_EQ(lr.Pitch, (INT)(4 * c.texel.size())) << "format " << c.f;
    t->UnlockRect(0);
    EXPECT_TRUE(ColourNear(DrawTexture(t), c.want)) << "format " << c.f;
    t->Release();
  }
}

// Every texel holds index 3 and is not rewritten between draws, so a new colour can only come from
// the palette selected or filled in between.
TEST_F(D3DPipelineFormatTest, PaletteTexturesFollowTheCurrentPalette) {
  PALETTEENTRY pal[256] = {};
  pal[3] = {255, 0, 0, 255};
  ASSERT_EQ(dev->SetPaletteEntries(0, pal), D3D_OK);
  // The fourth member of an entry, its flags, serves as alpha: palette 1 has to give 0x80 here.
  pal[3] = {0, 255, 0, 0x80};
  ASSERT_EQ(dev->SetPaletteEntries(1, pal), D3D_OK);
  IDirect3DTexture8* t = SolidTexture(D3DFMT_P8, 2, 2, {3});
  dev->SetCurrentTexturePalette(0);
  EXPECT_TRUE(ColourNear(DrawTexture(t), 0xFFFF0000));
  dev->SetCurrentTexturePalette(1);
  EXPECT_TRUE(ColourNear(DrawTexture(t), 0x8000FF00));
  // A palette made current before it is filled takes effect once filled.
  ASSERT_EQ(dev->SetCurrentTexturePalette(7), D3D_OK);
  pal[3] = {0, 0, 255, 255};
  dev->SetPaletteEntries(7, pal);
  EXPECT_TRUE(ColourNear(DrawTexture(t), 0xFF0000FF));
  dev->SetCurrentTexturePalette(1);
  t->Release();
  // In A8P8 the low byte is the index and the high byte the alpha, so the texel's 0x40 replaces
  // the 0x80 of palette 1's entry.
  IDirect3DTexture8* ap = SolidTexture(D3DFMT_A8P8, 2, 2, {3, 0x40});
  EXPECT_TRUE(ColourNear(DrawTexture(ap), 0x4000FF00));
  ap->Release();
}

TEST_F(D3DPipelineFormatTest, CompressedBlocks) {
  // One 4x4 block: top row colour 1 (blue), the rest colour 0 (red).
  const uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x00, 0x00, 0x00};
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // For compressed formats the pitch is the size of a row of blocks, not of texels; one DXT1 block
  // is 8 bytes.
  EXPECT_EQ(lr.Pitch, 8);
  std::memcpy(lr.pBits, dxt1, 8);
  t->UnlockRect(0);
  D3DSURFACE_DESC d;
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Size, 8u);
  dev->SetTexture(0, t);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  // The half-pixel shift puts the centres of pixels 0 to 3 on the centres of the four texels, so a
  // pixel's row is also its row in the block.
  Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
  // The end colours are 0xF800 (red) and 0x001F (blue) in 5:6:5. Index byte 0x55 is 01 four times,
  // so row 0 takes colour 1; the zero bytes below it take colour 0.
  EXPECT_TRUE(ColourNear(Pixel(1, 0), 0xFF0000FF));
  EXPECT_TRUE(ColourNear(Pixel(1, 2), 0xFFFF0000));
  t->Release();
  // DXT3: explicit alpha, 0x8 in every nibble.
  uint8_t dxt3[16];
  std::memset(dxt3, 0x88, 8);
  std::memcpy(dxt3 + 8, dxt1, 8);
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_DXT3, D3DPOOL_MANAGED, &t), D3D_OK);
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, 32);
  // An 8x8 texture is 2x2 blocks of 16 bytes, and the pitch of 32 steps over a row of blocks.
  // Block 3 lands at 32 + 16 = 48.
  for (int b = 0; b < 4; ++b) std::memcpy(static_cast<uint8_t*>(lr.pBits) + (b / 2) * lr.Pitch + (b % 2) * 16, dxt3, 16);
  t->UnlockRect(0);
  // Pixel (8, 8) of 16 falls on texel row 4 of 8, the top row of the lower blocks, hence blue. The
  // alpha nibble 0x8 widens to 0x88.
  EXPECT_TRUE(ColourNear(DrawTexture(t), 0x880000FF));  // the first row of a block
  t->Release();
}

// Stage 0 reads a signed offset from the bump texture and stage 1 samples the strip at the shifted
// coordinate. The offset is the same everywhere, so one pixel near the left edge is enough.
TEST_F(D3DPipelineFormatTest, BumpMappingShiftsTheNextStage) {
  // The 16x16 device is replaced by a 64x64 one, which also drops the stage states from SetUp; the
  // loop sets the ones it needs.
  Close();
  Open(64, 64);
  // Stage 1: four texels red, green, blue, white across u.
  IDirect3DTexture8* strip = RowTexture({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  ASSERT_NE(strip, nullptr);
  for (D3DFORMAT f : {D3DFMT_V8U8, D3DFMT_L6V5U5, D3DFMT_X8L8V8U8}) {
    std::vector<uint8_t> texel;
    if (f == D3DFMT_V8U8) texel = {0x7F, 0x00};                    // u = +1
    // The word is 0xFC0F: luminance in the top 6 bits, v in the middle 5 (zero), u in the low 5
    // (01111, the largest positive value).
    if (f == D3DFMT_L6V5U5) texel = {0x0F, 0xFC};                  // u = +15/15, L = 63
    if (f == D3DFMT_X8L8V8U8) texel = {0x7F, 0x00, 0xFF, 0x00};    // u = +1, L = 255
    IDirect3DTexture8* bump = SolidTexture(f, 2, 2, texel);
    ASSERT_NE(bump, nullptr);
    dev->SetTexture(0, bump);
    dev->SetTexture(1, strip);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // The shift in u is the matrix entry times the texel's u, so 0.25 * 1 moves by exactly one of
    // the four strip texels. The other entries keep their default of 0.
    dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, F2DW(0.25f));
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 1 would otherwise read coordinate set 1; it has to share set 0 with the bump texture.
    dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    Quad(0, 0, 64, 64, 0xFFFFFFFF);
    // At u ~ 0.07 the unshifted texel is red; shifted by 0.25 it is green.
    EXPECT_RGB(Pixel(4, 4), 0x00FF00) << "format " << f;
    // Control draw: with a zero matrix the same bump texture must leave the strip unshifted, so
    // the green above came from the matrix.
    dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, F2DW(0.f));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    Quad(0, 0, 64, 64, 0xFFFFFFFF);
    EXPECT_RGB(Pixel(4, 4), 0xFF0000) << "format " << f;
    bump->Release();
  }
  dev->SetTexture(0, nullptr);
  dev->SetTexture(1, nullptr);
  strip->Release();
}

TEST_F(D3DPipelineFormatTest, CubeMapsSampleTheirFaces) {
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(dev->CreateCubeTexture(2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  // Listed in the order of D3DCUBEMAP_FACES: +x, -x, +y, -y, +z, -z. The directions in dirs follow
  // the same order, so index f links a face, its colour and its axis.
  const DWORD faceColour[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (int f = 0; f < 6; ++f) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(cube->LockRect((D3DCUBEMAP_FACES)f, 0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = faceColour[f];
    cube->UnlockRect((D3DCUBEMAP_FACES)f, 0);
  }
  struct V {
    float x, y, z, rhw, s, t, r;
  };
  const float dirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  dev->SetTexture(0, cube);
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
  for (int f = 0; f < 6; ++f) {
    const float* d = dirs[f];
    // All four corners carry the same direction, so the whole quad samples the centre of one face,
    // well away from its borders.
    V v[4] = {{0, 0, .5f, 1, d[0], d[1], d[2]},
              {16, 0, .5f, 1, d[0], d[1], d[2]},
              {0, 16, .5f, 1, d[0], d[1], d[2]},
              {16, 16, .5f, 1, d[0], d[1], d[2]}};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
    EXPECT_TRUE(ColourNear(Pixel(8, 8), faceColour[f])) << "face " << f;
  }
  dev->SetTexture(0, nullptr);
  cube->Release();
}

// Paints a texture through the render target, then samples it on the back buffer, checking that
// left and right keep their places.
TEST_F(D3DPipelineTest, RenderToTextureThenDrawIt) {
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DSurface8 *level = nullptr, *back = nullptr;
  rt->GetSurfaceLevel(0, &level);
  dev->GetRenderTarget(&back);
  ASSERT_EQ(dev->SetRenderTarget(level, nullptr), D3D_OK);
  D3DVIEWPORT8 vp;
  dev->GetViewport(&vp);
  // Setting a render target resets the viewport to the whole new surface, here 32 instead of the
  // back buffer's 64.
  EXPECT_EQ(vp.Width, 32u);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.f, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  Quad(0, 0, 16, 32, 0xFFFF0000);
  EXPECT_RGB(Pixel(4, 4), 0xFF0000);
  EXPECT_RGB(Pixel(20, 4), 0x0000FF);
  // The texture has to stop being the render target before it is sampled.
  ASSERT_EQ(dev->SetRenderTarget(back, nullptr), D3D_OK);
  dev->SetTexture(0, rt);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
  Quad(0, 0, 64, 64, 0xFFFFFFFF);
  // The 32 texels are stretched over 64 pixels, so the red and blue halves meet at x = 32.
  EXPECT_RGB(Pixel(10, 40), 0xFF0000);
  EXPECT_RGB(Pixel(50, 40), 0x0000FF);
  dev->SetTexture(0, nullptr);
  // GetSurfaceLevel and GetRenderTarget each hand out a reference, so the surfaces are released as
  // well as the texture.
  level->Release();
  back->Release();
  rt->Release();
}

TEST_F(D3DPipelineTest, LockableBackBufferAndCopyRects) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.f, 0);
  IDirect3DSurface8* bb = nullptr;
  dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(lr.Pitch, 64 * 4);
  // The top byte is masked off because only red, green and blue are compared.
  EXPECT_EQ(*static_cast<DWORD*>(lr.pBits) & 0xFFFFFF, 0x102030u);
  bb->UnlockRect();
  IDirect3DSurface8* img = nullptr;
  ASSERT_EQ(dev->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, &img), D3D_OK);
  ASSERT_EQ(img->LockRect(&lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0xFFAA5500;
  img->UnlockRect();
  RECT r{0, 0, 4, 4};
  // The 4x4 image lands on x 30 to 33 and y 40 to 43, so (31, 41) is inside and (29, 41) is just
  // left of it.
  POINT p{30, 40};
  ASSERT_EQ(dev->CopyRects(img, &r, 1, bb, &p), D3D_OK);
  EXPECT_RGB(Pixel(31, 41), 0xAA5500);
  EXPECT_RGB(Pixel(29, 41), 0x102030);
  // Five columns from a surface four wide: the source rectangle must lie within the image, or the
  // copy is refused.
  RECT bad{0, 0, 5, 4};
  EXPECT_EQ(dev->CopyRects(img, &bad, 1, bb, &p), D3DERR_INVALIDCALL);
  img->Release();
  bb->Release();
}

// First pass: depth is written into a texture. Second pass: that texture is bound as a colour
// source, and sampling it yields the outcome of comparing r / q with the stored depth, white for
// lit and black for shadow.
TEST_F(D3DPipelineTest, DepthTextureComparesProjectedDepth) {
  IDirect3DTexture8 *colour = nullptr, *depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &colour), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &depth), D3D_OK);
  IDirect3DSurface8 *cs = nullptr, *ds = nullptr, *back = nullptr, *backDepth = nullptr;
  colour->GetSurfaceLevel(0, &cs);
  depth->GetSurfaceLevel(0, &ds);
  dev->GetRenderTarget(&back);
  dev->GetDepthStencilSurface(&backDepth);
  ASSERT_EQ(dev->SetRenderTarget(cs, ds), D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
  Quad(0, 0, 32, 64, 0xFFFFFFFF, 0.5f);  // left half at depth 0.5, right half stays 1.0
  ASSERT_EQ(dev->SetRenderTarget(back, backDepth), D3D_OK);
  struct V {
    float x, y, z, s, t, r, q;
  };
  // The reference depth is in units of the 24-bit depth buffer, whose largest value is 2^24 - 1,
  // so 0.6 of the range is scaled by 16777215. It lies between the two stored depths, 0.5 and 1.0.
  float r = 0.6f * 16777215.f;
  V v[4] = {{-1, 1, .5f, 0, 0, r, 1}, {1, 1, .5f, 1, 0, r, 1}, {-1, -1, .5f, 0, 1, r, 1}, {1, -1, .5f, 1, 1, r, 1}};
  dev->SetTexture(0, depth);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Passes all four coordinates and divides by the last one; q is 1 here, so the division leaves
  // s, t and r as they are.
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
  dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0));
  // Grey is neither outcome of the comparison, so a quad that failed to draw could not pass either
  // check.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.f, 0);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
  EXPECT_RGB(Pixel(10, 30), 0x000000);  // behind the stored 0.5: in shadow
  EXPECT_RGB(Pixel(50, 30), 0xFFFFFF);  // in front of 1.0: lit
  dev->SetTexture(0, nullptr);
  cs->Release();
  ds->Release();
  back->Release();
  backDepth->Release();
  colour->Release();
  depth->Release();
}

TEST_F(D3DPipelineFormatTest, TexelsWrittenOnAnotherThreadShowAtTheNextDraw) {
  IDirect3DTexture8* t = SolidTexture(D3DFMT_X8R8G8B8, 4, 4, {0, 0, 0xFF, 0});
  // Drawing once first means the texture has already been used with its old red texels, so the
  // second draw has to notice the new ones.
  EXPECT_TRUE(ColourNear(DrawTexture(t), 0xFFFF0000));
  std::thread writer([t] {
    D3DLOCKED_RECT lr;
    // A failed lock just ends the thread; the texture then stays red and the last check fails.
    if (FAILED(t->LockRect(0, &lr, nullptr, 0))) return;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0xFF00FF00;
    t->UnlockRect(0);
  });
  // The join ensures the write and the unlock are finished before the next draw.
  writer.join();
  EXPECT_TRUE(ColourNear(DrawTexture(t), 0xFF00FF00));
  t->Release();
}

TEST_F(D3DPipelineTest, PretransformedTexturingIsPerspectiveCorrect) {
  // Eight texels across u, each its own colour.
  std::vector<DWORD> texels(8);
  // Only red varies, in steps of 0x20, so the pixel's red value names the texel that was sampled.
  for (int i = 0; i < 8; ++i) texels[i] = 0xFF000000 | (DWORD)(i * 32) << 16;
  IDirect3DTexture8* t = RowTexture(texels);
  ASSERT_NE(t, nullptr);
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Left edge at w = 1, right edge at w = 4: halfway across the screen the
  // perspective-correct u is (0 + 1/4) / (1 + 1/4) = 0.2, texel 1.
  TLVertex v[4] = {{0, 0, .5f, 1.f, 0xFFFFFFFF, 0, 0},
                   {64, 0, .5f, 0.25f, 0xFFFFFFFF, 1, 0},
                   {0, 64, .5f, 1.f, 0xFFFFFFFF, 0, 1},
                   {64, 64, .5f, 0.25f, 0xFFFFFFFF, 1, 1}};
  dev->SetVertexShader(kTLFvf);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
  // Texel 1 is 0x20. Interpolating u linearly across the screen would give 0.5, which is texel 4
  // and red 0x80.
  EXPECT_RGB(Pixel(32, 32), 0x200000);
  dev->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(D3DPipelineFormatTest, Dxt5AndLockableDepth) {
  // DXT5: alpha 0 and 255 at the ends, every texel index 1 (alpha 0) but the
  // first row, index 0 (255); colour all red.
  uint8_t block[16] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // 3-bit indices of 16 texels, the first four 0, the rest 1.
  uint64_t bits = 0;
  // Each index takes three bits, lowest texel first, so texel 4 starts at bit 12 and the first 12
  // bits stay 0.
  for (int i = 4; i < 16; ++i) bits |= (uint64_t)1 << (3 * i);
  // The 48 index bits follow the two end values, low byte first: bits 12 and 15 make byte 1 equal
  // to 0x90.
  for (int k = 0; k < 6; ++k) block[2 + k] = (uint8_t)(bits >> (8 * k));
  const uint8_t colour[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  std::memcpy(block + 8, colour, 8);
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  std::memcpy(lr.pBits, block, 16);
  t->UnlockRect(0);
  dev->SetTexture(0, t);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
  EXPECT_TRUE(ColourNear(Pixel(2, 0), 0xFFFF0000));
  EXPECT_TRUE(ColourNear(Pixel(2, 2), 0x00FF0000));
  dev->SetTexture(0, nullptr);
  t->Release();

  IDirect3DSurface8* ds = nullptr;
  ASSERT_EQ(dev->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &ds), D3D_OK);
  // D24S8 cannot be locked by the application; the D16_LOCKABLE format below exists for that.
  EXPECT_EQ(ds->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  ds->Release();
  ASSERT_EQ(dev->CreateDepthStencilSurface(8, 8, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, &ds), D3D_OK);
  IDirect3DSurface8* rt = nullptr;
  dev->GetRenderTarget(&rt);
  // A null colour surface keeps the current render target and changes only the depth buffer.
  dev->SetRenderTarget(nullptr, ds);
  dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
  ASSERT_EQ(ds->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(lr.Pitch, 16);
  // Half of 65535 is 32767.5, so the tolerance allows for rounding either way. The pitch above is
  // 8 texels of 2 bytes.
  EXPECT_NEAR(*static_cast<uint16_t*>(lr.pBits), 0x8000, 2);
  ds->UnlockRect();
  rt->Release();
  ds->Release();
}

TEST_F(D3DPipelineTest, ThreeComponentProjectedCoordinates) {
  // (s, t, q) = (2u, 2v, 2) projects to (u, v): the right half stays green.
  IDirect3DTexture8* t = RowTexture({0xFFFF0000, 0xFF00FF00});
  ASSERT_NE(t, nullptr);
  struct V {
    float x, y, z, s, t, q;
  } v[4] = {{-1, 1, .5f, 0, 0, 2}, {1, 1, .5f, 2, 0, 2}, {-1, -1, .5f, 0, 2, 2}, {1, -1, .5f, 2, 2, 2}};
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  // With a count of three, the divisor is the third coordinate, not a fourth.
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
  // At x = 8, s is about 0.25 and s / q about 0.125, the red texel; at x = 56 the quotient is
  // about 0.875, the green one.
  EXPECT_RGB(Pixel(8, 32), 0xFF0000);
  EXPECT_RGB(Pixel(56, 32), 0x00FF00);
  dev->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(D3DPipelineLightTest, SpecularHighlight) {
  D3DMATERIAL8 m{};
  // Diffuse and ambient stay zero, so the specular term is the only source of light in the
  // picture.
  m.Specular = {1, 0, 0, 1};
  m.Power = 10.f;
  dev->SetMaterial(&m);
  // Without a local viewer the view direction is the same at every vertex. Light, view and normal
  // then all lie on one axis, N·H is 1, and 1 to the power 10 is full red.
  dev->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Specular = {1, 1, 1, 1};
  l.Direction = {0, 0, 1};
  dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  EXPECT_TRUE(ColourNear(DrawLit(l), 0xFF0000));
  // The highlight is added after the texture stages, under this switch alone; with it off, nothing
  // is left but black.
  dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  EXPECT_TRUE(ColourNear(DrawLit(l), 0));
}

TEST_F(D3DPipelineTest, RangeFogColourMaskAndWireframe) {
  auto v = WhiteSquare();
  auto draw = [&]() {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.f, 0);
    DrawStrip(v);
  };
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  dev->SetRenderState(D3DRS_FOGSTART, F2DW(0.f));
  dev->SetRenderState(D3DRS_FOGEND, F2DW(3.f));
  draw();
  EXPECT_RGB(Pixel(32, 32), 0xD4D4D4);  // depth 0.5: 2.5 / 3
  // Fog now uses the straight-line distance from the eye, sqrt(1 + 1 + 0.25) = 1.5 at the corners.
  // The factor is interpolated from them, so the centre gets 0.5 although it is only 0.5 away.
  dev->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
  draw();
  EXPECT_RGB(Pixel(32, 32), 0x808080);  // every corner 1.5 away: 1.5 / 3
  dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
  draw();
  // Red comes from the white square, and blue is what the clear left. The clear ignores the write
  // mask; otherwise blue would still be the 0x80 of the previous draw.
  EXPECT_RGB(Pixel(32, 32), 0xFF00FF);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  dev->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  // The square shrinks to pixels 16 to 48, so that its outline lies inside the viewport.
  v[0] = {-0.5f, 0.5f, .5f, 0xFFFFFFFF};
  v[1] = {0.5f, 0.5f, .5f, 0xFFFFFFFF};
  v[2] = {-0.5f, -0.5f, .5f, 0xFFFFFFFF};
  v[3] = {0.5f, -0.5f, .5f, 0xFFFFFFFF};
  draw();
  // The strip's diagonal runs along x + y = 64; this point sums to 58, and it is 6 pixels below
  // the top edge.
  EXPECT_RGB(Pixel(36, 22), 0x0000FF);  // inside a triangle, off its edges: not filled
  int edge = 0;
  // The top edge lies at y = 16, and scanning two rows to each side accepts whichever row the line
  // is rasterised on.
  for (UINT y = 14; y <= 18; ++y) edge += (Pixel(32, y) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(edge, 0);  // the top edge is drawn
}

// The vertex format has no normal, so the directional light has nothing to form N·L with and adds
// nothing. The white light would saturate the pixel if it counted; only ambient 0x40 times the
// white material is left.
TEST_F(D3DPipelineLightTest, NoNormalsMeansAmbientOnly) {
  D3DMATERIAL8 m{};
  m.Diffuse = {1, 1, 1, 1};
  m.Ambient = {1, 1, 1, 1};
  dev->SetMaterial(&m);
  dev->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {1, 1, 1, 1};
  l.Direction = {0, 0, 1};
  dev->SetLight(0, &l);
  dev->LightEnable(0, TRUE);
  struct V {
    float x, y, z;
  } v[4] = {{-1, 1, .5f}, {1, 1, .5f}, {-1, -1, .5f}, {1, -1, .5f}};
  dev->SetVertexShader(D3DFVF_XYZ);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
  EXPECT_RGB(Pixel(32, 32), 0x404040);
}
