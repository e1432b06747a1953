// The rendering-method table and its registration.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// 1 once the methods have been registered; they are registered once a run.
KX_API int32_t KX_MethodsInitialized;

KX_API int32_t* KX_GetMethodsInitialized(void);
