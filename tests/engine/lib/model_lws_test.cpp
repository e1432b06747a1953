// The LightWave scene reader: objects, null objects, motion keys and their
// rotations, pivots, parents, loops and the camera from hand-written scenes;
// the package's scenes; the exit paths and damaged key lines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "KX_Memory.h"
#include "KX_SceneFiles.h"
#include "KX_TnL.h"
#include "model_fixture.h"
#include "model_lwo_bytes.h"

using namespace kxtest::byteslwo;

namespace {

void WriteText(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

void WriteBox() {
  WriteFile("box.lwo", Form("LWO2", {Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), Polygons({{0, 1, 2, 3}})}));
}

const char kScene[] = R"(LWSC
1

FirstFrame 1
LastFrame 60

LoadObject "box.lwo"  
ObjectMotion (unnamed)
  9
  2
  1 2 3 0 0 0 1 1 1
  0 1 0.5 0.25 0.125
  0 0 0 90 0 0 2 2 2
  30 0 0 0 0
EndBehavior 2
ShadowOptions 7

AddNullObject Null
ObjectMotion (unnamed)
  9
  1
  0 0 0 0 0 0 1 1 1
  0 0 0 0 0
ParentObject 1
PivotPoint 1 1 1
ShadowOptions 7

LoadObject box.lwo
ObjectMotion
  9
  1
  0 0 0 90 90 0 1 1 1
  0 0 0 0 0
ParentObject 1
ShadowOptions 7

ShowCamera 1
CameraMotion (unnamed)
  6
  1
  4 5 6 0 0 0
  0 1 0 0 0
EndBehavior 2
TargetObject 2
)";

void ExpectQuaternion(const float* q, float x, float y, float z, float w) {
  EXPECT_NEAR(q[0], x, 1e-5);
  EXPECT_NEAR(q[1], y, 1e-5);
  EXPECT_NEAR(q[2], z, 1e-5);
  EXPECT_NEAR(q[3], w, 1e-5);
}

}  // namespace

class ModelLwsTest : public ModelTest {};

TEST_F(ModelLwsTest, ObjectsBecomeSegmentsWithKeysPivotsParentsAndTheCamera) {
  WriteBox();
  WriteText("s.lws", kScene);
  KX_Object* o = KX_LoadLWS("s.lws", 2.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->Name, "s.lws");
  EXPECT_EQ(o->LastFrame, 60);
  ASSERT_EQ(o->NumSegments, 3);
  const KX_Segment &box = o->Segments[0], &null = o->Segments[1], &second = o->Segments[2];
  EXPECT_STREQ(box.Name, "box.lwo");
  EXPECT_STREQ(null.Name, "Null");
  EXPECT_EQ(second.Number, 2);
  EXPECT_EQ(box.NumFaces, 2);
  EXPECT_EQ(null.NumFaces, 0);
  EXPECT_EQ(null.NumVertices, 1);
  EXPECT_NE(box.Vertices, second.Vertices);  // nothing shared between segments
  // Keys: position times scale, linear flag, timing copied to all three tracks.
  ASSERT_EQ(box.NumPosKeys, 2);
  EXPECT_FLOAT_EQ(box.PosKeys[0].Value[0], 2.0f);
  EXPECT_FLOAT_EQ(box.PosKeys[0].Value[2], 6.0f);
  EXPECT_EQ(box.PosKeys[0].Flags, 0x80);
  EXPECT_EQ(box.RotKeys[0].Flags, 0x80);
  EXPECT_FLOAT_EQ(box.ScaleKeys[0].Tension, 0.5f);
  EXPECT_FLOAT_EQ(box.RotKeys[0].Bias, 0.125f);
  EXPECT_EQ(box.PosKeys[1].Flags, 0);
  EXPECT_EQ(box.ScaleKeys[1].Frame, 30);
  EXPECT_FLOAT_EQ(box.ScaleKeys[1].Value[1], 2.0f);
  EXPECT_FLOAT_EQ(box.Matrix[12], 2.0f);
  EXPECT_TRUE(box.Flags & KX_SEGMENT_LOOP);
  // Heading 0 then 90: no rotation, then -90 degrees about y.
  const float h = std::sqrt(0.5f);
  ExpectQuaternion(box.RotKeys[0].Relative, 0, 0, 0, 1);
  ExpectQuaternion(box.RotKeys[1].Relative, 0, -h, 0, h);
  // Heading and pitch 90 together: the pitch axis (1, 0, 0) turned by the
  // heading is (0, 0, -1); (0, -h, 0, h) x (0, 0, h, h) by Hamilton's rule.
  ExpectQuaternion(second.RotKeys[0].Relative, -0.5f, -0.5f, 0.5f, 0.5f);
  // The pivot, times scale, moves the first key's translation.
  EXPECT_FLOAT_EQ(null.Pivot[0], 2.0f);
  EXPECT_FLOAT_EQ(null.Matrix[12], -2.0f);
  // Parents linked after the file: both later objects under the first.
  EXPECT_EQ(box.Child, &null);
  EXPECT_EQ(null.Sibling, &second);
  EXPECT_EQ(second.Parent, &box);
  EXPECT_TRUE(null.Flags & KX_SEGMENT_CHILD);
  EXPECT_EQ(box.Parent, nullptr);
  // The camera.
  KX_Camera* cam = KX_GetFirstCamera();
  ASSERT_NE(cam, nullptr);
  ASSERT_EQ(cam->NumKeys, 1);
  EXPECT_FLOAT_EQ(cam->Keys[0].Source[1], 10.0f);
  EXPECT_FLOAT_EQ(cam->Keys[0].FOV, 1.0471976f);
  EXPECT_EQ(cam->Keys[0].Flags, 0x80);
  EXPECT_EQ(cam->TargetSegment, 1);
  EXPECT_EQ(cam->Mode & (1 | 4 | 8), 1 | 4 | 8);
  EXPECT_EQ(KX_Globals.D3DPipeline, 0);
  KX_FreeObject(o);
}

TEST_F(ModelLwsTest, MissingObjectsAndLayerLinesTakeTheExitPath) {
  EXPECT_EQ(KX_LoadLWS("absent.lws", 1.0f, 0), nullptr);
  EXPECT_TRUE(Exits().empty());
  WriteBox();
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"LoadObject nothere.lwo", "Cannot find nothere.lwo.\n"},
      // The keyword matches over its length: the path starts after one more character.
      {"LoadObjectLayer 1 box.lwo", "Cannot find ayer 1 box.lwo.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Exits().clear();
    WriteText("x.lws", std::string("LWSC\nFirstFrame 0\nLastFrame 9\n") + c.line + "\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(KX_LoadLWS("x.lws", 1.0f, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(Exits(), std::vector<int32_t>{1});
    EXPECT_EQ(KX_Globals.D3DPipeline, 0);
  }
  KX_ModelExitHook = nullptr;
  EXPECT_EXIT(KX_LoadLWS("x.lws", 1.0f, 0), testing::ExitedWithCode(1), "");
}

TEST_F(ModelLwsTest, DamagedLinesReadAsZeroAndBadNumbersLinkNothing) {
  const struct {
    const char* what;
    const char* scene;
    int segments;
    int keys;
  } cases[] = {
      {"objects before the frames and no frames at all",
       "AddNullObject a\nObjectMotion\n9\n0\nAddNullObject b\nObjectMotion\n9\n0\nFirstFrame 0\n"
       "AddNullObject c\nObjectMotion\n9\n0\n",
       3, 0},
      {"key lines missing numbers", "AddNullObject a\nObjectMotion\n9\n2\n1 2\n\n\n\n", 1, 2},
      {"negative key count", "AddNullObject a\nObjectMotion\n9\n-5\n", 1, 0},
      {"huge key count", "AddNullObject a\nObjectMotion\n9\n2000000000\n1 2 3\n0\n", 1, 4},
      {"the least parent number", "AddNullObject a\nObjectMotion\n9\n0\nParentObject -2147483648\n", 1, 0},
      {"parents out of range, to self and in a cycle",
       "AddNullObject a\nObjectMotion\n9\n0\nParentObject 0\nAddNullObject b\nObjectMotion\n9\n0\nParentObject 2\n"
       "AddNullObject c\nObjectMotion\n9\n0\nParentObject 4\nAddNullObject d\nObjectMotion\n9\n0\nParentObject 5\n"
       "AddNullObject e\nObjectMotion\n9\n0\nParentObject 4\nShadowOptions\nShowCamera\nCameraMotion\n6\n-1\nTargetObject 99\n",
       5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText("d.lws", c.scene);
    KX_Object* o = KX_LoadLWS("d.lws", 1.0f, 0);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->NumSegments, c.segments);
    const KX_Segment& a = o->Segments[0];
    EXPECT_LE(a.NumPosKeys, c.keys);
    if (c.keys == 2) {
      EXPECT_FLOAT_EQ(a.PosKeys[0].Value[1], 2.0f);
      EXPECT_FLOAT_EQ(a.PosKeys[0].Value[2], 0.0f);
      EXPECT_EQ(a.PosKeys[1].Frame, 0);
    }
    for (int32_t i = 0; i < o->NumSegments; ++i) {
      int depth = 0;
      for (const KX_Segment* s = o->Segments[i].Parent; s && depth <= o->NumSegments; s = s->Parent) ++depth;
      EXPECT_LE(depth, o->NumSegments) << "a loop above segment " << i;
    }
    if (c.segments == 5) {
      EXPECT_EQ(o->Segments[0].Parent, nullptr);  // 0: no object
      EXPECT_EQ(o->Segments[1].Parent, nullptr);  // itself
      // d under e and e under d: the first linked wins, the second would loop.
      EXPECT_EQ(o->Segments[3].Parent, &o->Segments[4]);
      EXPECT_EQ(o->Segments[4].Parent, nullptr);
      KX_Camera* cam = KX_GetFirstCamera();
      ASSERT_NE(cam, nullptr);
      EXPECT_EQ(cam->NumKeys, 0);
      EXPECT_EQ(cam->Mode & 4, 0);
    }
    KX_FreeObject(o);
    while (KX_Camera* cam = KX_GetFirstCamera()) KX_DeleteCamera(cam);
  }
}

// Each "ShowCamera" empties the list for its camera: a camera an earlier one
// of the scene made is freed, one listed before the load is left to its maker.
TEST_F(ModelLwsTest, EachCameraReplacesTheListAndTheScenesOwnAreFreed) {
  KX_Camera* before = KX_AllocCamera();
  KX_InitializeCamera(before);
  KX_AddCamera(before);
  WriteText("c.lws",
            "AddNullObject a\nObjectMotion\n9\n0\nShadowOptions\n"
            "ShowCamera\nCameraMotion\n6\n0\nTargetObject 1\n"
            "ShowCamera\nCameraMotion\n6\n1\n1 2 3\n0 0 0 0 0\nTargetObject 1\n"
            "ShowCamera\nCameraMotion\n6\n2\n1 2 3\n0 0 0 0 0\n4 5 6\n10 0 0 0 0\nTargetObject 1\n");
  DebugMemory = 1;  // every block of the load tracked, so what is left over shows
  KX_Object* o = KX_LoadLWS("c.lws", 1.0f, 0);
  ASSERT_NE(o, nullptr);
  KX_Camera* cam = KX_GetFirstCamera();
  ASSERT_NE(cam, nullptr);
  ASSERT_NE(cam, before);
  EXPECT_EQ(cam->NumKeys, 2);
  EXPECT_EQ(cam->Next, nullptr);
  EXPECT_EQ(before->Next, nullptr);  // still the test's, untouched
  KX_FreeObject(o);
  KX_DeleteCamera(cam);
  KX_DumpMemoryLog();
  DebugMemory = 0;
  KX_FreeCamera(before);
  std::ifstream log("mem.log");
  const std::string dump((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(dump.find("Total pointers allocated:  0\n"), std::string::npos) << dump;
}

// --- The package's scenes ---

namespace {
const char kScenes[] = "/usr/share/assimp/models/LWS";
}

TEST_F(ModelLwsTest, PackageVersionTwoSceneLoadsAndLayerScenesExit) {
  if (!std::filesystem::exists(kScenes)) GTEST_SKIP() << "assimp-testmodels is not installed";
  namespace fs = std::filesystem;
  fs::copy_file(fs::path(kScenes) / "simple_cube.lwo", "simple_cube.lwo");
  fs::copy_file(fs::path(kScenes) / "move_x_oldformat_56.lws", "old.lws");
  KX_Object* o = KX_LoadLWS("old.lws", 1.0f, KX_MODEL_NO_TEXTURES);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->NumSegments, 1);
  EXPECT_GT(o->Segments[0].NumFaces, 0);
  EXPECT_EQ(o->LastFrame, 60);
  const KX_Segment& s = o->Segments[0];
  for (int32_t k = 0; k < s.NumPosKeys; ++k)
    for (float v : s.PosKeys[k].Value) EXPECT_TRUE(std::isfinite(v));
  KX_FreeObject(o);
  EXPECT_TRUE(Exits().empty());

  KX_ModelExitHook = nullptr;
  fs::copy_file(fs::path(kScenes) / "move_x.lws", "layer.lws");
  EXPECT_EXIT(KX_LoadLWS("layer.lws", 1.0f, KX_MODEL_NO_TEXTURES), testing::ExitedWithCode(1), "");
}
