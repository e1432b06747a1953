// The demo's figures: boxes skinned one each to a bone of a thirteen-bone
// skeleton, posed by key frames worked out from joint angles, and the slime.
#include "ChrDemoFigures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "ChrFixtures.h"
#include "ChrModels.h"
#include "ChrMotionFiles.h"
#include "ChrScripts.h"

namespace kxchr {

namespace {

using namespace demofigure;
using Vec = std::array<float, 3>;
using Mat = std::array<float, 9>;  // row-major, acting on column vectors

constexpr double kPi = 3.14159265358979323846;
// The hips' bone stands this high above the soles; thighs and shins take
// 0.6, 4.6 and 4.8 of it.
constexpr float kHipHeight = 10;
constexpr int32_t kPlainMethod = 2;
constexpr char kParticleFile[] = "sparks.prt";

// --- Small linear algebra (right-handed turns: about +z, +x goes to +y) ---

Mat Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

Mat Turn(int axis, float degrees) {
  const float a = float(double(degrees) * kPi / 180.0), c = std::cos(a), s = std::sin(a);
  if (axis == 0) return {1, 0, 0, 0, c, -s, 0, s, c};
  if (axis == 1) return {c, 0, s, 0, 1, 0, -s, 0, c};
  return {c, -s, 0, s, c, 0, 0, 0, 1};
}

Mat Mul(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[size_t(i * 3 + j)] += a[size_t(i * 3 + k)] * b[size_t(k * 3 + j)];
  return r;
}

Vec Apply(const Mat& m, const Vec& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// The rotation as the motion files keep it: the engine's quaternions turn the
// other way round from the textbook's (its turn about +z by +90 degrees,
// +x to +y, is stored as (0, 0, -sin 45, cos 45)).
std::array<float, 4> EngineQuaternion(const Mat& m) {
  double w, x, y, z;
  const double trace = double(m[0]) + m[4] + m[8];
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2;
    w = 0.25 * s;
    x = (m[7] - m[5]) / s;
    y = (m[2] - m[6]) / s;
    z = (m[3] - m[1]) / s;
  } else if (m[0] > m[4] && m[0] > m[8]) {
    const double s = std::sqrt(1.0 + m[0] - m[4] - m[8]) * 2;
    w = (m[7] - m[5]) / s;
    x = 0.25 * s;
    y = (m[1] + m[3]) / s;
    z = (m[2] + m[6]) / s;
  } else if (m[4] > m[8]) {
    const double s = std::sqrt(1.0 + m[4] - m[0] - m[8]) * 2;
    w = (m[2] - m[6]) / s;
    x = (m[1] + m[3]) / s;
    y = 0.25 * s;
    z = (m[5] + m[7]) / s;
  } else {
    const double s = std::sqrt(1.0 + m[8] - m[0] - m[4]) * 2;
    w = (m[3] - m[1]) / s;
    x = (m[2] + m[6]) / s;
    y = (m[5] + m[7]) / s;
    z = 0.25 * s;
  }
  if (w < 0) w = -w, x = -x, y = -y, z = -z;  // one sign for the same turn, so keys blend the short way
  return {float(-x), float(-y), float(-z), float(w)};
}

// --- The skeleton ---

struct Build {
  float width = 1;  // shoulders, hips and the torso across
};

// Each bone's place in its parent's frame at rest (no bone turned).
std::array<Vec, kBones> RestOffsets(const Build& b) {
  const float w = b.width;
  std::array<Vec, kBones> r{};
  r[kHips] = {0, kSoles + kHipHeight, 0};
  r[kChest] = {0, 1.0f, 0};
  r[kHead] = {0, 5.8f, 0};
  r[kShoulderL] = {-2.6f * w, 4.9f, 0};
  r[kElbowL] = {0, -3.3f, 0};
  r[kLeftHand] = {0, -3.0f, 0};
  r[kShoulderR] = {2.6f * w, 4.9f, 0};
  r[kElbowR] = {0, -3.3f, 0};
  r[kHand] = {0, -3.0f, 0};
  r[kThighL] = {-1.1f * w, -0.6f, 0};
  r[kKneeL] = {0, -4.6f, 0};
  r[kThighR] = {1.1f * w, -0.6f, 0};
  r[kKneeR] = {0, -4.6f, 0};
  return r;
}

constexpr int kParents[kBones] = {-1, kHips, kChest, kChest, kShoulderL, kElbowL, kChest, kShoulderR, kElbowR,
                                  kHips, kThighL, kHips, kThighR};

std::array<Vec, kBones> RestPlaces(const Build& b) {
  const auto offsets = RestOffsets(b);
  std::array<Vec, kBones> at{};
  for (int i = 0; i < kBones; ++i) at[size_t(i)] = kParents[i] < 0 ? offsets[size_t(i)] : Add(at[size_t(kParents[i])], offsets[size_t(i)]);
  return at;
}

// --- Poses ---

// A pose: each bone's turn in its parent's frame and the hips' shift from
// their place at rest.
struct Pose {
  std::array<Mat, kBones> turn;
  Vec shift{0, 0, 0};
  Pose() { turn.fill(Identity()); }
};

// Tips the top of an upright part forward (negative: back).
Mat Lean(float degrees) { return Turn(0, degrees * kFront); }
// Swings the end of a hanging part (a leg, an arm) forward (negative: back).
Mat Swing(float degrees) { return Lean(-degrees); }
// Raises a hanging arm or leg away from the body's side (side -1 left, +1 right).
Mat Out(float side, float degrees) { return Turn(2, side * degrees); }

// Where a foot's lowest corner lies with the pose's turns and no shift.
float LowestSole(const Pose& p, const Build& b) {
  const auto offsets = RestOffsets(b);
  float lowest = 1e9f;
  for (const auto& [thigh, knee] : {std::pair{kThighL, kKneeL}, std::pair{kThighR, kKneeR}}) {
    const Mat hips = p.turn[kHips];
    const Mat upper = Mul(hips, p.turn[size_t(thigh)]);
    const Mat lower = Mul(upper, p.turn[size_t(knee)]);
    const Vec hip = Add(offsets[kHips], Apply(hips, offsets[size_t(thigh)]));
    const Vec kneeAt = Add(hip, Apply(upper, offsets[size_t(knee)]));
    for (float z : {-0.8f, 1.9f}) {
      const Vec corner = Add(kneeAt, Apply(lower, {0, kSole[1], z * kFront}));
      lowest = std::min(lowest, corner[1]);
    }
  }
  return lowest;
}

// The hips lowered (or raised) so that the lower foot stands on the ground.
Pose Grounded(Pose p, const Build& b) {
  p.shift[1] = kSoles - LowestSole(p, b);
  return p;
}

Pose Mirror(const Pose& p) {
  Pose m = p;
  const std::pair<int, int> sides[] = {{kShoulderL, kShoulderR}, {kElbowL, kElbowR}, {kLeftHand, kHand},
                                       {kThighL, kThighR}, {kKneeL, kKneeR}};
  for (const auto& [l, r] : sides) std::swap(m.turn[size_t(l)], m.turn[size_t(r)]);
  return m;
}

// Arms hanging a little away from the body, elbows a little bent, the
// sword held forward and up.
Pose Rest() {
  Pose p;
  p.turn[kShoulderL] = Mul(Out(-1, 8), Swing(5));
  p.turn[kShoulderR] = Mul(Out(1, 8), Swing(15));
  p.turn[kElbowL] = Swing(15);
  p.turn[kElbowR] = Swing(30);
  return p;
}

// One step of a walk or a run: the left leg forward, the right back, the
// arms the other way.
Pose Stride(float legs, float knee, float arms, float elbows, float lean, const Build& b) {
  Pose p = Rest();
  p.turn[kChest] = Lean(lean);
  p.turn[kThighL] = Swing(legs);
  p.turn[kKneeL] = Swing(-knee * 0.2f);
  p.turn[kThighR] = Swing(-legs * 0.8f);
  p.turn[kKneeR] = Swing(-knee);
  p.turn[kShoulderL] = Mul(Out(-1, 8), Swing(-arms));
  p.turn[kShoulderR] = Mul(Out(1, 8), Swing(arms + 10));
  p.turn[kElbowL] = Swing(elbows);
  p.turn[kElbowR] = Swing(elbows + 15);
  return Grounded(p, b);
}

// Halfway: the left leg under the body, the right passing it with its knee up.
Pose Passing(float knee, float lean, float elbows, const Build& b) {
  Pose p = Rest();
  p.turn[kChest] = Lean(lean);
  p.turn[kThighL] = Swing(knee * 0.1f);
  p.turn[kKneeL] = Swing(-knee * 0.15f);
  p.turn[kThighR] = Swing(knee * 0.35f);
  p.turn[kKneeR] = Swing(-knee * 1.6f);
  p.turn[kElbowL] = Swing(elbows);
  p.turn[kElbowR] = Swing(elbows + 15);
  return Grounded(p, b);
}

struct Key {
  int frame;
  Pose pose;
};

// A cycle of steps: stride, passing, the mirrored stride and passing.
std::vector<Key> Steps(int frames, float legs, float knee, float arms, float elbows, float lean, const Build& b) {
  const Pose stride = Stride(legs, knee * 0.3f, arms, elbows, lean, b), passing = Passing(knee, lean, elbows, b);
  return {{0, stride}, {frames / 4, passing}, {frames / 2, Mirror(stride)}, {frames * 3 / 4, Mirror(passing)},
          {frames, stride}};
}

Pose Crouch(float depth, const Build& b) {
  Pose p = Rest();
  p.turn[kChest] = Lean(depth * 0.4f);
  for (auto [thigh, knee] : {std::pair{kThighL, kKneeL}, std::pair{kThighR, kKneeR}}) {
    p.turn[size_t(thigh)] = Swing(depth);
    p.turn[size_t(knee)] = Swing(-depth * 2);
  }
  return Grounded(p, b);
}

// Lying face down in the water, the arms reaching forward, out, then in.
Pose Stroke(int phase) {
  Pose p;
  p.turn[kHips] = Lean(75);
  p.turn[kChest] = Lean(-10);
  p.turn[kHead] = Lean(-30);
  const float reach[] = {170, 100, 40}, out[] = {10, 70, 20}, bend[] = {0, 20, 110};
  p.turn[kShoulderL] = Mul(Out(-1, out[phase]), Swing(reach[phase]));
  p.turn[kShoulderR] = Mul(Out(1, out[phase]), Swing(reach[phase]));
  p.turn[kElbowL] = p.turn[kElbowR] = Swing(bend[phase]);
  const float kick = phase == 1 ? 20.f : -10.f;
  p.turn[kThighL] = Swing(kick);
  p.turn[kThighR] = Swing(-kick);
  p.turn[kKneeL] = p.turn[kKneeR] = Swing(-25);
  return p;
}

// Lying on the back, arms out.
Pose Lying() {
  Pose p;
  p.turn[kHips] = Lean(-90);
  p.turn[kHead] = Lean(10);
  p.turn[kShoulderL] = Mul(Out(-1, 70), Swing(10));
  p.turn[kShoulderR] = Mul(Out(1, 60), Swing(20));
  p.turn[kElbowL] = p.turn[kElbowR] = Swing(20);
  p.turn[kThighL] = Out(-1, 8);
  p.turn[kThighR] = Out(1, 8);
  p.shift = {0, 1.3f - kHipHeight, 0};  // the back on the ground
  return p;
}

// The strike: ready, the blade raised behind the head, brought down before
// the body with a step, followed through.
std::vector<Key> Strike(const Build& b) {
  Pose windUp = Rest();
  windUp.turn[kChest] = Mul(Lean(-8), Turn(1, -15 * kFront));
  windUp.turn[kShoulderR] = Mul(Out(1, 15), Swing(165));
  windUp.turn[kElbowR] = Swing(35);
  windUp.turn[kShoulderL] = Mul(Out(-1, 20), Swing(30));
  Pose blow = Rest();
  blow.turn[kChest] = Mul(Lean(15), Turn(1, 15 * kFront));
  blow.turn[kShoulderR] = Mul(Out(1, 5), Swing(80));
  blow.turn[kElbowR] = Swing(5);
  blow.turn[kHand] = Swing(-70);
  blow.turn[kShoulderL] = Mul(Out(-1, 25), Swing(-25));
  blow.turn[kThighL] = Swing(25);
  blow.turn[kKneeL] = Swing(-25);
  blow.turn[kThighR] = Swing(-15);
  Pose follow = blow;
  follow.turn[kShoulderR] = Mul(Out(1, 5), Swing(35));
  follow.turn[kHand] = Swing(-60);
  return {{0, Grounded(Rest(), b)}, {6, Grounded(windUp, b)}, {11, Grounded(blow, b)}, {16, Grounded(follow, b)},
          {20, Grounded(Rest(), b)}};
}

// The archer's shot: the bow held out before it, the string drawn to the chin.
std::vector<Key> Shot(const Build& b) {
  Pose draw = Rest();
  draw.turn[kChest] = Turn(1, -20 * kFront);
  draw.turn[kShoulderL] = Mul(Turn(1, 20 * kFront), Swing(90));
  draw.turn[kElbowL] = Identity();
  draw.turn[kLeftHand] = Swing(-90);  // the bow upright again
  draw.turn[kShoulderR] = Mul(Out(1, 20), Swing(85));
  draw.turn[kElbowR] = Swing(140);
  Pose loosed = draw;
  loosed.turn[kShoulderR] = Mul(Out(1, 50), Swing(70));
  loosed.turn[kElbowR] = Swing(60);
  return {{0, Grounded(Rest(), b)}, {8, Grounded(draw, b)}, {14, Grounded(draw, b)}, {17, Grounded(loosed, b)},
          {24, Grounded(Rest(), b)}};
}

std::vector<Key> MotionKeys(const std::string& name, FigureLook look, const Build& b) {
  const Pose rest = Grounded(Rest(), b);
  if (name == "WALK") return Steps(24, 26, 40, 22, 15, 3, b);
  if (name == "RUN") return Steps(16, 38, 70, 40, 80, 12, b);
  if (name == "JUMP") {
    Pose spring = Rest();
    spring.turn[kShoulderL] = Mul(Out(-1, 20), Swing(150));
    spring.turn[kShoulderR] = Mul(Out(1, 20), Swing(150));
    Pose tuck = Crouch(55, b);
    tuck.shift = {0, 0, 0};
    tuck.turn[kShoulderL] = Mul(Out(-1, 30), Swing(90));
    tuck.turn[kShoulderR] = Mul(Out(1, 30), Swing(90));
    return {{0, rest}, {4, Crouch(35, b)}, {8, Grounded(spring, b)}, {14, tuck}, {20, Crouch(30, b)}, {24, rest}};
  }
  if (name == "SWIM" || name == "DIVE") return {{0, Stroke(0)}, {8, Stroke(1)}, {16, Stroke(2)}, {24, Stroke(0)}};
  if (name == "ATTACK") return look == FigureLook::kArcher ? Shot(b) : Strike(b);
  if (name == "DAMAGE") {
    Pose hit = Rest();
    hit.turn[kChest] = Lean(-22);
    hit.turn[kHead] = Lean(-15);
    hit.turn[kShoulderL] = Mul(Out(-1, 35), Swing(20));
    hit.turn[kShoulderR] = Mul(Out(1, 35), Swing(30));
    hit.turn[kThighL] = Swing(-10);
    hit.turn[kThighR] = Swing(10);
    return {{0, rest}, {4, Grounded(hit, b)}, {12, rest}};
  }
  if (name == "DIE") {
    Pose sink = Crouch(30, b);
    sink.turn[kChest] = Lean(-15);
    Pose falling = Crouch(20, b);
    falling.turn[kHips] = Lean(-50);
    falling.shift = {0, 6 - kHipHeight, 0};
    return {{0, rest}, {8, sink}, {16, falling}, {24, Lying()}};
  }
  if (name == "BODY") return {{0, Lying()}, {20, Lying()}};
  if (name == "DEFENSE") {
    Pose guard = Crouch(15, b);
    guard.turn[kShoulderR] = Mul(Out(1, 10), Swing(75));
    guard.turn[kElbowR] = Swing(60);
    guard.turn[kHand] = Mul(Turn(2, 70), Swing(-30));
    guard.turn[kShoulderL] = Mul(Out(-1, 10), Swing(60));
    guard.turn[kElbowL] = Swing(70);
    return {{0, rest}, {5, guard}, {10, guard}};
  }
  // IDLE, STAND and the rest: breathing.
  Pose breath = Rest();
  breath.turn[kChest] = Lean(2);
  breath.turn[kHead] = Lean(-2);
  breath.turn[kShoulderL] = Mul(Out(-1, 10), Swing(3));
  breath.turn[kShoulderR] = Mul(Out(1, 10), Swing(17));
  return {{0, rest}, {20, Grounded(breath, b)}, {40, rest}};
}

Take MotionTake(const std::string& name, const std::vector<Key>& keys, const Build& b) {
  const auto offsets = RestOffsets(b);
  Take t{name, keys.back().frame, {}};
  for (int bone = 0; bone < kBones; ++bone) {
    BoneTrack track;
    for (const Key& k : keys) {
      track.rotations.push_back({k.frame, EngineQuaternion(k.pose.turn[size_t(bone)])});
      Vec at = offsets[size_t(bone)];
      if (bone == kHips) at = Add(at, k.pose.shift);
      track.positions.push_back({k.frame, at});
    }
    track.scales = {{0, {1, 1, 1}}};
    t.tracks.push_back(track);
  }
  return t;
}

// --- The body ---

struct Part {
  int bone;
  Vec low, high;  // corners in the bone's frame at rest; z given for a figure facing +z
  uint32_t colour;
};

// Three shades of each colour: tops lit, fronts and backs as they are, sides
// and bottoms darker, so that boxes of one colour read as solids. The shades
// are the faces' own colours, drawn unlit: a figure looks the same on the
// software path and through the device, whatever light falls on it (the
// device's lighting alone would leave every side turned from the sun black).
struct Palette {
  std::vector<uint32_t> colours;
  int Index(uint32_t colour) {
    auto at = std::find(colours.begin(), colours.end(), colour);
    if (at == colours.end()) at = colours.insert(colours.end(), colour);
    return int(at - colours.begin()) * 3;
  }
  std::vector<ModelMaterial> Materials(const std::string& prefix) const {
    std::vector<ModelMaterial> out;
    const float tones[] = {1.15f, 1.0f, 0.72f};
    for (size_t c = 0; c < colours.size(); ++c)
      for (int tone = 0; tone < 3; ++tone) {
        ModelMaterial m;
        m.name = prefix + std::to_string(c * 3 + size_t(tone));
        m.method = kCornerColourMethod;
        for (int k = 0; k < 3; ++k)
          m.colour[size_t(k)] = std::min(255.0f, float((colours[c] >> (16 - 8 * k)) & 0xFF) * tones[tone]);
        out.push_back(m);
      }
    return out;
  }
};

// A box's eight corners and twelve faces, each facing out, with its shade's
// material.
void AddBox(ModelSegment& s, const Vec& lowIn, const Vec& highIn, int material) {
  Vec low = lowIn, high = highIn;
  if (kFront < 0) {
    low[2] = -highIn[2];
    high[2] = -lowIn[2];
  }
  const int first = int(s.vertices.size());
  for (int i = 0; i < 8; ++i)
    s.vertices.push_back({(i & 1) ? high[0] : low[0], (i & 2) ? high[1] : low[1], (i & 4) ? high[2] : low[2]});
  // Each side: its corners in turn, and which tone it takes.
  const struct {
    int a, b, c, d, tone;
  } sides[] = {{0, 2, 3, 1, 1}, {4, 5, 7, 6, 1}, {0, 4, 6, 2, 2}, {1, 3, 7, 5, 2}, {2, 6, 7, 3, 0}, {0, 1, 5, 4, 2}};
  for (const auto& q : sides) {
    s.faces.push_back({first + q.a, first + q.b, first + q.c});
    s.faces.push_back({first + q.a, first + q.c, first + q.d});
    s.faceMaterials.push_back(material + q.tone);
    s.faceMaterials.push_back(material + q.tone);
  }
}

struct Colours {
  uint32_t skin, hair, tunic, belt, sleeves, hands, legs, boots, eyes;
};

struct FigurePlan {
  Build build;
  Colours colours;
  std::vector<Part> extras;
  // Materials are shared by name between every model loaded, so each
  // figure's own colours need names of their own.
  std::string materialPrefix;
};

FigurePlan PlanOf(FigureLook look) {
  FigurePlan p;
  switch (look) {
    case FigureLook::kPrince:
      p.colours = {0xF0C8A0, 0x6B3E1E, 0x2850B8, 0xD8B030, 0x2850B8, 0x7A4A28, 0x3C4458, 0x5A3418, 0x202040};
      p.extras = {{kHead, {-1.3f, 3.1f, -1.3f}, {1.3f, 3.8f, 1.3f}, 0xE8C030},   // the crown
                  {kHips, {-0.5f, 0.35f, 1.15f}, {0.5f, 1.05f, 1.35f}, 0xF0D040}};  // the buckle
      break;
    case FigureLook::kShifter:
      p.colours = {0xD8B088, 0x202020, 0x7A3098, 0xD07020, 0x7A3098, 0xD8B088, 0x3A2048, 0x282020, 0x40A040};
      p.extras = {{kHead, {-1.45f, 2.2f, -1.6f}, {1.45f, 3.9f, 0.6f}, 0x202020},    // the wild hair
                  {kShoulderL, {-0.9f, -0.7f, -0.9f}, {0.9f, 0.7f, 0.9f}, 0xB09060},  // fur on the shoulders
                  {kShoulderR, {-0.9f, -0.7f, -0.9f}, {0.9f, 0.7f, 0.9f}, 0xB09060}};
      break;
    case FigureLook::kGuardian:
      p.build.width = 1.15f;
      p.colours = {0xE0B890, 0x707888, 0x9098A8, 0x404048, 0x9098A8, 0x606878, 0x808898, 0x404048, 0x101010};
      p.extras = {{kHead, {-1.4f, 0.9f, -1.45f}, {1.4f, 3.5f, 1.45f}, 0x8890A0},     // the helmet
                  {kHead, {-1.0f, 1.8f, 1.45f}, {1.0f, 2.2f, 1.55f}, 0x101010},     // its slit
                  {kHead, {-0.25f, 3.5f, -1.5f}, {0.25f, 4.9f, 0.7f}, 0xC02020},    // the plume
                  {kChest, {-1.5f, -0.2f, 1.15f}, {1.5f, 4.8f, 1.35f}, 0xB02828},   // the tabard
                  {kShoulderL, {-1.0f, -0.8f, -1.0f}, {1.0f, 0.8f, 1.0f}, 0xA8B0C0},  // pauldrons
                  {kShoulderR, {-1.0f, -0.8f, -1.0f}, {1.0f, 0.8f, 1.0f}, 0xA8B0C0}};
      break;
    case FigureLook::kArcher:
      p.build.width = 0.9f;
      p.colours = {0xE8C098, 0x2E7A30, 0x4A9040, 0x6A4020, 0x4A9040, 0x6A4020, 0x705030, 0x3A2818, 0x202020};
      p.extras = {{kHead, {-1.4f, 0.8f, -1.5f}, {1.4f, 3.7f, 0.8f}, 0x2E7A30},    // the hood
                  {kChest, {0.2f, 1.0f, -2.0f}, {1.2f, 6.0f, -1.15f}, 0x6A4020},  // the quiver
                  {kChest, {0.4f, 6.0f, -1.8f}, {1.0f, 6.8f, -1.35f}, 0xF0F0E0}};  // its feathers
      break;
    case FigureLook::kBeast:
      p.build.width = 1.3f;
      p.colours = {0x6A4A2A, 0x4A3018, 0x7A5A38, 0x4A3018, 0x6A4A2A, 0x4A3018, 0x5A3C22, 0x302010, 0xF0D020};
      p.extras = {{kHead, {-1.0f, 0.9f, 1.1f}, {1.0f, 2.0f, 2.6f}, 0x5A3C22},     // the snout
                  {kHead, {-0.3f, 1.7f, 2.5f}, {0.3f, 2.1f, 2.7f}, 0x101010},     // its nose
                  {kHead, {-1.3f, 3.3f, -0.3f}, {-0.6f, 4.4f, 0.3f}, 0x4A3018},   // the ears
                  {kHead, {0.6f, 3.3f, -0.3f}, {1.3f, 4.4f, 0.3f}, 0x4A3018},
                  {kChest, {-1.6f, 4.0f, -1.6f}, {1.6f, 6.0f, 0.2f}, 0x4A3018},   // the hump
                  {kLeftHand, {-0.5f, -1.6f, 0.0f}, {0.5f, -1.0f, 0.9f}, 0xE8E0C8},  // claws
                  {kHand, {-0.5f, -1.6f, 0.0f}, {0.5f, -1.0f, 0.9f}, 0xE8E0C8}};
      break;
  }
  return p;
}

std::vector<Part> BodyParts(const FigurePlan& plan) {
  const Colours& c = plan.colours;
  const float w = plan.build.width;
  std::vector<Part> parts = {
      {kHips, {-1.9f * w, -1.4f, -1.1f}, {1.9f * w, 1.0f, 1.1f}, c.legs},
      {kHips, {-2.0f * w, 0.35f, -1.2f}, {2.0f * w, 1.0f, 1.2f}, c.belt},
      {kChest, {-2.1f * w, 0.0f, -1.15f}, {2.1f * w, 5.4f, 1.15f}, c.tunic},
      {kHead, {-0.5f, -0.4f, -0.5f}, {0.5f, 0.6f, 0.5f}, c.skin},
      {kHead, {-1.2f, 0.5f, -1.25f}, {1.2f, 3.2f, 1.25f}, c.skin},
      {kHead, {-1.3f, 2.5f, -1.35f}, {1.3f, 3.4f, 0.9f}, c.hair},
      {kHead, {-0.75f, 1.8f, 1.25f}, {-0.3f, 2.2f, 1.35f}, c.eyes},
      {kHead, {0.3f, 1.8f, 1.25f}, {0.75f, 2.2f, 1.35f}, c.eyes},
  };
  for (int side : {kShoulderL, kShoulderR}) {
    const int elbow = side + 1, hand = side + 2;
    parts.push_back({side, {-0.6f, -3.3f, -0.6f}, {0.6f, 0.4f, 0.6f}, c.sleeves});
    parts.push_back({elbow, {-0.55f, -3.0f, -0.55f}, {0.55f, 0.2f, 0.55f}, c.hands});
    parts.push_back({hand, {-0.5f, -1.0f, -0.5f}, {0.5f, 0.1f, 0.5f}, c.hands});
  }
  for (int thigh : {kThighL, kThighR}) {
    const int knee = thigh + 1;
    parts.push_back({thigh, {-0.8f, -4.6f, -0.85f}, {0.8f, 0.3f, 0.85f}, c.legs});
    parts.push_back({knee, {-0.7f, -4.0f, -0.7f}, {0.7f, 0.2f, 0.7f}, c.boots});
    parts.push_back({knee, {-0.7f, kSole[1], -0.8f}, {0.7f, -3.9f, 1.9f}, c.boots});
  }
  parts.insert(parts.end(), plan.extras.begin(), plan.extras.end());
  return parts;
}

// The trail runs between two corners of the right fist (segment, vertex).
struct TrailPoints {
  int segment, first, second;
};

struct Body {
  Model mesh, bones;
  std::vector<WeightSegment> weights;
  TrailPoints trail{};
};

Body MakeBody(const FigurePlan& plan) {
  const auto places = RestPlaces(plan.build);
  Body body;
  Palette palette;
  const std::vector<Part> parts = BodyParts(plan);
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Vec& at = places[size_t(part.bone)];
    ModelSegment s;
    s.name = std::string(kBoneNames[part.bone]).substr(0, 8) + std::to_string(i);
    AddBox(s, Add(at, part.low), Add(at, part.high), palette.Index(part.colour));
    WeightSegment weights;
    for (const Vec& v : s.vertices) weights.push_back({{part.bone, {v[0] - at[0], v[1] - at[1], v[2] - at[2]}, 1}});
    if (part.bone == kHand && body.trail.segment == 0) body.trail = {int(i), 0, 7};
    body.mesh.segments.push_back(s);
    body.weights.push_back(weights);
  }
  body.mesh.name = "body";
  body.mesh.materials = palette.Materials(plan.materialPrefix);
  body.bones.name = "bones";
  for (int b = 0; b < kBones; ++b) {
    ModelSegment s;
    s.name = kBoneNames[b];
    s.parent = kParents[b];
    body.bones.segments.push_back(s);
  }
  return body;
}

// A held thing is one segment (an attached layer moves its first segment
// only), in the frame of the hand that holds it: the fist's middle lies at
// (0, -0.5, 0).
Model Sword() {
  ModelSegment s;
  s.name = "sword";
  Palette palette;
  AddBox(s, {-0.18f, -0.68f, -0.8f}, {0.18f, -0.32f, 0.6f}, palette.Index(0x6A4020));   // the grip
  AddBox(s, {-1.0f, -0.72f, 0.6f}, {1.0f, -0.28f, 0.9f}, palette.Index(0xD8B030));      // the guard
  AddBox(s, {-0.35f, -0.6f, 0.9f}, {0.35f, -0.4f, 7.4f}, palette.Index(0xC8D0DC));      // the blade
  AddBox(s, {-0.12f, -0.56f, 7.4f}, {0.12f, -0.44f, 7.9f}, palette.Index(0xC8D0DC));    // its point
  return {"sword", {s}, palette.Materials("swordmat"), {}};
}

Model Bow() {
  ModelSegment s;
  s.name = "bow";
  Palette palette;
  const int wood = palette.Index(0x8A5028), string = palette.Index(0xE8E0C8);
  AddBox(s, {-0.2f, -1.0f, 0.1f}, {0.2f, 0.0f, 0.6f}, wood);    // the grip
  AddBox(s, {-0.15f, 0.0f, 0.0f}, {0.15f, 2.4f, 0.45f}, wood);  // the limbs, bending back
  AddBox(s, {-0.12f, 2.4f, -0.4f}, {0.12f, 4.0f, 0.1f}, wood);
  AddBox(s, {-0.15f, -3.4f, 0.0f}, {0.15f, -1.0f, 0.45f}, wood);
  AddBox(s, {-0.12f, -5.0f, -0.4f}, {0.12f, -3.4f, 0.1f}, wood);
  AddBox(s, {-0.04f, -5.0f, -0.45f}, {0.04f, 4.0f, -0.37f}, string);
  return {"bow", {s}, palette.Materials("bowmat"), {}};
}

// The strike's events: its sound, the trail from the fist, sparks at the
// hand and before the body, a push and a hit.
std::vector<EventScript> StrikeEvents(const TrailPoints& trail) {
  const std::string on = "EVENT_TRAIL 1 " + std::to_string(trail.segment) + " " + std::to_string(trail.first) + " " +
                         std::to_string(trail.segment) + " " + std::to_string(trail.second);
  const std::string off = "EVENT_TRAIL 0 " + std::to_string(trail.segment) + " " + std::to_string(trail.first) +
                          " " + std::to_string(trail.segment) + " " + std::to_string(trail.second);
  return {{6, "SOUND", {"SOUND_NAME swish.wav", "SOUND_DISTANCE 10 500"}},
          {6, "TRAIL_COLOR", {"EVENT_COLOR 255 200 80"}},
          {6, "TRAIL", {on}},
          {8, "SPEED", {"EVENT_SPEED 0 0 1"}},
          {11, "EMITTER", {"EMITTER_NUMBER 0", "EMITTER_BONE Hand"}},
          {11, "COLLISION", {"EVENT_HEIGHT MED", "EVENT_HITDISTANCE 40", "EVENT_DAMAGE 5"}},
          {12, "EMITTER", {"EMITTER_NUMBER 0", "EMITTER_LOCATION 0 2 8", "EMITTER_VELOCITY 0 0 1"}},
          {17, "TRAIL", {off}}};
}

}  // namespace

Archive DemoFigure(const std::string& type, FigureLook look, const std::vector<std::string>& motions) {
  FigurePlan plan = PlanOf(look);
  plan.materialPrefix = type.substr(0, 15);  // with the number, within a material name's 19 characters
  const Body body = MakeBody(plan);
  std::vector<Take> takes;
  std::vector<MotionScript> script;
  for (const std::string& name : motions) {
    const std::vector<Key> keys = MotionKeys(name, look, plan.build);
    takes.push_back(MotionTake(name, keys, plan.build));
    MotionScript m{name, 0, keys.back().frame, -1, {}};
    if (name == "ATTACK") m.events = StrikeEvents(body.trail);
    if (name == "BODY" && look == FigureLook::kGuardian)
      m.events = {{1, "SOUND", {"SOUND_NAME swish.wav", "SOUND_DISTANCE 10 500"}}};
    script.push_back(m);
  }
  CharacterScript s;
  LayerScript layer;
  layer.type = "ANB";
  layer.mesh = "body.kxo";
  layer.bones = "bones.kxo";
  layer.anim = "body.anb";
  layer.weights = "body.wgt";
  layer.motions = "body.mot";
  layer.particles = kParticleFile;
  Archive archive = {TextMember("body.mot", MotionScriptText(script)),
                     {"body.kxo", KxoFile(body.mesh)},
                     {"bones.kxo", KxoFile(body.bones)},
                     {"body.anb", AnbFile(takes)},
                     {"body.wgt", WeightFile(body.weights)}};
  s.layers = {layer};
  if (look != FigureLook::kBeast) {
    LayerScript held;
    held.type = "ATTACHED";
    const bool bow = look == FigureLook::kArcher;
    held.mesh = bow ? "bow.kxo" : "sword.kxo";
    held.attachBone = bow ? kBoneNames[kLeftHand] : kBoneNames[kHand];
    s.layers.push_back(held);
    archive.push_back({held.mesh, KxoFile(bow ? Bow() : Sword())});
  }
  archive.insert(archive.begin(), TextMember(type + ".scr", CharacterScriptText(s)));
  return WithSparks(archive);
}

// --- The slime ---

namespace {

constexpr int kRings = 5, kAround = 12;
// Its key shapes: the dome's radius and height at each key's frame; the
// last is the first again, so the squash loops.
constexpr int kSlimeKeys = 4;
constexpr int kSlimeFrames[kSlimeKeys] = {0, 12, 24, 36};
constexpr float kSlimeRadius[kSlimeKeys] = {40, 47, 34, 40};
constexpr float kSlimeHeight[kSlimeKeys] = {30, 22, 40, 30};
constexpr uint32_t kSlimeColour = 0x40C040;

// The apex, the rings from the top down to the rim, and the middle of the base.
std::vector<MorphVertex> SlimeShape(float radius, float height) {
  std::vector<MorphVertex> out;
  auto vertex = [&](float x, float y, float z) {
    // The dome is half an ellipsoid: its normal goes with (x / r^2, y / h^2, z / r^2).
    float n[3] = {x / (radius * radius), y / (height * height), z / (radius * radius)};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    MorphVertex v;
    v.position = {int16_t(std::lround(x)), int16_t(std::lround(y)), int16_t(std::lround(z))};
    for (int k = 0; k < 3; ++k) v.normal[size_t(k)] = int8_t(std::lround(127.0f * n[k] / length));
    out.push_back(v);
  };
  vertex(0, height, 0);
  for (int r = 1; r <= kRings; ++r) {
    const double up = kPi / 2 * double(kRings - r) / kRings;  // from near the top down to the rim
    for (int a = 0; a < kAround; ++a) {
      const double around = 2 * kPi * a / kAround;
      vertex(float(radius * std::cos(up) * std::cos(around)), float(height * std::sin(up)),
             float(radius * std::cos(up) * std::sin(around)));
    }
  }
  MorphVertex base;
  base.normal = {0, -127, 0};
  out.push_back(base);
  return out;
}

Model SlimeMesh() {
  ModelSegment s;
  s.name = "slime";
  for (const MorphVertex& v : SlimeShape(kSlimeRadius[0], kSlimeHeight[0]))
    s.vertices.push_back({float(v.position[0]), float(v.position[1]), float(v.position[2])});
  auto ring = [](int r, int a) { return 1 + (r - 1) * kAround + (a % kAround); };
  const int base = 1 + kRings * kAround;
  for (int a = 0; a < kAround; ++a) {
    s.faces.push_back({0, ring(1, a + 1), ring(1, a)});
    for (int r = 1; r < kRings; ++r) {
      s.faces.push_back({ring(r, a), ring(r, a + 1), ring(r + 1, a + 1)});
      s.faces.push_back({ring(r, a), ring(r + 1, a + 1), ring(r + 1, a)});
    }
    s.faces.push_back({base, ring(kRings, a), ring(kRings, a + 1)});
  }
  VertexShader v;
  v.name = "slimemorph";
  // Stream 0 holds key k, stream 1 key k2; c9 = (t, 1 - t, 0, 0). The
  // colour is lit from above by the key's normal: c5 times the light (c10,
  // its w 0 for the floor) and c11 besides.
  v.source =
      "vs.1.1\n"
      "mul r0, v0, c9.y\n"
      "mad r0, v3, c9.x, r0\n"
      "m4x4 oPos, r0, c0\n"
      "dp3 r1.x, v1, c10\n"
      "max r1.x, r1.x, c10.w\n"
      "mad oD0, c5, r1.x, c11\n";
  v.format = "D3DFVF_XYZ\nD3DFVF_NORMAL\nD3DFVF_DIFFUSE\n";
  v.declaration = "STREAM 0\nREG 0 FLOAT3\nREG 1 FLOAT3\nREG 2 D3DCOLOR\nSTREAM 1\nREG 3 FLOAT3\nEND\n";
  v.kind = 0;
  const float r = float((kSlimeColour >> 16) & 0xFF) / 255, g = float((kSlimeColour >> 8) & 0xFF) / 255,
              b = float(kSlimeColour & 0xFF) / 255;
  v.constants = {{0, 26, {0, 0, 0, 0}, "wvp"},
                 {5, 25, {r * 0.75f, g * 0.75f, b * 0.75f, 0}, "colour"},
                 {10, 25, {0.3f, 0.9f, -0.3f, 0}, "light"},
                 {11, 25, {r * 0.3f, g * 0.3f, b * 0.3f, 1}, "ambient"}};
  ModelMaterial material{"slimemat", kPlainMethod, {float(r * 255), float(g * 255), float(b * 255)}, v.name};
  return {"slime", {s}, {material}, {v}};
}

}  // namespace

Archive DemoSlime(const std::string& type, const std::vector<std::string>& motions) {
  MorphTrack track;
  for (int k = 0; k < kSlimeKeys; ++k)
    track.keys.push_back({uint32_t(kSlimeFrames[k]), SlimeShape(kSlimeRadius[k], kSlimeHeight[k])});
  std::vector<MotionScript> script;
  for (const std::string& name : motions)
    script.push_back({name, 0, name == "GROW" ? kSlimeFrames[kSlimeKeys / 2] : kSlimeFrames[kSlimeKeys - 1]});
  CharacterScript s;
  LayerScript layer;
  layer.type = "MRP";
  layer.mesh = "slime.kxo";
  layer.anim = "slime.mrp";
  layer.motions = "slime.mot";
  layer.particles = kParticleFile;
  s.layers = {layer};
  return WithSparks({TextMember(type + ".scr", CharacterScriptText(s)),
                     TextMember("slime.mot", MotionScriptText(script)),
                     {"slime.kxo", KxoFile(SlimeMesh())},
                     {"slime.mrp", MrpFile(track)}});
}

}  // namespace kxchr
