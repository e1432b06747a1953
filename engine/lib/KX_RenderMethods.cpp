#include "KX_RenderMethods.h"

#include "KX_Globals.h"

int32_t KX_MethodsInitialized;

int32_t* KX_GetMethodsInitialized(void) { return &KX_MethodsInitialized; }

KX_RenderMethod KX_LightMethod[256];

void KX_InitializeRenderMethods(void) {
  if (KX_MethodsInitialized) return;
  KX_MethodsInitialized = 1;
  for (int id = 0; id < 256; ++id) {
    KX_LightMethod[id] = nullptr;
    KX_Globals.MethodTables.Translucent[id] = 0;
    KX_Globals.MethodTables.PassCount[id] = 1;
    KX_Globals.MethodTables.PassFlag[id] = 0;
  }
}

// Least stand-in for the frame queue's count: the software transform leaves
// it here; nothing reads it until the queue exists.
int32_t KX_ActiveVertexCount;
