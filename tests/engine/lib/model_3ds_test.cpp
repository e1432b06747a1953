// The 3D Studio reader: meshes, names, materials, cameras and the keyframer
// from files built chunk by chunk, the package's sample files checked
// against lib3ds's reading of them, and broken files.
#include <gtest/gtest.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "KX_SurfaceInternal.h"
#include "KX_TnL.h"
#include "file_text.h"
#include "model_3ds_bytes.h"
#include "model_fixture.h"

using namespace kxtest::bytes3ds;
using kxtest::Put16;

namespace {

const std::vector<std::array<float, 3>> kTri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

}  // namespace

class Model3dsTest : public ModelTest {};

TEST_F(Model3dsTest, MeshesBecomeSegmentsInFileOrderWithCleanNamesAndEdgeFlags) {
  WriteFile("two.3ds", Main({Mesh("1box", kTri, {{0, 1, 2, 4}}), Mesh(" \"my mesh\" ", kTri, {{2, 1, 0, 3}})}));
  KX_Object* o = KX_Load3DS("two.3ds", 1.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->NumSegments, 2);
  EXPECT_STREQ(o->Segments[0].Name, "N1box");
  EXPECT_STREQ(o->Segments[1].Name, "my_mesh");
  EXPECT_EQ(o->Segments[1].Number, 1);
  EXPECT_EQ(o->LastFrame, -1);
  // Edge AB (bit 2) gives 16; BC (1) 8; CA (0) 64; and the face flag 2 of every loaded object.
  EXPECT_EQ(o->Segments[0].Faces[0].FaceFlags, 16 | 2);
  EXPECT_EQ(o->Segments[1].Faces[0].FaceFlags, 8 | 64 | 2);
  EXPECT_EQ(o->Segments[0].Faces[0].SourceFlags, 4);
  // The winding is reversed on finishing: corners 0 and 2 swap.
  EXPECT_EQ(o->Segments[0].Faces[0].CornerIndex[0], 2);
  EXPECT_EQ(o->Segments[0].Faces[0].Corners[0], &o->Segments[0].Vertices[2]);
  KX_FreeObject(o);
}

TEST_F(Model3dsTest, NamesAreCleanedInOrder) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"$$$DUMMY", "___DUMMY"},     {"  \"Box 01\"\t\x01", "Box_01"}, {"9lives", "N9lives"},
      {"a-b.c", "a_b_c"},           {"", ""},
  };
  for (const auto& c : cases) {
    char name[kModelNameSize] = {};
    std::strcpy(name, c.in);
    KX_CleanModelName(name);
    EXPECT_STREQ(name, c.out) << c.in;
  }
}

TEST_F(Model3dsTest, TextureExtensionReplacesWhatFollowsTheFirstDot) {
  std::memcpy(L3DS_TextureExtension, "PNG", 3);
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"wood.bmp", "wood.PNG"}, {"wood", "wood"}, {"a.b.tga", "a.PNG"}, {"x.", "x.PNG"}};
  for (const auto& c : cases) {
    char out[kModelNameSize];
    KX_ReplaceTextureExtension(c.in, out, sizeof out);
    EXPECT_STREQ(out, c.out) << c.in;
  }
  char small[4];
  KX_ReplaceTextureExtension("ab.tga", small, sizeof small);
  EXPECT_STREQ(small, "ab.");
}

TEST_F(Model3dsTest, LocalAxesAreUndoneMirroredMeshesFlipXThenScaleAndSwapYZ) {
  // Axes X = (-1, 0, 0), Y, Z unit, origin (10, 20, 30): left-handed.
  const Bytes axes = Chunk(0x4160, Floats({-1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}));
  WriteFile("m.3ds", Main({Mesh("m", {{11, 22, 33}, {10, 20, 30}, {10, 21, 30}}, {{0, 1, 2, 0}}, {}, axes)}));
  KX_Object* o = KX_Load3DS("m.3ds", 2.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  const KX_Segment& s = o->Segments[0];
  // Inverse of the axes: (11,22,33) - origin = (1,2,3), x through the mirrored
  // axis gives -1, the mirror negates it back to 1; scale 2, y and z exchanged.
  EXPECT_FLOAT_EQ(s.Vertices[0].Position[0], 2.0f);
  EXPECT_FLOAT_EQ(s.Vertices[0].Position[1], 6.0f);
  EXPECT_FLOAT_EQ(s.Vertices[0].Position[2], 4.0f);
  EXPECT_FLOAT_EQ(s.WorldMatrix[0], -1.0f);
  EXPECT_FLOAT_EQ(s.Matrix[12], 10.0f);
  EXPECT_FLOAT_EQ(s.Matrix[13], -30.0f);  // the inverse's origin, y and z exchanged
  EXPECT_FLOAT_EQ(s.Matrix[14], -20.0f);
  KX_FreeObject(o);
}

TEST_F(Model3dsTest, MaterialsNameSlotsFillThePaletteAndGroupFaces) {
  KX_BaseMaterialNumber = 3;
  KX_BaseMaterialColor = 10;
  Bytes rgb = Chunk(0xA020, Chunk(0x0011, {200, 100, 7}));
  Bytes flt = Chunk(0xA020, Chunk(0x0010, Floats({1.0f, 0.5f, 0.0f})));
  Bytes group = Str("2nd mat");
  Put16(group, 1);
  Put16(group, 0);
  WriteFile("mat.3ds", Main({Material("red", {rgb}), Material("2nd mat", {flt}),
                             Material("a_name_much_longer_than_nineteen"), Material("1234567890123456789"),
                             Mesh("m", kTri, {{0, 1, 2, 0}}, Chunk(0x4130, group))}));
  KX_Object* o = KX_Load3DS("mat.3ds", 1.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(NumMaterialColors, 4);
  ASSERT_GE(KX_Globals.MaterialCount, 7);
  EXPECT_STREQ(KX_Globals.MaterialTable[3].Name, "red");
  EXPECT_STREQ(KX_Globals.MaterialTable[4].Name, "N2nd_mat");
  EXPECT_STREQ(KX_Globals.MaterialTable[5].Name, "a_name_much_longer_");  // cut to 19
  EXPECT_STREQ(KX_Globals.MaterialTable[6].Name, "N123456789012345678");  // grown by the N, then cut
  EXPECT_EQ(MaterialColors[10][0], 50);
  EXPECT_EQ(MaterialColors[10][1], 25);
  EXPECT_EQ(MaterialColors[10][2], 1);
  EXPECT_EQ(MaterialColors[11][0], 63);
  EXPECT_EQ(MaterialColors[11][1], 31);
  EXPECT_EQ(o->Segments[0].Faces[0].Material, 4);
  EXPECT_EQ(o->Segments[0].Faces[0].Material2, 4);
  KX_FreeObject(o);

  // Flag 1 names no slot; the numbering goes on.
  KX_DeleteAllMaterials();
  o = KX_Load3DS("mat.3ds", 1.0f, KX_MODEL_KEEP_MATERIALS | KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(KX_Globals.MaterialCount, 0);
  EXPECT_EQ(NumMaterialColors, 8);
  EXPECT_EQ(o->Segments[0].Faces[0].Material, 0);  // no material of that name
  KX_FreeObject(o);
}

TEST_F(Model3dsTest, TexturedFacesTakeMappingCoordinatesUnlessTexturesAreOff) {
  std::memcpy(L3DS_TextureExtension, "TGA", 3);
  WriteTga("wood.TGA", 4, 4, 0xFF00FF00u);
  Bytes group = Str("wood");
  Put16(group, 1);
  Put16(group, 0);
  const Bytes uv = Cat({{3, 0}, Floats({0.25f, 0.5f, 1.0f, 0.0f, 0.0f, 0.75f})});
  WriteFile("t.3ds", Main({Material("wood", {Chunk(0xA200, Chunk(0xA300, Str("wood.b.bmp")))}),
                           Mesh("m", kTri, {{0, 1, 2, 0}}, Chunk(0x4130, group), Chunk(0x4140, uv))}));
  const float u[3] = {0.25f, 1.0f, 0.0f}, v[3] = {0.5f, 0.0f, 0.75f};
  for (int32_t flags : {0, int32_t(KX_MODEL_NO_TEXTURES)}) {
    SCOPED_TRACE(flags);
    KX_DeleteAllMaterials();
    NumMaterialColors = 0;
    KX_Object* o = KX_Load3DS("t.3ds", 1.0f, flags);
    ASSERT_NE(o, nullptr);
    const bool textured = flags == 0;
    EXPECT_EQ(MaterialColorTextures[0] >= 0, textured);
    const KX_Face& face = o->Segments[0].Faces[0];
    for (int c = 0; c < 3; ++c) {
      const int i = face.CornerIndex[c];
      EXPECT_FLOAT_EQ(face.U[c], textured ? u[i] : 0.0f);
      EXPECT_FLOAT_EQ(face.V[c], textured ? 1.0f - v[i] : 0.0f);
    }
    KX_FreeObject(o);
  }
}

TEST_F(Model3dsTest, ReflectionMapMarksTheSegmentReadLastAndNoneBeforeAnyMesh) {
  const Bytes reflection = Chunk(0xA220, Chunk(0xA300, Str("env.bmp")));
  WriteFile("r.3ds", Main({Material("early", {reflection}), Mesh("a", kTri, {{0, 1, 2, 0}}),
                           Mesh("b", kTri, {{0, 1, 2, 0}}), Material("late", {reflection})}));
  KX_Object* o = KX_Load3DS("r.3ds", 1.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Segments[0].Flags & 0x20, 0u);
  EXPECT_EQ(o->Segments[1].Flags & 0x20, 0x20u);
  EXPECT_EQ(MaterialColorEnvMaps[1], -1);  // flag 4: nothing loaded
  KX_FreeObject(o);
}

TEST_F(Model3dsTest, MaterialNumbersBeyondThePaletteNameSlotsOnly) {
  NumMaterialColors = 300;
  WriteFile("far.3ds", Main({Material("far", {Chunk(0xA020, Chunk(0x0011, {4, 4, 4})),
                                              Chunk(0xA200, Chunk(0xA300, Str("t.bmp")))}),
                             Mesh("m", kTri, {{0, 1, 2, 0}})}));
  KX_Object* o = KX_Load3DS("far.3ds", 1.0f, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(NumMaterialColors, 301);
  EXPECT_STREQ(KX_Globals.MaterialTable[300].Name, "far");
  KX_FreeObject(o);
}

TEST_F(Model3dsTest, KeyframerBuildsHierarchyPivotsAndKeys) {
  const float angle = 0.5f;
  const Bytes kf = Chunk(
      0xB000,
      Cat({KfHeader(),
           Node(0, "$$$DUMMY", -1, {Chunk(0xB013, Floats({1, 2, 3}))}),
           Node(1, "box", 0,
                {Chunk(0xB013, Floats({4, 5, 6})), Track(0xB020, {{0, {1, 2, 3}}, {20, {0, 0, 0}}}),
                 Track(0xB021, {{0, {angle, 0, 0, 1}}}), Track(0xB022, {{5, {1, 2, 3}}})}),
           Node(2, "cone", 0, {}), Node(3, "missing", 1, {Track(0xB020, {{99, {0, 0, 0}}})})}));
  WriteFile("kf.3ds", Main({Mesh("box", kTri, {{0, 1, 2, 0}}), Mesh("cone", kTri, {{0, 1, 2, 0}})}, kf));
  KX_Object* o = KX_Load3DS("kf.3ds", 2.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->NumSegments, 3);
  const KX_Segment &box = o->Segments[0], &cone = o->Segments[1], &dummy = o->Segments[2];
  EXPECT_STREQ(dummy.Name, "___DUMMY");
  EXPECT_EQ(dummy.NumFaces, 0);
  EXPECT_EQ(dummy.NumVertices, 1);
  EXPECT_EQ(dummy.Flags, 0u);
  EXPECT_EQ(dummy.Child, &box);
  EXPECT_EQ(box.Sibling, &cone);
  EXPECT_EQ(box.Parent, &dummy);
  EXPECT_EQ(cone.Parent, &dummy);
  EXPECT_TRUE(box.Flags & KX_SEGMENT_CHILD);
  // Pivots scaled with y and z exchanged; position keys add the parent's pivot.
  EXPECT_FLOAT_EQ(dummy.Pivot[1], 6.0f);
  EXPECT_FLOAT_EQ(box.Pivot[1], 12.0f);
  ASSERT_EQ(box.NumPosKeys, 2);
  EXPECT_FLOAT_EQ(box.PosKeys[0].Value[0], 2.0f + 2.0f);
  EXPECT_FLOAT_EQ(box.PosKeys[0].Value[1], 6.0f + 6.0f);
  EXPECT_FLOAT_EQ(box.PosKeys[0].Value[2], 4.0f + 4.0f);
  EXPECT_EQ(box.PosKeys[1].Frame, 20);
  // Rotation about the file's z (our y) by the negated angle.
  ASSERT_EQ(box.NumRotKeys, 1);
  EXPECT_NEAR(box.RotKeys[0].Relative[1], std::sin(-angle / 2), 1e-6);
  EXPECT_NEAR(box.RotKeys[0].Relative[3], std::cos(-angle / 2), 1e-6);
  EXPECT_FLOAT_EQ(box.ScaleKeys[0].Value[1], 3.0f);
  // A node naming no segment has no effect but its frames count.
  EXPECT_EQ(o->LastFrame, 99);
  KX_FreeObject(o);
}

TEST_F(Model3dsTest, ParentsNamingNoNodeOrThemselvesNeverLoop) {
  const Bytes kf = Chunk(0xB000, Cat({KfHeader(), Node(0, "a", 7, {}), Node(1, "b", 1, {}), Node(2, "c", 0, {}),
                                      Node(0, "a", 2, {})}));
  WriteFile("p.3ds", Main({Mesh("a", kTri, {{0, 1, 2, 0}}), Mesh("b", kTri, {{0, 1, 2, 0}}),
                           Mesh("c", kTri, {{0, 1, 2, 0}})},
                          kf));
  KX_Object* o = KX_Load3DS("p.3ds", 1.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  // "a" names no node and would fall to segment 0, itself; "b" names itself;
  // "c" hangs under "a"; "a" under "c" again would close a loop.
  EXPECT_EQ(o->Segments[0].Parent, nullptr);
  EXPECT_EQ(o->Segments[1].Parent, nullptr);
  EXPECT_EQ(o->Segments[2].Parent, &o->Segments[0]);
  KX_FreeObject(o);
}

// --- Keyframer nodes among many segments ---

namespace {

constexpr int kKfSegmentLimit = 32000;  // the reader's list; past it the last record is reused

// The segments as the reader's rules make and link them, by number: a node
// finds the first segment of its name (a dummy makes one), takes its id,
// and hangs under the first segment holding the parent id, else segment 0.
struct KfModel {
  struct Segment {
    std::string name;
    int nodeId = -1, parent = -1, child = -1, sibling = -1;
    bool isChild = false;
  };
  std::vector<Segment> segments;

  int Add(const std::string& name) {
    if (int(segments.size()) < kKfSegmentLimit) {
      segments.push_back({name});
      return int(segments.size()) - 1;
    }
    // The last is dropped: out of its parent's chain, its children left
    // without parent or siblings.
    const int last = int(segments.size()) - 1;
    Segment& dropped = segments.back();
    if (dropped.parent >= 0) {
      int* slot = &segments[size_t(dropped.parent)].child;
      while (*slot != last) slot = &segments[size_t(*slot)].sibling;
      *slot = dropped.sibling;
    }
    for (int c = dropped.child; c >= 0;) {
      Segment& child = segments[size_t(c)];
      c = child.sibling;
      child.parent = child.sibling = -1;
      child.isChild = false;
    }
    dropped = {name};
    return last;
  }
  bool Link(int parent, int segment) {
    if (segments[size_t(segment)].parent >= 0) return false;
    for (int s = parent; s >= 0; s = segments[size_t(s)].parent)
      if (s == segment) return false;
    int* slot = &segments[size_t(parent)].child;
    while (*slot >= 0) slot = &segments[size_t(*slot)].sibling;
    *slot = segment;
    segments[size_t(segment)].parent = parent;
    segments[size_t(segment)].isChild = true;
    return true;
  }
  void Node(int id, const std::string& name, int parentId) {
    int seg = -1;
    if (name == "___DUMMY") {
      seg = Add(name);
    } else {
      for (size_t i = 0; i < segments.size() && seg < 0; ++i)
        if (segments[i].name == name) seg = int(i);
    }
    if (seg < 0) return;
    segments[size_t(seg)].nodeId = id;
    if (parentId == -1) return;
    int parent = 0;
    for (size_t i = 0; i < segments.size(); ++i)
      if (segments[i].nodeId == parentId) {
        parent = int(i);
        break;
      }
    Link(parent, seg);
  }
};

}  // namespace

TEST_F(Model3dsTest, NodesFindTheirSegmentsAndParentsAsTheListsWouldBeSearched) {
  // Meshes of repeated names, then nodes with repeated ids, parents naming
  // no node, loops, dummies; once with a few meshes, once with the list so
  // near its limit that dummies reuse its last record.
  const char* const names[] = {"a", "b", "c", "d", "e", "f", "x"};  // no mesh is named x
  std::mt19937 random(3);
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    const bool full = round % 8 == 7;
    KfModel model;
    Bytes editor;
    for (int m = 0, n = 1 + int(random() % 10); m < n; ++m) {
      const char* name = names[random() % 6];
      editor = Cat({editor, Chunk(0x4000, Cat({Str(name), Chunk(0x4100, {})}))});
      model.Add(name);
    }
    if (full) {
      // Empty meshes of one object fill the list up to three short.
      Bytes object = Str("m");
      const Bytes emptyMesh = Chunk(0x4100, {});
      while (model.segments.size() < size_t(kKfSegmentLimit - 3)) {
        object.insert(object.end(), emptyMesh.begin(), emptyMesh.end());
        model.Add("m");
      }
      editor = Cat({editor, Chunk(0x4000, object)});
    }
    Bytes nodes = KfHeader();
    // Named nodes share a few ids; each dummy has an id of its own, often
    // the parent of the nodes after it, so that a dropped dummy has children.
    int lastDummy = -1, nextDummy = 10;
    for (int k = 0, n = full ? 150 : 10 + int(random() % 60); k < n; ++k) {
      const bool dummy = random() % 3 == 0;
      const int id = dummy ? nextDummy++ : int(random() % 7) - 1;  // -1: a node without an id of its own
      const int parent = lastDummy >= 0 && random() % 4 ? lastDummy : int(random() % 10) - 2;  // 7 names no node
      const char* name = dummy ? "$$$DUMMY" : names[random() % 7];
      if (dummy) lastDummy = id;
      nodes = Cat({nodes, Node(id, name, parent, {})});
      model.Node(id, dummy ? "___DUMMY" : name, parent);
    }
    WriteFile("nodes.3ds", Chunk(0x4D4D, Cat({Chunk(0x3D3D, editor), Chunk(0xB000, nodes)})));
    KX_Object* o = KX_Load3DS("nodes.3ds", 1.0f, KX_MODEL_NO_TEXTURES);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->NumSegments, int32_t(model.segments.size()));
    const auto number = [&](const KX_Segment* s) { return s ? int(s - o->Segments) : -1; };
    for (int32_t i = 0; i < o->NumSegments; ++i) {
      const KX_Segment& seg = o->Segments[i];
      const KfModel::Segment& want = model.segments[size_t(i)];
      ASSERT_EQ(std::vector<int>({number(seg.Parent), number(seg.Child), number(seg.Sibling)}),
                std::vector<int>({want.parent, want.child, want.sibling}))
          << "segment " << i;
      EXPECT_EQ((seg.Flags & KX_SEGMENT_CHILD) != 0, want.isChild) << "segment " << i;
    }
    KX_FreeObject(o);
  }
}

TEST_F(Model3dsTest, ADroppedSegmentLeavesItsParentsChainBeforeItsRecordIsReused) {
  // The list one short of full: a dummy under x takes the last place, a
  // second dummy under x replaces it. Were the dropped one left in x's
  // chain, the new one would follow itself there and the chain never end.
  Bytes object = Str("m");
  const Bytes emptyMesh = Chunk(0x4100, {});
  for (int i = 0; i < kKfSegmentLimit - 4; ++i) object.insert(object.end(), emptyMesh.begin(), emptyMesh.end());
  const Bytes editor = Cat({Chunk(0x4000, Cat({Str("x"), emptyMesh})), Chunk(0x4000, Cat({Str("c"), emptyMesh})),
                            Chunk(0x4000, Cat({Str("s"), emptyMesh})), Chunk(0x4000, object)});
  const Bytes nodes = Cat({KfHeader(), Node(1, "x", -1), Node(2, "c", 1), Node(3, "$$$DUMMY", 1),
                           Node(4, "$$$DUMMY", 1), Node(5, "s", 1)});
  WriteFile("drop.3ds", Chunk(0x4D4D, Cat({Chunk(0x3D3D, editor), Chunk(0xB000, nodes)})));
  KX_Object* o = KX_Load3DS("drop.3ds", 1.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->NumSegments, kKfSegmentLimit);
  const KX_Segment *x = &o->Segments[0], *c = &o->Segments[1], *s = &o->Segments[2];
  const KX_Segment* dummy = &o->Segments[kKfSegmentLimit - 1];
  EXPECT_EQ(x->Child, c);
  EXPECT_EQ(c->Sibling, dummy);
  EXPECT_EQ(dummy->Sibling, s);
  EXPECT_EQ(s->Sibling, nullptr);
  EXPECT_EQ(dummy->Parent, x);
  KX_FreeObject(o);
}

TEST_F(Model3dsTest, CamerasJoinTheListsEndInFileOrder) {
  KX_Camera* before = KX_AllocCamera();
  KX_SetCameraName(before, "Before");
  KX_AddCamera(before);
  Bytes editor;
  for (const char* name : {"One", "Two", "Three"})
    editor = Cat({editor, Chunk(0x4000, Cat({Str(name), Chunk(0x4700, Floats({1, 2, 3, 4, 5, 6, 0, 35}))}))});
  WriteFile("cams.3ds", Main({editor}));
  for (int load = 0; load < 2; ++load) {
    KX_Object* o = KX_Load3DS("cams.3ds", 1.0f, KX_MODEL_NO_TEXTURES);
    ASSERT_NE(o, nullptr);
    KX_FreeObject(o);
  }
  std::vector<std::string> names;
  for (KX_Camera* c = KX_GetFirstCamera(); c; c = c->Next) names.push_back(c->Name ? c->Name : "");
  EXPECT_EQ(names, (std::vector<std::string>{"before", "one", "two", "three", "one", "two", "three"}));
}

TEST_F(Model3dsTest, CamerasTakeTargetModeSwappedPoseAndTracksOfAnyLength) {
  const Bytes camera = Chunk(0x4000, Cat({Str("Camera01"), Chunk(0x4700, Floats({1, 2, 3, 4, 5, 6, 0, 35}))}));
  const Bytes kf = Chunk(
      0xB000, Cat({KfHeader(),
                   Chunk(0xB003, Cat({Track(0xB020, {{0, {1, 2, 3}}}), Track(0xB023, {{0, {90}}, {10, {45}}}),
                                      Track(0xB024, {{0, {1}}, {10, {2}}, {30, {3}}})})),
                   Chunk(0xB004, Track(0xB020, {{0, {4, 5, 6}}}))}));
  WriteFile("c.3ds", Main({camera}, kf));
  KX_Object* o = KX_Load3DS("c.3ds", 1.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  KX_Camera* cam = KX_GetFirstCamera();
  ASSERT_NE(cam, nullptr);
  EXPECT_STREQ(cam->Name, "camera01");
  EXPECT_EQ(cam->Mode & KX_CAMERA_TARGET, KX_CAMERA_TARGET);
  ASSERT_EQ(cam->NumKeys, 3);
  EXPECT_EQ(cam->LastKeyFrame, 30);
  // The static pose agrees with the first key.
  for (int a = 0; a < 3; ++a) {
    EXPECT_FLOAT_EQ(cam->Source[a], cam->Keys[0].Source[a]);
    EXPECT_FLOAT_EQ(cam->Target[a], cam->Keys[0].Target[a]);
  }
  EXPECT_FLOAT_EQ(cam->Keys[0].Source[1], 3.0f);
  EXPECT_NEAR(cam->Keys[1].FOV, 45 * 3.14159265 / 180, 1e-6);
  EXPECT_FLOAT_EQ(cam->Keys[2].Roll, 3.0f);
  EXPECT_EQ(cam->Keys[2].Frame, 30);
  KX_FreeObject(o);
}

TEST_F(Model3dsTest, KeyframerWithoutItsHeaderTakesTheExitPath) {
  const Bytes kf = Chunk(0xB000, Node(0, "a", -1, {}));
  WriteFile("nohdr.3ds", Main({Mesh("a", kTri, {{0, 1, 2, 0}})}, kf));
  testing::internal::CaptureStdout();
  EXPECT_EQ(KX_Load3DS("nohdr.3ds", 1.0f, KX_MODEL_NO_TEXTURES), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error parsing the keyframe animation\n");
  EXPECT_EQ(Exits(), std::vector<int32_t>{1});

  KX_ModelExitHook = nullptr;
  EXPECT_EXIT(KX_Load3DS("nohdr.3ds", 1.0f, KX_MODEL_NO_TEXTURES), testing::ExitedWithCode(1),
              "");
}

TEST_F(Model3dsTest, BrokenFilesAreRefusedOrReadSafely) {
  const Bytes good = Main({Material("m", {Chunk(0xA020, Chunk(0x0011, {4, 8, 12}))}),
                           Mesh("a", kTri, {{0, 1, 2, 7}}, {}, Chunk(0x4140, Cat({{3, 0}, Floats({0, 0, 1, 0, 0, 1})})))},
                          Chunk(0xB000, Cat({KfHeader(), Node(0, "a", -1, {Track(0xB020, {{0, {1, 2, 3}}})})})));
  WriteFile("empty.3ds", {});
  WriteFile("magic.3ds", Bytes(good.begin() + 2, good.end()));
  EXPECT_EQ(KX_Load3DS("empty.3ds", 1.0f, 4), nullptr);
  EXPECT_EQ(KX_Load3DS("magic.3ds", 1.0f, 4), nullptr);
  EXPECT_EQ(KX_Load3DS("absent.3ds", 1.0f, 4), nullptr);
  // Every truncation loads something or nothing, never past the file.
  for (size_t n = 0; n < good.size(); ++n) {
    WriteFile("cut.3ds", Bytes(good.begin(), good.begin() + long(n)));
    KX_FreeObject(KX_Load3DS("cut.3ds", 1.0f, 4));
  }
  // Camera tracks with no camera read before them have no effect.
  WriteFile("nocam.3ds", Main({Mesh("a", kTri, {{0, 1, 2, 0}})},
                              Chunk(0xB000, Cat({KfHeader(), Chunk(0xB003, Track(0xB020, {{0, {1, 2, 3}}})),
                                                 Chunk(0xB004, Track(0xB020, {{4, {1, 2, 3}}}))}))));
  KX_Object* nocam = KX_Load3DS("nocam.3ds", 1.0f, 4);
  ASSERT_NE(nocam, nullptr);
  EXPECT_EQ(KX_GetFirstCamera(), nullptr);
  EXPECT_EQ(nocam->LastFrame, 4);
  KX_FreeObject(nocam);
  // Faces naming vertices the mesh lacks, huge counts and mapping
  // coordinates for more vertices than exist.
  Bytes huge;
  Put16(huge, 0xFFFF);
  WriteFile("bad.3ds", Main({Mesh("a", kTri, {{0, 1, 9, 0}}, {}, Chunk(0x4140, Cat({{9, 0}, Floats({0, 0, 1, 1})}))),
                             Chunk(0x4000, Cat({Str("b"), Chunk(0x4100, Chunk(0x4110, huge))}))}));
  KX_Object* o = KX_Load3DS("bad.3ds", 1.0f, 4);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Segments[0].NumFaces, 0);
  EXPECT_EQ(o->Segments[1].NumVertices, 0);
  KX_FreeObject(o);
  EXPECT_TRUE(Exits().empty());
}

// The refused face is logged as one line, and only while the log is on.
TEST_F(Model3dsTest, ARefusedFaceIsLoggedOnlyWithTheLogOn) {
  WriteFile("bad.3ds", Main({Mesh("a", kTri, {{0, 1, 9, 0}})}));
  for (int32_t on : {0, 1}) {
    SCOPED_TRACE(on);
    std::filesystem::remove("kx.log");
    KX_Settings.LogEnabled = on;
    KX_FreeObject(KX_Load3DS("bad.3ds", 1.0f, 4));
    ASSERT_EQ(std::filesystem::exists("kx.log"), on == 1);
  }
  const std::string log = kxtest::FileText("kx.log");
  EXPECT_NE(log.find("a face of \"a\" names a missing vertex\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// --- The package's sample files, against lib3ds's reading of them ---

namespace {

const char kSamples[] = "/usr/share/assimp/models/3DS";

int CountNodes(Lib3dsNode* node, std::map<std::string, std::string>& parents) {
  int n = 0;
  for (; node; node = node->next) {
    // A parent that is no object node (a camera) falls back to segment 0: not compared.
    if (node->type == LIB3DS_OBJECT_NODE && node->parent && node->parent->type == LIB3DS_OBJECT_NODE)
      parents[node->name] = node->parent->name;
    n += 1 + CountNodes(node->childs, parents);
  }
  return n;
}

}  // namespace

TEST_F(Model3dsTest, SampleFilesMatchLib3dsMeshesHierarchyAndCameras) {
  if (!std::filesystem::exists(kSamples)) GTEST_SKIP() << "assimp-testmodels is not installed";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    Lib3dsFile* peer = lib3ds_file_load(path.c_str());
    KX_Object* o = KX_Load3DS(path.c_str(), 1.0f, KX_MODEL_NO_TEXTURES);
    if (!peer) {
      KX_FreeObject(o);
      continue;
    }
    ++files;
    ASSERT_NE(o, nullptr);
    int meshes = 0;
    for (Lib3dsMesh* m = peer->meshes; m; m = m->next) ++meshes;
    // Every mesh of the file is a segment of the same name and size.
    ASSERT_GE(o->NumSegments, meshes);
    for (Lib3dsMesh* m = peer->meshes; m; m = m->next) {
      char name[kModelNameSize] = {};
      std::strncpy(name, m->name, kModelStringMax);
      KX_CleanModelName(name);
      const KX_Segment* s = nullptr;
      for (int32_t i = 0; i < o->NumSegments && !s; ++i)
        if (std::strcmp(o->Segments[i].Name, name) == 0) s = &o->Segments[i];
      ASSERT_NE(s, nullptr) << name;
      EXPECT_EQ(s->NumVertices, int32_t(m->points));
      EXPECT_EQ(s->NumFaces, int32_t(m->faces));
      for (int32_t f = 0; f < s->NumFaces; ++f)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(s->Faces[f].Corners[c], &s->Vertices[s->Faces[f].CornerIndex[c]]);
    }
    std::map<std::string, std::string> parents;
    CountNodes(peer->nodes, parents);
    for (int32_t i = 0; i < o->NumSegments; ++i) {
      const KX_Segment& s = o->Segments[i];
      const auto it = parents.find(s.Name);
      if (it == parents.end()) continue;
      // lib3ds keeps the names as written; ours are cleaned.
      char parent[kModelNameSize] = {};
      std::strncpy(parent, it->second.c_str(), kModelStringMax);
      KX_CleanModelName(parent);
      ASSERT_NE(s.Parent, nullptr) << s.Name;
      EXPECT_STREQ(s.Parent->Name, parent);
      EXPECT_TRUE(s.Flags & KX_SEGMENT_CHILD);
    }
    // Keys of parentless object nodes: positions with y and z exchanged,
    // rotations as the quaternion of the exchanged axis and the negated angle.
    for (Lib3dsNode* n = peer->nodes; n; n = n->next) {
      if (n->type != LIB3DS_OBJECT_NODE) continue;
      char name[kModelNameSize] = {};
      std::strncpy(name, n->name, kModelStringMax);
      KX_CleanModelName(name);
      const KX_Segment* s = nullptr;
      for (int32_t i = 0; i < o->NumSegments && !s; ++i)
        if (std::strcmp(o->Segments[i].Name, name) == 0) s = &o->Segments[i];
      if (!s || s->Parent) continue;
      int32_t k = 0;
      for (Lib3dsLin3Key* key = n->data.object.pos_track.keyL; key; key = key->next, ++k) {
        ASSERT_LT(k, s->NumPosKeys) << name;
        EXPECT_EQ(s->PosKeys[k].Frame, key->tcb.frame);
        EXPECT_NEAR(s->PosKeys[k].Value[0], key->value[0], 1e-4);
        EXPECT_NEAR(s->PosKeys[k].Value[1], key->value[2], 1e-4);
        EXPECT_NEAR(s->PosKeys[k].Value[2], key->value[1], 1e-4);
      }
      EXPECT_EQ(k, s->NumPosKeys);
      k = 0;
      for (Lib3dsQuatKey* key = n->data.object.rot_track.keyL; key; key = key->next, ++k) {
        ASSERT_LT(k, s->NumRotKeys) << name;
        const float half = -key->angle / 2;
        const float* q = s->RotKeys[k].Relative;
        EXPECT_NEAR(q[0], key->axis[0] * std::sin(half), 1e-5);
        EXPECT_NEAR(q[1], key->axis[2] * std::sin(half), 1e-5);
        EXPECT_NEAR(q[2], key->axis[1] * std::sin(half), 1e-5);
        EXPECT_NEAR(q[3], std::cos(half), 1e-5);
      }
      EXPECT_EQ(k, s->NumRotKeys);
    }
    // Cameras in file order, the static pose with y and z exchanged.
    std::vector<KX_Camera*> ours;
    for (KX_Camera* c = KX_GetFirstCamera(); c; c = c->Next) ours.push_back(c);
    size_t i = 0;
    for (Lib3dsCamera* c = peer->cameras; c; c = c->next, ++i) {
      ASSERT_LT(i, ours.size());
      const float eye[3] = {c->position[0], c->position[2], c->position[1]};
      const float target[3] = {c->target[0], c->target[2], c->target[1]};
      for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(ours[i]->Source[a], eye[a], 1e-4);
        EXPECT_NEAR(ours[i]->Target[a], target[a], 1e-4);
      }
    }
    EXPECT_EQ(i, ours.size());
    while (KX_Camera* c = KX_GetFirstCamera()) KX_DeleteCamera(c);
    lib3ds_file_free(peer);
    KX_FreeObject(o);
  }
  EXPECT_GE(files, 5);
}

// --- A file written by lib3ds ---

TEST_F(Model3dsTest, Lib3dsFileGivesDummyHierarchyPivotsMapsAndMirror) {
  std::memcpy(L3DS_TextureExtension, "TGA", 3);
  WriteTga("a.TGA", 4, 4, 0xFF0000FFu);
  WriteTga("sky.TGA", 4, 4, 0xFFFF0000u);
  Lib3dsFile* f = lib3ds_file_new();
  Lib3dsMaterial* mat = lib3ds_material_new();
  std::strcpy(mat->name, "2 dots");
  std::strcpy(mat->texture1_map.name, "a.b.tga");
  std::strcpy(mat->reflection_map.name, "sky.bmp");
  lib3ds_file_insert_material(f, mat);
  Lib3dsMesh* mesh = lib3ds_mesh_new("1st box");
  lib3ds_mesh_new_point_list(mesh, 3);
  lib3ds_mesh_new_face_list(mesh, 1);
  const float points[3][3] = {{2, 2, 3}, {1, 3, 3}, {1, 2, 4}};
  for (int i = 0; i < 3; ++i) std::memcpy(mesh->pointL[i].pos, points[i], sizeof points[i]);
  mesh->faceL[0].points[0] = 0, mesh->faceL[0].points[1] = 1, mesh->faceL[0].points[2] = 2;
  std::strcpy(mesh->faceL[0].material, "2 dots");
  // Left-handed axes: X = (-1, 0, 0), origin (1, 2, 3).
  mesh->matrix[0][0] = -1, mesh->matrix[1][1] = 1, mesh->matrix[2][2] = 1, mesh->matrix[3][3] = 1;
  mesh->matrix[3][0] = 1, mesh->matrix[3][1] = 2, mesh->matrix[3][2] = 3;
  lib3ds_file_insert_mesh(f, mesh);
  Lib3dsNode* dummy = lib3ds_node_new_object();
  std::strcpy(dummy->name, "$$$DUMMY");
  dummy->node_id = 0;
  dummy->parent_id = LIB3DS_NO_PARENT;
  dummy->data.object.pivot[0] = 1, dummy->data.object.pivot[1] = 2, dummy->data.object.pivot[2] = 3;
  lib3ds_file_insert_node(f, dummy);
  Lib3dsNode* box = lib3ds_node_new_object();
  std::strcpy(box->name, "1st box");
  box->node_id = 1;
  box->parent_id = 0;
  box->data.object.pivot[0] = 4, box->data.object.pivot[1] = 5, box->data.object.pivot[2] = 6;
  lib3ds_file_insert_node(f, box);
  ASSERT_TRUE(lib3ds_file_save(f, "lib.3ds"));
  lib3ds_file_free(f);

  KX_Object* o = KX_Load3DS("lib.3ds", 1.0f, 0);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->NumSegments, 2);
  const KX_Segment &seg = o->Segments[0], &node = o->Segments[1];
  EXPECT_STREQ(seg.Name, "N1st_box");
  EXPECT_STREQ(node.Name, "___DUMMY");
  EXPECT_EQ(node.Child, &seg);
  EXPECT_EQ(seg.Parent, &node);
  EXPECT_TRUE(seg.Flags & KX_SEGMENT_CHILD);
  EXPECT_FLOAT_EQ(node.Pivot[1], 3.0f);
  EXPECT_FLOAT_EQ(seg.Pivot[1], 6.0f);
  // Materials come before meshes: the reflection map marks no segment.
  EXPECT_EQ(seg.Flags & 0x20, 0u);
  EXPECT_GE(MaterialColorTextures[0], 0);  // "a.b.tga" read as "a.TGA"
  EXPECT_GE(MaterialColorEnvMaps[0], 0);   // "sky.bmp" as "sky.TGA"
  EXPECT_EQ(KX_Globals.MaterialTable[seg.Faces[0].Material].Name, std::string("N2_dots"));
  // lib3ds writes a mirrored mesh's points mirrored in its own frame, as the
  // modeller does; undoing the axes and negating x gives the point's
  // coordinates along the mesh's axes: ((2, 2, 3) - origin) . X = -1.
  EXPECT_FLOAT_EQ(seg.Vertices[0].Position[0], -1.0f);
  EXPECT_FLOAT_EQ(seg.Vertices[0].Position[1], 0.0f);
  EXPECT_FLOAT_EQ(seg.Vertices[0].Position[2], 0.0f);
  KX_FreeObject(o);
}

TEST_F(Model3dsTest, WithThePipelineOnTheObjectGetsDeviceBuffers) {
  AddMaterial("a");
  WriteFile("p.3ds", Main({Mesh("a", kTri, {{0, 1, 2, 0}})}));
  KX_SetD3DPipeline(1);
  KX_Object* o = KX_Load3DS("p.3ds", 1.0f, KX_MODEL_NO_TEXTURES);
  KX_SetD3DPipeline(0);
  ASSERT_NE(o, nullptr);
  EXPECT_NE(o->SegmentBuffers, nullptr);
  EXPECT_TRUE(o->Segments[0].Flags & KX_SEGMENT_TNL);
  KX_FreeObject(o);
}
