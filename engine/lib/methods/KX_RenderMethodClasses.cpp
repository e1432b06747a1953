// Start-up choice of the two-texture methods by device class: three-stage
// devices take their fx and two-pass members directly, every other device
// validates the candidate lists; the bump ids are validated with a bump map,
// or without V8U8 copied from their plain twins.
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodPlain.h"
#include "KX_MethodModulate.h"
#include "KX_MethodHighlight.h"
#include "KX_RenderMethodsInternal.h"
#include "KX_Texture.h"

namespace {

// A three-stage device: exactly three blend stages and two textures at once.
constexpr int32_t kThreeStageBlendStages = 3;
constexpr int32_t kThreeStageTextures = 2;

// The candidates of ids First to Last, each validated in turn.
struct Candidates {
  int32_t First, Last;
  KX_RenderMethod Method[3];
  int32_t Passes[3];
  int32_t Skip = 0;
};

// Specular: X (1), X2pass (2), X2pass (2). Mod: X (1), Xfx (1), X2pass (2).
constexpr Candidates Specular(int32_t id, KX_RenderMethod x, KX_RenderMethod twoPass, int32_t skip = 0) {
  return {id, id, {x, twoPass, twoPass}, {1, 2, 2}, skip};
}
constexpr Candidates Mod(int32_t first, int32_t last, KX_RenderMethod x, KX_RenderMethod fx,
                         KX_RenderMethod twoPass, int32_t skip = 0) {
  return {first, last, {x, fx, twoPass}, {1, 1, 2}, skip};
}
constexpr Candidates Tex(int32_t id, int32_t skip) {
  return Mod(id, id, KX_LightFunc_TEX_MODULATE, KX_LightFunc_TEX_MODULATE, KX_LightFunc_TEX_MODULATE2pass, skip);
}
// The translucent bump members fall back to their single-texture kin.
constexpr Candidates Same(int32_t id, KX_RenderMethod x) { return {id, id, {x, x, x}, {1, 1, 1}}; }

const Candidates kTexList = Tex(112, 0);
const Candidates kFogTexList = Mod(129, 129, KX_LightFunc_FOG_TEX_MODULATE, KX_LightFunc_FOG_TEX_MODULATE,
                                   KX_LightFunc_FOG_TEX_MODULATE2pass);

const Candidates kFirstList[] = {
    Specular(107, KX_LightFunc_GOURTEX_SPEC_ADD, KX_LightFunc_GOURTEX_SPEC_ADD2pass),
    Specular(108, KX_LightFunc_RGBTEX_SPEC_ADD, KX_LightFunc_RGBTEX_SPEC_ADD2pass),
    Mod(109, 109, KX_LightFunc_GOURAUD_SPEC_ADD, KX_LightFunc_GOURAUD_SPEC_ADDfx,
        KX_LightFunc_GOURAUD_SPEC_ADD2pass),
    Mod(110, 110, KX_LightFunc_GOURTEX_MODULATE, KX_LightFunc_GOURTEX_MODULATEfx,
        KX_LightFunc_GOURTEX_MODULATE2pass),
    Mod(111, 111, KX_LightFunc_RGBTEX_MODULATE, KX_LightFunc_RGBTEX_MODULATEfx, KX_LightFunc_RGBTEX_MODULATE2pass),
    kTexList,
    Specular(124, KX_LightFunc_FOG_GOURTEX_SPEC_ADD, KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass),
    Specular(125, KX_LightFunc_FOG_RGBTEX_SPEC_ADD, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass),
    Mod(126, 126, KX_LightFunc_FOG_GOURAUD_SPEC_ADD, KX_LightFunc_FOG_GOURAUD_SPEC_ADDfx,
        KX_LightFunc_FOG_GOURAUD_SPEC_ADD2pass),
    Mod(127, 127, KX_LightFunc_FOG_GOURTEX_MODULATE, KX_LightFunc_FOG_GOURTEX_MODULATEfx,
        KX_LightFunc_FOG_GOURTEX_MODULATE2pass),
    Mod(128, 128, KX_LightFunc_FOG_RGBTEX_MODULATE, KX_LightFunc_FOG_RGBTEX_MODULATEfx,
        KX_LightFunc_FOG_RGBTEX_MODULATE2pass),
    kFogTexList,
};

// The bump list: the bump member, else what its plain twin falls back to,
// drawn without the bump map.
const Candidates kBumpList[] = {
    Specular(96, KX_LightFunc_GOURTEX_SPEC_ADD, KX_LightFunc_GOURTEX_SPEC_ADD2pass, 1),
    Mod(97, 99, KX_LightFunc_GOURTEX_MODULATE, KX_LightFunc_GOURTEX_MODULATEfx, KX_LightFunc_GOURTEX_MODULATE2pass,
        1),
    Specular(100, KX_LightFunc_RGBTEX_SPEC_ADD, KX_LightFunc_RGBTEX_SPEC_ADD2pass, 1),
    Mod(101, 103, KX_LightFunc_RGBTEX_MODULATE, KX_LightFunc_RGBTEX_MODULATEfx, KX_LightFunc_RGBTEX_MODULATE2pass,
        1),
    Tex(130, 1),
    Specular(113, KX_LightFunc_FOG_GOURTEX_SPEC_ADD, KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass, 1),
    Mod(114, 116, KX_LightFunc_FOG_GOURTEX_MODULATE, KX_LightFunc_FOG_GOURTEX_MODULATEfx,
        KX_LightFunc_FOG_GOURTEX_MODULATE2pass, 1),
    Specular(117, KX_LightFunc_FOG_RGBTEX_SPEC_ADD, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass, 1),
    Mod(118, 120, KX_LightFunc_FOG_RGBTEX_MODULATE, KX_LightFunc_FOG_RGBTEX_MODULATEfx,
        KX_LightFunc_FOG_RGBTEX_MODULATE2pass, 1),
};
// Last of the bump list, and the one bump id validated without V8U8.
const Candidates kDot3List = Tex(131, 1);

// The three-stage bump list: the two-pass and fx members in one pass first.
const Candidates kThreeStageBumpList[] = {
    Specular(96, KX_LightFunc_GOURTEX_SPEC_ADD2pass, KX_LightFunc_GOURTEX_SPEC_ADD2pass, 1),
    Mod(97, 99, KX_LightFunc_GOURTEX_MODULATEfx, KX_LightFunc_GOURTEX_MODULATEfx, KX_LightFunc_GOURTEX_MODULATE2pass,
        1),
    Specular(100, KX_LightFunc_RGBTEX_SPEC_ADD2pass, KX_LightFunc_RGBTEX_SPEC_ADD2pass, 1),
    Mod(101, 103, KX_LightFunc_RGBTEX_MODULATEfx, KX_LightFunc_RGBTEX_MODULATEfx, KX_LightFunc_RGBTEX_MODULATE2pass,
        1),
    Tex(130, 1),
    Same(104, KX_LightFunc_TRANSTEXT),
    Same(105, KX_LightFunc_LIGHTMAPA),
    Specular(113, KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass, KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass, 1),
    Mod(114, 116, KX_LightFunc_FOG_GOURTEX_MODULATEfx, KX_LightFunc_FOG_GOURTEX_MODULATEfx,
        KX_LightFunc_FOG_GOURTEX_MODULATE2pass, 1),
    Specular(117, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass, 1),
    Mod(118, 120, KX_LightFunc_FOG_RGBTEX_MODULATEfx, KX_LightFunc_FOG_RGBTEX_MODULATEfx,
        KX_LightFunc_FOG_RGBTEX_MODULATE2pass, 1),
};

// What a three-stage device draws its ids with, untested, in one pass.
const struct {
  int32_t Id;
  KX_RenderMethod Method;
} kThreeStageMembers[] = {
    {107, KX_LightFunc_GOURTEX_SPEC_ADD2pass},      {108, KX_LightFunc_RGBTEX_SPEC_ADD2pass},
    {109, KX_LightFunc_GOURAUD_SPEC_ADDfx},         {110, KX_LightFunc_GOURTEX_MODULATEfx},
    {111, KX_LightFunc_RGBTEX_MODULATEfx},          {124, KX_LightFunc_FOG_GOURTEX_SPEC_ADD2pass},
    {125, KX_LightFunc_FOG_RGBTEX_SPEC_ADD2pass},   {126, KX_LightFunc_FOG_GOURAUD_SPEC_ADDfx},
    {127, KX_LightFunc_FOG_GOURTEX_MODULATEfx},     {128, KX_LightFunc_FOG_RGBTEX_MODULATEfx},
};

// Without the V8U8 format each bump id takes what its plain twin ended with.
const struct {
  int32_t Destination, Source;
} kBumpCopies[] = {
    {96, 107},  {97, 110},  {98, 110},  {99, 110},  {100, 108}, {101, 111}, {102, 111}, {103, 111},
    {130, 112}, {113, 124}, {114, 127}, {115, 127}, {116, 127}, {117, 125}, {118, 128}, {119, 128},
    {120, 128},
};

void Validate(KX_Material* material, const Candidates& c) {
  for (int32_t id = c.First; id <= c.Last; ++id)
    KX_ValidateRenderMethod(material, id, c.Method[0], c.Method[1], c.Method[2], c.Passes[0], c.Passes[1],
                            c.Passes[2], c.Skip, c.Skip, c.Skip);
}

}  // namespace

void KX_ValidateMethodsByClass(KX_Material* material, int32_t bumpTexture) {
  KX_GlobalsRecord& g = KX_Globals;
  const bool threeStage = KX_Settings.MaxBlendStages == kThreeStageBlendStages &&
                          KX_Settings.MaxSimultaneousTextures == kThreeStageTextures;
  if (threeStage) {
    for (const auto& m : kThreeStageMembers) KX_RegisterRenderMethod(m.Id, m.Method, 0);
    Validate(material, kTexList);
    Validate(material, kFogTexList);
  } else {
    for (const Candidates& c : kFirstList) Validate(material, c);
  }
  material->StageTextures[0] = bumpTexture;
  KX_SelectTextureStages(material);
  if (threeStage) {
    // Id 131 is not validated on a three-stage device.
    for (const Candidates& c : kThreeStageBumpList) Validate(material, c);
  } else if (g.FormatV8U8 >= 0) {
    for (const Candidates& c : kBumpList) Validate(material, c);
    Validate(material, kDot3List);
  } else {
    for (const auto& c : kBumpCopies) KX_CopyRenderMethod(c.Destination, c.Source);
    Validate(material, kDot3List);
  }
}
