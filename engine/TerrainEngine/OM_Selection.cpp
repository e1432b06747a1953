// The editor's selection highlight: red fog over everything drawn while on.
#include "KXGFX.h"
#include "KX_RenderState.h"
#include "OM_Draw.h"
#include "TW_Engine.h"
#include "TW_Level.h"

void OM_SetSelectionHighlight(int32_t on) {
  TW_GlobalsRecord& g = Terrain_Globals;
  if (on == g.SelectionHighlight) return;
  g.SelectionHighlight = on;
  if (on == 1) {
    KX_SetFogColor(KXGFX_MakeColor(255, 0, 0));
    KX_SetFogRange(0.0f, 1.0f);
    KX_SetFogState(1);
  } else {
    TW_ApplyLevelFog();
  }
}
