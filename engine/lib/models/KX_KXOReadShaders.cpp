// The KXO reader's shader chunks: the vertex-shader records of all three
// forms and the pixel-shader records of both forms.
#include "KX_KXOReadInternal.h"

namespace {

// A block of bytes given by its u32 size; false when the chunk ends first.
bool SkipSized(KXO_Span& in) {
  const uint32_t size = in.U32();
  if (in.Short || !in.Has(size)) return false;
  in.Pos += int32_t(size);
  return true;
}

bool SkipConstants(KXO_Span& in, int32_t size) {
  const uint32_t count = in.U32();
  if (in.Short || !in.Has(uint64_t(count) * uint64_t(size))) return false;
  in.Pos += int32_t(count * uint32_t(size));
  return true;
}

}  // namespace

// Least stand-in: the records are read whole and checked, so that a broken
// chunk refuses the file as it will then; creating the shaders comes with
// the shader lists, and until then every material's shader stays none.
bool KXO_ReadShaders(KXO_Load& load, uint16_t id, KXO_Span in) {
  const uint32_t count = in.U16();
  for (uint32_t r = 0; r < count; ++r) {
    char name[kKXOMaxString];
    bool ok = in.String(name, kKXOMaxString);
    in.U32();  // the declaration number or the pixel shader's value
    switch (id) {
      case KXO_VERTEX_SHADERS:
        in.U32();  // the Cg flag
        ok = ok && SkipSized(in) && SkipSized(in) && SkipSized(in) && SkipConstants(in, kKXOConstantSize);
        break;
      case KXO_VERTEX_SHADERS_V2:
        ok = ok && SkipSized(in) && SkipSized(in) && SkipSized(in) && SkipConstants(in, kKXOOldConstantSize);
        break;
      case KXO_VERTEX_SHADERS_V1:
        ok = ok && SkipSized(in) && SkipConstants(in, kKXOOldConstantSize);
        break;
      case KXO_PIXEL_SHADERS:
        ok = ok && SkipSized(in) && SkipConstants(in, kKXOConstantSize);
        break;
      default:  // the first pixel-shader form
        ok = ok && SkipSized(in) && SkipConstants(in, kKXOOldConstantSize);
        break;
    }
    if (!ok || in.Short) return load.Fail("a shader record longer than its chunk");
  }
  return !in.Short || load.Fail("a shader chunk without its count");
}
