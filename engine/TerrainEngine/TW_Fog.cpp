// The level fog, set from LevelInfo.
#include "KXGFX.h"
#include "KX_RenderState.h"
#include "TW_Level.h"
#include "TW_LevelInfo.h"

// Bit 0 of FogFlags decides: when set, colour and range go in before fog is switched on; otherwise
// it is switched off.
void TW_ApplyLevelFog(void) {
  const TW_LevelInfoRecord& li = LevelInfo;
  if (li.FogFlags & 1) {
    KX_SetFogColor(KXGFX_MakeColor(li.FogRed, li.FogGreen, li.FogBlue));
    KX_SetFogRange(li.FogStart, li.FogEnd);
    KX_SetFogState(1);
  } else {
    KX_SetFogState(0);
  }
}
