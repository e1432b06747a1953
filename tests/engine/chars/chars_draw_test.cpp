// Characters drawn on the device and read back: the posed figure, its sword
// and an attached entity land where the test projects them; the morphing
// blob covers the same pixels drawn by the device's vertex shader and by the
// software morph; a device morph frame sends no vertices.
#include <strings.h>

#include <array>
#include <cmath>
#include <fstream>

#include "CHR_CharacterInternal.h"
#include "CHR_Particle.h"
#include "CHR_Trail.h"
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_KXO.h"
#include "KX_Light.h"
#include "KX_Object.h"
#include "chars_fixture.h"
#include "chrdata/ChrDemoFigures.h"
#include "../lib/tnl_fixture.h"

namespace {

namespace fig = kxchr::figure;

constexpr float kDistance = 40;  // from the camera to the figure's plane

struct Screen {
  int x, y;
};

class CharsDraw : public TnLTest {
 protected:
  void SetUp() override {
    TnLTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartTnL());
    savedCharacterGlobals_ = KX_CharacterGlobals;
    CHR_AllocateCharacterTypes(8);
    KX_MatrixIdentity(KX_Globals.SceneMatrix);
    KX_Globals.UseVertexShaders = 1;
    kxp::d3dtest::ClearInjectedFailures();
  }
  void TearDown() override {
    if (camera_) {
      KX_Globals.ActiveCamera = nullptr;
      KX_FreeCamera(camera_);
    }
    for (CHR_CharacterEntity* e : characters_) CHR_FreeCharacterEntity(e);
    for (KX_Entity* e : loose_) KX_FreeEntity(e);
    CHR_FreeParticles();
    CHR_FreeEmitters();
    CHR_FreeCharacterTypes();
    KX_FreeAllVertexShaders();
    KX_FreeAllPixelShaders();
    KX_Globals.UseVertexShaders = 0;
    KX_CharacterGlobals = savedCharacterGlobals_;
    TnLTest::TearDown();
  }

  // Loads the type with the pipeline on or off (device buffers or none).
  CHR_CharacterEntity* Make(const kxchr::Archive& archive, const char* name, bool pipeline) {
    KX_SetD3DPipeline(pipeline ? 1 : 0);
    EXPECT_TRUE(kxchr::WriteArchive(std::string(name) + ".chr", archive));
    EXPECT_GE(CHR_LoadCharacterType(name), 0);
    CHR_CharacterEntity* e = CHR_CreateCharacterEntity(name);
    if (e) characters_.push_back(e);
    return e;
  }

  // A camera kDistance in front of (cx, cy, 0), looking along +z, one to one.
  void Look(float cx, float cy) {
    if (!camera_) camera_ = KX_AllocCamera();
    KX_InitializeCamera(camera_);
    camera_->Mode = KX_CAMERA_TARGET;
    KX_PositionCameraSource(camera_, cx, cy, -kDistance);
    KX_PositionCameraTarget(camera_, cx, cy, 0);
    camera_->Near = 1.0f;
    camera_->Far = 1000.0f;
    KX_SetCameraAspectRatio(camera_, 1.0f);
    KX_SetActiveCamera(camera_);
    KX_Viewport& vp = KX_Globals.Viewport;
    vp.Width = vp.Height = float(kSize);
    vp.CentreX = vp.CentreY = vp.HalfWidth = vp.HalfHeight = kSize / 2.0f;
    vp.X1 = vp.Y1 = 0;
    vp.X2 = vp.Y2 = kSize - 1;
    cx_ = cx;
    cy_ = cy;
  }
  // Where a point of the plane z = 0 lands: a 60-degree field of view over
  // the 64-pixel view.
  Screen Project(float x, float y) const {
    const double c = 1.0 / std::tan(3.14159265358979 / 6), half = kSize / 2.0;
    return {int(std::floor(half + half * c * (x - cx_) / kDistance)),
            int(std::floor(half - half * c * (y - cy_) / kDistance))};
  }
  D3DCOLOR At(float x, float y) const {
    const Screen s = Project(x, y);
    return Pixel(UINT(s.x), UINT(s.y));
  }

  void Draw(CHR_CharacterEntity* e) {
    Clear();
    KX_NewFrame();
    CHR_RenderEntity(e);
    KX_RenderFrame();
  }

  // The pixels drawn (not black), as a mask.
  static std::vector<bool> Covered() {
    std::vector<uint32_t> argb;
    UINT w = 0, h = 0;
    EXPECT_TRUE(kxp::d3dtest::ReadPixels(KX_Globals.Device, argb, w, h));
    EXPECT_EQ(w, UINT(kSize));
    std::vector<bool> mask;
    for (uint32_t p : argb) mask.push_back((p & 0xFFFFFF) != 0);
    return mask;
  }

  static void PlayTo(CHR_CharacterEntity* e, int32_t motion, float frame) {
    CHR_InitiateMotion(e, motion);
    CHR_AnimateCharacter(e, frame);
    CHR_AnimateCharacter(e, 0);
  }

  // A model of the archive as a plain file, loaded (the pipeline as it is).
  KX_Entity* LooseEntity(const kxchr::Archive& archive, const std::string& member) {
    for (const kxchr::Member& m : archive)
      if (m.name == member) {
        std::ofstream out(member, std::ios::binary);
        out.write(reinterpret_cast<const char*>(m.bytes.data()), std::streamsize(m.bytes.size()));
      }
    KX_Object* object = KX_LoadKXO(member.c_str(), 0);
    objects_.push_back(object);
    KX_Entity* e = object ? KX_CreateEntity(object, member.c_str()) : nullptr;
    if (e) loose_.push_back(e);
    return e;
  }

  std::vector<CHR_CharacterEntity*> characters_;
  std::vector<KX_Entity*> loose_;
  KX_Camera* camera_ = nullptr;
  float cx_ = 0, cy_ = 0;

 private:
  KX_CharacterGlobalsRecord savedCharacterGlobals_{};
};

struct ArmPoint {
  float x, y;
};

// The figure's points at an arm turned by degrees: along the arm and across it.
ArmPoint OnDrawnArm(float degrees, float along, float across) {
  const double a = double(degrees) * 3.14159265358979 / 180;
  return {float(fig::kShoulder[0] + along * std::cos(a) - across * std::sin(a)),
          float(fig::kShoulder[1] + along * std::sin(a) + across * std::cos(a))};
}

constexpr D3DCOLOR kGreen = 0xFF00FF00, kRed = 0xFFFF0000, kBlack = 0xFF000000;

TEST_F(CharsDraw, ThePosedFigureAndItsSwordLandWhereProjected) {
  CHR_CharacterEntity* e = Make(kxchr::SkinnedFigure(), "FIGURE", false);
  ASSERT_NE(e, nullptr);
  Look(10, 30);
  PlayTo(e, fig::kSwing, 10);  // 45 degrees
  Draw(e);
  for (float along : {2.0f, 10.0f, 18.0f}) {
    const ArmPoint p = OnDrawnArm(45, along, 0);
    EXPECT_EQ(At(p.x, p.y), kGreen) << along;
  }
  const ArmPoint tip = OnDrawnArm(45, fig::kArm + fig::kSword * 0.7f, 0);
  EXPECT_EQ(At(tip.x, tip.y), kRed);
  const ArmPoint rest = OnDrawnArm(0, 15, 0);  // where the arm lay before it turned
  EXPECT_EQ(At(rest.x, rest.y), kBlack);
}

TEST_F(CharsDraw, AnAttachedEntityFollowsItsBone) {
  const kxchr::Archive archive = kxchr::SkinnedFigure();
  CHR_CharacterEntity* e = Make(archive, "FIGURE", false);
  ASSERT_NE(e, nullptr);
  KX_Entity* sword = LooseEntity(archive, "sword.kxo");
  ASSERT_NE(sword, nullptr);
  e->LayerActive[1] = 0;  // only the attachment shows a sword
  CHR_AttachEntityToBone(e, sword, "Hand", 0, 4, 0, 0, 0, 0);
  Look(10, 30);
  PlayTo(e, fig::kSwing, 10);
  Draw(e);
  // Along the hand, 4 across it.
  const ArmPoint mid = OnDrawnArm(45, fig::kArm + fig::kSword * 0.5f, 4);
  EXPECT_EQ(At(mid.x, mid.y), kRed);
  const ArmPoint plain = OnDrawnArm(45, fig::kArm + fig::kSword * 0.5f, 0);
  EXPECT_EQ(At(plain.x, plain.y), kBlack);
}

TEST_F(CharsDraw, TheSkinnedFigureDrawsAlikeThroughTheDevice) {
  CHR_CharacterEntity* e = Make(kxchr::SkinnedFigure(), "FIGURE", true);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->Type->Layers[0].Mesh->SegmentBuffers, nullptr);
  KX_SetAmbientLight(255, 255, 255);  // the device lights the band; the software path shows its colour
  Look(10, 30);
  PlayTo(e, fig::kSwing, 10);
  Draw(e);
  const std::vector<bool> device = Covered();
  KX_SetD3DPipeline(0);
  Draw(e);
  const std::vector<bool> software = Covered();
  int differ = 0, covered = 0;
  for (size_t i = 0; i < device.size(); ++i) {
    differ += device[i] != software[i];
    covered += software[i];
  }
  EXPECT_GT(covered, 100);
  EXPECT_LE(differ, covered / 10);  // edge pixels may round either way
  const ArmPoint p = OnDrawnArm(45, 10, 0);
  const Screen s = Project(p.x, p.y);
  EXPECT_TRUE(device[size_t(s.y * kSize + s.x)]);
}

TEST_F(CharsDraw, DeviceAndSoftwareMorphsCoverTheSamePixels) {
  CHR_CharacterEntity* e = Make(kxchr::MorphBlob(), "BLOB", true);
  ASSERT_NE(e, nullptr);
  const CHR_CharacterLayer& layer = e->Type->Layers[0];
  ASSERT_EQ(layer.NumMorphTracks, 1);
  ASSERT_NE(layer.MorphTracks[0].Keys[0].Device, nullptr);
  ASSERT_NE(layer.Mesh->Segments[0].Flags & KX_SEGMENT_TNL, 0u);
  Look(0, 0);
  struct Case {
    float frame, size;
  } cases[] = {{5, 7.5f}, {10, 10}, {15, 7.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    KX_SetD3DPipeline(1);
    PlayTo(e, kxchr::blob::kPulse, c.frame);
    Draw(e);
    const std::vector<bool> device = Covered();
    KX_SetD3DPipeline(0);
    CHR_AnimateCharacter(e, 0);
    Draw(e);
    const std::vector<bool> software = Covered();
    int differ = 0, covered = 0;
    for (size_t i = 0; i < device.size(); ++i) {
      differ += device[i] != software[i];
      covered += software[i];
    }
    // Corners of the square at the key blend: inside just within, outside just beyond.
    const Screen in = Project(c.size - 1, c.size - 1), out = Project(c.size + 1, c.size + 1);
    EXPECT_TRUE(device[size_t(in.y * kSize + in.x)]);
    EXPECT_FALSE(device[size_t(out.y * kSize + out.x)]);
    EXPECT_TRUE(software[size_t(in.y * kSize + in.x)]);
    EXPECT_LE(differ, covered / 10);
  }
}

TEST_F(CharsDraw, ADeviceMorphFrameSendsNoVertices) {
  CHR_CharacterEntity* e = Make(kxchr::MorphBlob(), "BLOB", true);
  ASSERT_NE(e, nullptr);
  Look(0, 0);
  PlayTo(e, kxchr::blob::kPulse, 4);
  Draw(e);  // the keys' buffers reach the device once
  kxp::d3dtest::ResetCounters(KX_Globals.Device);
  CHR_AnimateCharacter(e, 1);
  Draw(e);
  const kxp::d3dtest::Counters c = kxp::d3dtest::GetCounters(KX_Globals.Device);
  EXPECT_GT(c.drawCalls, 0u);
  EXPECT_EQ(c.bufferUploads, 0u);
  // Freeing the type gives the segment its own buffer back.
  const KX_TnLBuffer* record = CHR_FirstSegmentRecord(e->Type->Layers[0].Mesh, 0);
  ASSERT_NE(record, nullptr);
  IDirect3DVertexBuffer8* own = e->Type->Layers[0].MorphTracks[0].Keys[0].OwnBuffer;
  EXPECT_NE(record->VertexBuffer, own);
  CHR_FreeMorphTracks(e->Type->Layers[0].MorphTracks, e->Type->Layers[0].NumMorphTracks, e->Type->Layers[0].Mesh);
  e->Type->Layers[0].MorphTracks = nullptr;
  e->Type->Layers[0].NumMorphTracks = 0;
  EXPECT_EQ(record->VertexBuffer, own);
  EXPECT_EQ(record->VertexBuffer2, nullptr);
}

// The demo's characters load, name a particle file on every layer that
// fires events (its picture read onto the device), and play every motion
// they were given to its end.
bool HasMember(const kxchr::Archive& archive, const char* name) {
  for (const kxchr::Member& m : archive)
    if (strcasecmp(m.name.c_str(), name) == 0) return true;
  return false;
}

TEST_F(CharsDraw, TheDemoCharactersLoadAndPlayEveryMotion) {
  const std::vector<std::string> motions = {"STAND", "WALK", "ATTACK"};
  using Maker = kxchr::Archive (*)(const std::string&, const std::vector<std::string>&);
  const struct {
    const char* name;
    Maker make;
    int32_t layers;
  } kinds[] = {{"HERO", kxchr::DemoHero, 2}, {"BEAST", kxchr::DemoCreature, 1}, {"SLIME", kxchr::DemoMorphCreature, 1}};
  CHR_AllocParticles(64);
  CHR_AllocEmitters(8);
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const kxchr::Archive archive = kind.make(kind.name, motions);
    const kxchr::Archive again = kind.make(kind.name, motions);
    ASSERT_EQ(archive.size(), again.size());
    for (size_t i = 0; i < archive.size(); ++i) {
      EXPECT_EQ(archive[i].name, again[i].name);
      EXPECT_EQ(archive[i].bytes, again[i].bytes) << archive[i].name;
    }
    ASSERT_TRUE(kxchr::WriteArchive(std::string(kind.name) + ".chr", archive));
    const int32_t index = CHR_LoadCharacterType(kind.name);
    ASSERT_GE(index, 0);
    const CHR_CharacterType& type = CharacterTypes[index];
    ASSERT_EQ(type.NumLayers, kind.layers);
    for (int32_t i = 0; i < type.NumLayers; ++i) {
      const CHR_CharacterLayer& layer = type.Layers[i];
      if (!layer.Active || layer.AnimationType == CHR_ANIM_ATTACHED) continue;
      EXPECT_NE(layer.PartFile[0], 0) << i;
      EXPECT_TRUE(HasMember(archive, layer.PartFile)) << layer.PartFile;
    }
    CHR_CharacterEntity* e = CHR_CreateCharacterEntity(kind.name);
    ASSERT_NE(e, nullptr);
    characters_.push_back(e);
    for (size_t m = 0; m < motions.size(); ++m) {
      std::string name = motions[m];
      ASSERT_EQ(CHR_FindMotion(name.data(), index, 0), int32_t(m));
      CHR_InitiateMotion(e, int32_t(m));
      CHR_AnimateCharacter(e, 1.0f);
      EXPECT_EQ(e->CurrentMotion, int32_t(m));
      CHR_AnimateCharacter(e, 1000.0f);
      EXPECT_EQ(e->CurrentMotion, CHR_NO_MOTION) << name;
    }
    if (kind.make == kxchr::DemoHero) {
      // WALK swings: its events fired, the sparks from the hand on its bone.
      EXPECT_EQ(e->TrailOn, 0);
      int bone = 0, boneless = 0;
      for (int32_t i = CHR_Particles.ActiveEmitterHead; i >= 0; i = CHR_Particles.Emitters[i].Next)
        ++(CHR_Particles.Emitters[i].Bone >= 0 ? bone : boneless);
      EXPECT_EQ(bone, 1);
      EXPECT_EQ(boneless, 1);
    }
  }
  EXPECT_TRUE(Fatals().empty());
}

// The demo's figures carry their shades in their faces and are drawn unlit:
// with no light and no ambient colour (what the level's frame leaves after
// its stencil shadows) the guardian shows its colours through the device as
// on the software path, never the black the device's lighting alone gives.
TEST_F(CharsDraw, TheDemoFiguresShowTheirColoursWithoutLightOnEitherPath) {
  CHR_AllocParticles(16);
  CHR_AllocEmitters(4);
  CHR_CharacterEntity* e = Make(kxchr::DemoFigure("GUARD", kxchr::FigureLook::kGuardian, {"STAND"}), "GUARD", true);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->Type->Layers[0].Mesh->SegmentBuffers, nullptr);
  KX_Globals.SceneLights.NumUsed = 0;
  KX_SetAmbientLight(0, 0, 0);
  Look(0, kxchr::demofigure::kHeight / 2);
  std::vector<uint32_t> pictures[2];
  for (int pipeline : {1, 0}) {
    KX_SetD3DPipeline(pipeline);
    PlayTo(e, 0, 1);
    Draw(e);
    UINT w = 0, h = 0;
    ASSERT_TRUE(kxp::d3dtest::ReadPixels(KX_Globals.Device, pictures[pipeline], w, h));
  }
  // The tunic's front shade is its colour itself; the two pictures agree
  // but for edge pixels that round either way.
  constexpr uint32_t kTunic = 0x9098A8;
  int tunic[2] = {0, 0}, covered = 0, differ = 0;
  for (size_t i = 0; i < pictures[0].size(); ++i) {
    const uint32_t device = pictures[1][i] & 0xFFFFFF, software = pictures[0][i] & 0xFFFFFF;
    tunic[1] += device == kTunic;
    tunic[0] += software == kTunic;
    covered += software != 0;
    differ += device != software;
  }
  EXPECT_GT(tunic[1], 10) << "through the device";
  EXPECT_GT(tunic[0], 10) << "on the software path";
  EXPECT_GT(covered, 100);
  EXPECT_LE(differ, covered / 10);
  EXPECT_TRUE(Fatals().empty());
}

// A spark of the demo's particle file fades as its alpha steps: its sprite
// is added over black at texture x alpha / 255.
TEST_F(CharsDraw, AFadingSparkBlendsAsItsAlpha) {
  CHR_AllocParticles(4);
  CHR_CharacterEntity* e = Make(kxchr::DemoCreature("SPARKY", {"IDLE"}), "SPARKY", false);
  ASSERT_NE(e, nullptr);
  CHR_ParticleSystem* system = e->Type->Layers[0].ParticleSystem;
  ASSERT_NE(system, nullptr);
  CHR_SetActiveParticleSystem(system);
  CHR_CreateParticle(&system->ParticleTypes[0], 0, 0, 0, 0, 0, 0);
  Look(0, 0);
  const int32_t start = system->ParticleTypes[0].StartAlpha, step = system->ParticleTypes[0].AlphaChange;
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE(frame);
    Clear();
    KX_NewFrame();
    CHR_UpdateParticles(1);
    KX_RenderFrame();
    const double want = 255.0 * (start + frame * step) / 255;  // the picture's middle is white
    const D3DCOLOR p = At(0, 0);
    EXPECT_NEAR(double((p >> 16) & 0xFF), want, 2.0);
    EXPECT_NEAR(double(p & 0xFF), want, 2.0);
    EXPECT_EQ(At(10, 10) & 0xFFFFFF, 0u);  // nothing beyond the sprite
  }
  EXPECT_TRUE(Fatals().empty());
}

// --- Motion trails ---

class CharsTrails : public CharsDraw {
 protected:
  void SetUp() override {
    CharsDraw::SetUp();
    savedMethod_ = KX_LightMethod[CHR_TRAIL_METHOD];
    const KX_MethodTables& m = KX_Globals.MethodTables;
    savedSlot_ = {m.Translucent[CHR_TRAIL_METHOD], m.PassCount[CHR_TRAIL_METHOD], m.PassFlag[CHR_TRAIL_METHOD]};
  }
  void TearDown() override {
    CHR_FreeTrails();
    CHR_TrailMaterialNumber = -1;
    KX_LightMethod[CHR_TRAIL_METHOD] = savedMethod_;
    KX_MethodTables& m = KX_Globals.MethodTables;
    m.Translucent[CHR_TRAIL_METHOD] = savedSlot_[0];
    m.PassCount[CHR_TRAIL_METHOD] = savedSlot_[1];
    m.PassFlag[CHR_TRAIL_METHOD] = savedSlot_[2];
    CharsDraw::TearDown();
  }
  KX_RenderMethod savedMethod_ = nullptr;
  std::array<int32_t, 3> savedSlot_{};

  // A quad in the plane z = 0 filling the middle of the view, as a trail
  // step makes it.
  static CHR_Trail& Quad(int32_t index, uint32_t color) {
    CHR_Trail& t = CHR_Trails.Trails[index];
    const float corners[4][3] = {{-8, -8, 0}, {-8, 8, 0}, {8, -8, 0}, {8, 8, 0}};
    t.InUse = 1;
    t.Alpha = 255;
    for (int k = 0; k < 4; ++k) std::memcpy(t.Corners[k].Position, corners[k], sizeof corners[k]);
    for (KX_Face& f : t.Faces)
      for (KX_Shade& s : f.Shade) s.Color = color;
    return t;
  }
  // Draws the trails once in a frame; the faces queued.
  int32_t DrawTrails(int32_t elapsed) {
    Clear();
    KX_NewFrame();
    CHR_DrawTrails(elapsed);
    const int32_t queued = KX_Globals.ElementCount;
    KX_RenderFrame();
    return queued;
  }
};

TEST_F(CharsTrails, QuadsFadeAndAreDrawnOnceMoreWhenFreed) {
  CHR_InitializeTrailLists(2);
  Look(0, 0);
  for (const int32_t elapsed : {11, 1}) {
    SCOPED_TRACE(elapsed);
    Quad(0, 0xFFFFFF);
    int draws = 0;
    while (DrawTrails(elapsed) > 0 && draws < 20) ++draws;
    EXPECT_EQ(draws, elapsed == 11 ? 1 : 11);
    EXPECT_EQ(CHR_Trails.Trails[0].InUse, 0);
  }
}

// An additive quad over black shows its colour x alpha / 255, also where
// the slot's earlier member was validated with two passes.
TEST_F(CharsTrails, AnAdditiveQuadOverBlack) {
  for (const int32_t passes : {1, 2}) {
    SCOPED_TRACE(passes);
    KX_Globals.MethodTables.PassCount[CHR_TRAIL_METHOD] = passes;
    CHR_InitializeTrailLists(1);
    EXPECT_EQ(KX_Globals.MethodTables.PassCount[CHR_TRAIL_METHOD], 1);
    EXPECT_EQ(KX_Globals.MethodTables.Translucent[CHR_TRAIL_METHOD], 1);
    EXPECT_STREQ(KX_Globals.MaterialTable[CHR_TrailMaterialNumber].Name, "trailmat");
    Look(0, 0);
    Quad(0, 0x003264C8);  // red 200, green 100, blue 50
    ASSERT_EQ(DrawTrails(1), 2);
    const D3DCOLOR p = At(0, 0);
    const double a = 231.0 / 255;  // 255 - 24
    EXPECT_NEAR(double((p >> 16) & 0xFF), 200 * a, 2.0);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 100 * a, 2.0);
    EXPECT_NEAR(double(p & 0xFF), 50 * a, 2.0);
    CHR_FreeTrails();
  }
}

// A character's trail: one quad a step while it is on, none past a full
// table, and none once a trail event turns it off (the quads keep fading).
TEST_F(CharsTrails, ACharactersTrailGrowsWhileOn) {
  kxchr::Archive a = kxchr::DemoCreature("TRAILER", {"IDLE", "SPIN"});
  const std::string motions = kxchr::MotionScriptText(
      {{"IDLE", 0, 10, -1, {}},
       {"SPIN", 0, 10, -1,
        {{0, "TRAIL_COLOR", {"EVENT_COLOR 255 0 0"}}, {0, "TRAIL", {"EVENT_TRAIL 1 1 0 1 2"}},
         {4, "TRAIL", {"EVENT_TRAIL 0 1 0 1 2"}}}}});
  for (kxchr::Member& m : a)
    if (m.name == "rigid.mot") m.bytes.assign(motions.begin(), motions.end());
  CHR_CharacterEntity* e = Make(a, "TRAILER", false);
  ASSERT_NE(e, nullptr);
  // Without a table (never set up) a trail adds nothing.
  CHR_InitiateMotion(e, 1);
  CHR_AnimateCharacter(e, 1);
  CHR_AnimateCharacter(e, 1);
  EXPECT_EQ(e->TrailOn, 1);
  CHR_InitializeTrailLists(2);
  CHR_InitiateMotion(e, 1);
  auto inUse = [] {
    int n = 0;
    for (int32_t i = 0; i < CHR_Trails.Count; ++i) n += CHR_Trails.Trails[i].InUse;
    return n;
  };
  CHR_AnimateCharacter(e, 1);
  CHR_AnimateCharacter(e, 1);
  CHR_AnimateCharacter(e, 1);
  EXPECT_EQ(inUse(), 2);  // the third quad found the table full
  EXPECT_EQ(CHR_Trails.Trails[0].Faces[0].Shade[2].Color, 0x000000FFu);
  CHR_AnimateCharacter(e, 2);  // frame 4 passes: off
  EXPECT_EQ(e->TrailOn, 0);
  Look(0, 0);
  EXPECT_EQ(DrawTrails(1), 4);
  CHR_AnimateCharacter(e, 1);
  EXPECT_EQ(inUse(), 2);
  EXPECT_EQ(CHR_Trails.Trails[0].Alpha, 231);
}


// A trail point is its vertex through the segment matrix the last transform
// left, and every step adds a quad (a step of no time too), so a quad joins
// the points of the two transforms before it: here the blade of the
// spinning creature at 0 degrees, then at 9 (its turn of 90 over 10 frames,
// +x towards +y, about its joint at kBladeAt).
TEST_F(CharsTrails, AQuadJoinsThePointsOfTheLastTwoTransforms) {
  namespace rig = kxchr::rigid;
  kxchr::Archive a = kxchr::DemoCreature("CORNERS", {"IDLE", "SPIN"});
  const std::string motions = kxchr::MotionScriptText(
      {{"IDLE", 0, 10, -1, {}}, {"SPIN", 0, rig::kSpinFrames, -1, {{0, "TRAIL", {"EVENT_TRAIL 1 1 0 1 2"}}}}});
  for (kxchr::Member& m : a)
    if (m.name == "rigid.mot") m.bytes.assign(motions.begin(), motions.end());
  CHR_CharacterEntity* e = Make(a, "CORNERS", false);
  ASSERT_NE(e, nullptr);
  CHR_InitializeTrailLists(4);
  Look(0, 0);
  KX_Entity* body = e->LayerEntities[0];
  CHR_InitiateMotion(e, 1);
  CHR_AnimateCharacter(e, 0);
  KX_TransformEntity(body);    // the blade at 0 degrees
  CHR_AnimateCharacter(e, 1);  // the event starts the trail there: quad 0, no width
  CHR_AnimateCharacter(e, 0);  // posed at frame 1, not yet transformed: quad 1, no width
  KX_TransformEntity(body);    // the blade at 9 degrees
  CHR_AnimateCharacter(e, 0);  // quad 2
  // The blade's vertices 0 and 2: (0, -1) and (kBlade, 1) from its joint.
  const auto point = [](float degrees, float x, float y) {
    const double t = double(degrees) * 3.14159265358979 / 180;
    return std::array<float, 3>{float(rig::kBladeAt[0] + x * std::cos(t) - y * std::sin(t)),
                                float(rig::kBladeAt[1] + x * std::sin(t) + y * std::cos(t)), rig::kBladeAt[2]};
  };
  const float step = rig::kSpinDegrees / float(rig::kSpinFrames);
  const std::array<float, 3> want[4] = {point(0, 0, -1), point(0, rig::kBlade, 1), point(step, 0, -1),
                                        point(step, rig::kBlade, 1)};
  ASSERT_EQ(CHR_Trails.Trails[2].InUse, 1);
  ASSERT_EQ(CHR_Trails.Trails[3].InUse, 0);
  for (int q = 0; q < 2; ++q)
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(CHR_Trails.Trails[q].Corners[k].Position[c], want[k % 2][c], 1e-3f);
  const CHR_Trail& quad = CHR_Trails.Trails[2];
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(quad.Corners[k].Position[c], want[k][c], 1e-3f) << k << " " << c;
}

// Trail points that name no vertex of the layer's mesh make no quad.
TEST_F(CharsTrails, BadTrailPointsAreIgnored) {
  kxchr::Archive a = kxchr::DemoCreature("BADTRAIL", {"IDLE"});
  const std::string motions = kxchr::MotionScriptText(
      {{"IDLE", 0, 10, -1, {{0, "TRAIL", {"EVENT_TRAIL 1 9 0 1 2"}}, {3, "TRAIL", {"EVENT_TRAIL 1 1 0 1 99"}}}}});
  for (kxchr::Member& m : a)
    if (m.name == "rigid.mot") m.bytes.assign(motions.begin(), motions.end());
  CHR_CharacterEntity* e = Make(a, "BADTRAIL", false);
  ASSERT_NE(e, nullptr);
  CHR_InitializeTrailLists(4);
  CHR_InitiateMotion(e, 0);
  for (int step = 0; step < 6; ++step) CHR_AnimateCharacter(e, 1);
  for (int32_t i = 0; i < CHR_Trails.Count; ++i) EXPECT_EQ(CHR_Trails.Trails[i].InUse, 0) << i;
}

}  // namespace
