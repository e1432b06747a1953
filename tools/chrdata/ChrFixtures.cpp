// The fixture characters and the demo characters built on them.
#include "ChrFixtures.h"

#include <cmath>

#include "ChrModels.h"
#include "ChrScripts.h"
#include "datawriters/Canvas.h"
#include "datawriters/TgaFile.h"

namespace kxchr {

namespace {

using Point = std::array<float, 3>;

constexpr std::array<float, 4> kNoTurn{0, 0, 0, 1};
constexpr int32_t kPlainMethod = 2;

// A turn about z by degrees, +x towards +y in the engine's row-vector matrices.
std::array<float, 4> TurnZ(float degrees) {
  const double half = double(degrees) * 3.14159265358979323846 / 360.0;
  return {0, 0, float(-std::sin(half)), float(std::cos(half))};
}

// Two triangles over the corners a, b, c, d (anticlockwise around the quad
// seen from -z), wound so that they face -z: a camera on the -z side looking
// along +z sees their fronts.
std::vector<std::array<int32_t, 3>> Quad() { return {{0, 2, 1}, {0, 3, 2}}; }

ModelSegment Rectangle(const std::string& name, float x0, float y0, float x1, float y1) {
  ModelSegment s;
  s.name = name;
  s.vertices = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  s.faces = Quad();
  return s;
}

BoneTrack Still(Point position, bool scale = true) {
  BoneTrack t;
  t.rotations = {{0, kNoTurn}};
  t.positions = {{0, position}};
  if (scale) t.scales = {{0, {1, 1, 1}}};
  return t;
}

// --- FIGURE ---

Model FigureMesh() {
  using namespace figure;
  ModelSegment band;
  band.name = "band";
  for (int c = 0; c < 3; ++c)
    for (int side = 0; side < 2; ++side)
      band.vertices.push_back({kShoulder[0] + kArm * 0.5f * float(c), kShoulder[1] + (side ? kBand : -kBand), 0});
  band.faces = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}};  // facing -z, as the quads
  return {"figure", {band}, {{"figuremat", kPlainMethod, {0, 255, 0}}}, {}};
}

Model FigureBones() {
  ModelSegment hips, arm, hand;
  hips.name = "Hips";
  arm.name = "Arm";
  arm.parent = 0;
  hand.name = "Hand";
  hand.parent = 1;
  return {"bones", {hips, arm, hand}, {}, {}};
}

Model Sword() {
  using namespace figure;
  return {"sword",
          {Rectangle("blade", 0, -kSwordHalfWidth, kSword, kSwordHalfWidth)},
          {{"swordmat", kPlainMethod, {255, 0, 0}}},
          {}};
}

std::vector<WeightSegment> FigureWeights() {
  using namespace figure;
  WeightSegment band;
  for (int c = 0; c < 3; ++c)
    for (int side = 0; side < 2; ++side) {
      const float y = side ? kBand : -kBand;
      const float x = kArm * 0.5f * float(c);  // along the arm from its joint
      std::vector<Influence> v;
      if (c < 2) v.push_back({1, {x, y, 0}, c == 0 ? 1.0f : 0.5f});
      if (c > 0) v.push_back({2, {x - kArm, y, 0}, c == 2 ? 1.0f : 0.5f});
      band.push_back(v);
    }
  return {band};
}

std::string FigureMotionScript(const std::vector<std::string>& names) {
  using namespace figure;
  std::vector<MotionScript> motions;
  for (size_t m = 0; m < names.size(); ++m) {
    MotionScript s{names[m], 0, kSwingFrames};
    if (m == kIdle || m == kGrow) s.last = 10;
    if (m == kGuard) s.blockFrame = kGuardBlockFrame;
    motions.push_back(s);
  }
  return MotionScriptText(motions);
}

// The layers that fire motion events (every active one that is not
// attached) name this particle file when it is not empty.
Archive FigureArchive(const std::string& type, const FigureOptions& options, const std::vector<Take>& takes,
                      const std::string& motionScript, const std::string& particles = "") {
  CharacterScript s;
  s.omitNormals = options.omitNormals;
  s.scale = {options.scale, options.scale, options.scale};
  LayerScript body;
  body.type = "ANB";
  body.mesh = "figure.kxo";
  body.bones = "bones.kxo";
  body.anim = "figure.anb";
  body.weights = "figure.wgt";
  body.motions = "figure.mot";
  body.particles = particles;
  LayerScript sword;
  sword.type = "ATTACHED";
  sword.mesh = "sword.kxo";
  sword.attachBone = "Hand";
  s.layers = {body, sword};
  return {TextMember(type + ".scr", CharacterScriptText(s)),
          TextMember("figure.mot", motionScript),
          {"figure.kxo", KxoFile(FigureMesh())},
          {"bones.kxo", KxoFile(FigureBones())},
          {"sword.kxo", KxoFile(Sword())},
          {"figure.anb", AnbFile(takes)},
          {"figure.wgt", WeightFile(FigureWeights())}};
}

// --- RIGID ---

Model RigidMesh() {
  using namespace rigid;
  ModelSegment blade = Rectangle("blade", 0, -1, kBlade, 1);
  blade.origin = {kBladeAt[0], kBladeAt[1], kBladeAt[2]};
  return {"rigid", {Rectangle("base", -kBase, -kBase, kBase, kBase), blade}, {{"rigidmat", kPlainMethod, {0, 0, 255}}},
          {}};
}

Take RigidTake(const std::string& name, bool spin) {
  using namespace rigid;
  Take t{name, kSpinFrames, {Still({0, 0, 0}), Still({kBladeAt[0], kBladeAt[1], kBladeAt[2]})}};
  // ANM rotations are relative to the key before them.
  if (spin) t.tracks[1].rotations.push_back({kSpinFrames, TurnZ(kSpinDegrees)});
  return t;
}

Archive RigidArchive(const std::string& type, const std::vector<std::string>& motions,
                     const std::string& particles = "") {
  using namespace rigid;
  CharacterScript s;
  LayerScript body;
  body.type = "ANM";
  body.mesh = "rigid.kxo";
  body.anim = "rigid.anm";
  body.motions = "rigid.mot";
  body.particles = particles;
  s.layers = {body};
  s.boxes = {{0, 1, {-kBox, -kBox, -kBox}, {kBox, kBox, kBox}}};
  std::vector<Take> takes;
  std::vector<MotionScript> script;
  for (size_t m = 0; m < motions.size(); ++m) {
    takes.push_back(RigidTake(motions[m], m % 2 == 1));
    script.push_back({motions[m], 0, kSpinFrames});
  }
  return {TextMember(type + ".scr", CharacterScriptText(s)), TextMember("rigid.mot", MotionScriptText(script)),
          {"rigid.kxo", KxoFile(RigidMesh())}, {"rigid.anm", AnmFile(takes)}};
}

// --- BLOB ---

VertexShader BlobShader() {
  VertexShader v;
  v.name = blob::kShader;
  // Stream 0 holds key k, stream 1 key k2; c9 = (t, 1 - t, 0, 0).
  v.source =
      "vs.1.1\n"
      "mul r0, v0, c9.y\n"
      "mad r0, v3, c9.x, r0\n"
      "m4x4 oPos, r0, c0\n"
      "mov oD0, c5\n";
  v.format = "D3DFVF_XYZ\nD3DFVF_NORMAL\nD3DFVF_DIFFUSE\n";
  v.declaration = "STREAM 0\nREG 0 FLOAT3\nREG 1 FLOAT3\nREG 2 D3DCOLOR\nSTREAM 1\nREG 3 FLOAT3\nEND\n";
  v.kind = 0;
  v.constants = {{0, 26, {0, 0, 0, 0}, "wvp"}, {5, 25, {1, 1, 0, 1}, "colour"}};
  return v;
}

Model BlobMesh() {
  const float s = blob::kSizes[0];
  ModelMaterial material{"blobmat", kPlainMethod, {255, 255, 0}, blob::kShader};
  return {"blob", {Rectangle("blob", -s, -s, s, s)}, {material}, {BlobShader()}};
}

MorphTrack BlobTrack() {
  MorphTrack track;
  for (int k = 0; k < blob::kKeys; ++k) {
    const auto s = int16_t(blob::kSizes[k]);
    MorphKey key{uint32_t(blob::kFrames[k]), {}};
    const int16_t corners[4][2] = {{int16_t(-s), int16_t(-s)}, {s, int16_t(-s)}, {s, s}, {int16_t(-s), s}};
    for (const auto& c : corners) key.vertices.push_back({{c[0], c[1], 0}, {0, 0, -127}});
    track.keys.push_back(key);
  }
  return track;
}

Archive BlobArchive(const std::string& type, const std::vector<std::string>& motions,
                    const std::string& particles = "") {
  CharacterScript s;
  LayerScript body;
  body.type = "MRP";
  body.mesh = "blob.kxo";
  body.anim = "blob.mrp";
  body.motions = "blob.mot";
  body.particles = particles;
  s.layers = {body};
  std::vector<MotionScript> script;
  for (size_t m = 0; m < motions.size(); ++m)
    script.push_back({motions[m], 0, m == blob::kGrow ? blob::kFrames[1] : blob::kFrames[blob::kKeys - 1]});
  return {TextMember(type + ".scr", CharacterScriptText(s)), TextMember("blob.mot", MotionScriptText(script)),
          {"blob.kxo", KxoFile(BlobMesh())}, {"blob.mrp", MrpFile(BlobTrack())}};
}

// --- Particles ---

constexpr char kParticleFile[] = "sparks.prt";
constexpr char kSparkTexture[] = "spark.tga";

// A white spark fading out at its rim.
Bytes SparkTexture() {
  kxdata::Canvas c(8, 8, 0x00FFFFFF);
  c.Fill(1, 1, 6, 6, 0x80FFFFFF);
  c.Fill(2, 2, 4, 4, 0xFFFFFFFF);
  return kxdata::TgaBytes(c);
}

// One spark type and a one-shot emitter that throws four of them.
ParticleScript Sparks() {
  ParticleScript p;
  p.materials = {{"spark", kSparkTexture}};
  p.particles = {{0, {"PARTICLE_TIME_LIMIT 30", "PARTICLE_ALPHA 255 -8", "PARTICLE_MOVEMENT 1", "PARTICLE_GRAVITY -0.05"}}};
  p.emitters = {{0, {"EMITTER_TIME_LIMIT 0", "EMITTER_NUM_PARTICLES 4", "EMITTER_RANDOM_VELOCITY 2"}}};
  return p;
}

}  // namespace

Archive WithSparks(Archive archive) {
  archive.push_back(TextMember(kParticleFile, ParticleScriptText(Sparks())));
  archive.push_back({kSparkTexture, SparkTexture()});
  return archive;
}

std::vector<Take> FigureTakes() {
  using namespace figure;
  const Point shoulder{kShoulder[0], kShoulder[1], kShoulder[2]};
  const auto pose = [&](const std::string& name, int frames, bool swing, float scale, bool scales) {
    Take t{name, frames, {Still({0, 0, 0}, scales), Still(shoulder, scales), Still({kArm, 0, 0}, scales)}};
    if (swing) t.tracks[1].rotations.push_back({kSwingFrames, TurnZ(kSwingDegrees)});
    if (scales) t.tracks[1].scales = {{0, {scale, scale, scale}}};
    return t;
  };
  return {pose("IDLE", 10, false, 1, true), pose("SWING", kSwingFrames, true, 1, true),
          pose("GUARD", kSwingFrames, true, 1, true), pose("GROW", 10, false, kGrowScale, true),
          pose("LIFT", kSwingFrames, true, 1, false)};
}

// The fixtures' particle file: one type and one emitter type, no pictures
// (the motion events need a particle system on every layer they fire on).
constexpr char kPlainParticleFile[] = "plain.prt";

Archive WithPlainParticles(Archive archive) {
  archive.push_back(TextMember(kPlainParticleFile, ParticleScriptText({{}, {{0, {}}}, {{0, {}}}})));
  return archive;
}

Archive SkinnedFigure(const FigureOptions& options) {
  return WithPlainParticles(FigureArchive("FIGURE", options, FigureTakes(),
                                          FigureMotionScript({"IDLE", "SWING", "GUARD", "GROW", "LIFT"}),
                                          kPlainParticleFile));
}

Archive RigidFigure() { return WithPlainParticles(RigidArchive("RIGID", {"IDLE", "SPIN"}, kPlainParticleFile)); }

Archive MorphBlob() { return WithPlainParticles(BlobArchive("BLOB", {"PULSE", "GROW"}, kPlainParticleFile)); }

bool WriteFixtures(const std::filesystem::path& folder) {
  return WriteArchive(folder / "FIGURE.chr", SkinnedFigure()) && WriteArchive(folder / "RIGID.chr", RigidFigure()) &&
         WriteArchive(folder / "BLOB.chr", MorphBlob());
}

// A swing's events, one of each kind: a sound, a trail from the band's end
// with its colour, sparks from the hand and from a point before the body,
// a speed and a hit.
std::vector<EventScript> SwingEvents(int frames) {
  return {{1, "SOUND", {"SOUND_NAME swish.wav", "SOUND_DISTANCE 10 500"}},
          {1, "SPEED", {"EVENT_SPEED 0 0 1"}},
          {2, "TRAIL_COLOR", {"EVENT_COLOR 255 200 80"}},
          {2, "TRAIL", {"EVENT_TRAIL 1 0 4 0 5"}},
          {frames / 2, "EMITTER", {"EMITTER_NUMBER 0", "EMITTER_BONE Hand"}},
          {frames / 2, "COLLISION", {"EVENT_HEIGHT MED", "EVENT_HITDISTANCE 40", "EVENT_DAMAGE 5"}},
          {frames / 2 + 1, "EMITTER", {"EMITTER_NUMBER 0", "EMITTER_LOCATION 0 20 -10", "EMITTER_VELOCITY 0 0 -1"}},
          {frames - 2, "TRAIL", {"EVENT_TRAIL 0 0 4 0 5"}}};
}

Archive DemoHero(const std::string& name, const std::vector<std::string>& motions) {
  // Every other motion swings the arm; the takes follow the motions' order,
  // and each motion plays its whole take without a block frame.
  std::vector<Take> takes;
  std::vector<MotionScript> script;
  const std::vector<Take> figure = FigureTakes();
  for (size_t m = 0; m < motions.size(); ++m) {
    Take t = figure[m % 2 ? figure::kSwing : figure::kIdle];
    t.name = motions[m];
    takes.push_back(t);
    script.push_back({motions[m], 0, t.frames, -1, m % 2 ? SwingEvents(t.frames) : std::vector<EventScript>{}});
  }
  return WithSparks(FigureArchive(name, FigureOptions{false, 1}, takes, MotionScriptText(script), kParticleFile));
}

Archive DemoCreature(const std::string& name, const std::vector<std::string>& motions) {
  return WithSparks(RigidArchive(name, motions, kParticleFile));
}

Archive DemoMorphCreature(const std::string& name, const std::vector<std::string>& motions) {
  return WithSparks(BlobArchive(name, motions, kParticleFile));
}

}  // namespace kxchr
