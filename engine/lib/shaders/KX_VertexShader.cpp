// The engine's vertex-shader list: records, creation through the shader
// assembler and the device, reset re-creation, and the constant kinds.
#include "KX_VertexShader.h"

#include <d3d8.h>
#include <d3dx8.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "KX_Camera.h"
#include "KX_Cg.h"
#include "KX_Globals.h"
#include "KX_Light.h"
#include "KX_Log.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_ShaderInternal.h"
#include "KX_VertexBuffer.h"

// Keeps a linked list of vertex-shader records and turns each one into a device shader: its source
// is assembled, paired with a declaration, and the resulting handle stored in the record, where 0
// means none. Cg records go to their own compiler instead. Before drawing, constants are built
// from lights, transforms, camera, material and fog into this shared array, then sent from it to
// the device. Releasing drops only the handles and keeps the records, so restoring can rebuild
// every shader from its stored text.
float KX_VShader_Constants[96][4];

// Returns a pointer to the first row, so callers index it as [register][component] and write into
// the same storage that the builder uses.
float (*KX_GetVShader_Constants(void))[4] { return KX_VShader_Constants; }

namespace {

constexpr int32_t kVertexRegisters = 96;
constexpr int32_t kMatrixRows = 4;
constexpr uint32_t kShaderVersion10 = D3DVS_VERSION(1, 0);
constexpr char kCompilerCaption[] = "Vertex Shader Compiler Error";

// Built-in declarations for 1-8 texture coordinate sets, made once.
DWORD g_builtInDecls[8][4 + 8 + 1];  // stream, three registers, n pairs, end
bool g_builtInsMade = false;

// Fills the table on first use. Each row has 13 tokens, which the 8-set declaration uses exactly:
// 4 fixed, 8 coordinate pairs and the end token.
void MakeBuiltIns() {
  if (g_builtInsMade) return;
  for (int n = 1; n <= 8; ++n) {
    DWORD* d = g_builtInDecls[n - 1];
    int k = 0;
    d[k++] = D3DVSD_STREAM(0);
    d[k++] = D3DVSD_REG(0, D3DVSDT_FLOAT3);
    d[k++] = D3DVSD_REG(1, D3DVSDT_FLOAT3);
    d[k++] = D3DVSD_REG(2, D3DVSDT_D3DCOLOR);
    // Coordinate sets start at register 3, after position, normal-sized triple and colour; n = 2
    // takes registers 3 and 4 and puts the end token at index 6.
    for (int t = 0; t < n; ++t) d[k++] = D3DVSD_REG(DWORD(3 + t), D3DVSDT_FLOAT2);
    d[k] = D3DVSD_END();
  }
  g_builtInsMade = true;
}

// Direct3D matrices multiply row vectors, so transposing puts each column in one register, where a
// shader can form each output component with a single dot product.
void Transposed(const D3DXMATRIX& m, float out[4][4]) {
  D3DXMATRIX t;
  D3DXMatrixTranspose(&t, &m);
  std::memcpy(out, &t, sizeof(t));
}

void Plain(const D3DXMATRIX& m, float out[4][4]) { std::memcpy(out, &m, sizeof(m)); }

// The record's Cg part goes with it; its compiled program belongs to the Cg
// context, which frees it.
void FreeCgRecord(KX_VertexShader* s) {
  if (!s->Cg) return;
  // The names are separate allocations, so they must go while the record that points to them still
  // exists.
  for (KX_CgBinding& b : s->Cg->Bindings) std::free(b.Name);
  std::free(s->Cg);
  s->Cg = nullptr;
}

}  // namespace

// The call blocks until the user closes the box.
void KX_ShaderBox(const char* text, const char* caption) {
  MessageBoxA(KX_Globals.GameWindow, text, caption, MB_OK | MB_SYSTEMMODAL | MB_SETFOREGROUND);
}

// A failed creation stores 0, so later release and free passes do not try to delete a handle that
// was never made.
void KX_StoreShaderHandle(HRESULT hr, DWORD handle, uint32_t* field) {
  *field = SUCCEEDED(hr) ? handle : 0;
  if (FAILED(hr)) KX_ShaderBox("Invalid Shader!", KX_getErrorString(hr));
}

// Returns 1 on success and 0 on failure. A stored length of 101 assembles 100 bytes. Either buffer
// may be set on return, and the caller must release both, whatever the result.
int32_t KX_TranslateShaderText(const char* source, int32_t length, LPD3DXBUFFER* code, LPD3DXBUFFER* errors) {
  // The stored length counts a terminator; a record with no text (length 0 or
  // a null source) translates an empty text rather than wrapping the length.
  const UINT bytes = (source && length > 1) ? UINT(length - 1) : 0;
  return SUCCEEDED(D3DXAssembleShader(source ? source : "", bytes, 0, nullptr, code, errors)) ? 1 : 0;
}

void KX_ReleaseBuffers(LPD3DXBUFFER code, LPD3DXBUFFER errors) {
  if (code) code->Release();
  if (errors) errors->Release();
}

// Builds one constant into the slots of its register; returns the number of
// registers built (0 for kinds that send nothing or a register out of range).
int32_t KX_BuildShaderConstant(const KX_ShaderConstant& c) {
  const int32_t kind = c.Kind;
  const bool matrix = (kind >= 26 && kind <= 31) || kind == 38;
  // A matrix fills four consecutive registers, so 92 is the last register it may start at; a
  // single constant may use 95.
  const int32_t span = matrix ? kMatrixRows : 1;
  // Registers come from model files: one outside the 96 slots would write past them.
  if (c.Register < 0 || c.Register + span > kVertexRegisters) return 0;
  float* s = KX_VShader_Constants[c.Register];
  auto& g = KX_Globals;
  const KX_LightList& lights = g.SceneLights;
  // Gives null for a missing array or an index past the allocated lights; the constant is then not
  // sent and the device register keeps its earlier value.
  auto light = [&](int32_t i) -> const KX_Light* {
    return (lights.LightArray && i >= 0 && i < lights.NumAllocated) ? &lights.LightArray[i] : nullptr;
  };
  if (kind >= 1 && kind <= 24) {
    // Kinds 1-24 are three groups of eight lights: direction, colour, position. Kind 10 gives
    // group 9 / 8 = 1 and light 9 % 8 = 1, the colour of the second light. Only three floats are
    // written; the fourth keeps what the slot held.
    const int32_t group = (kind - 1) / 8;
    const KX_Light* l = light((kind - 1) % 8);
    if (!l) return 0;
    const float* v = group == 0 ? l->ViewDirection : group == 1 ? l->LightColor : l->Position;
    s[0] = v[0], s[1] = v[1], s[2] = v[2];
    return 1;
  }
  if (kind == 25) {
    std::memcpy(s, c.Value, sizeof(c.Value));
    return 1;
  }
  if (matrix) {
    IDirect3DDevice8* d = g.Device;
    if (!d) return 0;
    D3DXMATRIX world, view, projection, product;
    // The transforms are read back from the device, so they must be set before the constants are
    // built.
    d->GetTransform(D3DTS_WORLD, &world);
    d->GetTransform(D3DTS_VIEW, &view);
    d->GetTransform(D3DTS_PROJECTION, &projection);
    float(*out)[4] = reinterpret_cast<float(*)[4]>(s);
    switch (kind) {
      case 26:
        // With row vectors the order is world, then view, then projection; swapping the factors
        // would give a different transform.
        D3DXMatrixMultiply(&product, &world, &view);
        D3DXMatrixMultiply(&product, &product, &projection);
        Transposed(product, out);
        break;
      case 27: Transposed(world, out); break;
      case 28: Transposed(view, out); break;
      case 29: Transposed(projection, out); break;
      case 30: Plain(world, out); break;
      case 31:
        D3DXMatrixMultiply(&product, &world, &view);
        Transposed(product, out);
        break;
      default:  // 38
        D3DXMatrixMultiply(&product, &world, &view);
        Plain(product, out);
        break;
    }
    return kMatrixRows;
  }
  switch (kind) {
    case 32: {
      const KX_Camera* cam = g.ActiveCamera;
      s[0] = cam ? cam->Source[0] : 0.0f;
      s[1] = cam ? cam->Source[1] : 0.0f;
      s[2] = cam ? cam->Source[2] : 0.0f;
      s[3] = 0.0f;
      return 1;
    }
    case 33:
      s[0] = s[1] = s[2] = s[3] = 0.0f;
      return 1;
    case 36: {
      const KX_Material* m = g.MethodMaterial;
      constexpr float kByte = 1.0f / 255.0f;
      // Colour components are scaled from 0-255 to 0-1, so 51 becomes 0.2; without a material the
      // constant is black.
      s[0] = m ? m->Color[0] * kByte : 0.0f;
      s[1] = m ? m->Color[1] * kByte : 0.0f;
      s[2] = m ? m->Color[2] * kByte : 0.0f;
      s[3] = 0.0f;
      return 1;
    }
    case 37:
      s[0] = KX_Settings.FogStart;
      s[1] = KX_Settings.FogEnd;
      s[2] = 1.0f / (KX_Settings.FogEnd - KX_Settings.FogStart);
      s[3] = 0.0f;
      return 1;
    default:  // 34, 35 and unknown kinds send nothing
      return 0;
  }
}

KX_VertexShader* KX_AllocateVertexShader(void) { return KX_AppendShaderRecord(KX_Globals.VertexShaderList); }

KX_VertexShader* KX_FindVertexShader(const char* name) { return KX_FindShaderRecord(KX_Globals.VertexShaderList, name); }

// Overwrites the stored handle without deleting the old one, so a live device shader has to be
// deleted first, as KX_ReleaseVertexShaders does. A null declaration returns early and leaves the
// record unchanged, for Cg records too.
void KX_InitializeVertexShader(KX_VertexShader* shader, const DWORD* declaration) {
  if (!shader || !declaration) return;
  if (shader->IsCg) {
    KX_InitializeCgShader(shader->Cg, shader->Source, shader->Name);
    return;
  }
  LPD3DXBUFFER code = nullptr, errors = nullptr;
  if (!KX_TranslateShaderText(shader->Source, shader->SourceLength, &code, &errors)) {
    // Assembly can fail without an error buffer; the box then shows the shader's name instead.
    KX_ShaderBox(errors ? static_cast<const char*>(errors->GetBufferPointer()) : shader->Name, kCompilerCaption);
    KX_ReleaseBuffers(code, errors);
    shader->DeviceShader = 0;
    return;
  }
  KX_SetVertexProcessing(1, 0);
  IDirect3DDevice8* d = KX_Globals.Device;
  // D3DVS_VERSION sets the top bits, so the comparison must be unsigned: as signed numbers, real
  // versions would be negative and sort below 0. A value below 1.0 selects software processing.
  const DWORD usage = uint32_t(KX_Globals.VertexShaderVersion) < kShaderVersion10 ? D3DUSAGE_SOFTWAREPROCESSING : 0;
  DWORD handle = 0;
  // Without a device the failure code takes the normal error path: a box is shown and the handle
  // becomes 0.
  const HRESULT hr = d ? d->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()),
                                               &handle, usage)
                       : D3DERR_INVALIDCALL;
  KX_StoreShaderHandle(hr, handle, &shader->DeviceShader);
  KX_ReleaseBuffers(code, errors);
}

void KX_FreeVertexShader(KX_VertexShader* shader) {
  if (!KX_UnlinkShaderRecord(KX_Globals.VertexShaderList, shader)) return;
  if (shader->DeviceShader && KX_Globals.Device) KX_Globals.Device->DeleteVertexShader(shader->DeviceShader);
  FreeCgRecord(shader);
  std::free(shader->Source);
  std::free(shader);
}

void KX_FreeAllVertexShaders(void) {
  KX_VertexShader* s = KX_Globals.VertexShaderList;
  while (s) {
    // The link is read before the record is freed, since the loop cannot read it afterwards.
    KX_VertexShader* next = s->Next;
    if (s->DeviceShader && KX_Globals.Device) KX_Globals.Device->DeleteVertexShader(s->DeviceShader);
    if (s->NumConstants > 0) std::free(s->Constants);
    FreeCgRecord(s);
    std::free(s->FormatText);
    std::free(s->DeclarationText);
    std::free(s->Source);
    std::free(s);
    s = next;
  }
  KX_Globals.VertexShaderList = nullptr;
  // Raised once for the whole emptied list, not once per record.
  ++KX_ShaderListChanges<KX_VertexShader>;
}

const DWORD* KX_GetVertexShaderDecl(int32_t kind) {
  // Higher bits are ignored: kind 18 gives 18 & 15 = 2 sets, while 0 and 9-15 give null.
  const int32_t n = kind & 15;
  if (n < 1 || n > 8) return nullptr;
  MakeBuiltIns();
  return g_builtInDecls[n - 1];
}

int32_t KX_SetVertexShaderConstant(int32_t first, const void* data, int32_t count) {
  IDirect3DDevice8* d = KX_Globals.Device;
  if (!d) return D3DERR_INVALIDCALL;
  return d->SetVertexShaderConstant(DWORD(first), data, DWORD(count));
}

void KX_InitializeVertexShaderConstant(KX_VertexShader* shader, int32_t i) {
  if (!shader || i < 0 || i >= shader->NumConstants || !shader->Constants) return;
  const KX_ShaderConstant& c = shader->Constants[i];
  const int32_t n = KX_BuildShaderConstant(c);
  // A count of 0 also covers a register out of range, so the array is indexed only with a register
  // the builder has accepted.
  if (n > 0) KX_SetVertexShaderConstant(c.Register, KX_VShader_Constants[c.Register], n);
}

void KX_ReleaseVertexShaders(void) {
  for (KX_VertexShader* s = KX_Globals.VertexShaderList; s; s = s->Next) {
    if (s->DeviceShader && KX_Globals.Device) KX_Globals.Device->DeleteVertexShader(s->DeviceShader);
    // Cleared even when there is no device, so no record keeps a stale handle.
    s->DeviceShader = 0;
  }
}

void KX_RestoreVertexShaders(void) {
  for (KX_VertexShader* s = KX_Globals.VertexShaderList; s; s = s->Next) {
    if (s->IsCg) {
      KX_InitializeCgShader(s->Cg, s->Source, s->Name);
      continue;
    }
    const DWORD* decl = nullptr;
    DWORD parsed[KX_DECL_TOKENS];
    // The parser writes an end token only for an END line, so the prefill terminates text that
    // lacks one.
    std::fill(parsed, parsed + KX_DECL_TOKENS, DWORD(D3DVSD_END()));
    if (s->DeclarationText && s->DeclarationText[0]) {
      KX_ParseVertexDecl(s->DeclarationText, parsed);
      decl = parsed;
    } else {
      // A kind without a built-in declaration yields null, and the initializer then skips the
      // record.
      decl = KX_GetVertexShaderDecl(s->Kind);
    }
    KX_InitializeVertexShader(s, decl);
  }
}
