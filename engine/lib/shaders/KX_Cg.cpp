// The Cg vertex-shader glue: records, bindings, compile and constants by
// parameter name.
//
// Least stand-in for the compile: no Cg runtime is present in this build, so
// every compile fails with a listing saying so and the program stays null;
// named parameters and making a program current are missing with it.
#include "KX_Cg.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "KX_ShaderInternal.h"
#include "KX_VertexShader.h"

namespace {

void* g_context = nullptr;
constexpr char kNoRuntimeListing[] = "Cg: no Cg compiler is available in this build";

constexpr const char* kTextureNames[8] = {"texture0", "texture1", "texture2", "texture3",
                                          "texture4", "texture5", "texture6", "texture7"};

void FreeBindings(KX_CgShader* cg) {
  for (KX_CgBinding& b : cg->Bindings) {
    std::free(b.Name);
    b = KX_CgBinding{};
  }
}

char* Copy(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* c = static_cast<char*>(std::malloc(n));
  if (c) std::memcpy(c, s, n);
  return c;
}

}  // namespace

void* KX_InitializeCG(void) { return g_context; }

KX_CgShader* KX_AllocateCgShader(KX_VertexShader* shader) {
  if (!shader) return nullptr;
  auto* cg = static_cast<KX_CgShader*>(std::calloc(1, sizeof(KX_CgShader)));
  shader->Cg = cg;
  return cg;
}

void KX_ParseCgVertexDecl(const char* text, uint32_t* tokens, KX_VertexShader* shader) {
  KX_CgShader* cg = shader ? shader->Cg : nullptr;
  int32_t used = 0;
  KX_ParseDeclLines(text, tokens, [&](int32_t elements, const std::string& name, int32_t stream) {
    if (!cg) return;
    // Once the list is full, each further register overwrites the last entry.
    KX_CgBinding& b = cg->Bindings[used < KX_CG_BINDINGS ? used++ : KX_CG_BINDINGS - 1];
    std::free(b.Name);
    b.Elements = elements;
    b.Name = Copy(name.c_str());
    b.Stream = stream;
  });
}

void KX_SetCgDefaultBindings(int32_t kind, KX_VertexShader* shader) {
  const int32_t n = kind & 15;
  if (n < 1 || n > 8 || !shader || !shader->Cg) return;
  KX_CgShader* cg = shader->Cg;
  FreeBindings(cg);
  int32_t k = 0;
  cg->Bindings[k++] = {3, Copy("position"), 0};
  cg->Bindings[k++] = {3, Copy("normal"), 0};
  cg->Bindings[k++] = {1, Copy("color"), 0};
  for (int32_t t = 0; t < n; ++t) cg->Bindings[k++] = {2, Copy(kTextureNames[t]), 0};
}

void KX_InitializeCgShader(KX_CgShader* cg, const char*, const char*) {
  if (cg) cg->Program = nullptr;
  MessageBoxA(nullptr, kNoRuntimeListing, nullptr, MB_OK);
}

int32_t KX_SetCgShaderConstant(KX_CgShader*, const char*, const float*, int32_t) { return 0; }
int32_t KX_SetCgShaderMatrix(KX_CgShader*, const char*, const float*) { return 0; }

void KX_InitializeCgShaderConstant(KX_VertexShader* shader, int32_t i) {
  if (!shader || !shader->Cg || i < 0 || i >= shader->NumConstants || !shader->Constants) return;
  const KX_ShaderConstant& c = shader->Constants[i];
  const int32_t n = KX_BuildShaderConstant(c);
  if (n == 1) KX_SetCgShaderConstant(shader->Cg, c.Name, KX_VShader_Constants[c.Register], 4);
  if (n == 4) KX_SetCgShaderMatrix(shader->Cg, c.Name, KX_VShader_Constants[c.Register]);
}

void KX_SetCgShader(KX_VertexShader*) {
  // Least stand-in: no program can exist without a Cg runtime.
}

void KX_FreeCgShader(KX_VertexShader*) {
  // Deliberately empty: the record's Cg data lives as long as the engine.
}
