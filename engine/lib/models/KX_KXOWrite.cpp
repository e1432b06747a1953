// The KXO writer: chooses the materials and textures an object needs, lays
// the chunks down in the file's order with exact lengths, and writes the file.
#include <direct.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_KXOInternal.h"
#include "KX_KXOWriteInternal.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_PixelShader.h"
#include "KX_ShaderListInternal.h"
#include "KX_TnL.h"
#include "KX_VertexShader.h"

namespace {

// Builds a whole KXO file in memory as nested chunks and then writes it to disk in one go.
// KX_SaveKXO picks the materials first and the textures from them, because each Choice fixes the
// file numbers that the material, face and buffer records refer to. The helpers below append to
// one shared KXO_Writer, whose End fills in the length of the innermost open chunk, so each Begin
// needs its End in nesting order. The mode decides both how many materials and textures are taken
// and whether a segment's mesh, its device buffers or both are written.
constexpr int32_t kSlots = 8;  // a material's base texture and seven stage textures
constexpr int32_t kSplineFloats = 5;
constexpr int32_t kCameraKeyFloats = 13;
constexpr uint32_t kSpare = 0;

// The engine indices chosen for the file in the order first met, and each
// engine index's file number (-1 when not chosen).
struct Choice {
  // A position in this list is the file number, so the order must not change once numbers have
  // been handed out.
  std::vector<int32_t> List;
  std::vector<int32_t> Map;

  // An absent or negative table size gives an empty map, and then Add ignores each index and
  // FileNumber answers -1.
  explicit Choice(int32_t tableSize) : Map(size_t(tableSize > 0 ? tableSize : 0), -1) {}
  // Indices out of range and repeats are ignored, so the first meeting sets the number: adding 7,
  // 3, 7 leaves List as {7, 3}, Map[7] as 0 and Map[3] as 1.
  void Add(int32_t index) {
    if (index < 0 || size_t(index) >= Map.size() || Map[size_t(index)] >= 0) return;
    Map[size_t(index)] = int32_t(List.size());
    List.push_back(index);
  }
  int32_t FileNumber(int32_t index) const {
    return index >= 0 && size_t(index) < Map.size() ? Map[size_t(index)] : -1;
  }
};

// A material with an empty name gets no file number, so faces that use it are written with
// kKXONoMaterial.
bool Named(int32_t material) {
  const KX_GlobalsRecord& g = KX_Globals;
  return material >= 0 && material < g.MaterialCount && g.MaterialTable[material].Name[0];
}

// Any mode other than 0 takes each named material of the engine in table order, used or not; mode
// 0 takes just those the object refers to, in the order its segments meet them.
Choice ChooseMaterials(const KX_Object* object, int32_t mode) {
  const KX_GlobalsRecord& g = KX_Globals;
  Choice c(g.MaterialCount);
  auto add = [&](int32_t m) {
    if (Named(m)) c.Add(m);
  };
  if (mode != 0) {
    for (int32_t m = 0; m < g.MaterialCount; ++m) add(m);
    return c;
  }
  for (int32_t s = 0; s < object->NumSegments; ++s) {
    const KX_Segment& seg = object->Segments[s];
    for (int32_t f = 0; f < seg.NumFaces; ++f) add(seg.Faces[f].Material);
    // A segment without faces can still draw from device buffers, so its materials are gathered
    // from the batches; SegmentBuffers runs parallel to Segments and shares its index.
    if (seg.NumFaces == 0 && object->SegmentBuffers) {
      const KX_D3DSegmentBuffer& r = object->SegmentBuffers[s];
      for (int32_t b = 0; b < r.BatchCount && r.Batches; ++b) add(int32_t(r.Batches[b].Material));
    }
  }
  return c;
}

// Textures below the MinSaveTexture setting stay out of the file. The test against 0 stands beside
// it so that a negative setting cannot let an index before the table through.
bool Savable(int32_t texture) {
  const KX_GlobalsRecord& g = KX_Globals;
  return texture >= KX_Settings.MinSaveTexture && texture >= 0 && texture < g.NumTextures &&
         g.Textures[texture].Name;
}

// In mode 0 this walks the finished material list, so it must run after ChooseMaterials; slots
// without a texture fail Savable and add nothing.
Choice ChooseTextures(const Choice& materials, int32_t mode) {
  const KX_GlobalsRecord& g = KX_Globals;
  Choice c(g.NumTextures);
  if (mode != 0) {
    for (int32_t t = 0; t < g.NumTextures; ++t)
      if (Savable(t)) c.Add(t);
    return c;
  }
  for (int32_t m : materials.List)
    for (int32_t slot = 0; slot < kSlots; ++slot) {
      const int32_t t = KXO_MaterialSlotTexture(m, slot);
      if (Savable(t)) c.Add(t);
    }
  return c;
}

// The five chunks share one order and one count: entry n of each describes the texture with file
// number n, so they must all walk the same list.
void WriteTextures(KXO_Writer& w, const Choice& textures) {
  const KX_GlobalsRecord& g = KX_Globals;
  const uint16_t ids[4] = {KXO_TEX_OPTION, KXO_TEX_STAGE, KXO_TEX_FORMAT, KXO_TEX_MULTI};
  for (int k = 0; k < 4; ++k) {
    w.Begin(ids[k]);
    w.U16(uint16_t(textures.List.size()));
    for (int32_t t : textures.List) {
      const KX_Texture& r = g.Textures[t];
      // The order here must match the ids above, as k selects both the chunk and the byte written
      // into it.
      const uint8_t values[4] = {r.Option, r.Stage, r.Format, r.Multi};
      w.U8(values[k]);
    }
    w.End();
  }
  w.Begin(KXO_TEXTURES);
  w.U16(uint16_t(textures.List.size()));
  for (int32_t t : textures.List) w.String(g.Textures[t].Name);
  w.End();
}

// A texture that was not chosen, for instance one below MinSaveTexture, becomes kKXONoTexture, so
// the material never points at an entry the file lacks.
uint32_t TextureNumber(const Choice& textures, int32_t texture) {
  const int32_t n = textures.FileNumber(texture);
  return n < 0 ? kKXONoTexture : uint32_t(n);
}

void WriteMaterial(KXO_Writer& w, const KX_Material& m, const Choice& textures) {
  w.Chunk(KXO_MAT_NAME, [&] { w.String(m.Name); });
  w.Chunk(KXO_MAT_METHOD, [&] { w.U32(uint32_t(m.Method)); });
  w.Chunk(KXO_MAT_TEXLAYERS, [&] { w.U32(m.TexLayers); });
  w.Chunk(KXO_MAT_TEXTURE, [&] { w.U32(TextureNumber(textures, m.Texture)); });
  w.Chunk(KXO_MAT_STAGES, [&] {
    for (int32_t t : m.StageTextures) w.U32(TextureNumber(textures, t));
  });
  w.Chunk(KXO_MAT_PALBASE, [&] { w.U8(m.PaletteBase); });
  w.Chunk(KXO_MAT_PALSHADES, [&] { w.U32(uint32_t(m.PaletteShades)); });
  // Entry 0 of the environment arrays belongs to the base texture; entries 1 to 7 follow in the
  // stage chunk as seven pairs, 14 bytes.
  w.Chunk(KXO_MAT_ENVIRONMENT, [&] {
    w.U8(m.EnvMap[0]);
    w.U8(m.EnvAxis[0]);
  });
  w.Chunk(KXO_MAT_STAGE_ENV, [&] {
    for (int32_t s = 1; s < kSlots; ++s) {
      w.U8(m.EnvMap[s]);
      w.U8(m.EnvAxis[s]);
    }
  });
  w.Chunk(KXO_MAT_SPARE, [&] {
    for (int32_t i = 0; i < kKXOSpareMaterialBytes; ++i) w.U8(0);
  });
  w.Chunk(KXO_MAT_COLOR, [&] {
    w.Floats(m.Color, 3);
    w.F32(m.Alpha);
  });
  w.Chunk(KXO_MAT_BUMP, [&] {
    w.F32(m.BumpScale);
    w.Floats(m.BumpMatrix, 4);
  });
  w.Chunk(KXO_MAT_SPECULAR, [&] {
    w.Floats(m.Specular, 4);
    w.F32(m.SpecularPower);
  });
  w.Chunk(KXO_MAT_TWOSIDED, [&] { w.U8(m.TwoSided); });
  w.Chunk(KXO_MAT_VSHADER, [&] { w.String(m.VertexShaderName); });
  w.Chunk(KXO_MAT_PSHADER, [&] { w.String(m.PixelShaderName); });
  w.Chunk(KXO_MAT_END, [] {});
}

// A text block: its size with the terminator, then the text; 0 alone for none.
void WriteText(KXO_Writer& w, const char* text) {
  if (!text) {
    w.U32(0);
    return;
  }
  // The size counts the terminator: "abc" is written as 4 and four bytes, while an empty but
  // present text is 1 and a single zero, which keeps it apart from an absent one.
  const size_t n = std::strlen(text) + 1;
  w.U32(uint32_t(n));
  w.Raw(text, n);
}

// A shader's name field, read no further than the field.
void WriteName(KXO_Writer& w, const char (&name)[KX_SHADER_NAME_SIZE]) {
  const size_t n = strnlen(name, KX_SHADER_NAME_SIZE - 1);
  w.Raw(name, n);
  w.U8(0);
}

// Each constant takes the same number of bytes, with the name padded to its full field, because
// the reader steps over constants by a fixed size.
void WriteConstants(KXO_Writer& w, const KX_ShaderConstant* constants, int32_t count) {
  const int32_t n = constants && count > 0 ? count : 0;
  w.U32(uint32_t(n));
  for (int32_t i = 0; i < n; ++i) {
    const KX_ShaderConstant& c = constants[i];
    w.U32(uint32_t(c.Register));
    w.U32(uint32_t(c.Kind));
    w.Floats(c.Value, 4);
    char name[sizeof c.Name] = {};
    std::memcpy(name, c.Name, sizeof name - 1);  // a name without its end is cut, never read past
    w.Raw(name, sizeof name);
  }
}

// One record per chosen material that names an existing shader, in material
// order, so a shader two materials share is written twice (the reader keeps
// the first). Pixel records carry no Cg flag.
void WriteShaders(KXO_Writer& w, const Choice& materials) {
  KX_GlobalsRecord& g = KX_Globals;
  std::vector<const KX_VertexShader*> vertex;
  std::vector<const KX_PixelShader*> pixel;
  KX_ShaderListIndex<KX_VertexShader> vertexShaders(g.VertexShaderList);
  KX_ShaderListIndex<KX_PixelShader> pixelShaders(g.PixelShaderList);
  for (int32_t m : materials.List) {
    // A name that finds no shader adds no record here, though the material's own chunk still
    // carries the name.
    const KX_Material& r = g.MaterialTable[m];
    if (r.VertexShaderName[0])
      if (const KX_VertexShader* s = vertexShaders.Find(r.VertexShaderName)) vertex.push_back(s);
    if (r.PixelShaderName[0])
      if (const KX_PixelShader* s = pixelShaders.Find(r.PixelShaderName)) pixel.push_back(s);
  }
  // The count is 16 bits wide: records beyond it are left out.
  if (vertex.size() > UINT16_MAX) vertex.resize(UINT16_MAX);
  if (pixel.size() > UINT16_MAX) pixel.resize(UINT16_MAX);
  w.Chunk(KXO_VERTEX_SHADERS, [&] {
    w.U16(uint16_t(vertex.size()));
    for (const KX_VertexShader* s : vertex) {
      WriteName(w, s->Name);
      w.U32(uint32_t(s->Kind));
      w.U32(uint32_t(s->IsCg));
      WriteText(w, s->Source);
      WriteText(w, s->FormatText);
      WriteText(w, s->DeclarationText);
      WriteConstants(w, s->Constants, s->NumConstants);
    }
  });
  w.Chunk(KXO_PIXEL_SHADERS, [&] {
    w.U16(uint16_t(pixel.size()));
    for (const KX_PixelShader* s : pixel) {
      WriteName(w, s->Name);
      w.U32(uint32_t(s->Kind));
      WriteText(w, s->Source);
      WriteConstants(w, s->Constants, s->NumConstants);
    }
  });
}

uint16_t MaterialNumber(const Choice& materials, int32_t material) {
  const int32_t n = materials.FileNumber(material);
  return n < 0 ? kKXONoMaterial : uint16_t(n);
}

// Normals are stored as 16-bit integers and written bit for bit; the cast to unsigned does not
// change them.
void WriteVertices(KXO_Writer& w, const KX_Segment& seg) {
  w.Begin(KXO_SEG_VERTICES);
  w.U32(uint32_t(seg.NumVertices));
  for (int32_t i = 0; i < seg.NumVertices; ++i) {
    w.Floats(seg.Vertices[i].Position, 3);
    for (int16_t c : seg.Vertices[i].Normal) w.U16(uint16_t(c));
  }
  w.End();
}

void WriteFaces(KXO_Writer& w, const KX_Segment& seg, const Choice& materials) {
  w.Begin(KXO_SEG_FACES);
  w.U32(uint32_t(seg.NumFaces));
  for (int32_t f = 0; f < seg.NumFaces; ++f) {
    const KX_Face& face = seg.Faces[f];
    w.U16(MaterialNumber(materials, face.Material));
    w.U16(MaterialNumber(materials, face.Material2));
    // A corner pointer takes precedence when set, and the number is worked out from the vertex it
    // points to; the stored CornerIndex serves only corners without a pointer.
    for (int c = 0; c < 3; ++c)
      w.U32(uint32_t(face.Corners[c] ? KX_GetVertexNumber(seg.Vertices, face.Corners[c]) : face.CornerIndex[c]));
    const int32_t texture = KXO_MaterialSlotTexture(face.Material, 0);
    // Held coordinates include the base texture's scale, which is divided out here. With a UScale
    // of 0.5 the scale is 255 * 0.5 = 127.5, so a held u of 63.75 is written as 0.5.
    const float su = KXO_FaceTextureScale(texture, false);
    const float sv = KXO_FaceTextureScale(texture, true);
    for (float u : face.U) w.F32(u / su);
    for (float v : face.V) w.F32(v / sv);
    for (const KX_Shade& s : face.Shade) w.U32(s.Color);
    for (int16_t c : face.Normal) w.U16(uint16_t(c));
    w.U8(face.FaceFlags);
    w.U16(face.SourceFlags);
  }
  w.End();
}

void WriteUVSets(KXO_Writer& w, const KX_Segment& seg) {
  const bool scaled = KX_Settings.ConvertKXOColours;
  const int32_t sets = seg.NumUVSets < kKXOMaxUVSets ? seg.NumUVSets : kKXOMaxUVSets;
  // Counting stops at the first missing set, since the file holds just a count and no set numbers:
  // with sets 0 and 2 present and 1 absent, one set is written.
  int32_t present = 0;
  while (present < sets && seg.UVSets[present]) ++present;
  w.Begin(KXO_UVSETS);
  w.U32(uint32_t(present));
  for (int32_t k = 0; k < present; ++k)
    for (int32_t f = 0; f < seg.NumFaces; ++f) {
      // Each face has six floats, three u and then three v, so face 2 starts at float 12.
      const float* uv = seg.UVSets[k] + f * 6;
      // Set k is scaled by the texture in the material's slot k: the base texture for set 0, stage
      // texture k - 1 for the others.
      const int32_t texture = KXO_MaterialSlotTexture(seg.Faces[f].Material, k);
      // The setting selects which scale the held coordinates are taken to carry. Without it, a
      // texture 256 wide gives 65536 * 256 = 16777216, so a held 8388608 is written as 0.5; a
      // texture without a size gives 1 and leaves the value unchanged.
      const float su = scaled ? KXO_FaceTextureScale(texture, false) : KXO_SetTextureScale(texture, false);
      const float sv = scaled ? KXO_FaceTextureScale(texture, true) : KXO_SetTextureScale(texture, true);
      for (int c = 0; c < 3; ++c) w.F32(uv[c] / su);
      for (int c = 0; c < 3; ++c) w.F32(uv[3 + c] / sv);
    }
  w.End();
}

void WriteRotKeys(KXO_Writer& w, const KX_Segment& seg) {
  w.Begin(KXO_SEG_ROTKEYS);
  w.U32(uint32_t(seg.NumRotKeys));
  for (int32_t i = 0; i < seg.NumRotKeys && seg.RotKeys; ++i) {
    const KX_RotKey& k = seg.RotKeys[i];
    w.U32(uint32_t(k.Frame));
    w.U16(k.Flags);
    // Reads five floats in a row starting at Tension, so the key's spline members must stay
    // together and in order.
    w.Floats(&k.Tension, kSplineFloats);
    w.Floats(k.Relative, 4);
    w.Floats(k.Carried, 16);
    w.Floats(k.Absolute, 4);
  }
  w.End();
}

// Position and scale keys share this layout and differ only in the chunk id.
void WriteVectorKeys(KXO_Writer& w, uint16_t id, int32_t count, const KX_VectorKey* keys) {
  w.Begin(id);
  w.U32(uint32_t(count));
  for (int32_t i = 0; i < count && keys; ++i) {
    const KX_VectorKey& k = keys[i];
    w.U32(uint32_t(k.Frame));
    w.U16(k.Flags);
    w.Floats(&k.Tension, kSplineFloats);
    w.Floats(k.Value, 3);
    w.Floats(k.Carried, 16);
  }
  w.End();
}

// The number is the distance from the start of the object's segment array, so a link must point
// into that same array; a null link becomes kKXONoSegment.
uint32_t SegmentNumber(const KX_Object* object, const KX_Segment* seg) {
  return seg ? uint32_t(seg - object->Segments) : kKXONoSegment;
}

void WriteSegment(KXO_Writer& w, const KX_Object* object, int32_t s, int32_t mode, const Choice& materials) {
  const KX_Segment& seg = object->Segments[s];
  w.Begin(KXO_SEG_NAME);
  w.String(seg.Name);
  w.End();
  w.Begin(KXO_SEG_FLAGS);
  w.U32(seg.Flags);
  w.End();
  // KX_KXO_MESH_ONLY wins if both flags are set. With neither flag the segment gets its mesh and
  // also its buffers, provided the object has them.
  const bool mesh = (mode & KX_KXO_MESH_ONLY) || !(mode & KX_KXO_BUFFERS_ONLY);
  const bool buffers = !(mode & KX_KXO_MESH_ONLY) && object->SegmentBuffers;
  if (mesh) {
    WriteVertices(w, seg);
    WriteFaces(w, seg, materials);
    WriteUVSets(w, seg);
  }
  // The buffer block receives the raw map because its batches hold engine material indices.
  if (buffers) KXO_WriteSegmentBuffers(w, object->SegmentBuffers[s], materials.Map);
  w.Begin(KXO_SEG_PIVOT);
  w.Floats(seg.Pivot, 3);
  w.End();
  w.Begin(KXO_SEG_MATRIX);
  w.Floats(seg.Matrix, 16);
  w.End();
  WriteRotKeys(w, seg);
  WriteVectorKeys(w, KXO_SEG_POSKEYS, seg.NumPosKeys, seg.PosKeys);
  WriteVectorKeys(w, KXO_SEG_SCALEKEYS, seg.NumScaleKeys, seg.ScaleKeys);
  w.Begin(KXO_SEG_LINKS);
  for (const KX_Segment* link : {seg.Child, seg.Sibling, seg.Parent}) w.U32(SegmentNumber(object, link));
  w.End();
  w.Begin(KXO_SEG_PMESH);
  // The two tables are only of use together, so if either is absent a single 0 stands for both and
  // no Reordered value follows.
  if (!seg.CollapseMap || !seg.VertexRank) {
    w.U32(0);
  } else {
    w.U32(uint32_t(seg.NumVertices));
    for (int32_t i = 0; i < seg.NumVertices; ++i) w.U32(uint32_t(seg.CollapseMap[i]));
    for (int32_t i = 0; i < seg.NumVertices; ++i) w.U32(uint32_t(seg.VertexRank[i]));
    w.U32(uint32_t(seg.Reordered));
  }
  w.End();
  w.Begin(KXO_SEG_BOX);
  // kKXOBoxSize is in bytes, hence the division by 4; the extents are read as one unbroken run of
  // floats from the first element.
  w.Floats(&seg.Box.Extents[0][0], kKXOBoxSize / 4);
  w.End();
}

// Only the camera at the end of the list is saved; an empty list gives null and the file then has
// no camera chunk.
KX_Camera* LastCamera() {
  KX_Camera* camera = KX_Globals.CameraList;
  while (camera && camera->Next) camera = camera->Next;
  return camera;
}

// The camera is not const because saving can change it: the key made here stays with the camera
// after the save. It has to be in place before the chunk starts, since NumKeys and the keys are
// written from the camera itself.
void WriteCamera(KXO_Writer& w, KX_Camera* camera) {
  if (camera->NumKeys == 0 || !camera->Keys) {
    // A camera without keys gets its permanent key at frame 0.
    auto* key = static_cast<KX_CameraKey*>(KX_malloc(sizeof(KX_CameraKey)));
    // If the allocation fails, the camera is left as it was.
    if (key) {
      std::memcpy(key->Source, camera->Source, sizeof key->Source);
      std::memcpy(key->Target, camera->Target, sizeof key->Target);
      key->FOV = camera->FOV;
      key->Roll = camera->Roll;
      if (camera->Keys) KX_free(camera->Keys);
      camera->Keys = key;
      camera->NumKeys = 1;
    }
  }
  w.Begin(KXO_CAMERA);
  w.U32(0);  // references are not kept in the file
  w.Floats(camera->Source, 3);
  w.Floats(camera->Target, 3);
  w.F32(camera->Roll);
  w.F32(camera->Distance);
  w.Floats(camera->Up, 3);
  w.Floats(camera->Direction, 3);
  w.Floats(camera->FreeAngles, 3);
  w.U8(camera->Mode);
  w.U32(0);
  w.F32(camera->Aspect);
  w.F32(camera->FOV);
  w.F32(camera->Near);
  w.F32(camera->Far);
  w.U32(0);
  w.U32(uint32_t(camera->TargetSegment));
  w.U32(uint32_t(camera->LastKeyFrame));
  w.U32(uint32_t(camera->NumKeys));
  w.U32(0);
  for (int32_t i = 0; i < camera->NumKeys; ++i) {
    const KX_CameraKey& k = camera->Keys[i];
    w.U32(uint32_t(k.Frame));
    w.U16(k.Flags);
    // Thirteen floats are read in a row from Tension on, so the key's members from there must keep
    // their order and have no gaps.
    w.Floats(&k.Tension, kCameraKeyFloats);
  }
  w.End();
}

}  // namespace

// Returns 1 once the whole file is written and closed, and 0 for a null argument, a file that
// cannot be opened or a failed write.
int32_t KX_SaveKXO(const char* name, KX_Object* object, int32_t mode) {
  if (!name || !object) return 0;
  const Choice materials = ChooseMaterials(object, mode);
  const Choice textures = ChooseTextures(materials, mode);

  KXO_Writer w;
  // This outer chunk stays open until the last End before the file is opened, so its length covers
  // everything in between.
  w.Begin(KXO_FILE);
  w.Begin(KXO_VERSION);
  w.F32(kKXOVersion);
  w.End();
  WriteTextures(w, textures);
  w.Begin(KXO_MATERIALS);
  for (int32_t m : materials.List) WriteMaterial(w, KX_Globals.MaterialTable[m], textures);
  w.End();
  WriteShaders(w, materials);
  w.Begin(KXO_OBJECT_NAME);
  w.String(object->Name);
  w.End();
  w.Begin(KXO_OBJECT_SPARE);
  w.U32(kSpare);
  w.End();
  w.Begin(KXO_SEGMENTS);
  w.U32(uint32_t(object->NumSegments));
  for (int32_t s = 0; s < object->NumSegments; ++s) WriteSegment(w, object, s, mode, materials);
  w.End();
  if (KX_Camera* camera = LastCamera()) WriteCamera(w, camera);
  w.Begin(KXO_OBJECT_BOX);
  w.Floats(&object->Box.Extents[0][0], kKXOBoxSize / 4);
  w.End();
  w.End();

  // A stream of our own: the library's libfile is left alone, so a save
  // never closes or replaces the archive a reader has open.
  FILE* file = kxp::fopen(name, "wb");
  // The image is complete by this point, so an existing file of that name is truncated only after
  // all chunks have been built.
  if (!file) return 0;
  const bool written = std::fwrite(w.Bytes.data(), 1, w.Bytes.size(), file) == w.Bytes.size();
  // Buffered data may reach the disk only on closing, so a failure here counts as a failed save.
  const bool closed = std::fclose(file) == 0;
  return written && closed ? 1 : 0;
}
