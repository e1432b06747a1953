// The Cg vertex-shader glue.
#pragma once

#include <cstdint>

#include "KX_Export.h"

struct KX_VertexShader;

// One vertex input of a Cg program; a list ends at Elements == 0.
struct KX_CgBinding {
  int32_t Elements;
  char* Name;
  int32_t Stream;
};

inline constexpr int32_t KX_CG_BINDINGS = 32;

struct KX_CgShader {
  void* Program;  // null when the compile failed or has not run
  KX_CgBinding Bindings[KX_CG_BINDINGS];
};

// Creates the Cg context on the current device and keeps it for the shader
// loaders; returns it (null when no Cg runtime is present).
KX_API void* KX_InitializeCG(void);
KX_API KX_CgShader* KX_AllocateCgShader(KX_VertexShader* shader);
// As KX_ParseVertexDecl, with "REG n TYPE name" lines also adding bindings.
KX_API void KX_ParseCgVertexDecl(const char* text, uint32_t* tokens, KX_VertexShader* shader);
// The default bindings for the low four bits of kind (1-8 sets); others change nothing.
KX_API void KX_SetCgDefaultBindings(int32_t kind, KX_VertexShader* shader);
// Compiles the source into the record's program; a failure shows the listing.
KX_API void KX_InitializeCgShader(KX_CgShader* cg, const char* source, const char* name);
KX_API int32_t KX_SetCgShaderConstant(KX_CgShader* cg, const char* name, const float* values, int32_t count);
KX_API int32_t KX_SetCgShaderMatrix(KX_CgShader* cg, const char* name, const float* matrix);
KX_API void KX_InitializeCgShaderConstant(KX_VertexShader* shader, int32_t i);
KX_API void KX_SetCgShader(KX_VertexShader* shader);
KX_API void KX_FreeCgShader(KX_VertexShader* shader);
