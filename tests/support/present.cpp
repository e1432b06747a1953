/*
 * Both forms start from zeroed parameters; the full-screen one takes the windowed result and
 * overrides only its mode and swap effect.
 */
#include "present.h"

namespace kxtest {

D3DPRESENT_PARAMETERS WindowedPresent(UINT width, UINT height, D3DFORMAT depth, D3DFORMAT back) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = back;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
  pp.AutoDepthStencilFormat = depth;
  return pp;
}

D3DPRESENT_PARAMETERS FullScreenPresent(UINT width, UINT height, D3DFORMAT back, D3DFORMAT depth) {
  // The two formats change places here: both are D3DFORMAT, so the compiler would accept them
  // swapped.
  D3DPRESENT_PARAMETERS pp = WindowedPresent(width, height, depth, back);
  pp.Windowed = FALSE;
  pp.SwapEffect = D3DSWAPEFFECT_FLIP;
  return pp;
}

}  // namespace kxtest
