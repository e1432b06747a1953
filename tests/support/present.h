// The present parameters of the devices the tests open.
#pragma once

#include <d3d8.h>

namespace kxtest {

// A windowed device of width x height: one back buffer of the given format,
// discarded on present, with an automatic depth-stencil buffer of the given
// format (none for D3DFMT_UNKNOWN).
D3DPRESENT_PARAMETERS WindowedPresent(UINT width, UINT height, D3DFORMAT depth = D3DFMT_D24S8,
                                      D3DFORMAT back = D3DFMT_X8R8G8B8);

// A full-screen device of width x height: one back buffer of the given
// format, flipped on present, with an automatic depth-stencil buffer of the
// given format.
D3DPRESENT_PARAMETERS FullScreenPresent(UINT width, UINT height, D3DFORMAT back, D3DFORMAT depth);

}  // namespace kxtest
