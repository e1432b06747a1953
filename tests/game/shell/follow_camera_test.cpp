// The game camera linked to the player: the link itself, and world frames of
// the running game drawn from the follow camera: a marker standing at the
// point the camera follows shows in the centre, a wall drawn once stops the
// camera in front of it, and higher ground lifts it; spell sparks, the held
// weapon and a flying arrow show where they are.
#include <cmath>
#include <cstring>

#include "BridgeItem.h"
#include "CCharacter.h"
#include "CameraCtrl.h"
#include "ControlMgr.h"
#include "Hero.h"
#include "InputMgr.h"
#include "Inventory.h"
#include "KXOCT_Octree.h"
#include "KX_Bounds.h"
#include "KX_Input.h"
#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_RenderMethods.h"
#include "KX_Object.h"
#include "KX_Surface.h"
#include "KX_TnL.h"
#include "KX_Terrain.h"
#include "MainMenu.h"
#include "Missile.h"
#include "MissileCtrl.h"
#include "MenuWinMgr.h"
#include "OM_ObjectManager.h"
#include "Section.h"
#include "SpellMgr.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"
#include "Weapon.h"
#include "game_fixture.h"

namespace {

constexpr int32_t kFlatMethod = 251;
constexpr uint32_t kMarker = 0xC09030;
constexpr uint32_t kBackground = 0x204080;
constexpr uint32_t kWall = 0x30C090;

// The pixel is the material's own colour.
void FlatMethod() {
  IDirect3DDevice8* d = KX_Globals.Device;
  const float* c = KX_Globals.MethodMaterial->Color;
  d->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(int(c[0]), int(c[1]), int(c[2])));
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

class CameraFollowsPlayer : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
    level_ = LevelInfo;
    outdoors_ = Terrain_Globals.Outdoors;
    drawMode_ = Terrain_Globals.DrawMode;
    method_ = KX_LightMethod[kFlatMethod];
  }
  void TearDown() override {
    Router.Clear();
    while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
    while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
    KX_LightMethod[kFlatMethod] = method_;
    Terrain_Globals.Outdoors = outdoors_;
    Terrain_Globals.DrawMode = drawMode_;
    LevelInfo = level_;
    GameTest::TearDown();
  }

  // An indoor world frame without terrain, cleared to kBackground.
  static void IndoorsOnBackground() {
    Terrain_Globals.Outdoors = 0;
    Terrain_Globals.DrawMode = 1;
    LevelInfo.Indoor = 1;
    LevelInfo.FogRed = 0x20, LevelInfo.FogGreen = 0x40, LevelInfo.FogBlue = 0x80;
    LevelInfo.FogColor = 0x204080FF;  // as the load packs them
  }
  // A spell effect of the spark picture: one still particle of `scale`
  // living `life` steps, spawned every step by an emitter that the engine
  // moves when `moving`.
  static void SparkEffect(Section& effect, int life, double scale, bool moving) {
    effect.AddSection("Material")->AddString("Texture", "spark.png");
    Section* particles = effect.AddSection("Particles");
    particles->AddInt("TimeLimit", life);
    particles->AddInt("Movement", 0);
    particles->AddDouble("ScaleStart", scale);
    particles->AddDouble("ScaleDelta", 0.0);
    Section* emitter = effect.AddSection("Emitter");
    emitter->AddInt("NumParticles", 1);
    emitter->AddInt("EmitDelay", 1);
    emitter->AddInt("Movement", moving ? 1 : 0);
    emitter->AddInt("TimeLimit", 1000);
  }
  // An object type of that name with the model (or none).
  static OM_Object* Type(const char* name, KX_Object* model = nullptr) {
    OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
    std::strncpy(type->Name, name, sizeof type->Name - 1);
    type->Flags2 = OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS;
    type->LODMeshes[0] = model;
    return type;
  }
  // The player: a hero steered by the keys on a node at (x, y, z).
  static BridgeItem* AddPlayer(float x, float y, float z) {
    const float at[3] = {x, y, z};
    OM_Entity* node = OM_AddInstance(Type("Prince"), at);
    auto* hero = new gb::Hero;
    hero->TypeItemId = "Prince";
    hero->ControledByAI = false;
    auto* object = new BridgeItem(&Router);
    object->Init(hero, {node});
    Router.SetPlayerByObject(node);
    return object;
  }
  // A square of side 2h about the centre, upright (in the plane z = the
  // centre's z), both windings, in a flat colour, made for the hardware
  // pipeline as the game's own models are; with octree data when asked.
  static KX_Object* Square(const float* centre, float h, uint32_t colour, bool octree = false) {
    KX_Object* o = FlatSquare(centre, h, colour);
    if (octree) KXOCT_CreateCollisionData(o, 4, 0.25f);
    const int32_t pipeline = KX_Globals.D3DPipeline;
    KX_SetD3DPipeline(1);
    KX_ConvertObjectToTnL(o);
    KX_SetD3DPipeline(pipeline);
    return o;
  }
  static KX_Object* FlatSquare(const float* centre, float h, uint32_t colour) {
    KX_Material m{};
    static int serial = 0;
    std::snprintf(m.Name, sizeof m.Name, "flat%d", serial++);
    m.Method = kFlatMethod;
    m.Texture = -1;
    m.Color[0] = float(colour >> 16), m.Color[1] = float((colour >> 8) & 0xFF), m.Color[2] = float(colour & 0xFF);
    m.Alpha = 255;
    m.TwoSided = 1;
    const int32_t material = KX_AddMaterial(&m);
    KX_Object* o = KX_AllocObject();
    o->NumSegments = 1;
    o->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
    o->LastFrame = -1;
    KX_Segment& seg = o->Segments[0];
    seg.Flags = KX_SEGMENT_NEW;
    KX_MatrixIdentity(seg.Matrix);
    seg.NumVertices = 4;
    seg.NumFaces = 4;
    seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * 4));
    seg.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * 4));
    seg.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * 4));
    const float x = centre[0], y = centre[1], z = centre[2];
    const float corners[4][3] = {{x - h, y - h, z}, {x + h, y - h, z}, {x + h, y + h, z}, {x - h, y + h, z}};
    for (int v = 0; v < 4; ++v) {
      std::memcpy(seg.Vertices[v].Position, corners[v], sizeof corners[v]);
      seg.Vertices[v].Transformed = &seg.Transformed[v];
    }
    const int faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
    for (int f = 0; f < 4; ++f) {
      for (int c = 0; c < 3; ++c) {
        seg.Faces[f].CornerIndex[c] = faces[f][c];
        seg.Faces[f].Corners[c] = &seg.Vertices[faces[f][c]];
      }
      seg.Faces[f].Material = seg.Faces[f].Material2 = uint16_t(material);
    }
    KX_ObjectCalcBoundingBox(o);
    return o;
  }

  TW_LevelInfoRecord level_{};
  int32_t outdoors_ = 0;
  int32_t drawMode_ = 0;
  KX_RenderMethod method_ = nullptr;
};

TEST_F(CameraFollowsPlayer, OnlyAPlayerSteeredByTheKeysTakesTheCamera) {
  ASSERT_NE(game->camera, nullptr);
  game->camera->Pitch = 100;
  game->CameraFollowPlayer();
  EXPECT_EQ(game->camera->GetTarget(), nullptr) << "no player";

  BridgeItem* player = AddPlayer(0, 0, 0);
  CCharacter* controller = player->Control->GetPlayerController();
  ASSERT_NE(controller, nullptr);
  game->CameraFollowPlayer();
  EXPECT_EQ(game->camera->GetTarget(), controller);
  EXPECT_EQ(controller->Camera, game->camera);
  EXPECT_EQ(game->camera->Pitch, 180) << "looking level";

  // A creature steered by the AI is no player to follow.
  game->camera->SetTarget(nullptr);
  static_cast<gb::Hero*>(player->Item)->ControledByAI = true;
  Router.RemoveItem(player->GetId(), true);
  game->CameraFollowPlayer();
  EXPECT_EQ(game->camera->GetTarget(), nullptr);
}

TEST_F(CameraFollowsPlayer, TheFrameCentresTheFollowedPointAndWallsAndGroundStopTheCamera) {
  // An indoor frame cleared in the level's fog colour, a marker at the point
  // 70 above the player's feet, and the player far from the camera's start.
  KX_LightMethod[kFlatMethod] = FlatMethod;
  IndoorsOnBackground();
  const float marker[3] = {300, 70, -200};
  const float origin[3] = {0, 0, 0};
  OM_Object* markerType = Type("Marker", Square(origin, 4, kMarker));
  markerType->Flags = OM_HARDWARETNL;
  OM_AddInstance(markerType, marker);
  AddPlayer(300, 0, -200);
  game->CameraFollowPlayer();
  game->camera->Yaw = 30;  // any side: the camera looks at the point it follows
  game->camera->BlendFactor = 1;  // no glide from where the camera was

  game->inGame = true;
  game->winMgr->SetShown(false);
  const int cx = KX_Globals.ScreenWidth / 2, cy = KX_Globals.ScreenHeight / 2;
  // The pointer at the input state's rest point: the frame's mouse movement
  // turns the camera by nothing.
  msetxy(InputMgr::RestX, InputMgr::RestY);
  Watch(cx, cy);
  Turn();
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(ColourNear(seen.back().pixel, kMarker));
  const KX_Camera* view = game->camera->GetCamera();
  EXPECT_NEAR(view->Target[0], 300, 1e-3);
  EXPECT_NEAR(view->Target[1], 70, 1e-3);
  // 120 behind the point, turned by the yaw.
  const float dx = view->Source[0] - 300, dz = view->Source[2] + 200;
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 120, 0.1);
  EXPECT_TRUE(ColourNear(kxp::d3dtest::ReadPixel(KX_Globals.Device, cx / 2, cy) & 0xFFFFFF, kBackground))
      << "the marker is small";

  // A wall across the line between the camera and the point: the first
  // frame's camera stands behind it (it was not drawn before) and sees the
  // wall; once drawn it stops the camera, which then sees the marker.
  const float across[3] = {300, 70, -260};
  OM_Object* wallType = Type("Wall", Square(across, 60, kWall, true));
  wallType->Flags = OM_HARDWARETNL;
  OM_AddInstance(wallType, origin);
  game->camera->Yaw = 0;
  game->camera->BlendFactor = 1;
  Turn();
  EXPECT_TRUE(ColourNear(seen.back().pixel, kWall));
  EXPECT_NEAR(view->Source[2], -320, 1e-3);
  Turn();
  EXPECT_TRUE(ColourNear(seen.back().pixel, kMarker)) << "in front of the wall";
  EXPECT_NEAR(view->Source[2], -250, 0.1);

  // Outdoors over ground higher than the camera's place, the camera is
  // lifted onto the ground under the point it follows.
  KX_Terrain terrain{};
  terrain.Width = terrain.Height = 16;
  terrain.CellSize = 64;
  terrain.HeightScale = 1;
  terrain.ColumnExtent = terrain.RowExtent = 16 * 64;
  KX_Surface* field = KX_AllocateSurface(16, 16, 41);
  ASSERT_NE(field, nullptr);
  int32_t pitch = 0;
  auto* bytes = static_cast<uint8_t*>(KX_LockSurface(field, &pitch));
  ASSERT_NE(bytes, nullptr);
  for (int r = 0; r < 16; ++r) std::memset(bytes + r * pitch, 150, 16);
  KX_UnlockSurface(field);
  terrain.Sets[0].Heightfield = field;
  KX_Terrain* was = Terrain_Globals.Terrain;
  Terrain_Globals.Terrain = &terrain;
  Terrain_Globals.Outdoors = 1;
  game->camera->Update(1);
  Terrain_Globals.Terrain = was;
  KX_FreeSurface(field);
  EXPECT_NEAR(view->Source[1], 150, 1e-3) << "on the ground, not at 70";
}

}  // namespace

namespace {

// The spark's texture over the world frame: the effects' own pass adds the
// picture's colour to what the frame holds at the particle, nothing elsewhere.
TEST_F(CameraFollowsPlayer, ASparkAddsItsPictureToTheFrameAtItsCentre) {
  IndoorsOnBackground();
  AddPlayer(300, 0, -200);
  game->CameraFollowPlayer();
  game->camera->BlendFactor = 1;

  // One still particle a spawn, living long.
  Section dot;
  SparkEffect(dot, 1000, 1.0, false);
  ASSERT_TRUE(SpellManager.LoadEffect("Dot", &dot));
  const float at[3] = {300, 70, -200}, still[3] = {0, 0, 0};
  EffectHandle effect = SpellManager.CreateEffect("Dot", at, still);
  ASSERT_NE(effect.Emitter, nullptr);

  game->inGame = true;
  game->winMgr->SetShown(false);
  const int cx = KX_Globals.ScreenWidth / 2, cy = KX_Globals.ScreenHeight / 2;
  msetxy(InputMgr::RestX, InputMgr::RestY);
  Watch(cx, cy);
  Turn();
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(ColourNear(seen.back().pixel, 0xFFFFC0)) << "0x204080 + 0xFFD040, each channel at most 0xFF";
  EXPECT_TRUE(ColourNear(kxp::d3dtest::ReadPixel(KX_Globals.Device, cx / 4, cy) & 0xFFFFFF, kBackground))
      << "nothing away from the particle";
  SpellManager.RemoveEffectEmitter(effect);
  SpellManager.FreeEffects();
}

}  // namespace

namespace {

// A hero's weapons shown as children in the world frame: each weapon type a
// small square of its own colour where the camera looks, 70 above the
// hero's feet; whichever weapon is held, the frame shows its colour there,
// never another's, and none while the hero is hidden.
TEST_F(CameraFollowsPlayer, TheFrameShowsTheColourOfTheHeldWeaponOnly) {
  KX_LightMethod[kFlatMethod] = FlatMethod;
  IndoorsOnBackground();
  const struct Arm {
    const char* id;
    uint32_t colour;
  } arms[] = {{"Fist", 0xC03030}, {"Sword", 0x30C030}, {"Axe", 0xD0D030}};
  const float up[3] = {0, 70, 0};
  auto weapon = [&](const Arm& a) {
    auto* w = new gb::Weapon;
    w->TypeItemId = a.id;
    const std::string model = std::string(a.id) + "Model";
    w->Components.insert(model);
    Type(model.c_str(), Square(up, 4, a.colour))->Flags = OM_HARDWARETNL;
    return w;
  };
  const float at[3] = {300, 0, -200};
  OM_Entity* node = OM_AddInstance(Type("Prince"), at);
  auto* hero = new gb::Hero;
  hero->TypeItemId = "Prince";
  hero->ControledByAI = false;
  hero->WeaponsList = {"", "Sword", "Axe"};
  // A box standing on the floor: the hero does not fall, nor the weapon
  // children the hero's moves are passed to.
  hero->UseBBox = true;
  hero->MinX = hero->MinZ = -10, hero->MaxX = hero->MaxZ = 10, hero->MaxY = 50;
  hero->BaseWeapon.reset(weapon(arms[0]));
  hero->Inventory = std::make_unique<gb::Inventory>(8, 2, hero);
  ASSERT_TRUE(hero->AddToInventory(weapon(arms[1])));
  ASSERT_TRUE(hero->AddToInventory(weapon(arms[2])));
  auto* object = new BridgeItem(&Router);
  object->Init(hero, {node});
  Router.SetPlayerByObject(node);
  ASSERT_EQ(object->Children.size(), 3u);
  object->OnFloor = true;
  game->CameraFollowPlayer();

  game->inGame = true;
  game->winMgr->SetShown(false);
  const int cx = KX_Globals.ScreenWidth / 2, cy = KX_Globals.ScreenHeight / 2;
  msetxy(InputMgr::RestX, InputMgr::RestY);
  Watch(cx, cy);
  // The last weapon the walk reached is held; then each in turn.
  for (const char* held : {"Axe", "Fist", "Sword"}) {
    SCOPED_TRACE(held);
    hero->UseBaseAttack = std::strcmp(held, "Fist") == 0;
    if (!hero->UseBaseAttack) hero->SetCurrentWeaponId(held);
    object->UpdateWeaponChildren();
    game->camera->Yaw = 0;
    game->camera->BlendFactor = 1;
    Turn();
    ASSERT_FALSE(seen.empty());
    for (const Arm& a : arms)
      EXPECT_EQ(ColourNear(seen.back().pixel, a.colour), std::strcmp(a.id, held) == 0) << a.id;
  }
  Router.PostMessage(MSG_HIDE_OBJECT, "", 0, "", object->GetId(), "", nullptr, true, 0);
  Turn();
  EXPECT_TRUE(ColourNear(seen.back().pixel, kBackground)) << "a hidden hero shows no weapon";
}

}  // namespace

namespace {

// A flying arrow in the world frame: its trail's sprite is drawn where the
// flight has taken it, as the camera sees that point, and no longer where it
// started.
TEST_F(CameraFollowsPlayer, AFlyingArrowShowsWhereItsFlightPutsIt) {
  IndoorsOnBackground();
  AddPlayer(300, 0, -200);
  game->CameraFollowPlayer();
  game->camera->Yaw = 0;
  game->camera->BlendFactor = 1;

  // The trail: a small still particle at the moving emitter every step,
  // gone two steps later.
  Section trail;
  SparkEffect(trail, 2, 0.2, true);
  ASSERT_TRUE(SpellManager.LoadEffect("Trail", &trail));

  // Across the view, 120 ahead of the camera, left to right.
  const float start[3] = {270, 70, -200};
  auto* arrow = new gb::Missile;
  arrow->TypeItemId = "Arrow";
  arrow->MissileSizeX = arrow->MissileSizeY = arrow->MissileSizeZ = 2;
  arrow->MissileMaxDistance = 300;
  arrow->MissileSpeed = 4;
  arrow->MissileFlyEffect = "Trail";
  arrow->MissileStartLocationX = start[0], arrow->MissileStartLocationY = start[1];
  arrow->MissileStartLocationZ = start[2];
  arrow->MissileCurSpeedVecX = 4;
  auto* object = new BridgeItem(&Router);
  object->Init(arrow, {});
  MissileCtrl* flight = object->Control->GetMissileController();
  ASSERT_NE(flight, nullptr);

  game->inGame = true;
  game->winMgr->SetShown(false);
  msetxy(InputMgr::RestX, InputMgr::RestY);
  Watch(0, 0);
  for (int i = 0; i < 12; ++i) Turn();
  ASSERT_GT(flight->Location[0], start[0] + 30) << "it flew";

  // Where the camera of the frame puts a point: a sprite's centre placed
  // there, transformed as the frame transforms its entities, then
  // projected onto the viewport.
  KX_Material plain{};
  std::strncpy(plain.Name, "probe", sizeof plain.Name - 1);
  plain.Texture = -1;
  KX_Object* probe = KX_AllocSprite(KX_AddMaterial(&plain));
  ASSERT_NE(probe, nullptr);
  KX_Entity* at = KX_CreateEntity(probe, "probe");
  auto screen = [&](const float* p, int* x, int* y) {
    KX_PositionEntity(at, p[0], p[1], p[2]);
    KX_TransformEntity(at);
    const KX_TransformedVertex& v = probe->Segments[0].Transformed[0];
    const KX_Viewport& view = KX_Globals.Viewport;
    ASSERT_GT(v.ViewZ, 0.0f);
    *x = int(std::lround(view.CentreX + view.HalfWidth * v.ViewX / v.ViewZ));
    *y = int(std::lround(view.CentreY - view.HalfHeight * v.ViewY / v.ViewZ));
  };
  int x = 0, y = 0, sx = 0, sy = 0;
  screen(flight->Location, &x, &y);
  screen(start, &sx, &sy);
  KX_FreeEntity(at);
  KX_FreeObject(probe);
  ASSERT_GT(x - sx, 20) << "the flight crosses the screen left to right";
  const uint32_t there = kxp::d3dtest::ReadPixel(KX_Globals.Device, x, y) & 0xFFFFFF;
  EXPECT_FALSE(ColourNear(there, kBackground)) << std::hex << there << " at " << std::dec << x << ", " << y;
  EXPECT_TRUE(ColourNear(kxp::d3dtest::ReadPixel(KX_Globals.Device, sx, sy) & 0xFFFFFF, kBackground))
      << "nothing left where it started";
  Router.RemoveItem(object->GetId(), true);
  SpellManager.FreeEffects();
}

}  // namespace
