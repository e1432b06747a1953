#include "KX_VertexBuffer.h"

#include <d3d8.h>

int32_t LastVertexProcessing = -1;

int32_t* KX_GetLastVertexProcessing(void) { return &LastVertexProcessing; }

namespace {

struct StreamSource {
  IDirect3DVertexBuffer8* Buffer;
  uint32_t Stride;
};
StreamSource streams[8];

}  // namespace

int32_t KX_InitializeStreams(void) {
  for (StreamSource& s : streams) s = {};
  return 0;
}
