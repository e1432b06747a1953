// Start-up validation of rendering methods: each method id keeps the first
// of its candidates that the device can draw in the passes it asks for.
#include <d3d8.h>

#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_RenderMethodsInternal.h"
#include "KX_Texture.h"

namespace {

// The value a test counts as when the device can apply only one texture at
// a time and the method draws in one pass.
constexpr HRESULT kSingleTextureRefusal = 1;

struct ResultName {
  HRESULT Result;
  const char* Text;
};

const ResultName kResultNames[] = {
    {D3D_OK, "D3D_OK"},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "Unsupported color op"},
    {D3DERR_UNSUPPORTEDCOLORARG, "Unsupported color arg"},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "Unsupported alpha op"},
    {D3DERR_UNSUPPORTEDALPHAARG, "Unsupported alpha arg"},
    {D3DERR_TOOMANYOPERATIONS, "Too many texture ops"},
    {D3DERR_WRONGTEXTUREFORMAT, "Incompatible texture formats"},
    {D3DERR_CONFLICTINGRENDERSTATE, "Conflicting render state"},
};

void SetSlot(int32_t id, KX_RenderMethod method, int32_t passes, int32_t skip) {
  KX_RegisterRenderMethod(id, method, 0);
  KX_Globals.MethodTables.PassCount[id] = passes;
  KX_Globals.MethodTables.PassFlag[id] = skip;
}

// Runs the method in slot id once with its states applied and asks the
// device whether it can draw them; true when it can.
bool TestSlot(int32_t id) {
  KX_GlobalsRecord& g = KX_Globals;
  const KX_RenderMethod method = KX_LightMethod[id];
  if (!method) {
    KX_FatalError("Rendering Method function not set", " ");
    return false;
  }
  g.MethodId = id;
  KX_BeginFirstMethodPass(id);
  method();
  g.LastMethodState = 0;
  DWORD passes = 0;
  HRESULT result = g.Device ? g.Device->ValidateDevice(&passes) : D3DERR_INVALIDCALL;
  // The next candidate binds the validation material's textures itself.
  g.LastMethodMaterial = nullptr;
  if (KX_Settings.SingleTextureOnly && g.MethodTables.PassCount[id] == 1) result = kSingleTextureRefusal;
  KX_LOG("res = %s, passes = %i", KX_ValidationResultName(result), int(passes));
  return result == D3D_OK;
}

}  // namespace

const char* KX_ValidationResultName(HRESULT result) {
  for (const ResultName& r : kResultNames)
    if (r.Result == result) return r.Text;
  return "Unknown Error Code";
}

void KX_ValidateRenderMethod(KX_Material* material, int32_t id, KX_RenderMethod candidate1,
                             KX_RenderMethod candidate2, KX_RenderMethod candidate3, int32_t passes1,
                             int32_t passes2, int32_t passes3, int32_t skip1, int32_t skip2, int32_t skip3) {
  if (id < 0 || id > 255) return;
  KX_SelectTextureStages(material);
  KX_Globals.MethodTables.PassCount[id] = 1;
  KX_Globals.MethodTables.PassFlag[id] = 0;
  if (TestSlot(id)) return;

  const struct {
    KX_RenderMethod Method;
    int32_t Passes, Skip;
  } tested[] = {{candidate1, passes1, skip1}, {candidate2, passes2, skip2}};
  for (const auto& c : tested) {
    if (!c.Method) return;
    SetSlot(id, c.Method, c.Passes, c.Skip);
    if (TestSlot(id)) return;
  }
  if (candidate3) SetSlot(id, candidate3, passes3, skip3);
}

void KX_CopyRenderMethod(int32_t destination, int32_t source) {
  if (destination < 0 || destination > 255 || source < 0 || source > 255) return;
  KX_MethodTables& t = KX_Globals.MethodTables;
  SetSlot(destination, KX_LightMethod[source], t.PassCount[source], t.PassFlag[source]);
}
