// KXO model tests: a device for the textures the tests write, the material
// table and camera list emptied around each case, a sample object with every
// kind of data the format carries, and files composed chunk by chunk.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <kxp/byte_order.h>

#include "KX_Bounds.h"
#include "KX_Camera.h"
#include "KX_KXO.h"
#include "KX_KXOWriteInternal.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_PixelShader.h"
#include "KX_ProgressiveMesh.h"
#include "KX_VertexBuffer.h"
#include "KX_VertexShader.h"
#include "scene_fixture.h"
#include "texture_fixture.h"

using kxp::LE16;
using kxp::LE32;

class KxoTest : public TextureDeviceTest {
 protected:
  void SetUp() override {
    TextureDeviceTest::SetUp();
    settings_ = KX_Settings;
    globals_ = new KX_GlobalsRecord(KX_Globals);
    vertexProcessing_ = LastVertexProcessing;
    KX_Globals.CameraList = nullptr;
    KX_Globals.ActiveCamera = nullptr;
    KX_Globals.MaterialTable = nullptr;
    KX_Globals.MaterialCount = 0;
    KX_Globals.D3DPipeline = 0;
    KX_Globals.DebugFlags = 0;
    KX_Settings.ConvertKXOColours = 1;
    KX_Settings.MinSaveTexture = 0;
    WriteTga("stone.tga", 8, 8, 0xff0000ff);
    WriteTga("wood.tga", 16, 4, 0x00ff00ff);
  }
  void TearDown() override {
    ClearTables();
    // Shader records the loads made live in lists the restored globals forget.
    KX_FreeAllVertexShaders();
    KX_FreeAllPixelShaders();
    while (KX_Globals.CameraList) KX_DeleteCamera(KX_Globals.CameraList);
    KX_Globals = *globals_;
    delete globals_;
    KX_Settings = settings_;
    // Loading device buffers switches the device's vertex processing.
    LastVertexProcessing = vertexProcessing_;
    TextureDeviceTest::TearDown();
  }

  static void ClearTables() {
    KX_DeleteAllMaterials();
    KX_DeleteAllTextures();
  }

  static KX_Material NamedMaterial(const char* name, int32_t texture) {
    KX_Material m{};
    std::snprintf(m.Name, sizeof m.Name, "%s", name);
    m.Texture = texture;
    m.Color[0] = m.Color[1] = m.Color[2] = 255.0f;
    m.Alpha = 255.0f;
    m.TexLayers = 1;
    return m;
  }

  // Two segments (a parent quad with a loose vertex, a child triangle) over
  // four materials: "wood" and "stone" used by faces, "glass" only as a second
  // material, and a free slot 0. A keyed camera is the list's last.
  KX_Object* BuildSample() {
    const int32_t stone = KX_LoadTexture("stone.tga");
    const int32_t wood = KX_LoadTexture("wood.tga");
    EXPECT_GE(stone, 0);
    EXPECT_GE(wood, 0);
    KX_AllocMaterials(4);
    KX_Material& woodM = KX_Globals.MaterialTable[1] = NamedMaterial("wood", wood);
    woodM.Method = 77;
    woodM.StageTextures[0] = stone;
    woodM.Color[1] = 12.5f;
    woodM.Specular[2] = 3;
    woodM.SpecularPower = 9;
    woodM.BumpScale = 0.5f;
    woodM.BumpMatrix[3] = 2;
    woodM.EnvMap[2] = 1;
    woodM.EnvAxis[2] = 2;
    woodM.TwoSided = 1;
    woodM.TexLayers = 2;
    KX_Globals.MaterialTable[2] = NamedMaterial("stone", stone);
    KX_Globals.MaterialTable[3] = NamedMaterial("glass", stone);

    KX_Object* object = SceneTest::BuildObject(
        {{{{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {9, 9, 9}}, {{0, 1, 2}, {0, 2, 3}}},
         {{{0, 1, 0}, {1, 2, 0}, {0, 3, 1}}, {{0, 1, 2}}}});
    object->Name = static_cast<char*>(KX_malloc(7));
    std::strcpy(object->Name, "sample");
    for (int32_t s = 0; s < 2; ++s) {
      KX_Segment& seg = object->Segments[s];
      seg.Name = static_cast<char*>(KX_malloc(8));
      std::snprintf(seg.Name, 8, "part%d", s);
      seg.Flags = KX_SEGMENT_NEW | KX_SEGMENT_LOOP;
      seg.Pivot[0] = 1.5f;
      seg.Matrix[12] = float(s);
      for (int32_t v = 0; v < seg.NumVertices; ++v) seg.Vertices[v].Normal[1] = int16_t(1024 - v);
      for (int32_t f = 0; f < seg.NumFaces; ++f) {
        KX_Face& face = seg.Faces[f];
        face.Material = uint16_t(f == 0 ? 1 : 2);
        face.Material2 = uint16_t(3 - f);
        for (int c = 0; c < 3; ++c) {
          face.U[c] = 0.25f * float(c + f);
          face.V[c] = 1.0f - 0.125f * float(c);
          face.Shade[c].Color = 0xFFC01234u + uint32_t(c);  // a NaN pattern: copied, never converted
        }
        face.Normal[2] = -1024;
        face.FaceFlags = KX_FACE_TWOSIDED;
        face.SourceFlags = 0x1234;
      }
    }
    KX_Segment& parent = object->Segments[0];
    KX_Segment& child = object->Segments[1];
    parent.Child = &child;
    child.Parent = &parent;
    parent.NumUVSets = 2;
    for (int32_t k = 0; k < 2; ++k) {
      parent.UVSets[k] = static_cast<float*>(KX_malloc(sizeof(float) * 6 * size_t(parent.NumFaces)));
      for (int32_t i = 0; i < 6 * parent.NumFaces; ++i) parent.UVSets[k][i] = 0.5f * float(i + k);
    }
    parent.NumRotKeys = 2;
    parent.RotKeys = static_cast<KX_RotKey*>(KX_malloc(sizeof(KX_RotKey) * 2));
    parent.RotKeys[1].Frame = 30;
    parent.RotKeys[1].Relative[3] = 1;
    parent.RotKeys[1].Absolute[0] = 0.5f;
    parent.RotKeys[1].Flags = KX_KEY_LINEAR;
    child.NumPosKeys = 1;
    child.PosKeys = static_cast<KX_VectorKey*>(KX_malloc(sizeof(KX_VectorKey)));
    child.PosKeys[0].Frame = 12;
    child.PosKeys[0].Value[1] = 7;
    child.NumScaleKeys = 1;
    child.ScaleKeys = static_cast<KX_VectorKey*>(KX_malloc(sizeof(KX_VectorKey)));
    child.ScaleKeys[0].Tension = 0.5f;
    KX_CalculateProgressiveMapping(object);
    KX_ObjectCalcBoundingBox(object);

    KX_Camera* camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    camera->Source[2] = -50;
    camera->Mode = KX_CAMERA_TARGET | KX_CAMERA_LOOP;
    camera->TargetSegment = 1;
    camera->NumKeys = 2;
    camera->Keys = static_cast<KX_CameraKey*>(KX_malloc(sizeof(KX_CameraKey) * 2));
    camera->Keys[0] = {};
    camera->Keys[1] = {};
    camera->Keys[1].Frame = 40;
    camera->Keys[1].FOV = 1.2f;
    camera->LastKeyFrame = 40;
    KX_AddCamera(camera);
    return object;
  }

  static Bytes Save(KX_Object* object, int32_t mode, const char* name = "out.kxo") {
    EXPECT_EQ(KX_SaveKXO(name, object, mode), 1);
    return ReadFile(name);
  }

  static KX_Object* LoadBytes(const Bytes& bytes, int32_t flags = 0) {
    WriteFile("in.kxo", bytes);
    return KX_LoadKXO("in.kxo", flags);
  }

  // A file chunk around what the body writes.
  static Bytes Compose(const std::function<void(KXO_Writer&)>& body) {
    KXO_Writer w;
    w.Begin(KXO_FILE);
    body(w);
    w.End();
    return w.Bytes;
  }
  static void Chunk(KXO_Writer& w, uint16_t id, const std::function<void()>& payload = [] {}) {
    w.Begin(id);
    payload();
    w.End();
  }
  // A segment block of count segments whose body follows the count.
  static void Segments(KXO_Writer& w, uint32_t count, const std::function<void()>& body) {
    Chunk(w, KXO_SEGMENTS, [&] {
      w.U32(count);
      body();
    });
  }
  // One triangle's vertices and face (material number given), corners 0 1 2.
  static void Triangle(KXO_Writer& w, uint16_t material = 0, uint32_t corner = 2) {
    Chunk(w, KXO_SEG_VERTICES, [&] {
      w.U32(3);
      for (int v = 0; v < 3; ++v) {
        w.F32(float(v));
        w.F32(0);
        w.F32(float(v & 1));
        w.U16(0), w.U16(1024), w.U16(0);
      }
    });
    Chunk(w, KXO_SEG_FACES, [&] {
      w.U32(1);
      w.U16(material);
      w.U16(material);
      w.U32(0), w.U32(1), w.U32(corner);
      for (int i = 0; i < 6; ++i) w.F32(0.5f);
      for (int i = 0; i < 3; ++i) w.U32(0);
      w.U16(0), w.U16(0), w.U16(1024);
      w.U8(0);
      w.U16(0);
    });
  }
  static void Material(KXO_Writer& w, const char* name, const std::function<void()>& more = [] {}) {
    Chunk(w, KXO_MAT_NAME, [&] { w.String(name); });
    more();
    Chunk(w, KXO_MAT_END);
  }

  // The chunk ids directly inside the chunk that starts at offset.
  static std::vector<uint16_t> ChildIds(const Bytes& b, size_t offset, size_t skip = 0) {
    std::vector<uint16_t> ids;
    const size_t end = offset + LE32(&b[offset + 2]);
    for (size_t p = offset + 6 + skip; p + 6 <= end; p += LE32(&b[p + 2])) ids.push_back(uint16_t(LE16(&b[p])));
    return ids;
  }
  // The offset of the first chunk of that id directly inside the chunk at offset; 0 when none.
  static size_t Find(const Bytes& b, size_t offset, uint16_t id, size_t skip = 0) {
    const size_t end = offset + LE32(&b[offset + 2]);
    for (size_t p = offset + 6 + skip; p + 6 <= end; p += LE32(&b[p + 2]))
      if (LE16(&b[p]) == id) return p;
    return 0;
  }

 private:
  KX_SettingsRecord settings_{};
  KX_GlobalsRecord* globals_ = nullptr;
  int32_t vertexProcessing_ = -1;
};
