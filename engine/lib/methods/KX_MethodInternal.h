// Inside the rendering methods: the phase-1 steps and patterns every member
// shares, the state lists they apply, and the phase-2 vertex procedures.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <d3d8.h>

// When a listed state is set: always, only with the hardware pipeline on,
// only when the device blends with Gouraud alpha, or only when it cannot.
enum KX_StateTag : uint8_t { kKX_Always, kKX_Pipe, kKX_Agb, kKX_NoAgb };
enum KX_StateKind : uint8_t { kKX_StageState, kKX_RenderState, kKX_NoTexture };

// One device state of a member's state set.
struct KX_MethodState {
  KX_StateKind Kind;
  KX_StateTag Tag;
  uint8_t Stage;
  uint32_t Name;
  uint32_t Value;
};

constexpr KX_MethodState KX_Tss(uint8_t stage, D3DTEXTURESTAGESTATETYPE name, DWORD value,
                                KX_StateTag tag = kKX_Always) {
  return {kKX_StageState, tag, stage, uint32_t(name), value};
}
constexpr KX_MethodState KX_Rs(D3DRENDERSTATETYPE name, DWORD value, KX_StateTag tag = kKX_Always) {
  return {kKX_RenderState, tag, 0, uint32_t(name), value};
}
// One state list made of pieces, in their order.
template <size_t... N>
constexpr auto KX_JoinStates(const std::array<KX_MethodState, N>&... parts) {
  std::array<KX_MethodState, (N + ...)> out{};
  size_t k = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + k), k += N), ...);
  return out;
}
// The member binds no texture to the stage.
constexpr KX_MethodState KX_NoTexture(uint8_t stage) { return {kKX_NoTexture, kKX_Always, stage, 0, 0}; }

// --- State pieces the members' lists share ---

constexpr KX_MethodState kKX_Stage1Off = KX_Tss(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
constexpr KX_MethodState kKX_ShadeFlat = KX_Rs(D3DRS_SHADEMODE, D3DSHADE_FLAT);
constexpr KX_MethodState kKX_ShadeGouraud = KX_Rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
constexpr KX_MethodState kKX_TestOff = KX_Rs(D3DRS_ALPHATESTENABLE, FALSE);
// With the hardware pipeline: material or vertex colour, lit or not.
constexpr KX_MethodState kKX_PipeMaterial = KX_Rs(D3DRS_COLORVERTEX, FALSE, kKX_Pipe);
constexpr KX_MethodState kKX_PipeVertexColour = KX_Rs(D3DRS_COLORVERTEX, TRUE, kKX_Pipe);
constexpr KX_MethodState kKX_PipeLit = KX_Rs(D3DRS_LIGHTING, TRUE, kKX_Pipe);
constexpr KX_MethodState kKX_PipeUnlit = KX_Rs(D3DRS_LIGHTING, FALSE, kKX_Pipe);
constexpr KX_MethodState kKX_PipeColour1 = KX_Rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, kKX_Pipe);
// Where the device blends with Gouraud alpha.
constexpr KX_MethodState kKX_BlendOff = KX_Rs(D3DRS_ALPHABLENDENABLE, FALSE, kKX_Agb);
constexpr KX_MethodState kKX_BlendOn = KX_Rs(D3DRS_ALPHABLENDENABLE, TRUE, kKX_Agb);
constexpr KX_MethodState kKX_SrcAlpha = KX_Rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, kKX_Agb);
constexpr KX_MethodState kKX_InvSrcAlpha = KX_Rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, kKX_Agb);
constexpr KX_MethodState kKX_AgbTestOn = KX_Rs(D3DRS_ALPHATESTENABLE, TRUE, kKX_Agb);
constexpr KX_MethodState kKX_AgbTestOff = KX_Rs(D3DRS_ALPHATESTENABLE, FALSE, kKX_Agb);
constexpr KX_MethodState kKX_AgbRef1 = KX_Rs(D3DRS_ALPHAREF, 1, kKX_Agb);
constexpr KX_MethodState kKX_AgbGreaterEqual = KX_Rs(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL, kKX_Agb);

// How a member's phase 1 applies its state set.
enum class KX_MethodPattern { States, StatesCull, StatesEnvCull, Material, MaterialUnguarded };

// A member's phase 1: its state-set number, pattern, and its stage and
// render states each in the order they are set; stage states tagged [agb]
// are set after the render states tagged [pipe]. FogOff turns device fog off
// on every call that applies states, between the material and state steps.
struct KX_MethodStateSet {
  int32_t Number;
  KX_MethodPattern Pattern;
  std::span<const KX_MethodState> Stages;
  std::span<const KX_MethodState> Render;
  bool FogOff = false;
};

// --- Phase 1 ---

// Applies the member's phase 1 on the current method context.
void KX_MethodPhase1(const KX_MethodStateSet& set);
// Sets the member's states that the device and pipeline flags call for.
void KX_ApplyMethodStates(const KX_MethodStateSet& set);
// Sets the listed states that the device and pipeline flags call for, in the
// order listed.
void KX_ApplyMethodStateList(std::span<const KX_MethodState> states);
// Binds the current material's textures, remembers the material, then the
// environment and cull steps.
void KX_MethodMaterialStep(void);
// Texture coordinates of the stage from camera-space normals when the
// material environment-maps it, else coordinate set texCoordIndex.
void KX_MethodEnvironmentStage(int32_t stage, DWORD texCoordIndex);
// The environment step of stage 0 (hardware pipeline only).
void KX_MethodEnvironmentStep(void);
// The cull mode for the current material (hardware pipeline only).
void KX_MethodCullStep(void);
// The cull mode for the current material, whatever the pipeline.
void KX_MethodSetCullMode(void);

// --- Phase 2 ---

void KX_MethodWhite(void);
void KX_MethodMaterialColour(void);
void KX_MethodShadedColour(void);
void KX_MethodCornerShades(void);
void KX_MethodCornerColours(void);
void KX_MethodFlatLighting(void);
// Lights each vertex not yet lit for the material; with relitShaded a vertex
// that took a corner shade is marked for relighting by the next face.
void KX_MethodVertexLighting(bool relitShaded);
// Vertex lighting that also writes the material's alpha with each colour.
void KX_MethodVertexLightingAlpha(void);
// Adds each vertex's light to its colour and marks it for relighting;
// MethodFrontLightOnly comes from the face unless frontFromFace is false.
void KX_MethodDynamicLights(bool frontFromFace = true);
void KX_MethodAlpha(float alpha);
void KX_MethodMaterialAlpha(void);
void KX_MethodFaceUV(void);
// Environment coordinates of vertex i from its camera-space normal by axis;
// false (nothing written) for an axis outside 0-2.
bool KX_MethodEnvironmentCoordinates(uint8_t axis, int i, float* u, float* v);
// Adds the face's corner shade i times the material colour to
// MethodLitColor (when above 0) and limits the channels.
void KX_MethodAddShade(int i);
void KX_MethodEnvironmentUV(void);
// Environment coordinates for an environment-mapped material, else the
// face's.
void KX_MethodUV(void);
void KX_MethodFogFade(void);

// The limits of a lit colour channel.
constexpr float kKX_MaxChannel = 255.0f;
constexpr float kKX_MinChannel = 1.0f;
// Limits each channel of MethodLitColor to 255 and then to 1.
void KX_ClampMethodColour(void);

// Sets MethodFrontLightOnly from the face's two-sided lighting flag.
void KX_MethodSetFrontLightOnly(void);
