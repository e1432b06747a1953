// The KXO reader: the chunk walk over the file, the top-level chunks, and the
// finishing of the loaded object.
#include <cstring>

#include "KXLIB.h"
#include "KX_Bounds.h"
#include "KX_Camera.h"
#include "KX_CameraInternal.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_KXOReadInternal.h"
#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_PixelShader.h"
#include "KX_TnL.h"
#include "KX_VertexShader.h"

// Loads a KXO model by walking its chunks, each a 16-bit id and a 32-bit length that includes the
// 6-byte header. KX_LoadKXO checks the outer file chunk and lets KXO_WalkChunks pass each payload
// to ReadTopLevel, which sends it to the reader for its kind. Results and the error text collect
// in one KXO_Load, and a handler returning false stops the walk. Finish runs only for an object
// that was read without error; otherwise the object and the cameras read so far are freed.
bool KXO_Span::String(char* out, int32_t size) {
  int32_t kept = 0;
  while (Pos < End) {
    const char c = char(Data[Pos++]);
    if (c == 0) {
      out[kept] = 0;
      return true;
    }
    // A string too long for the buffer is cut, but reading goes on to its terminator so that the
    // next field starts at the right byte. With size 80, 79 characters are kept.
    if (kept < size - 1) out[kept++] = c;
  }
  out[kept] = 0;
  Short = true;
  return false;
}

// Returns false only for a bad length or a failed handler; a cut-off last chunk ends the walk with
// true. A chunk at 6 with length 10 has its payload at 12-16, and the next header is read at 16.
bool KXO_WalkChunks(KXO_Load& load, int32_t begin, int32_t end, bool topLevel, KXO_ChunkHandler handler) {
  int32_t pos = begin;
  while (pos < end && pos < load.Size) {
    if (end - pos < kKXOHeaderSize) break;  // no whole header left: the container ends
    KXO_Span header = load.SpanOf(pos, end);
    const uint16_t id = header.U16();
    const uint32_t length = header.U32();
    if (length == 0 && topLevel) {
      KX_FatalError("Error in file format", "LoadKXO");
      // A handler that returns has let the program go on: the file is still broken.
      return load.Fail("a top-level chunk of length 0");
    }
    // A smaller length would put the next chunk inside this header, and a nested length of 0 would
    // never advance.
    if (length < uint32_t(kKXOHeaderSize)) return load.Fail("a chunk shorter than its header");
    // Summed in 64 bits, because a length near 4 GB would overflow a 32-bit position.
    const int64_t chunkEnd = int64_t(pos) + int64_t(length);
    if (chunkEnd > end) break;  // skipped unread, which ends the container
    if (!handler(load, id, load.SpanOf(pos + kKXOHeaderSize, int32_t(chunkEnd)))) return false;
    // Advances by the stated length, not by what the handler read, so unread trailing bytes do no
    // harm.
    pos = int32_t(chunkEnd);
  }
  return true;
}

namespace {

bool ReadTopLevel(KXO_Load& load, uint16_t id, KXO_Span payload) {
  KX_Object* object = load.Object;
  switch (id) {
    case KXO_TEX_OPTION:
    case KXO_TEX_STAGE:
    case KXO_TEX_FORMAT:
    case KXO_TEX_MULTI:
    case KXO_TEXTURES:
      // Returning true skips the chunk and keeps the walk going.
      if (load.Flags & KX_KXO_NO_TEXTURES) return true;
      return KXO_ReadTextureChunk(load, id, payload);
    case KXO_MATERIALS:
      if (load.Flags & KX_KXO_KEEP_MATERIALS) return true;
      return KXO_ReadMaterials(load, payload);
    case KXO_VERTEX_SHADERS_V1:
    case KXO_VERTEX_SHADERS_V2:
    case KXO_VERTEX_SHADERS:
    case KXO_PIXEL_SHADERS_V1:
    case KXO_PIXEL_SHADERS:
      return KXO_ReadShaders(load, id, payload);
    case KXO_OBJECT_NAME: {
      char name[kKXOMaxString];
      if (!payload.String(name, kKXOMaxString)) return load.Fail("an object name without its end");
      // A repeated name chunk replaces the earlier name.
      if (object->Name) KX_free(object->Name);
      object->Name = static_cast<char*>(KX_malloc(std::strlen(name) + 1));
      // A failed allocation leaves the object without a name but does not fail the load.
      if (object->Name) std::strcpy(object->Name, name);
      return true;
    }
    case KXO_SEGMENTS:
      if (load.SegmentsRead) return load.Fail("a second segment block");
      load.SegmentsRead = true;
      return KXO_ReadSegments(load, payload);
    case KXO_CAMERA:
      return KXO_ReadCamera(load, payload);
    case KXO_OBJECT_BOX:
      // 244 bytes make 61 floats, stored in one run from the first extent, so the box's memory
      // layout must match the file's.
      payload.Floats(&object->Box.Extents[0][0], kKXOBoxSize / 4);
      return payload.Short ? load.Fail("a short object box") : true;
    default:  // the version, the spare word and ids of other kinds
      return true;
  }
}

// Runs after the whole walk, so a material can be bound to a shader whose chunk came later in the
// file.
void Finish(KXO_Load& load) {
  KX_GlobalsRecord& g = KX_Globals;
  KX_Object* object = load.Object;
  // Shaders are bound by name, so a material also finds one an earlier file made.
  for (int32_t i = 0; i < load.NumMaterials; ++i) {
    const int32_t m = load.FileMaterials[i];
    if (m < 0 || m >= g.MaterialCount) continue;
    KX_Material& material = g.MaterialTable[m];
    material.VertexShader = material.VertexShaderName[0] ? load.VertexShaders.Find(material.VertexShaderName) : nullptr;
    material.PixelShader = material.PixelShaderName[0] ? load.PixelShaders.Find(material.PixelShaderName) : nullptr;
  }
  object->LastFrame = load.LastKeyFrame;
  KX_ObjectCalcBoundingBox(object);
  // The loop below tests SegmentBuffers again, so the segment flags follow what the object has
  // after this conversion.
  if (g.D3DPipeline && !object->SegmentBuffers) KX_ConvertObjectToTnL(object);
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    if (g.D3DPipeline && object->SegmentBuffers)
      object->Segments[s].Flags |= KX_SEGMENT_TNL;
    else
      object->Segments[s].Flags &= ~uint32_t(KX_SEGMENT_TNL);
  }
  KX_Camera** end = nullptr;  // the file's cameras go in one after another
  for (KX_Camera* camera : load.Cameras) KX_AddCameraAfter(end, camera);
  // The cameras now belong to the engine's list. Without this, the cleanup in KX_LoadKXO would
  // free them while they are in use.
  load.Cameras.clear();
}

}  // namespace

KX_Object* KX_LoadKXO(const char* name, int32_t flags) {
  if (!name) return nullptr;
  KXLIB_File* file = KXLIB_fopen(name);
  if (!file) return nullptr;
  KXO_Load* load = new KXO_Load;
  load->File = file;
  load->Data = file->Buffer;
  load->Size = file->Size;
  load->Flags = flags;

  KXO_Span header = load->SpanOf(0, load->Size);
  const uint16_t id = header.U16();
  const uint32_t length = header.U32();
  KX_Object* object = nullptr;
  if (!header.Short && id == KXO_FILE && length >= uint32_t(kKXOHeaderSize)) {
    object = KX_AllocObject();
    if (object) {
      object->LastFrame = -1;
      load->Object = object;
      // A file cut short ends at its last byte; chunks beyond it are skipped.
      const int64_t end = length < uint32_t(load->Size) ? int64_t(length) : int64_t(load->Size);
      // The length counts from the start of the file, so it serves directly as the end offset: a
      // length of 500 in a 400-byte file gives 400.
      if (!KXO_WalkChunks(*load, kKXOHeaderSize, int32_t(end), true, ReadTopLevel))
        load->Fail("a chunk shorter than its fields");
      else if (!KXO_CheckLinks(object))
        load->Fail("segment links that loop");
      if (load->Error) {
        KX_LOG("LoadKXO: %s refused: %s", name, load->Error);
        KX_FreeObject(object);
        object = nullptr;
      }
    }
  }
  // Data points to the file's buffer, so no span may be read after this; Finish uses only what was
  // already gathered.
  KXLIB_fclose(file);
  if (object) Finish(*load);
  // Holds cameras only when the load was refused, since Finish empties the list.
  for (KX_Camera* camera : load->Cameras) {
    if (camera->Keys) KX_free(camera->Keys);
    KX_FreeCamera(camera);
  }
  delete load;
  return object;
}
