// Question: what does a skinned character's animation step cost per vertex?
// CHR_AnimateCharacter on a skeleton character (5,000 vertices, 30 bones,
// two bone influences per vertex, normals omitted, the pipeline off: key
// copy, blended pose, bone matrices and skinning) against the fair peer: a
// plain linear-blend skinning loop over the same weights and the same bone
// matrices, writing the same number of positions. The printed ratio is ours /
// peer in vertices per second (1.0 means posing the skeleton and the
// engine's bookkeeping cost nothing beside the skinning itself), from
// alternating rounds of 100 steps a side (paired_rounds.h).
#include <benchmark/benchmark.h>

#include "paired_rounds.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "CHR_MotionData.h"
#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Object.h"
#include "chrdata/ChrArchive.h"
#include "chrdata/ChrModels.h"
#include "chrdata/ChrMotionFiles.h"
#include "chrdata/ChrScripts.h"
#include "short_round.h"

namespace {

constexpr int kBones = 30;
constexpr int kColumns = 100, kRows = 50;  // 5,000 vertices
constexpr int kVertices = kColumns * kRows;
constexpr float kBoneLength = 10;
constexpr int kFrames = 100;

// A chain of 30 bones along +x, each waving about z, and a grid of
// vertices along the chain, each weighted between the two nearest bones.
kxchr::Archive BenchCharacter() {
  kxchr::Model bones{"bones", {}, {}, {}};
  for (int b = 0; b < kBones; ++b) {
    kxchr::ModelSegment s;
    s.name = "B" + std::to_string(b);
    s.parent = b - 1;
    bones.segments.push_back(s);
  }
  kxchr::ModelSegment grid;
  grid.name = "grid";
  const float length = kBones * kBoneLength;
  std::vector<kxchr::WeightSegment> weights(1);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const float x = length * float(c) / float(kColumns - 1), y = float(r) - kRows / 2.0f;
      grid.vertices.push_back({x, y, 0});
      const float along = x / kBoneLength;
      const int first = std::min(int(along), kBones - 1), second = std::min(first + 1, kBones - 1);
      const float w = along - float(first) > 1 ? 1 : along - float(first);
      weights[0].push_back({{first, {x - kBoneLength * float(first), y, 0}, 1 - w},
                            {second, {x - kBoneLength * float(second), y, 0}, w}});
    }
  for (int r = 0; r + 1 < kRows; ++r)
    for (int c = 0; c + 1 < kColumns; ++c) {
      const int v = r * kColumns + c;
      grid.faces.push_back({v, v + kColumns, v + 1});
      grid.faces.push_back({v + 1, v + kColumns, v + kColumns + 1});
    }
  kxchr::Take wave{"WAVE", kFrames, {}};
  for (int b = 0; b < kBones; ++b) {
    kxchr::BoneTrack t;
    for (int k = 0; k <= 4; ++k) {
      const double half = 0.1 * std::sin(k + b * 0.3);
      t.rotations.push_back({k * kFrames / 4, {0, 0, float(std::sin(half)), float(std::cos(half))}});
    }
    t.positions = {{0, {b ? kBoneLength : 0, 0, 0}}};
    t.scales = {{0, {1, 1, 1}}};
    wave.tracks.push_back(t);
  }
  kxchr::CharacterScript script;
  script.omitNormals = true;
  kxchr::LayerScript layer;
  layer.type = "ANB";
  layer.mesh = "grid.kxo";
  layer.bones = "bones.kxo";
  layer.anim = "wave.anb";
  layer.weights = "wave.wgt";
  layer.motions = "wave.mot";
  layer.particles = "wave.prt";  // every animated layer needs a particle system
  script.layers = {layer};
  return {kxchr::TextMember("BENCH.scr", kxchr::CharacterScriptText(script)),
          kxchr::TextMember("wave.mot", kxchr::MotionScriptText({{"WAVE", 0, kFrames}})),
          {"grid.kxo", kxchr::KxoFile({"grid", {grid}, {{"gridmat"}}, {}})},
          {"bones.kxo", kxchr::KxoFile(bones)},
          {"wave.anb", kxchr::AnbFile({wave})},
          {"wave.wgt", kxchr::WeightFile(weights)},
          kxchr::TextMember("wave.prt", kxchr::ParticleScriptText({{}, {{0, {}}}, {{0, {}}}}))};
}

struct Bench {
  std::filesystem::path folder;
  CHR_CharacterEntity* entity = nullptr;

  Bench() {
    folder = std::filesystem::temp_directory_path() / "kx_bench_characters";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    KX_InitializeMath();
    KXLIB_Initialize();
    KX_Globals.D3DPipeline = 0;
    KX_AllocMaterials(8);
    CHR_AllocateCharacterTypes(1);
    kxchr::WriteArchive("BENCH.chr", BenchCharacter());
    if (CHR_LoadCharacterType("BENCH") == 0) entity = CHR_CreateCharacterEntity("BENCH");
    if (!entity) std::fprintf(stderr, "the benchmark character did not load\n");
  }
  ~Bench() {
    CHR_FreeCharacterEntity(entity);
    CHR_FreeCharacterTypes();
    KX_DeleteAllMaterials();
    std::error_code ignored;
    std::filesystem::current_path(folder.parent_path(), ignored);
    std::filesystem::remove_all(folder, ignored);
  }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

void Step(CHR_CharacterEntity* e) {
  if (e->CurrentMotion == CHR_NO_MOTION) CHR_InitiateMotion(e, 0);
  CHR_AnimateCharacter(e, 1.0f);
}

// The peer's step: every vertex skinned from the bone matrices the engine's
// last step left, written at the engine's vertex stride.
void PeerSkin(const CHR_WeightSegment& w, const KX_Segment* bones, std::vector<float>& out) {
  for (int v = 0; v < w.NumVertices; ++v) {
    float p[3] = {0, 0, 0};
    for (int i = 0; i < w.Vertices[v].NumInfluences; ++i) {
      const CHR_BoneInfluence& in = w.Vertices[v].Influences[i];
      const float* m = bones[in.Bone].WorldMatrix;
      const float* o = in.Offset;
      for (int c = 0; c < 3; ++c) p[c] += in.Weight * (o[0] * m[c] + o[1] * m[4 + c] + o[2] * m[8 + c] + m[12 + c]);
    }
    float* dst = &out[size_t(v) * 8];
    dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
  }
  benchmark::DoNotOptimize(out.data());
  benchmark::ClobberMemory();
}

void BM_Skin(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.entity) return state.SkipWithError("no character");
  Step(b.entity);  // the bones posed once; the peer reuses their matrices
  const CHR_CharacterLayer& layer = b.entity->Type->Layers[0];
  const KX_Segment* bones = layer.Bones->Segments;
  const CHR_WeightSegment& w = layer.Weights->Segments[0];
  std::vector<float> out(size_t(kVertices) * 8);  // the engine's vertex stride, 32 bytes
  constexpr int kStepsARound = 100;
  paired::RunRounds(
      state, "5,000 vertices, 30 bones, vertices a second", paired::Direction::PeerOverOurs,
      [&] {
        for (int k = 0; k < kStepsARound; ++k) {
          Step(b.entity);
          benchmark::ClobberMemory();
        }
      },
      [&] {
        for (int k = 0; k < kStepsARound; ++k) PeerSkin(w, bones, out);
      });
}
BENCHMARK(BM_Skin)->Iterations(kxbench::Rounds(31))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
