// The KXO reader's shader chunks: the vertex-shader records of all three
// forms and the pixel-shader records of both forms; a name the engine does not
// hold yet becomes a new shader, created on the device (Cg or assembled).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "KX_Cg.h"
#include "KX_Globals.h"
#include "KX_KXOReadInternal.h"
#include "KX_PixelShader.h"
#include "KX_ShaderInternal.h"
#include "KX_VertexShader.h"

namespace {

// One record as the file holds it; the texts point into the file.
struct ShaderRecord {
  char Name[KX_SHADER_NAME_SIZE] = {};
  uint32_t Kind = 0;  // the declaration number, or the pixel shader's value
  uint32_t IsCg = 0;
  const char* Texts[3] = {};  // source, vertex-format text, declaration text
  uint32_t Sizes[3] = {};
  uint32_t NumConstants = 0;
  int32_t ConstantsAt = 0;  // offset of the first constant in the file
  int32_t ConstantSize = 0;
};

// A block of bytes given by its u32 size; false when the chunk ends first.
bool Sized(KXO_Span& in, const char*& text, uint32_t& size) {
  size = in.U32();
  if (in.Short || !in.Has(size)) return false;
  text = reinterpret_cast<const char*>(in.Data + in.Pos);
  in.Pos += int32_t(size);
  return true;
}

bool Constants(KXO_Span& in, ShaderRecord& r, int32_t size) {
  r.NumConstants = in.U32();
  if (in.Short || !in.Has(uint64_t(r.NumConstants) * uint64_t(size))) return false;
  r.ConstantsAt = in.Pos;
  r.ConstantSize = size;
  in.Pos += int32_t(r.NumConstants * uint32_t(size));
  return true;
}

// Reads one record of the chunk's form; false when the chunk ends inside it.
bool ReadRecord(KXO_Span& in, uint16_t id, ShaderRecord& r) {
  char name[kKXOMaxString];
  if (!in.String(name, kKXOMaxString)) return false;
  // Names keep what the engine's records hold; longer ones are cut.
  std::memcpy(r.Name, name, strnlen(name, sizeof r.Name - 1));
  r.Kind = in.U32();
  switch (id) {
    case KXO_VERTEX_SHADERS:
      r.IsCg = in.U32();
      return Sized(in, r.Texts[0], r.Sizes[0]) && Sized(in, r.Texts[1], r.Sizes[1]) &&
             Sized(in, r.Texts[2], r.Sizes[2]) && Constants(in, r, kKXOConstantSize);
    case KXO_VERTEX_SHADERS_V2:
      return Sized(in, r.Texts[0], r.Sizes[0]) && Sized(in, r.Texts[1], r.Sizes[1]) &&
             Sized(in, r.Texts[2], r.Sizes[2]) && Constants(in, r, kKXOOldConstantSize);
    case KXO_VERTEX_SHADERS_V1:
      return Sized(in, r.Texts[0], r.Sizes[0]) && Constants(in, r, kKXOOldConstantSize);
    case KXO_PIXEL_SHADERS:
      return Sized(in, r.Texts[0], r.Sizes[0]) && Constants(in, r, kKXOConstantSize);
    default:  // the first pixel-shader form
      return Sized(in, r.Texts[0], r.Sizes[0]) && Constants(in, r, kKXOOldConstantSize);
  }
}

// An owned copy of a text block, always terminated (a block without its
// terminator gets one after its last byte); null for an empty block.
char* CopyText(const char* text, uint32_t size) {
  if (size == 0) return nullptr;
  auto* copy = static_cast<char*>(std::malloc(size_t(size) + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, size);
  copy[size] = 0;
  return copy;
}

// The record's constants in 56-byte form (a 24-byte one leaves the name
// empty), owned by the shader lists; null when there are none.
KX_ShaderConstant* CopyConstants(const KXO_Load& load, const ShaderRecord& r) {
  if (r.NumConstants == 0) return nullptr;
  auto* out = static_cast<KX_ShaderConstant*>(std::calloc(r.NumConstants, sizeof(KX_ShaderConstant)));
  if (!out) return nullptr;
  KXO_Span in = load.SpanOf(r.ConstantsAt, r.ConstantsAt + int32_t(r.NumConstants) * r.ConstantSize);
  for (uint32_t i = 0; i < r.NumConstants; ++i) {
    KX_ShaderConstant& c = out[i];
    c.Register = in.I32();
    c.Kind = in.I32();
    in.Floats(c.Value, 4);
    if (r.ConstantSize == kKXOConstantSize) {
      in.Read(c.Name, sizeof c.Name);
      c.Name[sizeof c.Name - 1] = 0;
    }
  }
  return out;
}

bool HasText(const char* text) { return text && text[0]; }

void CreateVertexShader(KXO_Load& load, const ShaderRecord& r) {
  KX_VertexShader* s = load.VertexShaders.Append(r.Name);
  if (!s) return;
  s->Kind = int32_t(r.Kind);
  s->IsCg = int32_t(r.IsCg);
  s->Source = CopyText(r.Texts[0], r.Sizes[0]);
  s->SourceLength = s->Source ? int32_t(r.Sizes[0]) : 0;
  s->FormatText = CopyText(r.Texts[1], r.Sizes[1]);
  s->FormatLength = s->FormatText ? int32_t(r.Sizes[1]) : 0;
  s->DeclarationText = CopyText(r.Texts[2], r.Sizes[2]);
  s->DeclarationLength = s->DeclarationText ? int32_t(r.Sizes[2]) : 0;
  s->Constants = CopyConstants(load, r);
  s->NumConstants = s->Constants ? int32_t(r.NumConstants) : 0;

  DWORD parsed[KX_DECL_TOKENS];
  std::fill(parsed, parsed + KX_DECL_TOKENS, DWORD(D3DVSD_END()));
  if (s->IsCg) {
    KX_AllocateCgShader(s);
    if (HasText(s->DeclarationText))
      KX_ParseCgVertexDecl(s->DeclarationText, parsed, s);
    else
      KX_SetCgDefaultBindings(s->Kind, s);
  }
  // Without a device (a tool reading models) the record is kept and no
  // shader is made for it; drawing needs a device anyway.
  if (!KX_Globals.Device) return;
  if (s->IsCg) {
    KX_InitializeCgShader(s->Cg, s->Source ? s->Source : "", s->Name);
    return;
  }
  const DWORD* declaration = parsed;
  if (HasText(s->DeclarationText))
    KX_ParseVertexDecl(s->DeclarationText, parsed);
  else
    declaration = KX_GetVertexShaderDecl(s->Kind);
  // A kind without a built-in declaration makes no device shader: the
  // record is kept and drawing with it stops at its batch.
  KX_InitializeVertexShader(s, declaration);
}

void CreatePixelShader(KXO_Load& load, const ShaderRecord& r) {
  KX_PixelShader* s = load.PixelShaders.Append(r.Name);
  if (!s) return;
  s->Kind = int32_t(r.Kind);
  s->Source = CopyText(r.Texts[0], r.Sizes[0]);
  s->SourceLength = s->Source ? int32_t(r.Sizes[0]) : 0;
  s->Constants = CopyConstants(load, r);
  s->NumConstants = s->Constants ? int32_t(r.NumConstants) : 0;
  if (KX_Globals.Device) KX_InitializePixelShader(s);
}

}  // namespace

bool KXO_ReadShaders(KXO_Load& load, uint16_t id, KXO_Span in) {
  const uint32_t count = in.U16();
  if (in.Short) return load.Fail("a shader chunk without its count");
  const bool pixel = id == KXO_PIXEL_SHADERS || id == KXO_PIXEL_SHADERS_V1;
  // The whole chunk is checked before any shader is made, so a broken chunk
  // leaves the shader lists as they were.
  std::vector<ShaderRecord> records(count);
  for (ShaderRecord& r : records)
    if (!ReadRecord(in, id, r) || in.Short) return load.Fail("a shader record longer than its chunk");
  for (const ShaderRecord& r : records) {
    // A name the engine holds keeps its shader; the file's record is dropped.
    if (pixel ? load.PixelShaders.Find(r.Name) != nullptr : load.VertexShaders.Find(r.Name) != nullptr) continue;
    if (pixel)
      CreatePixelShader(load, r);
    else
      CreateVertexShader(load, r);
  }
  return true;
}
