// The engine's pixel-shader list: records, creation through the shader
// assembler and the device, reset re-creation, and literal constants.
#include "KX_PixelShader.h"

#include <d3d8.h>
#include <d3dx8.h>

#include <cstdlib>
#include <cstring>

#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_ShaderInternal.h"

// Keeps the pixel shaders as a linked list headed by KX_Globals.PixelShaderList, each record
// holding its source text and a device handle. Creation assembles the source and passes the
// resulting code to the device. Because the source stays in the record, a device reset can delete
// the handles with KX_ReleasePixelShaders and build them again with KX_RestorePixelShaders.
// Literal constants are copied into this array before they are sent, so it holds the last value
// sent that way for each register.
float KX_PShader_Constants[8][4];

float (*KX_GetPShader_Constants(void))[4] { return KX_PShader_Constants; }

namespace {
// Must match the row count of KX_PShader_Constants, since the register check relies on it.
constexpr int32_t kPixelRegisters = 8;
constexpr int32_t kLiteralKind = 1;
constexpr char kCompilerCaption[] = "Pixel Shader Compiler Error";
}  // namespace

KX_PixelShader* KX_AllocatePixelShader(void) { return KX_AppendShaderRecord(KX_Globals.PixelShaderList); }

KX_PixelShader* KX_FindPixelShader(const char* name) { return KX_FindShaderRecord(KX_Globals.PixelShaderList, name); }

// Overwrites DeviceShader without deleting the old handle, so an existing device shader has to be
// released first.
void KX_InitializePixelShader(KX_PixelShader* shader) {
  if (!shader) return;
  LPD3DXBUFFER code = nullptr, errors = nullptr;
  if (!KX_TranslateShaderText(shader->Source, shader->SourceLength, &code, &errors)) {
    // The assembler can fail without giving an error buffer; the box then appears with empty text.
    KX_ShaderBox(errors ? static_cast<const char*>(errors->GetBufferPointer()) : "", kCompilerCaption);
    KX_ReleaseBuffers(code, errors);
    shader->DeviceShader = 0;
    return;
  }
  IDirect3DDevice8* d = KX_Globals.Device;
  DWORD handle = 0;
  // A missing device is treated as a failed creation, so KX_StoreShaderHandle reports it and
  // leaves the handle 0.
  const HRESULT hr =
      d ? d->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &handle) : D3DERR_INVALIDCALL;
  KX_StoreShaderHandle(hr, handle, &shader->DeviceShader);
  KX_ReleaseBuffers(code, errors);
}

void KX_FreePixelShader(KX_PixelShader* shader) {
  // Unlinking comes first: null or a record outside the list returns here, before any of its
  // fields are read.
  if (!KX_UnlinkShaderRecord(KX_Globals.PixelShaderList, shader)) return;
  if (shader->DeviceShader && KX_Globals.Device) KX_Globals.Device->DeletePixelShader(shader->DeviceShader);
  std::free(shader->Source);
  std::free(shader);
}

void KX_FreeAllPixelShaders(void) {
  KX_PixelShader* s = KX_Globals.PixelShaderList;
  while (s) {
    // The link is read before the record that holds it is freed.
    KX_PixelShader* next = s->Next;
    if (s->DeviceShader && KX_Globals.Device) KX_Globals.Device->DeletePixelShader(s->DeviceShader);
    if (s->NumConstants > 0) std::free(s->Constants);
    std::free(s->Source);
    std::free(s);
    s = next;
  }
  KX_Globals.PixelShaderList = nullptr;
  // Tells a KX_ShaderListIndex that its stored pointers are stale, even if a new first record
  // lands at the old head's address.
  ++KX_ShaderListChanges<KX_PixelShader>;
}

int32_t KX_SetPixelShaderConstant(int32_t first, const void* data, int32_t count) {
  IDirect3DDevice8* d = KX_Globals.Device;
  if (!d) return D3DERR_INVALIDCALL;
  return d->SetPixelShaderConstant(DWORD(first), data, DWORD(count));
}

void KX_InitializePixelShaderConstant(KX_PixelShader* shader, int32_t i) {
  if (!shader || i < 0 || i >= shader->NumConstants || !shader->Constants) return;
  const KX_ShaderConstant& c = shader->Constants[i];
  if (c.Kind != kLiteralKind) return;
  // Registers come from model files: one outside the 8 slots would write past them.
  if (c.Register < 0 || c.Register >= kPixelRegisters) return;
  std::memcpy(KX_PShader_Constants[c.Register], c.Value, sizeof(c.Value));
  KX_SetPixelShaderConstant(c.Register, KX_PShader_Constants[c.Register], 1);
}

void KX_ReleasePixelShaders(void) {
  for (KX_PixelShader* s = KX_Globals.PixelShaderList; s; s = s->Next) {
    if (s->DeviceShader && KX_Globals.Device) KX_Globals.Device->DeletePixelShader(s->DeviceShader);
    // A zero handle keeps a later free from deleting the same device shader twice.
    s->DeviceShader = 0;
  }
}

void KX_RestorePixelShaders(void) {
  for (KX_PixelShader* s = KX_Globals.PixelShaderList; s; s = s->Next) KX_InitializePixelShader(s);
}
