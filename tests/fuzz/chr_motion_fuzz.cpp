// Motion data files: the input read by every motion-data reader (ANM, ANB,
// MRP and MR2, weights) for layers of the fixture characters' models, each
// result read back; an input with a take or morph magic is also played
// whole as the fixture character's own data file (loaded, posed, freed).
#include <cstring>
#include <map>
#include <string>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "CHR_CharacterInternal.h"
#include "CHR_MotionData.h"
#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Object.h"
#include "chrdata/ChrFixtures.h"
#include "fuzz_input.h"

namespace {

struct Fixture {
  const char* type;
  kxchr::Archive archive;
  const char* dataMember;
  const char* model;  // the model the data drives
};

const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> fixtures = [] {
    KX_AllocMaterials(8);
    std::vector<Fixture> f = {{"RIGID", kxchr::RigidFigure(), "rigid.anm", "rigid.kxo"},
                              {"BLOB", kxchr::MorphBlob(), "blob.mrp", "blob.kxo"},
                              {"FIGURE", kxchr::SkinnedFigure(), "figure.anb", "figure.kxo"}};
    KX_DeleteAllMaterials();
    return f;
  }();
  return fixtures;
}

// The fixtures' models, loaded once from their archives' bytes and held for
// the whole run (the map is never destroyed, so they stay reachable).
KX_Object* Model(const Fixture& f) {
  static auto* models = new std::map<std::string, KX_Object*>;
  KX_Object*& m = (*models)[f.model];
  if (!m)
    for (const kxchr::Member& member : f.archive)
      if (member.name == f.model) {
        kxfuzz::InputFile(member.bytes.data(), member.bytes.size(), f.model);
        m = KX_LoadKXO(f.model, 0);
      }
  return m;
}

uint32_t TouchTakes(const CHR_MotionData* d, bool compact) {
  if (!d) return 0;
  uint32_t sum = 0;
  for (int32_t t = 0; t < d->NumTakes; ++t)
    for (int32_t i = 0; i < d->Takes[t].NumTracks; ++i) {
      const CHR_BoneTrack& k = d->Takes[t].Tracks[i];
      const size_t rot = compact ? sizeof(CHR_CompactRotKey) : sizeof(KX_RotKey);
      const size_t vec = compact ? sizeof(CHR_CompactVectorKey) : sizeof(KX_VectorKey);
      sum += kxfuzz::Touch(k.RotKeys, rot * size_t(k.NumRotKeys)) + kxfuzz::Touch(k.PosKeys, vec * size_t(k.NumPosKeys)) +
             kxfuzz::Touch(k.ScaleKeys, vec * size_t(k.NumScaleKeys));
    }
  return sum;
}

uint32_t TouchMorphs(const CHR_CharacterLayer& l) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < l.NumMorphTracks; ++i)
    for (int32_t k = 0; k < l.MorphTracks[i].NumKeys; ++k)
      sum += kxfuzz::Touch(l.MorphTracks[i].Keys[k].Vertices, sizeof(KX_Vertex) * size_t(l.MorphTracks[i].NumVertices));
  return sum;
}

// Every reader on the input, for a layer of each kind.
void ReadAlone() {
  static const int32_t kinds[] = {CHR_ANIM_ANM, CHR_ANIM_MRP, CHR_ANIM_ANB};
  volatile uint32_t sum = 0;
  for (size_t i = 0; i < 3; ++i) {
    CHR_CharacterLayer layer{};
    layer.AnimationType = kinds[i];
    layer.Mesh = Model(Fixtures()[i]);
    CHR_LoadMotionData(&layer, "in.dat", 0, 0);
    if (layer.AnimationType == CHR_ANIM_MRP) {
      sum = sum + TouchMorphs(layer);
      CHR_FreeMorphTracks(layer.MorphTracks, layer.NumMorphTracks, layer.Mesh);
    } else {
      sum = sum + TouchTakes(layer.Takes, layer.AnimationType == CHR_ANIM_ANB);
      CHR_FreeMotionData(layer.Takes);
    }
  }
  if (CHR_WeightData* w = CHR_ReadWeights("in.dat")) {
    for (int32_t s = 0; s < w->NumSegments; ++s)
      for (int32_t v = 0; v < w->Segments[s].NumVertices; ++v)
        sum = sum + kxfuzz::Touch(w->Segments[s].Vertices[v].Influences,
                                  sizeof(CHR_BoneInfluence) * size_t(w->Segments[s].Vertices[v].NumInfluences));
    CHR_FreeWeights(w);
  }
}

// The input as the fixture's own data file: the type loaded, an entity made
// and every motion played through.
void Play(const Fixture& f, const uint8_t* data, size_t size) {
  kxchr::Archive archive = f.archive;
  for (kxchr::Member& m : archive)
    if (m.name == f.dataMember) m.bytes.assign(data, data + size);
  kxchr::WriteArchive(std::string(f.type) + ".chr", archive);
  // A material table of the load's own; the models' table comes back after.
  KX_Material* const modelsTable = KX_Globals.MaterialTable;
  const int32_t modelsCount = KX_Globals.MaterialCount;
  KX_AllocMaterials(8);
  CHR_AllocateCharacterTypes(1);
  if (CHR_LoadCharacterType(f.type) >= 0)
    if (CHR_CharacterEntity* e = CHR_CreateCharacterEntity(f.type)) {
      for (int32_t motion = 0; motion < 5; ++motion) {
        CHR_InitiateMotion(e, motion);
        for (float step : {0.0f, 3.0f, 4.5f, 30.0f, 0.0f}) CHR_AnimateCharacter(e, step);
      }
      CHR_FreeCharacterEntity(e);
    }
  CHR_FreeCharacterTypes();
  KX_DeleteAllMaterials();
  KX_Globals.MaterialTable = modelsTable;
  KX_Globals.MaterialCount = modelsCount;
  KXLIB_CloseLibrary();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  static const bool mathChosen = (KX_InitializeMath(), true);
  (void)mathChosen;
  kxfuzz::InputFile(data, size, "in.dat");  // first: it makes the process's own folder current
  Fixtures();
  ReadAlone();
  if (size >= 3 && std::memcmp(data, "ANM", 3) == 0) Play(Fixtures()[0], data, size);
  if (size >= 3 && (std::memcmp(data, "MRP", 3) == 0 || std::memcmp(data, "MR2", 3) == 0))
    Play(Fixtures()[1], data, size);
  if (size >= 3 && std::memcmp(data, "ANB", 3) == 0) Play(Fixtures()[2], data, size);
  return 0;
}
