// The shader-stage method: the device states it leaves for each kind of
// stage, and the pixels of a quad drawn after it.
#include <functional>

#include <d3d8.h>

#include "KX_TnL.h"
#include "bsp_fixture.h"

namespace {

// Calls the stage method directly and looks at what it leaves on a real device. SetUp starts the
// device and puts one shader record in table entry 0, and tests change that record through
// Stage(). Apply then sets texture and clock and runs the method, after which a test reads the
// device states or lets Draw put a quad on the screen and return a pixel. States have to be
// checked before Draw, which sets culling and filters itself.
class BspShaderStage : public BspDeviceTest {
 protected:
  static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

  void SetUp() override {
    BspDeviceTest::SetUp();
    // The device must exist before the lines below use it; a fatal failure in Start ends SetUp
    // here.
    ASSERT_NO_FATAL_FAILURE(Start());
    KXBSP_InitEngine(16, 0);
    IDirect3DDevice8* d = KX_Globals.Device;
    // With identity matrices the quad's corners from -1 to 1 are screen corners already, so Draw
    // needs no camera.
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) d->SetTransform(t, &identity);
    // Depth testing is off, so the quad is drawn whatever comparison a stage sets. The depth tests
    // read the states instead of pixels.
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    KX_SetD3DPipeline(1);
    record_ = KXBSP_NewShaderRecord();
    // Picture stages unless a test makes one show the lightmap.
    for (KXBSP_Stage& stage : record_->Stages) stage.NumFrames = 1;
    // The entry shares this record, so changes made through Stage() are seen by the next Apply
    // without registering it again.
    ASSERT_TRUE(KXBSP_SetShaderEntry(0, "s", "s.shader", record_));
    KXBSP_Globals.CurrentShader = 0;
    KXBSP_Globals.CurrentStage = 0;
    material_ = KX_Material{};
    std::strcpy(material_.Name, "stage");
    material_.Method = KXBSP_STAGE_METHOD;
    // The engine keeps a pointer to this member, which is why TearDown clears it before the
    // fixture goes away.
    KX_Globals.MethodMaterial = &material_;
    KX_Globals.MethodSetStates = 1;
  }

  // Clears the global pointers to material_ first, so that nothing run by the base class can
  // follow them.
  void TearDown() override {
    KX_Globals.MethodMaterial = nullptr;
    KX_Globals.LastMethodMaterial = nullptr;
    KX_Globals.D3DPipeline = 0;
    BspDeviceTest::TearDown();
  }

  KXBSP_Stage& Stage(int32_t s = 0) { return record_->Stages[s]; }

  // A texture of w x 1 texels (argb each), made for the device stage.
  static int32_t Texture(const std::vector<uint32_t>& texels, int32_t stage = 0) {
    // Counts up across all tests, so each texture gets a name of its own.
    static int serial = 0;
    auto* pixels = (uint8_t*)KX_malloc(uint32_t(texels.size() * 4));
    for (size_t i = 0; i < texels.size(); ++i) {
      const uint32_t c = texels[i];
      // Turns an argb number into bytes in the order red, green, blue, alpha: 0xFF336699 becomes
      // 33 66 99 FF.
      pixels[i * 4] = uint8_t(c >> 16), pixels[i * 4 + 1] = uint8_t(c >> 8), pixels[i * 4 + 2] = uint8_t(c);
      pixels[i * 4 + 3] = uint8_t(c >> 24);
    }
    // The stage is global state read while the texture is added. It is set back to 0 below so that
    // later calls aren't affected.
    KX_SetTextureStage(stage);
    KX_SetTextureFormat(16);
    const int32_t t = KX_AddTexture32(("t" + std::to_string(serial++)).c_str(), pixels, int32_t(texels.size()), 1);
    KX_SetTextureStage(0);
    return t;
  }

  // The stage's states for a face of the texture at the clock (seconds).
  void Apply(int32_t texture, float seconds = 0) {
    material_.Texture = texture;
    // The clock counts sixtieths of a second, so 0.25 seconds is 15.
    KXBSP_Globals.ShaderClock = seconds * 60.0f;
    // Cleared first, so that the method can't take its states as already set, and so that a test
    // can tell from the value whether it ran through.
    KX_Globals.LastMethodState = 0;
    KXBSP_ShaderStageMethod();
  }

  // Clears to the colour, draws a quad over the whole screen after the
  // method (point sampled), and reads the pixel at x.
  D3DCOLOR Draw(D3DCOLOR background, int x = kSize / 2) {
    // The members must follow the order of the vertex format given to SetVertexShader: position,
    // diffuse colour, then two coordinate pairs, 32 bytes in all.
    struct Vertex {
      float x, y, z;
      DWORD diffuse;
      float u0, v0, u1, v1;
    };
    // Corners in strip order. Both coordinate sets run from 0 to 1 over the screen, so a lightmap
    // reads the same place with either.
    const Vertex quad[4] = {{-1, 1, 0.5f, kWhite, 0, 0, 0, 0},
                            {1, 1, 0.5f, kWhite, 1, 0, 1, 0},
                            {-1, -1, 0.5f, kWhite, 0, 1, 0, 1},
                            {1, -1, 0.5f, kWhite, 1, 1, 1, 1}};
    IDirect3DDevice8* d = KX_Globals.Device;
    // Set after the method has run, so these filters win. With point sampling a pixel is one exact
    // texel, not a mix of neighbours.
    for (DWORD s : {0u, 1u}) {
      d->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_POINT);
      d->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_POINT);
      d->SetTextureStageState(s, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    }
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
    d->BeginScene();
    d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    d->EndScene();
    // Drops the top byte, so expected colours are written without alpha.
    return kxp::d3dtest::ReadPixel(d, UINT(x), kSize / 2) & 0xFFFFFF;
  }

  // Allows a difference of 2 per channel, since devices round blending and multiplying
  // differently.
  static void ExpectColour(D3DCOLOR got, int r, int g, int b, const char* what) {
    EXPECT_NEAR(int(got >> 16 & 0xFF), r, 2) << what << std::hex << " " << got;
    EXPECT_NEAR(int(got >> 8 & 0xFF), g, 2) << what << std::hex << " " << got;
    EXPECT_NEAR(int(got & 0xFF), b, 2) << what << std::hex << " " << got;
  }

  KXBSP_ShaderRecord* record_ = nullptr;
  KX_Material material_{};
};

TEST_F(BspShaderStage, APictureStageDrawsItsTextureUnblended) {
  const int32_t t = Texture({0xFF336699});
  Apply(t);
  // The default factors, one and zero, simply replace the background, so blending can stay off.
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), FALSE);
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), TRUE);
  EXPECT_EQ(RenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
  EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), FALSE);
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), FALSE);
  // White leaves the texture's colour unchanged when multiplied with it.
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), kWhite);
  EXPECT_EQ(RenderState(D3DRS_SHADEMODE), DWORD(D3DSHADE_GOURAUD));
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
  EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), 0u);
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
  EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_DISABLE));
  EXPECT_EQ(StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
  // The marker says whose states the device holds now, together with the material they were set
  // for.
  EXPECT_EQ(KX_Globals.LastMethodState, KXBSP_STAGE_MARKER);
  EXPECT_EQ(KX_Globals.LastMethodMaterial, &material_);
  ExpectColour(Draw(0xFF000000), 0x33, 0x66, 0x99, "picture");
}

TEST_F(BspShaderStage, ALightmapStageDrawsItselfOrMultipliesWhatIsThere) {
  // Lightmaps are made for stage 1; the stage shows one on stage 0 with the
  // lightmap coordinates. With the default factors (one, zero) it replaces
  // what is there; with any other it multiplies it (zero, source colour).
  const int32_t lightmap = Texture({0xFF808080}, 1);
  // The background 0xFFC86432 is 200, 100, 50. Multiplied by the lightmap's 128 of 255 it gives
  // 100, 50, 25, also for the additive script. The first case ignores the background and shows
  // 128.
  const struct {
    const char* what;
    int32_t source, dest;
    BOOL blended;
    int r, g, b;
  } cases[] = {
      {"first stage (one, zero)", D3DBLEND_ONE, D3DBLEND_ZERO, FALSE, 128, 128, 128},
      {"filter", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, TRUE, 100, 50, 25},
      {"additive", D3DBLEND_ONE, D3DBLEND_ONE, TRUE, 100, 50, 25},
  };
  Stage().NumFrames = 0;
  for (const auto& c : cases) {
    Stage().SourceBlend = c.source;
    Stage().DestBlend = c.dest;
    // Put back to 0 each time, so that the 1 expected below can't be left over from the case
    // before.
    KX_Globals.Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    Apply(lightmap);
    IDirect3DBaseTexture8* bound = nullptr;
    // GetTexture adds a reference to what it returns, hence the Release below.
    KX_Globals.Device->GetTexture(0, &bound);
    EXPECT_EQ(bound, KX_Globals.Textures[lightmap].DeviceTexture) << c.what;
    if (bound) bound->Release();
    // Showing the lightmap on stage 0 must not change the stage it was made for.
    EXPECT_EQ(KX_Globals.Textures[lightmap].Stage, 1) << c.what;
    EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), 1u) << c.what;
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(c.blended)) << c.what;
    // The factors matter only with blending on. Both blended cases expect the multiplying pair,
    // not the one in the script.
    if (c.blended) {
      EXPECT_EQ(RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ZERO)) << c.what;
      EXPECT_EQ(RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_SRCCOLOR)) << c.what;
    }
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE)) << c.what;
    ExpectColour(Draw(0xFFC86432), c.r, c.g, c.b, c.what);
  }

  // The eighth stage is never taken for a lightmap stage: a filter there
  // blends as its script says.
  KX_Globals.Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  KXBSP_Globals.CurrentStage = 7;
  // No frames would mark any earlier stage as a lightmap stage, so only the stage's number makes
  // the difference here.
  Stage(7).NumFrames = 0;
  Stage(7).SourceBlend = D3DBLEND_DESTCOLOR;
  Stage(7).DestBlend = D3DBLEND_ZERO;
  Apply(lightmap);
  EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), 0u);
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_DESTCOLOR));
}

TEST_F(BspShaderStage, BlendingOverAKnownColour) {
  // Additive adds the channels: 100 to 40, 80 and 120 gives 140, 180 and 220. Filter multiplies
  // 200, 100, 50 by 128/255. Blend has alpha 128, so red keeps 128 and the blue behind it 127.
  const struct {
    const char* what;
    int32_t source, dest;
    uint32_t texel;
    D3DCOLOR background;
    int r, g, b;
  } cases[] = {
      {"additive", D3DBLEND_ONE, D3DBLEND_ONE, 0xFF646464, 0xFF285078, 140, 180, 220},
      {"filter", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF808080, 0xFFC86432, 100, 50, 25},
      {"blend", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000, 0xFF0000FF, 128, 0, 127},
  };
  for (const auto& c : cases) {
    Stage().SourceBlend = c.source;
    Stage().DestBlend = c.dest;
    Apply(Texture({c.texel}));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), TRUE) << c.what;
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), DWORD(c.source)) << c.what;
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), DWORD(c.dest)) << c.what;
    // Blended stages pass the texture's alpha on, which the source alpha factor needs; the
    // unblended picture stage has this operation disabled.
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1)) << c.what;
    ExpectColour(Draw(c.background), c.r, c.g, c.b, c.what);
  }
}

TEST_F(BspShaderStage, AlphaTestsKeepOrDropTexels) {
  // Each test is tried on both sides of its limit: 127 and 128, then 0 and 1. Without a test even
  // alpha 0 is drawn, since blending is off.
  const struct {
    uint8_t test;
    uint32_t alpha;
    bool drawn;
  } cases[] = {
      {KXBSP_ALPHA_GE128, 127, false}, {KXBSP_ALPHA_GE128, 128, true},
      {KXBSP_ALPHA_GT0, 0, false},     {KXBSP_ALPHA_GT0, 1, true},
      {KXBSP_ALPHA_NONE, 0, true},
  };
  for (const auto& c : cases) {
    Stage().AlphaTest = c.test;
    Apply(Texture({c.alpha << 24 | 0xFF0000}));
    const std::string what = "test " + std::to_string(c.test) + " alpha " + std::to_string(c.alpha);
    EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), DWORD(c.test != KXBSP_ALPHA_NONE)) << what;
    // The texel is red on a blue background and nothing is mixed, so the colours are compared
    // exactly.
    EXPECT_EQ(Draw(0xFF0000FF), c.drawn ? 0xFF0000u : 0x0000FFu) << what;
  }
  Stage().AlphaTest = KXBSP_ALPHA_GE128;
  Apply(Texture({kWhite}));
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 128u);
  EXPECT_EQ(RenderState(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATEREQUAL));
}

// In the first half of a period the wave is at -1, giving 0.5 - 0.5 = 0, and in the second half at
// +1, giving 1. At 1.25 seconds it has wrapped round to the value at 0.25.
TEST_F(BspShaderStage, ASquareWaveTurnsTheColourOffAndOn) {
  Stage().ColorSource = KXBSP_RGB_SQUARE;
  Stage().WaveBase = 0.5f;
  Stage().WaveAmplitude = 0.5f;
  Stage().WaveFrequency = 1.0f;
  const int32_t t = Texture({0xFFC0C0C0});
  for (const auto& [seconds, grey] : {std::pair{0.25f, 0}, {0.75f, 255}, {1.25f, 0}}) {
    Apply(t, seconds);
    // Multiplying by 0x01010101 copies the grey into all four bytes, alpha included, so 255
    // becomes 0xFFFFFFFF.
    EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), DWORD(grey) * 0x01010101u) << seconds;
    const int shade = 0xC0 * grey / 255;
    ExpectColour(Draw(0xFF204060), shade, shade, shade, "square wave");
  }
}

TEST_F(BspShaderStage, WavesOfEachShape) {
  // Base 0.5, amplitude 0.5, frequency 1, at 0.125 s.
  const struct {
    uint8_t source;
    DWORD grey;
  } cases[] = {
      {KXBSP_RGB_SINE, DWORD((0.5f + 0.5f * std::sin(6.28f * 0.125f)) * 255.0f)},
      {KXBSP_RGB_SAWTOOTH, DWORD((0.125f * 0.5f + 0.5f) * 255.0f)},
      {KXBSP_RGB_INVERSE_SAWTOOTH, DWORD((0.875f * 0.5f + 0.5f) * 255.0f)},
      {KXBSP_RGB_TRIANGLE, DWORD((0.25f * 0.5f + 0.5f) * 255.0f)},
  };
  Stage().WaveBase = Stage().WaveAmplitude = 0.5f;
  Stage().WaveFrequency = 1.0f;
  const int32_t t = Texture({kWhite});
  for (const auto& c : cases) {
    Stage().ColorSource = c.source;
    Apply(t, 0.125f);
    EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR) & 0xFF, c.grey) << int(c.source);
  }
  // Beyond the range the grey is held at its ends.
  Stage().ColorSource = KXBSP_RGB_SAWTOOTH;
  Stage().WaveBase = 2.0f;
  // The sawtooth is at 0.5 here, so the sum is 2.25 with this base and -1.75 with the next one.
  // Both lie outside 0 to 1.
  Apply(t, 0.5f);
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), kWhite);
  Stage().WaveBase = -2.0f;
  Apply(t, 0.5f);
  EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 0u);
}

TEST_F(BspShaderStage, VertexColoursComeFromTheVertices) {
  Stage().ColorSource = KXBSP_RGB_VERTEX;
  Apply(Texture({kWhite}));
  EXPECT_EQ(RenderState(D3DRS_COLORVERTEX), TRUE);
  // Lighting stays off; the vertex colour reaches the texture stage as its diffuse argument.
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), FALSE);
  EXPECT_EQ(RenderState(D3DRS_DIFFUSEMATERIALSOURCE), DWORD(D3DMCS_COLOR1));
  EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), DWORD(D3DTA_DIFFUSE));
  ExpectColour(Draw(0xFF000000), 255, 255, 255, "white vertices");
}

TEST_F(BspShaderStage, AQuarterScrollMovesTheTexture) {
  // Four texels across: red, green, blue, white; a quarter moves one texel.
  const int32_t t = Texture({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, kWhite});
  // Drawn unscrolled first, to show that pixel 4 lies in the red texel.
  Apply(t);
  EXPECT_EQ(Draw(0, 4), 0xFF0000u);
  Stage().TcModFlags = KXBSP_TCMOD_SCROLL;
  Stage().ScrollS = 0.25f;
  // One second at 0.25 per second moves the coordinates by 0.25, one texel of four.
  Apply(t, 1.0f);
  EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
  EXPECT_EQ(Draw(0, 4), 0x00FF00u);
  EXPECT_EQ(Draw(0, 36), 0xFFFFFFu);
  D3DMATRIX m{};
  KX_Globals.Device->GetTransform(D3DTS_TEXTURE0, &m);
  // Two coordinates are transformed as (u, v, 1), so the offset belongs in the third row, not in
  // the fourth where a position has it.
  EXPECT_FLOAT_EQ(m._31, 0.25f);
  EXPECT_FLOAT_EQ(m._41, 0.0f);
}

TEST_F(BspShaderStage, TextureMatricesComposeInOrder) {
  IDirect3DDevice8* d = KX_Globals.Device;
  D3DMATRIX m{};
  // Scale, then scroll: the scroll is not scaled.
  Stage().TcModFlags = KXBSP_TCMOD_SCALE | KXBSP_TCMOD_SCROLL;
  Stage().ScaleS = 2.0f;
  Stage().ScaleT = 3.0f;
  Stage().ScrollS = 0.5f;
  Stage().ScrollT = 0.25f;
  Apply(Texture({kWhite}), 1.0f);
  d->GetTransform(D3DTS_TEXTURE0, &m);
  EXPECT_FLOAT_EQ(m._11, 2.0f);
  EXPECT_FLOAT_EQ(m._22, 3.0f);
  // Gives u' = 2u + 0.5. In the other order the offset would be scaled too and come out as 1.
  EXPECT_FLOAT_EQ(m._31, 0.5f);
  EXPECT_FLOAT_EQ(m._32, 0.25f);
  // A quarter turn about the centre keeps the centre where it is.
  Stage().TcModFlags = KXBSP_TCMOD_ROTATE;
  Stage().RotateSpeed = 90.0f;
  Apply(Texture({kWhite}), 1.0f);
  d->GetTransform(D3DTS_TEXTURE0, &m);
  // Sends the point (0.5, 0.5) through the matrix, including its offset row, and expects it back.
  EXPECT_NEAR(0.5f * m._11 + 0.5f * m._21 + m._31, 0.5f, 1e-5f);
  EXPECT_NEAR(0.5f * m._12 + 0.5f * m._22 + m._32, 0.5f, 1e-5f);
  // The cosine of 90 degrees, which shows that the speed is in degrees per second.
  EXPECT_NEAR(m._11, 0.0f, 1e-5f);
  // Turbulence scales both coordinates around 1.
  Stage().TcModFlags = KXBSP_TCMOD_TURB;
  Stage().TurbBase = 0.0f;
  Stage().TurbAmplitude = 1.0f;
  Stage().TurbFrequency = 1.0f;
  Apply(Texture({kWhite}), 0.0f);
  d->GetTransform(D3DTS_TEXTURE0, &m);
  EXPECT_FLOAT_EQ(m._11, 1.0f);
  // The two axes get different factors at the same moment, so the picture is stretched unevenly.
  EXPECT_NEAR(m._22, 1.2f, 1e-3f);
  // No modifiers: the identity, and no transform.
  Stage().TcModFlags = 0;
  Apply(Texture({kWhite}));
  // The turbulence matrix was set just before, so this shows that the method resets it rather than
  // leaving it.
  d->GetTransform(D3DTS_TEXTURE0, &m);
  EXPECT_FLOAT_EQ(m._11, 1.0f);
  EXPECT_FLOAT_EQ(m._31, 0.0f);
  EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_DISABLE));
}

TEST_F(BspShaderStage, DepthAndCullFollowTheStageAndMaterial) {
  Stage().DepthWrite = 0;
  Stage().DepthFunc = D3DCMP_EQUAL;
  Apply(Texture({kWhite}));
  EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), FALSE);
  EXPECT_EQ(RenderState(D3DRS_ZFUNC), DWORD(D3DCMP_EQUAL));
  // A locked depth comparison is left alone.
  KX_Globals.DepthFunctionLock = 1;
  Stage().DepthFunc = D3DCMP_GREATER;
  Apply(Texture({kWhite}));
  // Still the value from the first Apply, although the stage now asks for greater.
  EXPECT_EQ(RenderState(D3DRS_ZFUNC), DWORD(D3DCMP_EQUAL));
  KX_Globals.DepthFunctionLock = 0;
  material_.TwoSided = 1;
  Apply(Texture({kWhite}));
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
  material_.TwoSided = 0;
  // Turns the culled side round for one-sided materials; it is tested with TwoSided back at 0,
  // which would otherwise switch culling off.
  KX_Settings.CullClockwise = 1;
  Apply(Texture({kWhite}));
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
}

TEST_F(BspShaderStage, WithoutAStageNothingIsSet) {
  const int32_t t = Texture({kWhite});
  // Neither number leads to a record: -1 is no index, and SetUp fills entry 0 only.
  for (int32_t shader : {-1, 1}) {
    KXBSP_Globals.CurrentShader = shader;
    Apply(t);
    // Still the 0 written by Apply, so the method returned before setting its marker.
    EXPECT_EQ(KX_Globals.LastMethodState, 0) << shader;
  }
  KXBSP_Globals.CurrentShader = 0;
  // One past the last valid stage index, with the shader valid again so that the stage alone is at
  // fault.
  KXBSP_Globals.CurrentStage = KXBSP_MAX_STAGES;
  Apply(t);
  EXPECT_EQ(KX_Globals.LastMethodState, 0);
}

}  // namespace
