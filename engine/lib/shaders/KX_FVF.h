// Vertex-format keywords: the text that tells the buffer conversion how a
// vertex shader's vertices are laid out.
#pragma once

#include <cstdint>

#include "KX_Export.h"

// Bit 0 of a vertex format: each vertex carries extra bytes the format does
// not describe, so the buffer is drawn through a vertex shader only.
inline constexpr uint32_t KX_FVF_EXTRA = 0x1;

// The flexible vertex format of one keyword per line (first word, any case)
// and its size in bytes in *stride; null or empty text gives position,
// normal and colour (0x52, 28 bytes).
KX_API uint32_t KX_ParseFVF(const char* text, uint32_t* stride);
