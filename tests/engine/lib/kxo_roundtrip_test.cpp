// KXO files: what the writer saves the reader loads back, field by field, in
// every mode and with the texture-scaling switch on and off.
#include <cmath>

#include "kxo_fixture.h"

namespace {

std::string MaterialName(int32_t index) {
  if (index < 0 || index >= KX_Globals.MaterialCount) return "<none>";
  return KX_Globals.MaterialTable[index].Name;
}

// Like MaterialName, but a texture's name is a pointer that may be null, so that is checked before
// the string is built.
std::string TextureName(int32_t index) {
  if (index < 0 || index >= KX_Globals.NumTextures || !KX_Globals.Textures[index].Name) return "<none>";
  return KX_Globals.Textures[index].Name;
}

struct Snapshot {
  struct Material {
    std::string name;
    std::vector<std::string> textures;
    // A plain copy of the record. Its texture indices only mean something in the table it was
    // copied from, which is why the names are kept beside it.
    KX_Material record;
  };
  std::vector<Material> materials;
  std::vector<std::string> names;  // by table index
};

// The materials by name with their textures by name.
Snapshot TakeSnapshot() {
  // Names are copied into strings here, so the snapshot stays usable after ClearTables.
  Snapshot s;
  for (int32_t m = 0; m < KX_Globals.MaterialCount; ++m) {
    const KX_Material& r = KX_Globals.MaterialTable[m];
    // Pushed before the empty-name check, so that names[i] is always slot i; materials skips
    // unnamed slots and cannot be indexed that way.
    s.names.push_back(r.Name);
    if (!r.Name[0]) continue;
    // Entry 0 is the material's main texture, and the stage textures follow in their own order.
    Snapshot::Material e{r.Name, {TextureName(r.Texture)}, r};
    for (int32_t t : r.StageTextures) e.textures.push_back(TextureName(t));
    s.materials.push_back(e);
  }
  return s;
}

// Leaves out Texture and StageTextures, whose indices may differ between two tables; the caller
// compares those by name. The arrays are compared bit for bit, without tolerance.
void ExpectSameMaterial(const KX_Material& a, const KX_Material& b) {
  EXPECT_STREQ(a.Name, b.Name);
  EXPECT_EQ(a.Method, b.Method);
  EXPECT_EQ(a.PaletteBase, b.PaletteBase);
  EXPECT_EQ(a.PaletteShades, b.PaletteShades);
  EXPECT_EQ(0, std::memcmp(a.EnvMap, b.EnvMap, sizeof a.EnvMap));
  EXPECT_EQ(0, std::memcmp(a.EnvAxis, b.EnvAxis, sizeof a.EnvAxis));
  EXPECT_EQ(0, std::memcmp(a.Color, b.Color, sizeof a.Color));
  EXPECT_EQ(a.Alpha, b.Alpha);
  EXPECT_EQ(a.TexLayers, b.TexLayers);
  EXPECT_EQ(0, std::memcmp(a.BumpMatrix, b.BumpMatrix, sizeof a.BumpMatrix));
  EXPECT_EQ(a.BumpScale, b.BumpScale);
  EXPECT_EQ(0, std::memcmp(a.Specular, b.Specular, sizeof a.Specular));
  EXPECT_EQ(a.SpecularPower, b.SpecularPower);
  EXPECT_EQ(a.TwoSided, b.TwoSided);
  EXPECT_STREQ(a.VertexShaderName, b.VertexShaderName);
  EXPECT_STREQ(a.PixelShaderName, b.PixelShaderName);
}

// The tolerance grows with the expected value b: 1e-5 at 0, 4e-5 at 3.
void ExpectNear(float a, float b) { EXPECT_NEAR(a, b, 1e-5f * (1 + std::fabs(b))); }

// Keys compared field by field (their records have padding).
template <typename Key>
void ExpectSameKeys(const Key* a, const Key* b, int32_t n, size_t floats) {
  // The floats argument counts the consecutive floats starting at Tension, so it has to match the
  // layout of the key type. Both arrays must hold n keys, which callers assert first.
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(a[i].Frame, b[i].Frame);
    EXPECT_EQ(a[i].Flags, b[i].Flags);
    EXPECT_EQ(0, std::memcmp(&a[i].Tension, &b[i].Tension, floats * sizeof(float)));
  }
}

struct Setting {
  int32_t mode;
  bool scaled;
};

}  // namespace

class KxoRoundTripTest : public KxoTest, public ::testing::WithParamInterface<Setting> {};

TEST_P(KxoRoundTripTest, LoadingGivesBackWhatWasSavedAndSavingAgainTheSameBytes) {
  const Setting p = GetParam();
  KX_Settings.ConvertKXOColours = p.scaled ? 1 : 0;
  // A mesh is expected unless the buffers-only bit stands alone; with both bits set, the mesh bit
  // wins.
  const bool mesh = (p.mode & KX_KXO_MESH_ONLY) || !(p.mode & KX_KXO_BUFFERS_ONLY);
  KX_Object* original = BuildSample();
  const Snapshot before = TakeSnapshot();
  KX_Camera savedCamera = *KX_Globals.CameraList;
  // The camera copy above still points at the original key array, so the keys get a copy of their
  // own.
  std::vector<KX_CameraKey> savedKeys(savedCamera.Keys, savedCamera.Keys + savedCamera.NumKeys);
  const Bytes first = Save(original, p.mode);
  // The four bytes after the two-byte id at the start of the file hold the length of the whole
  // file, header included.
  ASSERT_EQ(LE32(&first[2]), first.size());

  // With the tables emptied, materials and textures found after loading must come from the file.
  // The original object is kept for comparison, but its material indices can now be resolved only
  // through before.names.
  ClearTables();
  KX_Object* loaded = LoadBytes(first);
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->Name, "sample");
  ASSERT_EQ(loaded->NumSegments, 2);
  EXPECT_EQ(loaded->LastFrame, 30);  // the camera's frame 40 is not the object's

  // Mode 0 writes the two materials the faces use; other modes every named one.
  const Snapshot after = TakeSnapshot();
  ASSERT_EQ(after.materials.size(), p.mode == 0 ? 2u : 3u);
  for (const auto& m : after.materials) {
    // Matched by name, since the order of the loaded table need not be that of the saved one.
    const auto it = std::find_if(before.materials.begin(), before.materials.end(),
                                 [&](const Snapshot::Material& b) { return b.name == m.name; });
    ASSERT_NE(it, before.materials.end()) << m.name;
    ExpectSameMaterial(m.record, it->record);
    EXPECT_EQ(m.textures, it->textures) << m.name;
  }

  for (int32_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const KX_Segment& a = loaded->Segments[s];
    const KX_Segment& b = original->Segments[s];
    EXPECT_STREQ(a.Name, b.Name);
    EXPECT_EQ(a.Number, s);
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(0, std::memcmp(a.Pivot, b.Pivot, sizeof a.Pivot));
    EXPECT_EQ(0, std::memcmp(a.Matrix, b.Matrix, sizeof a.Matrix));
    ASSERT_EQ(a.NumRotKeys, b.NumRotKeys);
    // Rotation keys compare 5 + 4 + 16 + 4 = 29 floats, or 116 bytes; position and scale keys
    // below compare 24.
    ExpectSameKeys(a.RotKeys, b.RotKeys, a.NumRotKeys, 5 + 4 + 16 + 4);
    ASSERT_EQ(a.NumPosKeys, b.NumPosKeys);
    ExpectSameKeys(a.PosKeys, b.PosKeys, a.NumPosKeys, 5 + 3 + 16);
    ASSERT_EQ(a.NumScaleKeys, b.NumScaleKeys);
    ExpectSameKeys(a.ScaleKeys, b.ScaleKeys, a.NumScaleKeys, 5 + 3 + 16);
    // Turns a segment pointer into its index, or -1 for null, because the links of the two objects
    // point into different arrays. A pointer to Segments + 1 gives 1.
    const auto number = [](const KX_Object* o, const KX_Segment* x) { return x ? int(x - o->Segments) : -1; };
    EXPECT_EQ(number(loaded, a.Child), number(original, b.Child));
    EXPECT_EQ(number(loaded, a.Sibling), number(original, b.Sibling));
    EXPECT_EQ(number(loaded, a.Parent), number(original, b.Parent));
    if (!mesh) {
      // Without vertices the progressive-mesh tables have nothing to describe.
      EXPECT_EQ(a.NumVertices, 0);
      EXPECT_EQ(a.NumFaces, 0);
      EXPECT_EQ(a.CollapseMap, nullptr);
      continue;
    }
    ASSERT_EQ(a.NumVertices, b.NumVertices);
    for (int32_t v = 0; v < a.NumVertices; ++v) {
      EXPECT_EQ(0, std::memcmp(a.Vertices[v].Position, b.Vertices[v].Position, 12));
      EXPECT_EQ(0, std::memcmp(a.Vertices[v].Normal, b.Vertices[v].Normal, 6));
      // Pointers cannot come from the file: each vertex must point at its own entry in the loaded
      // segment's Transformed array.
      EXPECT_EQ(a.Vertices[v].Transformed, &a.Transformed[v]);
    }
    ASSERT_EQ(a.NumFaces, b.NumFaces);
    for (int32_t f = 0; f < a.NumFaces; ++f) {
      const KX_Face& x = a.Faces[f];
      const KX_Face& y = b.Faces[f];
      // The loaded index is looked up in the current table, the original one in the names saved
      // before the tables were cleared.
      EXPECT_EQ(MaterialName(x.Material), before.names[y.Material]);
      // "glass" is written only by the modes that write every material.
      if (p.mode != 0 || y.Material2 != 3) {
        EXPECT_EQ(MaterialName(x.Material2), before.names[y.Material2]);
      }
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(x.CornerIndex[c], y.CornerIndex[c]);
        // The corner pointer must lead into the loaded vertices, at the index the original face
        // had.
        EXPECT_EQ(x.Corners[c], &a.Vertices[y.CornerIndex[c]]);
        // Texture coordinates are compared with a tolerance, unlike the colours, normals and flags
        // around them, which must match exactly.
        ExpectNear(x.U[c], y.U[c]);
        ExpectNear(x.V[c], y.V[c]);
        EXPECT_EQ(x.Shade[c].Color, y.Shade[c].Color);
      }
      EXPECT_EQ(0, std::memcmp(x.Normal, y.Normal, 6));
      EXPECT_EQ(x.FaceFlags, y.FaceFlags);
      EXPECT_EQ(x.SourceFlags, y.SourceFlags);
    }
    ASSERT_EQ(a.NumUVSets, b.NumUVSets);
    // Each set holds six values per face, so two faces give 12.
    for (int32_t k = 0; k < a.NumUVSets; ++k)
      for (int32_t i = 0; i < 6 * a.NumFaces; ++i) ExpectNear(a.UVSets[k][i], b.UVSets[k][i]);
    // Stops here on a null map, which the memcmp below would otherwise read.
    ASSERT_NE(a.CollapseMap, nullptr);
    EXPECT_EQ(0, std::memcmp(a.CollapseMap, b.CollapseMap, sizeof(int32_t) * size_t(a.NumVertices)));
    EXPECT_EQ(0, std::memcmp(a.VertexRank, b.VertexRank, sizeof(int32_t) * size_t(a.NumVertices)));
    EXPECT_EQ(a.Reordered, b.Reordered);
  }

  // The camera is appended, unnamed, with its own keys.
  KX_Camera* camera = KX_Globals.CameraList->Next;
  // ClearTables leaves the camera list alone, so the saved camera is still its head and the loaded
  // one must come second and last.
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->Next, nullptr);
  EXPECT_EQ(camera->Name, nullptr);
  EXPECT_EQ(0, std::memcmp(camera->Source, savedCamera.Source, sizeof camera->Source));
  EXPECT_EQ(camera->Mode, savedCamera.Mode);
  EXPECT_EQ(camera->TargetSegment, 1);
  EXPECT_EQ(camera->LastKeyFrame, 40);
  ASSERT_EQ(camera->NumKeys, 2);
  // Thirteen floats from Tension on are compared, against the copied keys.
  ExpectSameKeys(camera->Keys, savedKeys.data(), 2, 13);

  if (mesh && p.mode != 0) {
    // Saving the loaded object again writes the same file (mode 0 leaves out
    // "glass", so the face that names it second comes back with material 0).
    const Bytes second = Save(loaded, p.mode, "again.kxo");
    // Finds the first differing byte for the failure message; if one file is the beginning of the
    // other, this ends at the shorter length.
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    EXPECT_TRUE(first == second) << first.size() << " then " << second.size() << " bytes, first change at " << at;
  }
  KX_FreeObject(loaded);
  KX_FreeObject(original);
}

// Runs modes 0, 2, 4 and 6, each with the switch on and off, which makes eight cases.
INSTANTIATE_TEST_SUITE_P(ModesAndScaling, KxoRoundTripTest,
                         ::testing::Values(Setting{0, true}, Setting{0, false}, Setting{2, true}, Setting{2, false},
                                           Setting{4, true}, Setting{4, false}, Setting{6, true},
                                           Setting{6, false}),
                         [](const auto& info) {
                           // Builds a readable, unique suffix for each case: Setting{2, false}
                           // becomes "Mode2Unscaled".
                           return "Mode" + std::to_string(info.param.mode) +
                                  (info.param.scaled ? "Scaled" : "Unscaled");
                         });
