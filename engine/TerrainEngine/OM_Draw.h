// Drawing the entity instances: the scene pass, the two reflection passes,
// the stencil volumes handed to the shadow-volume engine, level of detail,
// water classes, the editor's aids and its selection highlight.
#pragma once

#include <cstdint>

#include "KX_Export.h"
#include "OM_Types.h"

// The scene pass over the list from first on; recomputes the outdoors flag.
KX_API void OM_DrawEntities(OM_Entity* first);
// The reflection passes: hidden instances are drawn too; the first draws
// mesh and icon instances only when they cross the water, the second draws
// mesh and icon instances whose second flags hold every bit of classMask
// (character and BSP instances only as their icons).
KX_API void OM_DrawReflectionEntities(OM_Entity* first);
KX_API void OM_DrawEntitiesByWaterClass(OM_Entity* first, uint8_t classMask);
// Draws the built stencil volume of every in-range instance of the world.
KX_API void OM_RenderEntityVolumes(void);

KX_API void OM_SwitchLOD(OM_Entity* instance, float distance);
KX_API int32_t OM_NodeWasVisible(OM_Entity* instance);
KX_API void OM_DrawEntityCollisionCylinder(OM_Entity* instance);
KX_API void OM_DrawEntityAngle(OM_Entity* instance);
KX_API void OM_TestViewRange(OM_Entity* instance, KX_Entity* entity, float range);
KX_API float OM_DynamicLODFactor(OM_Entity* instance);
KX_API void OM_ClassifyWater(OM_Entity* instance);

// The editor's red tint: 1 on (everything drawn until it is switched off is
// fully red), 0 off (the level fog again). Nothing when already in that state.
KX_API void OM_SetSelectionHighlight(int32_t on);
