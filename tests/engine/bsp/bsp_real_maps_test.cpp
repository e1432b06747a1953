// Real maps from the Debian package openarena-081-maps: one with patches,
// meshes, lightmaps and visibility, one with neither lightmaps nor
// visibility. Each converts into a package whose BSP.DAT holds the map's
// lumps as they stand, loads with its patches inside their control points'
// boxes, and lets no walk from a player start end inside a brush. Skipped
// when the package is not installed.
#include <d3d8.h>
#include <kxp/byte_order.h>
#include <kxp/d3d_test.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>

#include "KXLIB.h"
#include "KXZIP.h"
#include "KX_Camera.h"
#include "KX_Math.h"
#include "KX_TnL.h"
#include "KXBSP_Shader.h"
#include "KX_VertexBuffer.h"
#include "bsp_fixture.h"

namespace {

// Takes two real maps through conversion, loading, collision and drawing, and judges the results
// by the map's own bytes. SetUp unpacks the map named by the parameter and keeps its bytes in
// map_; Convert writes the package and leaves a level in level_, so every test calls it first. Map
// data are in level axes with up last, while device vertices, camera positions and collision
// points are in engine axes with up in the middle, so coordinates are swapped wherever the two
// meet.
constexpr char kPak[] = "/usr/share/games/openarena/baseoa/pak1-maps.pk3";

using Vec3 = std::array<float, 3>;

// Engine axes are x, up, y: where each level axis lies in an engine point.
constexpr int kEngineAxis[3] = {0, 2, 1};

// The map file's lump i.
struct MapFile {
  Bytes bytes;
  // The directory follows the first 8 bytes, 8 bytes a lump: offset, then length. Lump 1 has its
  // offset at byte 16 and its length at byte 20.
  const uint8_t* Lump(int i) const { return bytes.data() + kxp::LE32(&bytes[8 + i * 8]); }
  uint32_t LumpLength(int i) const { return kxp::LE32(&bytes[12 + i * 8]); }
};

// The player starts' origins of the entity lump, level axes.
std::vector<Vec3> PlayerStarts(const MapFile& map) {
  // The text ends at its zero byte or at the end of the lump, whichever comes first, so a lump
  // without a zero is not read past its length.
  const std::string text((const char*)map.Lump(0), strnlen((const char*)map.Lump(0), map.LumpLength(0)));
  std::vector<Vec3> starts;
  // An entity is a pair of braces with none inside. The second pattern holds a bracket followed by
  // a quote, which would end a plain raw string, hence the delimiter "re".
  static const std::regex entity(R"(\{[^{}]*\})"), origin(R"re("origin"\s+"([^"]*)")re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entity); it != std::sregex_iterator(); ++it) {
    const std::string body = it->str();
    if (body.find("info_player_deathmatch") == std::string::npos &&
        body.find("info_player_start") == std::string::npos)
      continue;
    std::smatch m;
    if (!std::regex_search(body, m, origin)) continue;
    // Zeroed first, so an origin with fewer than three numbers leaves the remaining axes at 0.
    Vec3 p{};
    std::istringstream(m[1].str()) >> p[0] >> p[1] >> p[2];
    starts.push_back(p);
  }
  return starts;
}

class BspRealMaps : public BspDeviceTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    BspDeviceTest::SetUp();
    // Skipping returns from SetUp at once and the test body does not run, but TearDown still does,
    // with level_ and entity_ null.
    if (!std::filesystem::exists(kPak)) GTEST_SKIP() << "openarena-081-maps is not installed";
    ASSERT_NO_FATAL_FAILURE(Start());
    KX_AllocTextures(1024);
    KX_AllocMaterials(1024);
    KX_InitializeMath();
    KXLIB_Initialize();
    // Leaves only the conversion's own errors for the message in Convert.
    kxtest::Fatals().clear();
    // The map out of the package, into the test's folder.
    map_path_ = std::string("maps/") + GetParam() + ".bsp";
    ASSERT_EQ(KXZIP_Open(kPak), 1);
    const int32_t size = KXZIP_GetFileSize(map_path_.c_str());
    // 144 bytes hold the header and 17 directory entries; past this check Lump and LumpLength can
    // read entries 0 to 16.
    ASSERT_GT(size, 8 + 17 * 8);
    auto* data = (const uint8_t*)KXZIP_LoadToMemory(map_path_.c_str());
    ASSERT_NE(data, nullptr);
    map_.bytes.assign(data, data + size);
    KX_free((void*)data);
    KXZIP_CloseLibrary();
    std::filesystem::create_directories("maps");
    WriteBytes(map_path_, map_.bytes);
    // At most eight characters of the map's name are used; both maps here have seven and keep
    // theirs whole.
    archive_ = std::string(GetParam()).substr(0, 8) + ".pbs";
  }

  void TearDown() override {
    // The entity points at the level, so it goes first.
    KXBSP_FreeEntity(entity_);
    KXBSP_Free(level_);
    BspDeviceTest::TearDown();
  }

  void Convert() {
    level_ = KXBSP_Convert(map_path_.c_str(), archive_.c_str(), "rm");
    // A failed assertion returns only from this method, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_NE(level_, nullptr) << (kxtest::Fatals().empty() ? "" : kxtest::Fatals()[0].message);
  }

  std::string map_path_, archive_;
  MapFile map_;
  KXBSP_Level* level_ = nullptr;
  KXBSP_Entity* entity_ = nullptr;
};

TEST_P(BspRealMaps, ThePackageHoldsTheLumpsAndLoads) {
  ASSERT_NO_FATAL_FAILURE(Convert());
  KXBSP_Free(level_);
  // TearDown frees level_ again, so it must not keep the old pointer.
  level_ = nullptr;

  KXBSP_Level data{};
  KXLIB_OpenLibrary(archive_.c_str());
  const int32_t read = KXBSP_ReadLevelData(&data, "BSP.DAT");
  // Closed before the result is checked, so a failed read does not leave the library open.
  KXLIB_CloseLibrary();
  ASSERT_EQ(read, 1);
  // Each row pairs a lump with the array read from the package. The record sizes must equal those
  // in the map file, since counts and the byte comparison both rest on them; lumps 5, 6 and 11 are
  // plain 4-byte numbers.
  const struct {
    const char* what;
    int lump;
    uint32_t record;
    uint32_t count;
    const void* array;
  } blocks[] = {
      {"textures", 1, sizeof(KXBSP_Texture), data.NumTextures, data.Textures},
      {"planes", 2, sizeof(KXBSP_Plane), data.NumPlanes, data.Planes},
      {"nodes", 3, sizeof(KXBSP_Node), data.NumNodes, data.Nodes},
      {"leaves", 4, sizeof(KXBSP_Leaf), data.NumLeaves, data.Leaves},
      {"leaf faces", 5, 4, data.NumLeafFaces, data.LeafFaces},
      {"leaf brushes", 6, 4, data.NumLeafBrushes, data.LeafBrushes},
      {"brushes", 8, sizeof(KXBSP_Brush), data.NumBrushes, data.Brushes},
      {"brush sides", 9, sizeof(KXBSP_BrushSide), data.NumBrushSides, data.BrushSides},
      {"vertices", 10, sizeof(KXBSP_Vertex), data.NumVertices, data.Vertices},
      {"mesh vertices", 11, 4, data.NumMeshVertices, data.MeshVertices},
      {"faces", 13, sizeof(KXBSP_Face), data.NumFaces, data.Faces},
  };
  for (const auto& b : blocks) {
    // Must stop the test on a mismatch: the comparison below reads this many records from both
    // sides.
    ASSERT_EQ(b.count, map_.LumpLength(b.lump) / b.record) << b.what;
    EXPECT_GT(b.count, 0u) << b.what;
    EXPECT_EQ(std::memcmp(b.array, map_.Lump(b.lump), size_t(b.count) * b.record), 0) << b.what;
  }
  EXPECT_EQ(data.NumLightmaps, map_.LumpLength(14) / (128 * 128 * 3));
  // Visibility: the part its header sizes, then zeros to the unit.
  const uint32_t visLength = map_.LumpLength(16);
  if (visLength == 0) {
    EXPECT_EQ(data.NumVisibilityUnits, 0u);
  } else {
    const uint8_t* vis = map_.Lump(16);
    // Two 4-byte numbers, then their product in bytes. The package counts units of 12 bytes: 10
    // rows of 2 bytes use 28 bytes, which need 3 units, and the 8 bytes left over are not compared
    // with the map.
    const uint32_t used = 8 + kxp::LE32(vis) * kxp::LE32(vis + 4);
    ASSERT_LE(used, visLength);
    ASSERT_GE(data.NumVisibilityUnits * 12, used);
    EXPECT_EQ(std::memcmp(data.Visibility, vis, used), 0);
  }
  KXBSP_FreeLevelData(&data);

  level_ = KXBSP_Load(archive_.c_str());
  ASSERT_NE(level_, nullptr);
  EXPECT_TRUE(kxtest::Fatals().empty());
  EXPECT_NE(level_->FirstBatch, nullptr);
}

TEST_P(BspRealMaps, PatchVerticesStayInsideTheirControlPointsBox) {
  ASSERT_NO_FATAL_FAILURE(Convert());
  int patches = 0;
  for (uint32_t f = 0; f < level_->NumFaces; ++f) {
    const KXBSP_Face& face = level_->Faces[f];
    const KXBSP_Batch* batch = level_->FaceDraws[f].Batch;
    if (face.Type != KXBSP_FACE_PATCH || !batch) continue;
    // Starts inside out, so the first control point sets both bounds.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (int32_t v = 0; v < face.NumVertices; ++v)
      for (int k = 0; k < 3; ++k) {
        // A point on a patch is a weighted mean of its control points, so it cannot leave the box
        // they span. A vertex outside points to wrong weights, wrong control points or swapped
        // axes.
        lo[k] = std::min(lo[k], level_->Vertices[face.FirstVertex + v].Position[k]);
        hi[k] = std::max(hi[k], level_->Vertices[face.FirstVertex + v].Position[k]);
      }
    auto* v = (const KXBSP_DeviceVertex*)KX_LockVertexBuffer(batch->VertexBuffer);
    ASSERT_NE(v, nullptr);
    for (int32_t i = 0; i < batch->NumVertices; ++i)
      for (int k = 0; k < 3; ++k) {
        const float x = v[i].Position[kEngineAxis[k]];  // the device holds engine axes
        // Grows with the coordinate, as float rounding does: 0.001 up to 1, and 0.5 at 500.
        const float margin = 1e-3f * std::max(1.0f, std::abs(x));
        EXPECT_GE(x, lo[k] - margin) << "face " << f << " vertex " << i << " axis " << k;
        EXPECT_LE(x, hi[k] + margin) << "face " << f << " vertex " << i << " axis " << k;
      }
    KX_UnlockVertexBuffer(batch->VertexBuffer);
    ++patches;
  }
  // Only this map has to contain patches; with the other the test may pass without checking one.
  if (std::string(GetParam()) == "ps37ctf") {
    EXPECT_GT(patches, 0);
  }
}

// Inside a brush the collision treats as solid, by more than a rounding margin.
bool InsideABrush(const KXBSP_Level& level, const Vec3& p) {
  constexpr float kMargin = 0.05f;
  for (uint32_t b = 0; b < level.NumBrushes; ++b) {
    const KXBSP_Brush& brush = level.Brushes[b];
    // Brushes with either bit on their texture, and those with a sky shader below, do not count as
    // solid. This choice has to agree with the collision's, or the walk test would report brushes
    // it is allowed to enter.
    if (uint32_t(level.Textures[brush.Texture].SurfaceFlags) & (0x80u | 0x400u)) continue;
    const int32_t shader = level.TextureShaders ? level.TextureShaders[brush.Texture] : KXBSP_NO_SHADER;
    if (shader >= 0 && KXBSP_Globals.Shaders[shader].Record &&
        (KXBSP_Globals.Shaders[shader].Record->Flags & KXBSP_SHADER_SKY))
      continue;
    // Without this a brush with no sides would contain every point, as the loop would find no
    // plane to rule it out.
    bool inside = brush.NumSides > 0;
    for (int32_t s = 0; s < brush.NumSides && inside; ++s) {
      const KXBSP_Plane& plane = level.Planes[level.BrushSides[brush.FirstSide + s].Plane];
      const float d = plane.Normal[0] * p[0] + plane.Normal[1] * p[1] + plane.Normal[2] * p[2] - plane.Distance;
      // The point must lie behind every plane by more than the margin. For normal (1, 0, 0) and
      // distance 64, x = 63.9 gives -0.1 and is inside, while 63.97 gives -0.03 and counts as
      // touching.
      inside = d < -kMargin;
    }
    if (inside) return true;
  }
  return false;
}

TEST_P(BspRealMaps, WalksFromThePlayerStartsNeverEndInABrush) {
  ASSERT_NO_FATAL_FAILURE(Convert());
  const std::vector<Vec3> starts = PlayerStarts(map_);
  ASSERT_FALSE(starts.empty());
  entity_ = KXBSP_CreateEntity(level_);
  ASSERT_NE(entity_, nullptr);
  constexpr float kBox[6] = {-16, -16, -32, 16, 16, 32};
  // A fixed seed, so a failing walk comes back on the next run.
  std::mt19937 random(4937);
  std::uniform_real_distribution<float> across(-160, 160), up(-48, 48);
  int moves = 0;
  for (const Vec3& start : starts) {
    // A walk that begins inside a brush would say nothing about the collision.
    if (InsideABrush(*level_, start)) continue;
    Vec3 at = start;  // level axes
    for (int i = 0; i < 60; ++i) {
      // Braces evaluate from left to right, which fixes the order of the random draws.
      const Vec3 to{at[0] + across(random), at[1] + across(random), at[2] + up(random)};
      // Goes in as the target and comes back as the point reached, which is then turned back into
      // level axes.
      float end[3] = {to[0], to[2], to[1]};  // engine axes: x, up, y
      const float from[3] = {at[0], at[2], at[1]};
      KXBSP_CollisionCheck(entity_, from, end, kBox, 24);
      const Vec3 reached{end[0], end[2], end[1]};
      ASSERT_FALSE(InsideABrush(*level_, reached))
          << "(" << at[0] << ", " << at[1] << ", " << at[2] << ") to (" << to[0] << ", " << to[1] << ", " << to[2]
          << ") ended at (" << reached[0] << ", " << reached[1] << ", " << reached[2] << ")";
      // Each move starts where the last one ended, so the walk gets away from the start and meets
      // places that collision itself led to.
      at = reached;
      ++moves;
    }
  }
  // A start gives 60 moves, so at least two usable starts are needed.
  EXPECT_GT(moves, 100);
}

// One frame drawn from the active camera on a background of the colour.
std::vector<uint32_t> Frame(KXBSP_Entity* entity, uint32_t background) {
  IDirect3DDevice8* d = KX_Globals.Device;
  // Depth is cleared along with colour, or the previous frame's depths would hide this one's
  // faces.
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
  KXBSP_RenderEntity(entity);
  std::vector<uint32_t> pixels;
  UINT width = 0, height = 0;
  // Not an assertion that returns, because those need a function without a result.
  EXPECT_TRUE(kxp::d3dtest::ReadPixels(d, pixels, width, height));
  return pixels;
}

TEST_P(BspRealMaps, ThePlayerStartsSeeWallsEverywhereAndVisibilityCullsNothingSeen) {
  ASSERT_NO_FATAL_FAILURE(Convert());
  const std::vector<Vec3> starts = PlayerStarts(map_);
  ASSERT_FALSE(starts.empty());
  entity_ = KXBSP_CreateEntity(level_);
  KX_SetD3DPipeline(1);
  KX_Globals.Device->SetRenderState(D3DRS_ZENABLE, TRUE);
  KX_Globals.Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  KX_Camera* camera = KX_AllocCamera();
  KX_InitializeCamera(camera);
  // 90 degrees with a square aspect, so the four angles below together look all the way round.
  camera->FOV = float(M_PI / 2);
  camera->Aspect = 1.0f;
  camera->Near = 1.0f;
  camera->Far = 100000.0f;
  // This frame serves only to learn the number of pixels.
  const int pixels = int(Frame(entity_, 0xFF000000).size());
  ASSERT_GT(pixels, 0);
  constexpr uint32_t kMagenta = 0xFFFF00FF;
  int views = 0;
  for (const Vec3& s : starts) {
    for (float angle : {0.0f, float(M_PI / 2), float(M_PI), float(3 * M_PI / 2)}) {
      // Engine axes: x, up, level y.
      KX_PositionCameraSource(camera, s[0], s[2], s[1]);
      KX_PositionCameraTarget(camera, s[0] + 100 * std::cos(angle), s[2], s[1] + 100 * std::sin(angle));
      KX_SetActiveCamera(camera);
      // Without pictures faces may draw black: a pixel is covered when two
      // backgrounds give it the same colour.
      const std::vector<uint32_t> culled = Frame(entity_, kMagenta);
      const std::vector<uint32_t> onBlack = Frame(entity_, 0xFF000000);
      int covered = 0;
      for (int i = 0; i < pixels; ++i) covered += culled[size_t(i)] == onBlack[size_t(i)];
      // Nine tenths in whole numbers: of 10,000 pixels at least 9,000 must be covered.
      EXPECT_GE(covered * 10, pixels * 9) << KXBSP_Globals.FacesDrawn << " faces drawn, start (" << s[0] << ", " << s[1] << ", " << s[2] << ") angle " << angle;
      // Every cluster seeing every other: what visibility hid was out of sight.
      const uint32_t units = level_->NumVisibilityUnits;
      // Zero units turn the visibility test off for one frame. The count is put back at once,
      // since the next view needs it for its culled picture.
      level_->NumVisibilityUnits = 0;
      const std::vector<uint32_t> all = Frame(entity_, kMagenta);
      level_->NumVisibilityUnits = units;
      int changed = 0;
      for (int i = 0; i < pixels; ++i) changed += culled[size_t(i)] != all[size_t(i)];
      // Less than one pixel in 200 may differ, so at most 49 of 10,000. Both frames have the same
      // background, so a face wrongly hidden shows as a change.
      EXPECT_LT(changed * 200, pixels) << "start (" << s[0] << ", " << s[1] << ", " << s[2] << ") angle " << angle;
      ++views;
    }
  }
  // Cleared before the camera is freed, so the global does not keep a pointer to it.
  KX_Globals.ActiveCamera = nullptr;
  KX_FreeCamera(camera);
  EXPECT_GT(views, 0);
}

// Runs each test once for each map. The name gives the path inside the package and the archive's
// name, and the patch test compares it with "ps37ctf".
INSTANTIATE_TEST_SUITE_P(Maps, BspRealMaps, ::testing::Values("ps37ctf", "oa_ctf2"));

}  // namespace
