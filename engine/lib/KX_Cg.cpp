/*
 * Hands out the context pointer kept here, which starts as null.
 */
#include "KX_Cg.h"

namespace {
void* currentContext = nullptr;
}

KX_API void* KX_InitializeCG(void) { return currentContext; }
