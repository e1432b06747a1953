// The shader-stage rendering method: sets the device state of the current
// stage of the current shader (textures, colour source and wave, depth,
// alpha test, texture-coordinate animation, blending) for the face drawn
// next. It draws nothing itself.
#include <cmath>

#include <d3d8.h>

#include "KXBSP_Internal.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Texture.h"

namespace {

constexpr float kTicksPerSecond = 60.0f;
constexpr float kTwoPi = 6.28f;  // the scripts' waves were tuned with this value
constexpr DWORD kWhite = 0xFFFFFFFF;
// A stage of this number or above is never rebound as a lightmap stage.
constexpr int32_t kLastLightmapStage = 7;

const KXBSP_Stage* CurrentStage() {
  const KXBSP_GlobalsRecord& b = KXBSP_Globals;
  if (b.CurrentShader < 0 || b.CurrentShader >= b.NumShaders || b.CurrentShader >= KXBSP_MAX_SHADERS) return nullptr;
  const KXBSP_ShaderRecord* record = b.Shaders[b.CurrentShader].Record;
  if (!record || b.CurrentStage < 0 || b.CurrentStage >= KXBSP_MAX_STAGES) return nullptr;
  return &record->Stages[b.CurrentStage];
}

// The fraction of the wave's period at time t (seconds).
float Phase(float t, float phase, float frequency) {
  const float x = (t + phase) * frequency;
  return x - std::floor(x);
}

// The grey level 0-255 a wave colour source gives at time t.
DWORD WaveGrey(const KXBSP_Stage& s, float t) {
  const float f = Phase(t, s.WavePhase, s.WaveFrequency);
  float w = 0.0f;
  switch (s.ColorSource) {
    case KXBSP_RGB_SINE: w = std::sin(kTwoPi * f); break;
    case KXBSP_RGB_SAWTOOTH: w = f; break;
    case KXBSP_RGB_INVERSE_SAWTOOTH: w = 1.0f - f; break;
    case KXBSP_RGB_SQUARE: w = f < 0.5f ? -1.0f : 1.0f; break;
    case KXBSP_RGB_TRIANGLE: w = f < 0.5f ? 2.0f * f : 2.0f - 2.0f * f; break;
    default: break;
  }
  const float g = (w * s.WaveAmplitude + s.WaveBase) * 255.0f;
  if (!(g > 0.0f)) return 0;  // also a wave that is no number
  if (g >= 255.0f) return 255;
  return (DWORD)g;
}

// --- Texture matrix (row vectors: the matrix applied first stands left) ---

struct Matrix {
  float m[4][4];
};

Matrix Identity() {
  Matrix r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

Matrix Times(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

Matrix Move(float x, float y) {
  Matrix r = Identity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  return r;
}

Matrix Scale(float x, float y) {
  Matrix r = Identity();
  r.m[0][0] = x;
  r.m[1][1] = y;
  return r;
}

Matrix RotateThirdAxis(float degrees) {
  const float a = degrees * 3.14159265358979f / 180.0f;
  Matrix r = Identity();
  r.m[0][0] = std::cos(a);
  r.m[0][1] = std::sin(a);
  r.m[1][0] = -std::sin(a);
  r.m[1][1] = std::cos(a);
  return r;
}

void SetTextureMatrix(IDirect3DDevice8* device, const KXBSP_Stage& s, float t) {
  if (s.TcModFlags == 0) {
    const Matrix identity = Identity();
    device->SetTransform(D3DTS_TEXTURE0, (const D3DMATRIX*)&identity);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    return;
  }
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  Matrix m = Identity();
  if (s.TcModFlags & KXBSP_TCMOD_ROTATE)
    m = Times(Times(Times(m, Move(-0.5f, -0.5f)), RotateThirdAxis(t * s.RotateSpeed)), Move(0.5f, 0.5f));
  if (s.TcModFlags & KXBSP_TCMOD_SCALE) m = Times(m, Scale(s.ScaleS, s.ScaleT));
  if (s.TcModFlags & KXBSP_TCMOD_TURB) {
    const float f = Phase(t, s.TurbPhase, s.TurbFrequency);
    m = Times(m, Scale(1.0f + 0.2f * (s.TurbBase + s.TurbAmplitude * std::sin(kTwoPi * f)),
                       1.0f + 0.2f * (s.TurbBase + s.TurbAmplitude * std::sin(kTwoPi * (f + 0.25f)))));
  }
  if (s.TcModFlags & KXBSP_TCMOD_SCROLL) m = Times(m, Move(t * s.ScrollS, t * s.ScrollT));
  // Two coordinates reach the matrix as (u, v, 1): the third row moves them.
  m.m[2][0] = m.m[3][0];
  m.m[2][1] = m.m[3][1];
  m.m[3][0] = m.m[3][1] = 0.0f;
  device->SetTransform(D3DTS_TEXTURE0, (const D3DMATRIX*)&m);
}

void SetCullMode(IDirect3DDevice8* device, const KX_Material* material) {
  DWORD mode = D3DCULL_CCW;
  if (material->TwoSided)
    mode = D3DCULL_NONE;
  else if (KX_Settings.CullClockwise)
    mode = D3DCULL_CW;
  device->SetRenderState(D3DRS_CULLMODE, mode);
}

KX_Texture* DeviceTextureOf(int32_t index) {
  KX_GlobalsRecord& g = KX_Globals;
  if (index < 0 || index >= g.NumTextures || !g.Textures || !g.Textures[index].DeviceTexture) return nullptr;
  return &g.Textures[index];
}

// Binds the texture to device stage 0 whatever stage it was made for.
void SelectOnStageZero(int32_t index) {
  KX_Texture* texture = DeviceTextureOf(index);
  if (!texture) return;
  const uint8_t stage = texture->Stage;
  texture->Stage = 0;
  KX_SelectTexture(index);
  texture->Stage = stage;
}

// The stage's picture on device stage 0, where the stage draws; a stage
// whose picture is missing (texture 0 then, often a lightmap made for
// stage 1, or none at all) binds none rather than keep the picture of the
// face drawn before, and an empty stage reads white.
void SelectStagePicture(IDirect3DDevice8* device, int32_t index) {
  KX_SelectTexture(index);
  const KX_Texture* texture = DeviceTextureOf(index);
  if (!texture || texture->Stage != 0) device->SetTexture(0, nullptr);
}

}  // namespace

void KXBSP_ShaderStageMethod(void) {
  KX_GlobalsRecord& g = KX_Globals;
  IDirect3DDevice8* device = g.Device;
  KX_Material* material = g.MethodMaterial;
  const KXBSP_Stage* stage = CurrentStage();
  if (!device || !material || !stage) return;
  const KXBSP_Stage& s = *stage;
  const float t = KXBSP_Globals.ShaderClock / kTicksPerSecond;

  bool lightmapStage = false;
  if (g.MethodSetStates) {
    SelectStagePicture(device, material->Texture);
    if (KXBSP_Globals.CurrentStage < kLastLightmapStage && s.NumFrames == 0) {
      // Lightmaps are made for stage 1; this stage shows one on stage 0
      // with the lightmap coordinates.
      SelectOnStageZero(material->Texture);
      device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
      lightmapStage = true;
    }
    g.LastMethodMaterial = material;
    if (g.D3DPipeline) {
      device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
      device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
      SetCullMode(device, material);
    }
    g.LastMethodState = -1;
  }

  if (s.AlphaTest == KXBSP_ALPHA_NONE) {
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  } else {
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  }

  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  if (s.ColorSource == KXBSP_RGB_VERTEX) {
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  } else {
    DWORD factor = kWhite;
    if (s.ColorSource >= KXBSP_RGB_SINE && s.ColorSource <= KXBSP_RGB_TRIANGLE)
      factor = WaveGrey(s, t) * 0x01010101u;
    device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
  }
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

  device->SetRenderState(D3DRS_ZWRITEENABLE, s.DepthWrite);
  if (!g.DepthFunctionLock) device->SetRenderState(D3DRS_ZFUNC, (DWORD)s.DepthFunc);

  switch (s.AlphaTest) {
    case KXBSP_ALPHA_GT0:
      device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      device->SetRenderState(D3DRS_ALPHAREF, 0);
      device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
      break;
    case KXBSP_ALPHA_GE128:
      device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      device->SetRenderState(D3DRS_ALPHAREF, 128);
      device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
      break;
    default: device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE); break;
  }
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);

  if (g.D3DPipeline) SetTextureMatrix(device, s, t);

  if (g.CanAlphaBlend) {
    // A stage that replaces what is there draws unblended, a lightmap stage
    // first of all: the scripts that put the lightmap first multiply the
    // picture onto it in their next stage.
    if (s.SourceBlend == D3DBLEND_ONE && s.DestBlend == D3DBLEND_ZERO) {
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    } else if (lightmapStage) {
      // The lightmap multiplies what the earlier stages drew.
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
      device->SetRenderState(D3DRS_TEXTUREFACTOR, kWhite);
    } else {
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetRenderState(D3DRS_SRCBLEND, (DWORD)s.SourceBlend);
      device->SetRenderState(D3DRS_DESTBLEND, (DWORD)s.DestBlend);
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    }
  }
  g.LastMethodState = KXBSP_STAGE_MARKER;
}
