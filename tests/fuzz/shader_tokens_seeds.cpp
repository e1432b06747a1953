// Seeds for the shader token target: shaders assembled by our own assembler
// (vertex, ps.1.1 and ps.1.4 with a phase) and the engine's built-in
// declaration, each behind the byte that picks its reader.
#include <d3dx8.h>

#include <cstring>

#include "fuzz_input.h"

using kxfuzz::Bytes;

namespace {

Bytes Seed(uint8_t which, const void* words, size_t bytes) {
  Bytes b(1 + bytes);
  b[0] = which;
  std::memcpy(b.data() + 1, words, bytes);
  return b;
}

Bytes Assembled(uint8_t which, const char* text) {
  LPD3DXBUFFER code = nullptr;
  if (FAILED(D3DXAssembleShader(text, (UINT)std::strlen(text), 0, nullptr, &code, nullptr)) || !code) return {which};
  Bytes b = Seed(which, code->GetBufferPointer(), code->GetBufferSize());
  code->Release();
  return b;
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::SaveSeed("vertex.bin", Assembled(0, "vs.1.1\nm4x4 oPos, v0, c0\nmov a0.x, v1.x\nmov oD0, c[a0.x + 4]\n"
                                              "lit r1, v2\nexpp r2, v3.w\nm3x3 oT0.xyz, v4, c8\nmov oFog.x, r1.z\n"));
  kxfuzz::SaveSeed("pixel11.bin", Assembled(1, "ps.1.1\ndef c1, 0, 0, 1, 1\ntex t0\ntexbem t1, t0\n"
                                               "mul_x2 r1, t0, v0\n+mov r1.a, v0.a\ncnd r0, r0.a, r1, c1\n"));
  kxfuzz::SaveSeed("pixel14.bin", Assembled(1, "ps.1.4\ntexcrd r0.rgb, t0\nsub r0.r, c0.r, r0.r\nphase\n"
                                               "texld r2, r0\nmov r0, r2\n"));
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(2, D3DVSDT_D3DCOLOR),
                        D3DVSD_STREAM(1), D3DVSD_SKIP(2), D3DVSD_REG(3, D3DVSDT_FLOAT2), D3DVSD_END()};
  kxfuzz::SaveSeed("declaration.bin", Seed(2, decl, sizeof(decl)));
}
