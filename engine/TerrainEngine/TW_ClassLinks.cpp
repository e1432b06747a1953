// The engine's editor aids: camera and path instances draw a line to the
// instance they name.
#include "KXGFX.h"
#include "OM_ObjectManager.h"
#include "TW_ClassLayouts.h"
#include "TW_Engine.h"
#include "TW_GameFunctionsInternal.h"

namespace {

// Draws a coloured line in the editor from a camera or path instance to the instance named in its
// custom data. The TW_Init functions install the draw callback on an object type; the callback
// checks the editor mode and the data, and DrawLink looks the name up afresh on each draw, so a
// target that is not found just leaves no line.
constexpr size_t kInstanceNameSize = 64;

void DrawLink(const OM_Entity* from, const char (&field)[OM_STRING_FIELD_SIZE], uint32_t colour) {
  char name[kInstanceNameSize];
  if (!TW_FieldName(field, name)) return;
  const OM_Entity* to = OM_FindEntityName(name, Terrain_Globals.Entities);
  if (!to) return;
  // Copies, so that the coordinate fix cannot alter the instances' own positions.
  float p[3] = {from->Pos[0], from->Pos[1], from->Pos[2]};
  float q[3] = {to->Pos[0], to->Pos[1], to->Pos[2]};
  OM_PointCoordinateFix(p);
  OM_PointCoordinateFix(q);
  KXGFX_SetColor(colour);
  KXGFX_3DLine(p, q);
}

void CameraLink(OM_Entity* instance) {
  const TW_CameraData* data = TW_CustomData<TW_CameraData>(instance);
  if (!Terrain_Globals.EditorMode || !data || !data->Show) return;
  DrawLink(instance, data->LooksAt, KXGFX_MakeColor(255, 255, 0));
}

void PathLink(OM_Entity* instance) {
  const TW_PathData* data = TW_CustomData<TW_PathData>(instance);
  if (!Terrain_Globals.EditorMode || !data) return;
  DrawLink(instance, data->Next, KXGFX_MakeColor(0, 255, 0));
}

}  // namespace

void TW_InitCamera(OM_Object* object) {
  object->Draw = CameraLink;
  object->CallbackMask = OM_CALLBACK_DRAW;
}

void TW_InitPath(OM_Object* object) {
  object->Draw = PathLink;
  object->CallbackMask = OM_CALLBACK_DRAW;
}
