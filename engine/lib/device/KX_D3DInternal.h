// Inside the adapter and mode tables: format depths, the mode order and the
// default device choice.
#pragma once

#include <cstdint>

// Bits per pixel of a D3DFORMAT number; 0 for formats without a mode depth.
int32_t KX_FormatBits(int32_t format);
// Orders the mode table by increasing area.
void KX_SortDisplayModes(void);
int32_t KX_DefaultDeviceSelection(int32_t* adapter, int32_t* secondAdapter, int32_t* device);
