// The editor's selection: counting, selecting and deselecting instances,
// deleting the selected ones, and the draw mode.
#include <cstring>

#include "OM_ObjectManagerInternal.h"
#include "TW_Engine.h"

namespace {

// Keeps the editor's selection as the OM_SELECTED bit in each instance's own flags, with no
// separate list, so the operations walk the chain at Terrain_Globals.Entities; counting takes its
// list head from the caller instead. The selecting calls add to what is already selected, so a
// fresh selection needs OM_DeselectAllEntities first.
bool Selectable(const OM_Entity* e) { return e->Object || e->Character; }

// The bound keeps the comparison inside the field even without a terminator; a longer argument
// matches on its first 16 characters.
bool SameName(const OM_Entity* e, const char* name) {
  return std::strncmp(e->ObjectName, name, sizeof e->ObjectName) == 0;
}

void SelectNamed(const char* name) {
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next)
    if (Selectable(e) && SameName(e, name)) e->Flags |= OM_SELECTED;
}

}  // namespace

int32_t OM_CountSelectedEntities(OM_Entity* first) {
  int32_t n = 0;
  for (const OM_Entity* e = first; e; e = e->Next)
    if (e->Flags & OM_SELECTED) ++n;
  return n;
}

OM_Entity* OM_GetFirstSelectedEntity(void) {
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next)
    if (e->Flags & OM_SELECTED) return e;
  return nullptr;
}

void OM_DeselectAllEntities(void) {
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) e->Flags &= uint16_t(~OM_SELECTED);
}

void OM_SelectAllEntities(void) {
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next)
    if (Selectable(e)) e->Flags |= OM_SELECTED;
}

void OM_SelectEntitiesByType(const char* name) {
  if (name) SelectNamed(name);
}

void OM_SelectAllSimilar(void) {
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    if (!(e->Flags & OM_SELECTED) || !Selectable(e)) continue;
    // The spare zero byte ends the name even when the field is full.
    char name[sizeof e->ObjectName + 1] = {};
    std::memcpy(name, e->ObjectName, sizeof e->ObjectName);
    for (OM_Entity* o = Terrain_Globals.Entities; o; o = o->Next)
      if (SameName(o, name)) o->Flags |= OM_SELECTED;
  }
}

void OM_DeleteSelectedEntities(void) {
  // Deleting shifts every later position, so the walk starts again at the head.
  for (bool deleted = true; deleted;) {
    deleted = false;
    int32_t position = 0;
    for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next, ++position) {
      if (!(e->Flags & OM_SELECTED)) continue;
      OM_DeleteEntity(position, &Terrain_Globals.Entities);
      deleted = true;
      // Leaves before the loop step could read e->Next from the deleted instance. With positions 1
      // and 3 selected, the passes delete 1, then 2, and a third finds nothing.
      break;
    }
  }
}

void OM_SetDrawMode(int32_t mode) { Terrain_Globals.DrawMode = mode; }
