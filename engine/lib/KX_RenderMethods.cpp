#include "KX_RenderMethods.h"

int32_t KX_MethodsInitialized;

int32_t* KX_GetMethodsInitialized(void) { return &KX_MethodsInitialized; }
