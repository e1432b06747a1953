// Inside the KXO reader: the state of one load, a bounded view of one chunk's
// payload, and the handlers of the chunk families.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <kxp/byte_order.h>

#include "KX_Globals.h"
#include "KX_KXOInternal.h"
#include "KX_Material.h"
#include "KX_PixelShader.h"
#include "KX_ShaderListInternal.h"
#include "KX_VertexShader.h"

struct KXLIB_File;
struct KX_Object;
struct KX_Segment;
struct KX_Camera;

// The payload of one chunk, read field by field. A read beyond the chunk's
// end gives zeros and marks the view short; its handler then refuses the file.
struct KXO_Span {
  const uint8_t* Data = nullptr;  // the whole file
  int32_t Pos = 0;
  int32_t End = 0;                // the chunk's end, never beyond the file
  bool Short = false;

  int32_t Remaining() const { return End - Pos; }
  bool Has(uint64_t bytes) const { return bytes <= uint64_t(End - Pos); }
  bool Read(void* out, int32_t n) {
    if (n < 0 || !Has(uint64_t(n))) {
      Short = true;
      std::memset(out, 0, n > 0 ? size_t(n) : 0);
      Pos = End;
      return false;
    }
    std::memcpy(out, Data + Pos, size_t(n));
    Pos += n;
    return true;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Read(&v, 1);
    return v;
  }
  uint16_t U16() {
    uint8_t b[2];
    Read(b, 2);
    return kxp::LE16(b);
  }
  uint32_t U32() {
    uint8_t b[4];
    Read(b, 4);
    return kxp::LE32(b);
  }
  int32_t I32() { return int32_t(U32()); }
  int16_t I16() { return int16_t(U16()); }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  void Floats(float* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) out[i] = F32();
  }
  // A zero-ended string: at most size - 1 characters kept, the rest skipped
  // up to the terminator. False (and short) when the chunk ends first.
  bool String(char* out, int32_t size);
};

// The working state of one load.
struct KXO_Load {
  KXLIB_File* File = nullptr;
  const uint8_t* Data = nullptr;
  int32_t Size = 0;
  KX_Object* Object = nullptr;
  int32_t Flags = 0;
  int32_t Segment = -1;  // the segment the last 0x1010 opened
  int32_t LoadedTextures[kKXOMaxTextures] = {};  // file texture number to engine index
  uint8_t Option[kKXOMaxTextures] = {};
  uint8_t Stage[kKXOMaxTextures] = {};
  uint8_t Format[kKXOMaxTextures] = {};
  uint8_t Multi[kKXOMaxTextures] = {};
  int32_t NumTextures = 0;
  int32_t FileMaterials[kKXOMaxMaterials] = {};  // file material number to engine index
  int32_t NumMaterials = 0;
  int32_t LastKeyFrame = -1;
  // The material being read: reset at each material block's start, so a
  // material inherits every field it leaves out from the one before it.
  KX_Material Working = {};
  bool SegmentsRead = false;
  std::vector<KX_Camera*> Cameras;  // added to the engine's list once the load succeeds
  // The engine's shader lists as the shader chunks and the finishing look
  // names up in them and append to them.
  KX_ShaderListIndex<KX_VertexShader> VertexShaders{KX_Globals.VertexShaderList};
  KX_ShaderListIndex<KX_PixelShader> PixelShaders{KX_Globals.PixelShaderList};
  const char* Error = nullptr;      // why the file is refused; null while it is sound

  KXO_Load() { std::memset(Format, 255, sizeof Format); }
  bool Fail(const char* why) {
    if (!Error) Error = why;
    return false;
  }
  KXO_Span SpanOf(int32_t begin, int32_t end) const { return KXO_Span{Data, begin, end, false}; }
};

// The walk over a container's chunks from begin to end: each handled chunk
// is given its id and payload; a chunk ending beyond the container ends it.
// False when the file is refused.
using KXO_ChunkHandler = bool (*)(KXO_Load& load, uint16_t id, KXO_Span payload);
bool KXO_WalkChunks(KXO_Load& load, int32_t begin, int32_t end, bool topLevel, KXO_ChunkHandler handler);

// Chunk families; each returns false when it refuses the file.
bool KXO_ReadTextureChunk(KXO_Load& load, uint16_t id, KXO_Span payload);
bool KXO_ReadMaterials(KXO_Load& load, KXO_Span payload);
bool KXO_ReadShaders(KXO_Load& load, uint16_t id, KXO_Span payload);
bool KXO_ReadSegments(KXO_Load& load, KXO_Span payload);
bool KXO_ReadCamera(KXO_Load& load, KXO_Span payload);
bool KXO_ReadSegmentBuffers(KXO_Load& load, KX_Segment& seg, uint16_t id, KXO_Span& in);
// After the walk: links checked for cycles; false when one loops.
bool KXO_CheckLinks(const KX_Object* object);
