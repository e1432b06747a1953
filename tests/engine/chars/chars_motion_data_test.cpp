// Motion data files: what each format becomes in memory, and files that are
// missing, cut short, wrongly marked, too large or made for another model,
// which leave the layer unanimated and lose nothing else.
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

#include "CHR_CharacterInternal.h"
#include "KX_KXO.h"
#include "KX_Object.h"
#include "chars_fixture.h"

namespace {

void WriteBytes(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const Bytes& MemberOf(const kxchr::Archive& archive, const std::string& name) {
  for (const kxchr::Member& m : archive)
    if (m.name == name) return m.bytes;
  static const Bytes none;
  ADD_FAILURE() << "no member " << name;
  return none;
}

// Hamilton product a x b (x, y, z, w).
std::array<float, 4> Hamilton(const std::array<float, 4>& a, const std::array<float, 4>& b) {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

class CharsMotionData : public CharsTest {
 protected:
  void SetUp() override {
    CharsTest::SetUp();
    // The fixtures' models as plain files, for layers made by hand.
    for (const kxchr::Archive& a : {kxchr::RigidFigure(), kxchr::MorphBlob(), kxchr::SkinnedFigure()})
      for (const kxchr::Member& m : a) WriteBytes(m.name, m.bytes);
  }
  void TearDown() override {
    for (CHR_CharacterLayer* l : layers_) {
      if (l->AnimationType == CHR_ANIM_MRP)
        CHR_FreeMorphTracks(l->MorphTracks, l->NumMorphTracks, l->Mesh);
      else
        CHR_FreeMotionData(l->Takes);
      CHR_FreeWeights(l->Weights);
      delete l;
    }
    for (const auto& [name, model] : models_) KX_FreeObject(model);
    CharsTest::TearDown();
  }

  // A layer of the type showing the model (loaded once), its motion data
  // read from bytes.
  CHR_CharacterLayer* Read(int32_t type, const std::string& model, const Bytes& bytes) {
    return ReadAll(type, model, {bytes})[0];
  }
  // The same for many files at once, read as members "data.bin" of one
  // archive each (written together: one file write for all of them).
  std::vector<CHR_CharacterLayer*> ReadAll(int32_t type, const std::string& model, const std::vector<Bytes>& files) {
    KX_Object*& mesh = models_[model];
    if (!mesh) mesh = KX_LoadKXO(model.c_str(), 0);
    EXPECT_NE(mesh, nullptr) << model;
    kxchr::Archive archive;
    for (size_t i = 0; i < files.size(); ++i) archive.push_back({"data" + std::to_string(i) + ".bin", files[i]});
    EXPECT_TRUE(kxchr::WriteArchive("data.lib", archive));
    KXLIB_OpenLibrary("data.lib");
    std::vector<CHR_CharacterLayer*> made;
    for (const kxchr::Member& m : archive) {
      auto* l = new CHR_CharacterLayer{};
      layers_.push_back(l);
      l->AnimationType = type;
      l->Mesh = mesh;
      CHR_LoadMotionData(l, m.name.c_str(), 0, 0);
      made.push_back(l);
    }
    KXLIB_CloseLibrary();
    return made;
  }
  static bool Unanimated(const CHR_CharacterLayer* l) { return l->Takes == nullptr && l->NumMorphTracks == 0; }

  std::vector<CHR_CharacterLayer*> layers_;
  std::map<std::string, KX_Object*> models_;
};

TEST_F(CharsMotionData, WhatEachFormatBecomes) {
  // ANM: one key keeps its rotation; later keys chain theirs onto it.
  const std::array<float, 4> a{0.1f, 0.2f, 0.3f, 0.927362f}, b{0, 0.6f, 0, 0.8f};
  kxchr::Take take{"SPIN", 10, {{}, {}}};
  take.tracks[0].rotations = {{0, a}};
  take.tracks[1].rotations = {{0, a}, {10, b}};
  take.tracks[1].positions = {{3, {1, 2, 3}, 0x80}};
  const CHR_CharacterLayer* anm = Read(CHR_ANIM_ANM, "rigid.kxo", kxchr::AnmFile({take}));
  ASSERT_NE(anm->Takes, nullptr);
  const CHR_MotionTake& t = anm->Takes->Takes[0];
  EXPECT_STREQ(t.Name, "SPIN");
  EXPECT_EQ(t.NumFrames, 10);
  ASSERT_EQ(t.NumTracks, 2);
  EXPECT_EQ(0, std::memcmp(t.Tracks[0].RotKeys[0].Absolute, a.data(), 16));
  const std::array<float, 4> ab = Hamilton(a, b);
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(t.Tracks[1].RotKeys[1].Absolute[c], ab[size_t(c)]) << c;
  EXPECT_EQ(t.Tracks[1].PosKeys[0].Frame, 3);
  EXPECT_EQ(t.Tracks[1].PosKeys[0].Flags, 0x80);
  EXPECT_EQ(t.Tracks[1].PosKeys[0].Value[2], 3.0f);

  // ANB: compact keys as stored; the largest counts start again per file.
  const CHR_CharacterLayer* anb = Read(CHR_ANIM_ANB, "figure.kxo", kxchr::AnbFile(kxchr::FigureTakes()));
  ASSERT_NE(anb->Takes, nullptr);
  EXPECT_EQ(anb->Takes->NumTakes, 5);
  EXPECT_EQ(anb->Takes->Takes[kxchr::figure::kSwing].Tracks[1].CompactRotKeys[1].Frame, kxchr::figure::kSwingFrames);
  EXPECT_EQ(CHR_MaxRotKeys, 2);
  EXPECT_EQ(CHR_MaxScaleKeys, 1);
  kxchr::Take still{"STILL", 1, {{{{0, {0, 0, 0, 1}}}, {}, {}}}};
  Read(CHR_ANIM_ANB, "figure.kxo", kxchr::AnbFile({still}));
  EXPECT_EQ(CHR_MaxRotKeys, 1);
  EXPECT_EQ(CHR_MaxScaleKeys, 0);

  // MRP: one track whatever it holds; normals are signed bytes times 8.
  kxchr::MorphTrack track{{{0, {}}}};
  for (int v = 0; v < 4; ++v) track.keys[0].vertices.push_back({{int16_t(v), -2, 3}, {0x7F, int8_t(0x81), 0}});
  const CHR_CharacterLayer* mrp = Read(CHR_ANIM_MRP, "blob.kxo", kxchr::MrpFile(track));
  ASSERT_EQ(mrp->NumMorphTracks, 1);
  const KX_Vertex& v3 = mrp->MorphTracks[0].Keys[0].Vertices[3];
  EXPECT_EQ(v3.Position[0], 3.0f);
  EXPECT_EQ(v3.Position[1], -2.0f);
  EXPECT_EQ(v3.Normal[0], 1016);
  EXPECT_EQ(v3.Normal[1], -1016);
  EXPECT_EQ(mrp->MorphTracks[0].Keys[0].Device, nullptr);  // no device buffers without the pipeline
  const CHR_CharacterLayer* none = Read(CHR_ANIM_MRP, "blob.kxo", kxchr::Mr2File({}));
  EXPECT_EQ(none->NumMorphTracks, 0);
}

TEST_F(CharsMotionData, BrokenFilesLeaveTheLayerUnanimated) {
  kxchr::MorphTrack blob{{{0, {}}}};
  blob.keys[0].vertices.resize(4);
  const Bytes anm = MemberOf(kxchr::RigidFigure(), "rigid.anm");
  const Bytes anb = kxchr::AnbFile(kxchr::FigureTakes());
  const Bytes mrp = kxchr::MrpFile(blob);
  const Bytes mr2 = kxchr::Mr2File({blob});
  // Each with the offsets of its first counts: takes, the first take's
  // tracks, its first track's rotation keys; keys and vertices of a morph.
  struct Format {
    const char* what;
    int32_t type;
    const char* model;
    Bytes file;
    std::vector<size_t> counts;
  } formats[] = {{"ANM", CHR_ANIM_ANM, "rigid.kxo", anm, {3, 32, 40}},
                 {"ANB", CHR_ANIM_ANB, "figure.kxo", anb, {3, 32, 40}},
                 {"MRP", CHR_ANIM_MRP, "blob.kxo", mrp, {3, 7}},
                 {"MR2", CHR_ANIM_MRP, "blob.kxo", mr2, {3, 7, 11}}};
  for (const Format& f : formats) {
    SCOPED_TRACE(f.what);
    // Every cut: a file cut within its magic is a wrong file (the fatal
    // error), anything after it broken.
    std::vector<Bytes> cuts;
    for (size_t n = 1; n < f.file.size(); ++n) cuts.emplace_back(f.file.begin(), f.file.begin() + long(n));
    Fatals().clear();
    const std::vector<CHR_CharacterLayer*> layers = ReadAll(f.type, f.model, cuts);
    for (size_t n = 0; n < layers.size(); ++n) EXPECT_TRUE(Unanimated(layers[n])) << n + 1;
    EXPECT_EQ(Fatals().size(), 2u);
    // Counts no file could hold are refused before anything is allocated.
    for (size_t at : f.counts) {
      Bytes huge = f.file;
      for (size_t i = at; i < at + 4; ++i) huge[i] = 0xFF;
      EXPECT_TRUE(Unanimated(Read(f.type, f.model, huge))) << at;
    }
  }
  // A wrong magic is the fatal error, with the file's name.
  Fatals().clear();
  Bytes wrong = anm;
  wrong[0] = 'X';
  EXPECT_TRUE(Unanimated(Read(CHR_ANIM_ANM, "rigid.kxo", wrong)));
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Incorrect Motion data file");
  EXPECT_EQ(Fatals()[0].title, "data0.bin");

  // Data made for another model: tracks past the mesh's segments, a morph of
  // another vertex count, a missing file.
  kxchr::Take three{"SPIN", 10, {{}, {}, {}}};
  EXPECT_TRUE(Unanimated(Read(CHR_ANIM_ANM, "rigid.kxo", kxchr::AnmFile({three}))));
  kxchr::MorphTrack five = blob;
  five.keys[0].vertices.resize(5);
  EXPECT_TRUE(Unanimated(Read(CHR_ANIM_MRP, "blob.kxo", kxchr::MrpFile(five))));
  EXPECT_TRUE(Unanimated(Read(CHR_ANIM_MRP, "blob.kxo", kxchr::Mr2File({blob, blob}))));
  auto* missing = new CHR_CharacterLayer{};
  layers_.push_back(missing);
  missing->AnimationType = CHR_ANIM_ANM;
  CHR_LoadMotionData(missing, "absent.anm", 0, 0);
  EXPECT_TRUE(Unanimated(missing));
  EXPECT_TRUE(LogHas("absent.anm not found"));
}

TEST_F(CharsMotionData, BrokenWeightFilesAreRefused) {
  const Bytes good = MemberOf(kxchr::SkinnedFigure(), "figure.wgt");
  kxchr::Archive cuts;
  for (size_t n = 1; n < good.size(); ++n) cuts.push_back({"w" + std::to_string(n), Bytes(good.begin(), good.begin() + long(n))});
  ASSERT_TRUE(kxchr::WriteArchive("cuts.lib", cuts));
  KXLIB_OpenLibrary("cuts.lib");
  for (const kxchr::Member& m : cuts) EXPECT_EQ(CHR_ReadWeights(m.name.c_str()), nullptr) << m.name;
  KXLIB_CloseLibrary();
  EXPECT_TRUE(Fatals().empty());
  Bytes huge = good;
  for (int i = 0; i < 4; ++i) huge[size_t(i)] = 0xFF;
  WriteBytes("w.bin", huge);
  EXPECT_EQ(CHR_ReadWeights("w.bin"), nullptr);
  WriteBytes("w.bin", good);
  CHR_WeightData* w = CHR_ReadWeights("w.bin");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->NumSegments, 1);
  EXPECT_EQ(w->Segments[0].NumVertices, kxchr::figure::kBandVertices);
  EXPECT_EQ(w->Segments[0].Vertices[2].NumInfluences, 2);
  EXPECT_EQ(w->Segments[0].Vertices[2].Influences[1].Weight, 0.5f);
  CHR_FreeWeights(w);
  Fatals().clear();
  EXPECT_EQ(CHR_ReadWeights("absent.wgt"), nullptr);
  ASSERT_EQ(Fatals().size(), 1u);
  EXPECT_EQ(Fatals()[0].message, "Cannot open file");
}

TEST_F(CharsMotionData, SkeletonDataForAnotherModelIsNotUsed) {
  // A fourth track for a three-bone skeleton; a bone the skeleton lacks; a
  // weight segment the mesh lacks; and a vertex without influences, which
  // is valid and skins to the origin.
  std::vector<kxchr::Take> takes = kxchr::FigureTakes();
  takes[0].tracks.push_back({});
  std::vector<kxchr::WeightSegment> badBone{kxchr::WeightSegment(6, {{7, {0, 0, 0}, 1}})};
  std::vector<kxchr::WeightSegment> twoSegments{kxchr::WeightSegment(6), kxchr::WeightSegment(6)};
  std::vector<kxchr::WeightSegment> empty{kxchr::WeightSegment(6)};
  struct Case {
    const char* what;
    kxchr::Archive archive;
    bool animated, weighted;
  } cases[] = {
      {"a track past the skeleton", With(kxchr::SkinnedFigure(), "figure.anb", kxchr::AnbFile(takes)), false, true},
      {"a bone past the skeleton", With(kxchr::SkinnedFigure(), "figure.wgt", kxchr::WeightFile(badBone)), true, false},
      {"a segment past the mesh", With(kxchr::SkinnedFigure(), "figure.wgt", kxchr::WeightFile(twoSegments)), true,
       false},
      {"no influences", With(kxchr::SkinnedFigure(), "figure.wgt", kxchr::WeightFile(empty)), true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "S" + std::to_string(n++);
    kxchr::Archive archive = c.archive;
    archive[0].name = name + ".scr";
    const int32_t index = Load(archive, name);
    ASSERT_GE(index, 0);
    const CHR_CharacterLayer& layer = Type(index).Layers[0];
    EXPECT_EQ(layer.Takes != nullptr, c.animated);
    EXPECT_EQ(layer.Weights != nullptr, c.weighted);
    CHR_CharacterEntity* e = Create(name.c_str());
    ASSERT_NE(e, nullptr);
    CHR_InitiateMotion(e, kxchr::figure::kSwing);
    CHR_AnimateCharacter(e, 10);
    CHR_AnimateCharacter(e, 0);
    if (std::string(c.what) == "no influences") {
      for (int v = 0; v < kxchr::figure::kBandVertices; ++v)
        for (float p : layer.Mesh->Segments[0].Vertices[v].Position) EXPECT_EQ(p, 0.0f);
    }
  }
}

TEST_F(CharsMotionData, WeightsOfAnotherVertexCountAreAFatalErrorWhenSkinning) {
  std::vector<kxchr::WeightSegment> five{kxchr::WeightSegment(5, {{1, {0, 0, 0}, 1}})};
  ASSERT_EQ(Load(With(kxchr::SkinnedFigure(), "figure.wgt", kxchr::WeightFile(five)), "FIGURE"), 0);
  Fatals().clear();
  CHR_CharacterEntity* e = Create("FIGURE");
  ASSERT_NE(e, nullptr);
  ASSERT_FALSE(Fatals().empty());
  EXPECT_EQ(Fatals()[0].message,
            "Number of vertices in mesh doesn't match animation data.  Was expecting 5 but got 6 from segment band.");
  EXPECT_EQ(Fatals()[0].title, "CHR_DeformMesh");
  // The handler returned: the segment keeps the vertices the model gave it.
  const KX_Vertex& v = e->Type->Layers[0].Mesh->Segments[0].Vertices[5];
  EXPECT_EQ(v.Position[0], kxchr::figure::kShoulder[0] + kxchr::figure::kArm);
  EXPECT_EQ(v.Position[1], kxchr::figure::kShoulder[1] + kxchr::figure::kBand);
}

}  // namespace
