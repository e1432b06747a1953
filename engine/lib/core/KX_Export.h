// Marks the engine's interface: exported functions and data records keep
// C names and default visibility; everything else in the library is hidden.
#pragma once

#define KX_API extern "C" __attribute__((visibility("default")))
#define KX_API_CXX __attribute__((visibility("default")))
