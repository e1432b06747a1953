// The Cg vertex-shader glue: records, bindings, compile and constants by
// parameter name.
#include "KX_Cg.h"

#include <cgD3D8.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "KX_Globals.h"
#include "KX_ShaderInternal.h"
#include "KX_VertexShader.h"

namespace {

// The runtime lives as long as the library; it frees its contexts.
cgDirect3D g_cgRuntime;
// Null until KX_InitializeCG has run with a working runtime; compiling checks it and reports
// kNoContextListing instead of calling through it.
cgContextContainer* g_context = nullptr;  // the current device's, set by KX_InitializeCG
constexpr char kNoContextListing[] = "Cg: no Cg context (the device is not set up)";

constexpr const char* kTextureNames[8] = {"texture0", "texture1", "texture2", "texture3",
                                          "texture4", "texture5", "texture6", "texture7"};

// Zeroing each entry after its name is freed leaves an empty list (Elements is 0 at the front) and
// null names, which a later free ignores.
void FreeBindings(KX_CgShader* cg) {
  for (KX_CgBinding& b : cg->Bindings) {
    std::free(b.Name);
    b = KX_CgBinding{};
  }
}

// The copy comes from malloc because binding names are released with std::free; it is null when
// memory runs out, and s must not be null.
char* Copy(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* c = static_cast<char*>(std::malloc(n));
  if (c) std::memcpy(c, s, n);
  return c;
}

cgProgramContainer* ProgramOf(KX_CgShader* cg) { return cg ? static_cast<cgProgramContainer*>(cg->Program) : nullptr; }

}  // namespace

void* KX_InitializeCG(void) {
  g_context = g_cgRuntime.CreateContextContainer(KX_Globals.Device);
  return g_context;
}

// The zeroed record starts with no program and an empty binding list. When memory runs out,
// shader->Cg becomes null, which the other functions here take as having no Cg data.
KX_CgShader* KX_AllocateCgShader(KX_VertexShader* shader) {
  if (!shader) return nullptr;
  auto* cg = static_cast<KX_CgShader*>(std::calloc(1, sizeof(KX_CgShader)));
  shader->Cg = cg;
  return cg;
}

// The tokens are written even without a Cg record; only the bindings are skipped. After "STREAM
// 1", the line "REG 3 FLOAT2 texture0" stores the binding {2, "texture0", 1}: the register number
// goes into the token alone.
void KX_ParseCgVertexDecl(const char* text, uint32_t* tokens, KX_VertexShader* shader) {
  KX_CgShader* cg = shader ? shader->Cg : nullptr;
  int32_t used = 0;
  KX_ParseDeclLines(text, tokens, [&](int32_t elements, const std::string& name, int32_t stream) {
    if (!cg) return;
    // Once the list is full, each further register overwrites the last entry.
    KX_CgBinding& b = cg->Bindings[used < KX_CG_BINDINGS ? used++ : KX_CG_BINDINGS - 1];
    // An entry may still hold a name from an earlier parse, from the defaults, or from the
    // register it replaces once the list is full.
    std::free(b.Name);
    b.Elements = elements;
    b.Name = Copy(name.c_str());
    b.Stream = stream;
  });
}

// Only the low four bits count: kind 0x12 gives n = 2, so the list becomes position, normal,
// color, texture0 and texture1, all on stream 0. With n = 8 it fills 11 of the 32 entries.
void KX_SetCgDefaultBindings(int32_t kind, KX_VertexShader* shader) {
  const int32_t n = kind & 15;
  if (n < 1 || n > 8 || !shader || !shader->Cg) return;
  KX_CgShader* cg = shader->Cg;
  // Clearing the whole list first also zeroes the entries past the new ones, so the list ends
  // right after the last texture.
  FreeBindings(cg);
  int32_t k = 0;
  cg->Bindings[k++] = {3, Copy("position"), 0};
  cg->Bindings[k++] = {3, Copy("normal"), 0};
  cg->Bindings[k++] = {1, Copy("color"), 0};
  for (int32_t t = 0; t < n; ++t) cg->Bindings[k++] = {2, Copy(kTextureNames[t]), 0};
}

void KX_InitializeCgShader(KX_CgShader* cg, const char* source, const char* name) {
  if (!cg) return;
  // The record's own bindings, whose names the runtime matches without regard
  // to case, so "Texture0" and "texture0" are one input.
  cgVertexAttribute attributes[KX_CG_BINDINGS + 1] = {};
  // The array has one more entry than the record can hold, so a zeroed terminator remains even
  // when all 32 bindings are used.
  for (int32_t i = 0; i < KX_CG_BINDINGS && cg->Bindings[i].Elements != 0; ++i)
    attributes[i] = {cg->Bindings[i].Elements, cg->Bindings[i].Name ? cg->Bindings[i].Name : "", cg->Bindings[i].Stream};
  cg->Program = g_context ? g_context->LoadCGProgramFromMemory(source, name, cgDX8VertexProfile, attributes, nullptr)
                          : nullptr;
  // Without a context there is no listing to ask for, so the fixed text is shown instead.
  if (!cg->Program) MessageBoxA(nullptr, g_context ? g_context->GetLastListing() : kNoContextListing, nullptr, MB_OK);
}

// Looks the parameter up by name on each call. The result is 1 only when the program exists, knows
// the name and accepts the values; otherwise it is 0.
int32_t KX_SetCgShaderConstant(KX_CgShader* cg, const char* name, const float* values, int32_t count) {
  cgProgramContainer* program = ProgramOf(cg);
  cgBindIter* parameter = program ? program->GetParameterBindByName(name) : nullptr;
  return parameter && SUCCEEDED(program->SetShaderConstant(parameter, values, count)) ? 1 : 0;
}

int32_t KX_SetCgShaderMatrix(KX_CgShader* cg, const char* name, const float* matrix) {
  cgProgramContainer* program = ProgramOf(cg);
  cgBindIter* parameter = program ? program->GetParameterBindByName(name) : nullptr;
  return parameter && SUCCEEDED(program->SetShaderConstantMatrix(parameter, matrix)) ? 1 : 0;
}

// KX_BuildShaderConstant fills the slots starting at c.Register and returns how many it built: one
// goes out as a four-value constant, four as a matrix, and any other count sends nothing.
void KX_InitializeCgShaderConstant(KX_VertexShader* shader, int32_t i) {
  if (!shader || !shader->Cg || i < 0 || i >= shader->NumConstants || !shader->Constants) return;
  const KX_ShaderConstant& c = shader->Constants[i];
  const int32_t n = KX_BuildShaderConstant(c);
  if (n == 1) KX_SetCgShaderConstant(shader->Cg, c.Name, KX_VShader_Constants[c.Register], 4);
  if (n == 4) KX_SetCgShaderMatrix(shader->Cg, c.Name, KX_VShader_Constants[c.Register]);
}

// Without a compiled program nothing is activated, and the shader set before stays in place.
void KX_SetCgShader(KX_VertexShader* shader) {
  if (cgProgramContainer* program = ProgramOf(shader ? shader->Cg : nullptr)) program->SetShaderActive();
}

void KX_FreeCgShader(KX_VertexShader*) {
  // Deliberately empty: the record's Cg data goes with its vertex-shader record.
}
