// Character animation: starting, advancing, holding and ending motions; the
// skeleton's blend, skinning, user matrices and the attached layer; lent
// keys of rigid layers; and vertex morphs. Expected places are worked out
// here from the figure's numbers: a turn of a degrees about z carries (x, y)
// to (x cos a - y sin a, x sin a + y cos a).
#include <cmath>
#include <cstring>

#include "CHR_CharacterInternal.h"
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Object.h"
#include "chars_fixture.h"

namespace {

namespace fig = kxchr::figure;

struct Point {
  float x, y, z;
};

Point Turn(float degrees, float x, float y) {
  const double a = double(degrees) * 3.14159265358979323846 / 180.0;
  return {float(x * std::cos(a) - y * std::sin(a)), float(x * std::sin(a) + y * std::cos(a)), 0};
}

// A band vertex that follows the arm alone (offset along the arm and across it).
Point OnArm(float degrees, float along, float across) {
  const Point p = Turn(degrees, along, across);
  return {fig::kShoulder[0] + p.x, fig::kShoulder[1] + p.y, 0};
}

#define EXPECT_AT(vertex, point)                                   \
  do {                                                             \
    const Point p_ = (point);                                      \
    EXPECT_NEAR((vertex).Position[0], p_.x, 1e-3) << "x";          \
    EXPECT_NEAR((vertex).Position[1], p_.y, 1e-3) << "y";          \
    EXPECT_NEAR((vertex).Position[2], p_.z, 1e-3) << "z";          \
  } while (0)

class CharsAnimate : public CharsTest {
 protected:
  CHR_CharacterEntity* Figure() {
    EXPECT_EQ(Load(kxchr::SkinnedFigure(), "FIGURE"), 0);
    return Create("FIGURE");
  }
  // The skinned band's vertices (columns at the joint, mid-arm and the hand;
  // lower vertex first).
  static KX_Vertex* Band(CHR_CharacterEntity* e) { return e->Type->Layers[0].Mesh->Segments[0].Vertices; }
  // Plays the motion up to the frame.
  static void PlayTo(CHR_CharacterEntity* e, int32_t motion, float frame) {
    CHR_InitiateMotion(e, motion);
    CHR_AnimateCharacter(e, frame);
    CHR_AnimateCharacter(e, 0);  // poses at the frame reached
  }
};

TEST_F(CharsAnimate, AStepOfNoFramesOnlyPoses) {
  CHR_CharacterEntity* e = Figure();
  ASSERT_NE(e, nullptr);
  PlayTo(e, fig::kSwing, 10);
  const std::vector<KX_Vertex> before(Band(e), Band(e) + fig::kBandVertices);
  CHR_AnimateCharacter(e, 0);
  EXPECT_EQ(e->Frame, 10.0f);
  EXPECT_EQ(e->CurrentMotion, fig::kSwing);
  for (int v = 0; v < fig::kBandVertices; ++v)
    EXPECT_EQ(0, std::memcmp(Band(e)[v].Position, before[size_t(v)].Position, 12)) << v;
}

TEST_F(CharsAnimate, ALargeStepEndsTheMotionAtItsLastFrameWhichStaysShown) {
  CHR_CharacterEntity* e = Figure();
  ASSERT_NE(e, nullptr);
  CHR_InitiateMotion(e, fig::kSwing);
  CHR_AnimateCharacter(e, 1000);
  EXPECT_EQ(e->CurrentMotion, CHR_NO_MOTION);
  EXPECT_EQ(e->PreviousMotion, fig::kSwing);
  EXPECT_EQ(e->Frame, float(fig::kSwingFrames));
  // No motion plays: the skeleton keeps the last frame of the one that ended.
  CHR_AnimateCharacter(e, 3);
  EXPECT_EQ(e->Frame, float(fig::kSwingFrames));
  EXPECT_AT(Band(e)[4], OnArm(fig::kSwingDegrees, fig::kArm, -fig::kBand));
}

TEST_F(CharsAnimate, StartingMotions) {
  CHR_CharacterEntity* e = Figure();
  ASSERT_NE(e, nullptr);
  PlayTo(e, fig::kSwing, 7);
  CHR_InitiateMotion(e, -1);
  EXPECT_EQ(e->CurrentMotion, fig::kSwing);
  EXPECT_EQ(e->Frame, 7.0f);
  CHR_InitiateMotion(e, CHR_MAX_MOTIONS);
  EXPECT_EQ(e->CurrentMotion, fig::kSwing);
  e->Speed[0] = e->Speed[1] = e->Speed[2] = 4;
  CHR_InitiateMotion(e, fig::kSwing);  // the playing motion starts again
  EXPECT_EQ(e->Frame, 0.0f);
  EXPECT_EQ(e->PreviousMotion, fig::kSwing);
  EXPECT_EQ(e->Speed[0], 0.0f);
  EXPECT_EQ(e->Speed[1], 4.0f);
  EXPECT_EQ(e->Speed[2], 0.0f);
  // The take's frame count replaces the script's last frame.
  EXPECT_EQ(e->Type->Layers[0].Motions->Motions[fig::kSwing].LastFrame, fig::kSwingFrames);

  // A morph character starts at its motion's first frame.
  kxchr::Archive blob = kxchr::MorphBlob();
  blob = With(blob, "blob.mot", kxchr::MotionScriptText({{"PULSE", 4, 20}}));
  ASSERT_EQ(Load(blob, "BLOB"), 1);
  CHR_CharacterEntity* b = Create("BLOB");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Frame, 4.0f);
}

TEST_F(CharsAnimate, ABlockingMotionHoldsAtItsBlockFrame) {
  CHR_CharacterEntity* e = Figure();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Blocking, 0);
  CHR_InitiateMotion(e, fig::kGuard);
  EXPECT_EQ(e->Blocking, 1);
  for (int i = 0; i < 4; ++i) CHR_AnimateCharacter(e, 3);
  EXPECT_EQ(e->Frame, float(fig::kGuardBlockFrame));
  EXPECT_EQ(e->CurrentMotion, fig::kGuard);
  CHR_InitiateMotion(e, fig::kIdle);  // starting never clears the flag
  EXPECT_EQ(e->Blocking, 1);
  CHR_AnimateCharacter(e, 8);
  EXPECT_EQ(e->Frame, 8.0f);  // this motion has no block frame
  CHR_InitiateMotion(e, fig::kGuard);
  e->Blocking = 0;  // the host lets go
  CHR_AnimateCharacter(e, 9);
  EXPECT_EQ(e->Frame, 9.0f);
}

TEST_F(CharsAnimate, FindingAMotionIgnoresCaseAndUpperCasesTheCallersText) {
  ASSERT_NE(Figure(), nullptr);
  char swing[] = "swing";
  EXPECT_EQ(CHR_FindMotion(swing, 0, 0), fig::kSwing);
  EXPECT_STREQ(swing, "SWING");
  char missing[] = "Dance";
  EXPECT_EQ(CHR_FindMotion(missing, 0, 0), -1);
  EXPECT_EQ(CHR_FindMotion(nullptr, 0, 0), -1);
  EXPECT_EQ(CHR_FindMotion(swing, 0, 1), -1);  // the sword's table is empty
  EXPECT_EQ(CHR_FindMotion(swing, 0, 7), -1);
  EXPECT_EQ(CHR_FindMotion(swing, 5, 0), -1);
}

TEST_F(CharsAnimate, ASkeletonBlendsFromItsStoredPoseOverFiveFrames) {
  CHR_CharacterEntity* e = Figure();
  ASSERT_NE(e, nullptr);
  // Creation stored the rest pose of IDLE; SWING turns by 90 degrees over 20
  // frames, so at frame f it turns 4.5 f, blended by f / 5 from the rest.
  CHR_InitiateMotion(e, fig::kSwing);
  for (int f = 0; f <= 7; ++f) {
    SCOPED_TRACE(f);
    CHR_AnimateCharacter(e, 0);
    const float own = fig::kSwingDegrees * float(f) / float(fig::kSwingFrames);
    const float shown = f < 5 ? own * float(f) / 5.0f : own;
    EXPECT_AT(Band(e)[0], OnArm(shown, 0, -fig::kBand));
    EXPECT_AT(Band(e)[5], OnArm(shown, fig::kArm, fig::kBand));
    CHR_AnimateCharacter(e, 1);
  }
  // With blending off the new motion shows at once.
  KX_CharacterGlobals.BlendingOn = 0;
  CHR_InitiateMotion(e, fig::kSwing);
  CHR_AnimateCharacter(e, 2);
  CHR_AnimateCharacter(e, 0);
  EXPECT_AT(Band(e)[4], OnArm(9, fig::kArm, -fig::kBand));
}

TEST_F(CharsAnimate, AUserMatrixTurnsItsBoneFirstAndTheMiddleColumnFollowsBothByHalf) {
  CHR_CharacterEntity* e = Figure();
  ASSERT_NE(e, nullptr);
  KX_Matrix turn;
  KX_MatrixRotate(turn, 0, 0, 90);  // the engine's own turn; the test checks where it leads
  KX_Matrix lift;
  KX_MatrixTranslate(lift, 0, 0, 5);
  CHR_SetUserMatrix(e, 2, turn);
  CHR_SetUserMatrix(e, 1, lift);
  CHR_SetUserMatrix(e, 3, lift);  // no such bone: nothing
  CHR_AnimateCharacter(e, 0);
  EXPECT_AT(Band(e)[0], OnArm(0, 0, -fig::kBand));  // not on yet
  CHR_EnableUserMatrices(e, 1);
  CHR_AnimateCharacter(e, 0);
  // The arm's own lift comes first, so everything below it rises by 5.
  const Point joint = OnArm(0, 0, -fig::kBand);
  EXPECT_AT(Band(e)[0], (Point{joint.x, joint.y, 5}));
  // The hand turns about its own joint before it is placed; the mid-arm
  // vertex is half the arm's offset and half the turned hand's.
  float p[3] = {-fig::kArm / 2, -fig::kBand, 0}, q[3];
  for (int c = 0; c < 3; ++c) q[c] = p[0] * turn[c] + p[1] * turn[4 + c] + p[2] * turn[8 + c];
  const Point armPart = OnArm(0, fig::kArm / 2, -fig::kBand);
  const Point handPart{fig::kShoulder[0] + fig::kArm + q[0], fig::kShoulder[1] + q[1], q[2]};
  EXPECT_AT(Band(e)[2], (Point{(armPart.x + handPart.x) / 2, (armPart.y + handPart.y) / 2, 5}));
}

// Without OMIT_NORMALS skinning recomputes the normals: each face's
// (V1 - V0) x (V2 - V1) scaled to 1024 and truncated, summed on the vertices
// that use it and divided by the corners counted there. The hand turned a
// quarter about the arm bends the band out of its plane; with OMIT_NORMALS
// the normals are left as they were.
TEST_F(CharsAnimate, SkinningRecomputesNormalsUnlessOmitted) {
  for (const bool omit : {false, true}) {
    SCOPED_TRACE(omit ? "omitted" : "recomputed");
    const std::string name = omit ? "OMITS" : "NORMALS";
    kxchr::Archive figure = kxchr::SkinnedFigure({omit, 1});
    figure[0].name = name + ".scr";
    ASSERT_GE(Load(figure, name), 0);
    CHR_CharacterEntity* e = Create(name.c_str());
    ASSERT_NE(e, nullptr);
    KX_Segment& band = e->Type->Layers[0].Mesh->Segments[0];
    for (int32_t v = 0; v < band.NumVertices; ++v) std::memset(band.Vertices[v].Normal, 0, sizeof(int16_t) * 3);
    KX_Matrix turn;
    KX_MatrixRotate(turn, 90, 0, 0);
    CHR_SetUserMatrix(e, 2, turn);
    CHR_EnableUserMatrices(e, 1);
    CHR_AnimateCharacter(e, 0);
    ASSERT_EQ(band.NumVertices, fig::kBandVertices);
    int32_t sum[fig::kBandVertices][3] = {}, corners[fig::kBandVertices] = {};
    for (int32_t f = 0; f < band.NumFaces; ++f) {
      const KX_Face& face = band.Faces[f];
      const float* v0 = face.Corners[0]->Position;
      const float* v1 = face.Corners[1]->Position;
      const float* v2 = face.Corners[2]->Position;
      const double a[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
      const double b[3] = {v2[0] - v1[0], v2[1] - v1[1], v2[2] - v1[2]};
      const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      ASSERT_GT(length, 0.0);
      for (int k = 0; k < 3; ++k) {
        const int32_t vertex = int32_t(face.Corners[k] - band.Vertices);
        ++corners[vertex];
        for (int c = 0; c < 3; ++c) sum[vertex][c] += int16_t(n[c] / length * 1024);
      }
    }
    bool bent = false;
    for (int32_t v = 0; v < band.NumVertices; ++v)
      for (int c = 0; c < 3; ++c) {
        const int32_t want = omit ? 0 : sum[v][c] / corners[v];
        EXPECT_EQ(band.Vertices[v].Normal[c], want) << "vertex " << v << " axis " << c;
        bent = bent || (c < 2 && sum[v][c] != 0);
      }
    EXPECT_TRUE(bent);  // the turn tilts some faces out of the plane
    Free(e);
  }
}

TEST_F(CharsAnimate, TheAttachedLayerFollowsItsBone) {
  CHR_CharacterEntity* e = Figure();
  ASSERT_NE(e, nullptr);
  KX_Camera* camera = KX_AllocCamera();
  KX_InitializeCamera(camera);
  KX_SetActiveCamera(camera);
  KX_MatrixIdentity(KX_Globals.SceneMatrix);
  PlayTo(e, fig::kSwing, 10);
  KX_Entity* sword = e->LayerEntities[1];
  KX_TransformEntity(sword);
  // The sword's tip in the world: along the hand, from the hand's joint.
  const float* w = sword->Object->Segments[0].WorldMatrix;
  const float tip[3] = {fig::kSword, 0, 0};
  const Point hand = OnArm(45, fig::kArm, 0), along = Turn(45, fig::kSword, 0);
  for (int c = 0; c < 3; ++c) {
    const float got = tip[0] * w[c] + tip[1] * w[4 + c] + tip[2] * w[8 + c] + w[12 + c];
    const float want = c == 0 ? hand.x + along.x : c == 1 ? hand.y + along.y : 0;
    EXPECT_NEAR(got, want, 1e-3) << c;
  }
  KX_SetActiveCamera(nullptr);
  KX_FreeCamera(camera);
}

TEST_F(CharsAnimate, ATakeWithoutScaleKeysScalesByOne) {
  CHR_CharacterEntity* e = Figure();
  ASSERT_NE(e, nullptr);
  PlayTo(e, fig::kGrow, 8);
  EXPECT_AT(Band(e)[4], OnArm(0, fig::kGrowScale * fig::kArm, -fig::kGrowScale * fig::kBand));
  PlayTo(e, fig::kLift, 10);  // LIFT has no scale key at all
  EXPECT_AT(Band(e)[4], OnArm(45, fig::kArm, -fig::kBand));
}

TEST_F(CharsAnimate, EveryRigidLayerGetsItsOwnTake) {
  // Two layers of the rigid figure, each with its own mesh: both must turn.
  kxchr::CharacterScript s;
  kxchr::LayerScript layer;
  layer.mesh = "rigid.kxo";
  layer.anim = "rigid.anm";
  layer.motions = "rigid.mot";
  s.layers = {layer, layer};
  ASSERT_EQ(Load(With(kxchr::RigidFigure(), "TWIN.scr", kxchr::CharacterScriptText(s)), "TWIN"), 0);
  CHR_CharacterEntity* e = Create("TWIN");
  ASSERT_NE(e, nullptr);
  PlayTo(e, kxchr::rigid::kSpin, float(kxchr::rigid::kSpinFrames));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const KX_Segment& blade = e->Type->Layers[i].Mesh->Segments[1];
    EXPECT_EQ(blade.NumRotKeys, 2);
    // The blade's turn, +x towards +y: its block's first row.
    const float* r = e->LayerEntities[i]->SegmentBlocks[1].Rotation;
    EXPECT_NEAR(r[0], 0, 1e-5);
    EXPECT_NEAR(r[1], 1, 1e-5);
    EXPECT_EQ(e->LayerEntities[i]->SegmentBlocks[1].Position[1], kxchr::rigid::kBladeAt[1]);
  }
  EXPECT_EQ(e->Type->Layers[0].Motions->Motions[kxchr::rigid::kSpin].LastFrame, kxchr::rigid::kSpinFrames);
}

// --- Morphs ---

TEST_F(CharsAnimate, MorphKeysAndFractions) {
  CHR_MorphKey keys[3] = {{0, nullptr, nullptr, nullptr}, {10, nullptr, nullptr, nullptr},
                          {20, nullptr, nullptr, nullptr}};
  const CHR_MorphTrack track{3, 0, keys};
  struct Case {
    int32_t frame, key;
    float t;
  } cases[] = {{0, 0, 0.0f}, {5, 0, 0.5f}, {10, 0, 1.0f}, {11, 1, 0.1f}, {25, 1, 1.5f}, {-5, 0, -0.5f}};
  for (const Case& c : cases) {
    EXPECT_EQ(CHR_FindKey(c.frame, track), c.key) << c.frame;
    EXPECT_FLOAT_EQ(CHR_KeyFraction(c.key, c.frame, track), c.t) << c.frame;
  }
  const CHR_MorphTrack single{1, 0, keys};
  EXPECT_EQ(CHR_FindKey(7, single), 0);
  EXPECT_EQ(CHR_KeyFraction(0, 7, single), 0.0f);  // no next key: held
  CHR_MorphKey same[2] = {{4, nullptr, nullptr, nullptr}, {4, nullptr, nullptr, nullptr}};
  EXPECT_EQ(CHR_KeyFraction(0, 4, CHR_MorphTrack{2, 0, same}), 0.0f);  // one frame: no division
}

TEST_F(CharsAnimate, ASoftwareMorphBlendsTheKeysAndLoopsToTheFirst) {
  // Key 2 differs from key 0, so the loop's choice shows.
  kxchr::MorphTrack track;
  for (const auto& [frame, size] : {std::pair{0, 5}, {10, 10}, {20, 7}}) {
    kxchr::MorphKey key{uint32_t(frame), {}};
    for (const auto& c : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
      key.vertices.push_back({{int16_t(c.first * size), int16_t(c.second * size), 0}, {0, 0, int8_t(0x81)}});
    track.keys.push_back(key);
  }
  ASSERT_EQ(Load(With(kxchr::MorphBlob(), "blob.mrp", kxchr::MrpFile(track)), "BLOB"), 0);
  CHR_CharacterEntity* e = Create("BLOB");
  ASSERT_NE(e, nullptr);
  const KX_Vertex* corner = &e->Type->Layers[0].Mesh->Segments[0].Vertices[2];
  struct Case {
    float frame;
    float size;
  } cases[] = {
      {5, 7.5f},   // halfway from key 0 to key 1
      {15, 7.5f},  // key 2 ends the looping motion: towards key 0 (5), not key 2 (7)
      {10, 10},
  };
  for (const Case& c : cases) {
    PlayTo(e, kxchr::blob::kPulse, c.frame);
    EXPECT_FLOAT_EQ(corner->Position[0], c.size) << c.frame;
    EXPECT_FLOAT_EQ(corner->Position[1], c.size) << c.frame;
    EXPECT_EQ(corner->Normal[2], -1016) << c.frame;  // 0x81 is -127, times 8
  }
}

}  // namespace
