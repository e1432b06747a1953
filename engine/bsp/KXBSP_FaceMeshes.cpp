// Face meshes and materials of a level.
//
// LEAST FORM, until the drawing of indoor levels arrives: every face is
// left without a mesh batch, material or shader, so nothing of the level is
// drawn. The real builder packs polygons and meshes into shared batches,
// tessellates patches and makes the faces' materials.
#include "KXBSP_Internal.h"

void KXBSP_BuildFaceMeshes(KXBSP_Level* level) {
  if (!level || !level->FaceDraws) return;
  for (uint32_t i = 0; i < level->NumFaces; ++i) {
    KXBSP_FaceDraw& draw = level->FaceDraws[i];
    draw = KXBSP_FaceDraw{};
    draw.Shader = KXBSP_NO_SHADER;
  }
}
