// The rendering-method table, its registration and the start-up
// registration of the built-in method ids.
#include "KX_RenderMethods.h"

#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_MethodBump.h"
#include "KX_MethodFog.h"
#include "KX_MethodModulate.h"
#include "KX_MethodPixelShader.h"
#include "KX_MethodPlain.h"
#include "KX_MethodHighlight.h"
#include "KX_RenderMethodsInternal.h"
#include "KX_Surface.h"
#include "KX_Texture.h"
#include "KX_TextureFormats.h"

// Fills a 256-slot table of drawing functions, indexed by method id, and lets the device settle
// which form of a method a slot keeps. Start-up empties the slots, installs the built-in methods,
// puts a scratch material, vertices and textures into KX_Globals, and then hands over to
// KX_ValidateMethodsByClass. Pass counts, pass flags and translucent flags sit in
// KX_Globals.MethodTables under the same ids. Drawing code calls KX_BeginFirstMethodPass to copy a
// slot's pass settings into the current method state. Methods registered before start-up are lost,
// because start-up clears the whole table.
int32_t KX_MethodsInitialized;
KX_RenderMethod KX_LightMethod[256];
KX_PixelShaderRenderMethod KX_PixelShaderMethod;

// Gives the address of the flag, not its value, so a caller that writes 0 through it makes the
// next KX_InitializeRenderMethods do its work again.
int32_t* KX_GetMethodsInitialized(void) { return &KX_MethodsInitialized; }

namespace {

// Must equal the length of KX_LightMethod, since the range checks here rely on it. Ids 134-255
// have no built-in method and start out null.
constexpr int32_t kMethodSlots = 256;
constexpr int32_t kValidationTextureSize = 8;
// Room in a texture table made only for the validation textures.
constexpr int32_t kValidationTableSize = 5;

// A row's position in kBuiltIn is its method id, so inserting or removing a row shifts every later
// id, and the property codes, indexed by the same ids, would no longer match.
struct BuiltInMethod {
  KX_RenderMethod Method;
  int32_t Translucent;
};

// Ids 1-133 in order, after the empty slot 0.
const BuiltInMethod kBuiltIn[kKX_BuiltInMethodIds] = {
    {nullptr, 0},
    {KX_LightFunc_WIRE, 0},           {KX_LightFunc_CFLAT, 0},          {KX_LightFunc_FLAT, 0},
    {KX_LightFunc_CGOURAUD, 0},       {KX_LightFunc_GOURAUD, 0},        {KX_LightFunc_DECAL, 0},
    {KX_LightFunc_XDECAL, 1},         {KX_LightFunc_DECAL, 0},          {KX_LightFunc_DECAL, 0},
    {KX_LightFunc_XDECAL, 1},         {KX_LightFunc_XDECAL, 1},         {KX_LightFunc_CFLATTEXT, 0},
    {KX_LightFunc_XCFLATTEXT, 1},     {KX_LightFunc_CFLATTEXT, 0},      {KX_LightFunc_CFLATTEXT, 0},
    {KX_LightFunc_XCFLATTEXT, 1},     {KX_LightFunc_XCFLATTEXT, 1},     {KX_LightFunc_FLATTEXT, 0},
    {KX_LightFunc_FLATTEXT, 0},       {KX_LightFunc_XFLATTEXT, 1},      {KX_LightFunc_XFLATTEXT, 1},
    {KX_LightFunc_FLATTEXT, 0},       {KX_LightFunc_XFLATTEXT, 1},      {KX_LightFunc_CGOURAUDTEXT, 0},
    {KX_LightFunc_XCGOURAUDTEXT, 1},  {KX_LightFunc_CGOURAUDTEXT, 0},   {KX_LightFunc_CGOURAUDTEXT, 0},
    {KX_LightFunc_XCGOURAUDTEXT, 1},  {KX_LightFunc_XCGOURAUDTEXT, 1},  {KX_LightFunc_GOURAUDTEXT, 0},
    {KX_LightFunc_XGOURAUDTEXT, 1},   {KX_LightFunc_GOURAUDTEXT, 0},    {KX_LightFunc_GOURAUDTEXT, 0},
    {KX_LightFunc_XGOURAUDTEXT, 1},   {KX_LightFunc_XGOURAUDTEXT, 1},   {KX_LightFunc_TRANSTEXT, 1},
    {KX_LightFunc_XTRANSTEXT, 1},     {KX_LightFunc_TRANSTEXT, 1},      {KX_LightFunc_TRANSTEXT, 1},
    {KX_LightFunc_XTRANSTEXT, 1},     {KX_LightFunc_XTRANSTEXT, 1},     {KX_LightFunc_CGOURAUD, 0},
    {KX_LightFunc_GOURAUD, 0},        {KX_LightFunc_DECAL, 0},          {KX_LightFunc_DECAL, 0},
    {KX_LightFunc_XDECAL, 1},         {KX_LightFunc_XDECAL, 1},         {KX_LightFunc_CFLATTEXT, 0},
    {KX_LightFunc_CFLATTEXT, 0},      {KX_LightFunc_XCFLATTEXT, 1},     {KX_LightFunc_XCFLATTEXT, 1},
    {KX_LightFunc_FLATTEXT, 0},       {KX_LightFunc_FLATTEXT, 0},       {KX_LightFunc_XFLATTEXT, 1},
    {KX_LightFunc_XFLATTEXT, 1},      {KX_LightFunc_CGOURAUDTEXT, 0},   {KX_LightFunc_CGOURAUDTEXT, 0},
    {KX_LightFunc_XCGOURAUDTEXT, 1},  {KX_LightFunc_XCGOURAUDTEXT, 1},  {KX_LightFunc_GOURAUDTEXT, 0},
    {KX_LightFunc_GOURAUDTEXT, 0},    {KX_LightFunc_XGOURAUDTEXT, 1},   {KX_LightFunc_XGOURAUDTEXT, 1},
    {KX_LightFunc_TRANSTEXT, 1},      {KX_LightFunc_TRANSTEXT, 1},      {KX_LightFunc_XTRANSTEXT, 1},
    {KX_LightFunc_XTRANSTEXT, 1},     {KX_LightFunc_FLAT, 1},           {KX_LightFunc_LIGHTMAPA, 1},
    {KX_LightFunc_LIGHTMAPM, 1},      {KX_LightFunc_TRANSGOUR, 1},      {KX_LightFunc_TRANSGOURTEX, 1},
    {KX_LightFunc_RGBGOUR, 0},        {KX_LightFunc_RGBTEX, 0},         {KX_LightFunc_RGBGOUR_DYN, 0},
    {KX_LightFunc_RGBTEX_DYN, 0},
    // 77-95: fogged methods.
    {KX_LightFunc_FOG_GOURAUD, 0},              {KX_LightFunc_FOG_DECAL, 0},
    {KX_LightFunc_FOG_XDECAL, 1},               {KX_LightFunc_FOG_FLAT_TEXTURED, 0},
    {KX_LightFunc_FOG_XFLAT_TEXTURED, 1},       {KX_LightFunc_FOG_GOURAUD_TEXTURED, 0},
    {KX_LightFunc_FOG_XGOURAUD_TEXTURED, 1},    {KX_LightFunc_FOG_TRANSLUCENT_TEXTURED, 0},
    {KX_LightFunc_FOG_XTRANSLUCENT_TEXTURED, 1}, {KX_LightFunc_FOG_LIGHTMAPA, 1},
    {KX_LightFunc_FOG_TRANSLUCENT_GOURAUD, 1},  {KX_LightFunc_FOG_TRANSGOURTEX, 1},
    {KX_LightFunc_FOG_RGB_GOURAUD, 0},          {KX_LightFunc_FOG_RGB_TEXTURED, 0},
    {KX_LightFunc_FOG_RGB_GOURAUD_DYN, 0},      {KX_LightFunc_FOG_RGB_TEXTURED_DYN, 0},
    {KX_LightFunc_WATER_SPECIAL, 1},            {KX_LightFunc_FOG_WATER_SPECIAL, 1},
    {KX_LightFunc_FOG_LIGHTMAPM, 1},
    // 96-106: bump methods.
    {KX_LightFunc_GOURTEX_BUMP_ADD, 0}, {KX_LightFunc_GOURTEX_BUMP_MOD, 0},
    {KX_LightFunc_GOURTEX_BUMP_MOD2X, 0}, {KX_LightFunc_GOURTEX_BUMP_MOD4X, 0},
    {KX_LightFunc_RGBTEX_BUMP_ADD, 0}, {KX_LightFunc_RGBTEX_BUMP_MOD, 0},
    {KX_LightFunc_RGBTEX_BUMP_MOD2X, 0}, {KX_LightFunc_RGBTEX_BUMP_MOD4X, 0},
    {KX_LightFunc_TRANSTEX_BUMP_ADD, 0}, {KX_LightFunc_LIGHTMAP_ADD_BUMP_ADD, 0},
    {KX_LightFunc_RIPPLE_BUMP, 0},
    // 107-112: specular and modulate methods.
    {KX_LightFunc_GOURTEX_SPEC_ADD, 0}, {KX_LightFunc_RGBTEX_SPEC_ADD, 0}, {KX_LightFunc_GOURAUD_SPEC_ADD, 0},
    {KX_LightFunc_GOURTEX_MODULATE, 0}, {KX_LightFunc_RGBTEX_MODULATE, 0}, {KX_LightFunc_TEX_MODULATE, 0},
    // 113-123: fogged bump methods.
    {KX_LightFunc_FOG_GOURTEX_BUMP_ADD, 0}, {KX_LightFunc_FOG_GOURTEX_BUMP_MOD, 0},
    {KX_LightFunc_FOG_GOURTEX_BUMP_MOD2X, 0}, {KX_LightFunc_FOG_GOURTEX_BUMP_MOD4X, 0},
    {KX_LightFunc_FOG_RGBTEX_BUMP_ADD, 0}, {KX_LightFunc_FOG_RGBTEX_BUMP_MOD, 0},
    {KX_LightFunc_FOG_RGBTEX_BUMP_MOD2X, 0}, {KX_LightFunc_FOG_RGBTEX_BUMP_MOD4X, 0},
    {KX_LightFunc_FOG_TRANSTEX_BUMP_ADD, 0}, {KX_LightFunc_FOG_LIGHTMAP_ADD_BUMP_ADD, 0},
    {KX_LightFunc_FOG_RIPPLE_BUMP, 0},
    // 124-129: fogged specular and modulate methods.
    {KX_LightFunc_FOG_GOURTEX_SPEC_ADD, 0}, {KX_LightFunc_FOG_RGBTEX_SPEC_ADD, 0},
    {KX_LightFunc_FOG_GOURAUD_SPEC_ADD, 0}, {KX_LightFunc_FOG_GOURTEX_MODULATE, 0},
    {KX_LightFunc_FOG_RGBTEX_MODULATE, 0}, {KX_LightFunc_FOG_TEX_MODULATE, 0},
    // 130, 131: texture bump methods; 132 trees; 133 texture blend.
    {KX_LightFunc_TEX_BUMP_MOD, 0}, {KX_LightFunc_TEX_BUMP_DOT3_MOD, 0},
    {KX_LightFunc_TREES, 0}, {KX_LightFunc_TEX_BLEND, 0},
};

// What the validation draws with: a blank material and three blank vertices.
KX_Material g_validationMaterial;
// Start-up leaves the addresses of these vertices and of the material in KX_Globals, so both need
// static lifetime.
KX_TransformedVertex g_validationVertices[3];

// One row of the start-up texture plan: the first four fields are the request, the last two the
// outcome. Index 0 can also come from a successful add, so Created alone tells whether there is a
// texture to delete.
struct ValidationTexture {
  const char* Name;
  int32_t Stage;
  int32_t Kind;
  bool Wanted;
  bool Created;
  int32_t Index;  // 0 when not created
};

// Creates one validation texture from a blank 8 x 8 R5G6B5 surface.
void CreateValidationTexture(ValidationTexture& t) {
  // An unwanted texture keeps Created false and Index 0, the same outcome as a failed add.
  if (!t.Wanted) return;
  // Stage and format are global settings that apply to the texture added next, so both must be set
  // before KX_AddTexture.
  KX_SetTextureStage(t.Stage);
  KX_SetTextureFormat(t.Kind);
  KX_Surface* surface = KX_AllocateSurface(kValidationTextureSize, kValidationTextureSize, D3DFMT_R5G6B5);
  const int32_t index = KX_AddTexture(t.Name, surface);
  if (index < 0) return;
  t.Created = true;
  t.Index = index;
}

}  // namespace

// Copies the slot's pass count and flag into the current method state, so later changes to the
// tables show only after another call.
void KX_BeginFirstMethodPass(int32_t id) {
  KX_GlobalsRecord& g = KX_Globals;
  g.MethodPass = 1;
  // Slot 0 counts as no method here. For it and for ids outside the table the pass becomes 1, but
  // the count and flag of the previous method stay.
  if (id <= 0 || id >= kMethodSlots) return;
  g.MethodPassCount = g.MethodTables.PassCount[id];
  g.MethodPassFlag = g.MethodTables.PassFlag[id];
}

int32_t KX_RegisterRenderMethod(int32_t id, KX_RenderMethod method, int32_t translucent) {
  // The id comes back unchanged even when it is refused, so the return value does not show whether
  // anything was stored. A null method is accepted and empties the slot.
  if (id < 0 || id >= kMethodSlots) return id;
  KX_LightMethod[id] = method;
  KX_Globals.MethodTables.Translucent[id] = translucent;
  return id;
}

// There is one pixel-shader method for all materials, so each call replaces the previous one.
void KX_RegisterPixelShaderRenderMethod(KX_PixelShaderRenderMethod method) { KX_PixelShaderMethod = method; }

void KX_InitializeRenderMethods(void) {
  if (KX_MethodsInitialized) return;
  // Set before the work starts, so a nested call returns at once.
  KX_MethodsInitialized = 1;

  KX_GlobalsRecord& g = KX_Globals;
  for (int32_t id = 0; id < kMethodSlots; ++id) {
    KX_RegisterRenderMethod(id, nullptr, 0);
    // One pass is the default for a slot; validation may later store a candidate's own count.
    g.MethodTables.PassCount[id] = 1;
  }
  KX_RegisterPixelShaderRenderMethod(KX_RenderMethodPixelShader);
  // Starts at 1, so slot 0 stays null.
  for (int32_t id = 1; id < kKX_BuiltInMethodIds; ++id)
    KX_RegisterRenderMethod(id, kBuiltIn[id].Method, kBuiltIn[id].Translucent);

  // The validation context.
  g_validationMaterial = KX_Material{};
  g.MethodMaterial = &g_validationMaterial;
  g.LastMethodMaterial = &g_validationMaterial;
  g.LastMethodState = 0;
  g.MethodSetStates = 1;
  g.MethodLightVertices = 0;
  // Remembers who made the texture table. When the program already had one, only the validation
  // textures may be removed at the end, not the whole table.
  const bool ownTable = g.Textures == nullptr;
  if (ownTable) KX_AllocTextures(kValidationTableSize);

  // The validation textures are stamped with their own stages; textures
  // loaded later must not inherit the last of them.
  const int32_t stage = g.TextureStage;
  // Decides which textures are made. With 2 simultaneous textures, valid1 and valid2 are wanted,
  // valid3 is not, and valid4 is wanted only if the device format index for V8U8 is not negative.
  const int32_t simultaneous = KX_Settings.MaxSimultaneousTextures;
  ValidationTexture textures[] = {
      {"valid1", 0, 0, true, false, 0},
      {"valid2", 1, 0, simultaneous > 1, false, 0},
      {"valid3", 2, 0, simultaneous > 2, false, 0},
      {"valid4", 1, KX_BASE_V8U8, simultaneous > 1 && g.FormatV8U8 >= 0, false, 0},
  };
  for (ValidationTexture& t : textures) CreateValidationTexture(t);

  // A texture that was skipped or failed has Index 0, so its stage names texture 0 and not a
  // negative index. With 1 simultaneous texture both stage entries are 0.
  g_validationMaterial.Texture = textures[0].Index;
  g_validationMaterial.StageTextures[0] = textures[1].Index;
  g_validationMaterial.StageTextures[1] = textures[2].Index;
  g.MethodUVSetCount = 2;
  KX_SelectTextureStages(&g_validationMaterial);
  for (int i = 0; i < 3; ++i) g.MethodVertices[i] = &g_validationVertices[i];
  // valid4 may have left the bump format set. The format goes back to 0 whatever it was before,
  // while the stage returns to its saved value.
  KX_SetTextureFormat(0);
  KX_SetTextureStage(stage);

  // The bump texture travels separately because it takes the first stage only when the bump ids
  // are reached. All validation textures must still exist during this call, since the methods run
  // with them bound.
  KX_ValidateMethodsByClass(&g_validationMaterial, textures[3].Index);

  // Testing Created keeps a skipped entry, whose Index is 0, from deleting texture 0.
  for (const ValidationTexture& t : textures)
    if (t.Created) KX_DeleteTextureByIndex(t.Index);
  if (ownTable) KX_DeleteAllTextures();
}
