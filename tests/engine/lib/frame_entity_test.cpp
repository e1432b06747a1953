// One whole frame of a transformed entity: opaque, culled, clipped and
// sorted translucent faces, read back from the device.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KX_Bounds.h"
#include "KX_Entity.h"
#include "KX_KXO.h"
#include "KX_Memory.h"
#include "datawriters/DataFile.h"
#include "frame_fixture.h"
#include "levelmake/EnvironmentPieces.h"
#include "levelmake/SquareModel.h"

namespace {

using FrameEntity = FrameTest;

using Point = std::array<float, 3>;
struct FaceShape {
  Point a, b, c;
  int32_t material;
};

// A one-segment object of the faces, built as the model readers build one.
KX_Object* BuildObject(const std::vector<FaceShape>& faces) {
  KX_Object* object = KX_AllocObject();
  object->NumSegments = 1;
  object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
  object->LastFrame = -1;
  KX_Segment& seg = object->Segments[0];
  KX_MatrixIdentity(seg.Matrix);
  seg.NumFaces = int32_t(faces.size());
  seg.NumVertices = 3 * seg.NumFaces;
  seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * seg.NumVertices));
  seg.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * seg.NumVertices));
  seg.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * seg.NumFaces));
  for (int32_t f = 0; f < seg.NumFaces; ++f) {
    const Point* corners[3] = {&faces[f].a, &faces[f].b, &faces[f].c};
    KX_Face& face = seg.Faces[f];
    face.Material = uint16_t(faces[f].material);
    for (int i = 0; i < 3; ++i) {
      KX_Vertex& v = seg.Vertices[3 * f + i];
      std::memcpy(v.Position, corners[i]->data(), sizeof(float) * 3);
      v.Transformed = &seg.Transformed[3 * f + i];
      face.Corners[i] = &v;
      face.CornerIndex[i] = 3 * f + i;
      face.Shade[i].Intensity = 1.0f;
    }
  }
  return object;
}

TEST_F(FrameEntity, OpaqueCulledClippedAndSortedTranslucentFaces) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  KX_Settings.PolygonSortMode = 3;
  camera_->Mode = KX_CAMERA_TARGET;
  KX_PositionCameraSource(camera_, 0, 0, -100);
  KX_PositionCameraTarget(camera_, 0, 0, 0);
  KX_SetCameraAspectRatio(camera_, 1.0f);
  KX_SetActiveCamera(camera_);

  const int32_t red = AddMaterial(2, 255, 0, 0), green = AddMaterial(2, 0, 255, 0);
  const int32_t blue = AddMaterial(2, 0, 0, 255);
  // Translucent, coloured by the shade of 1 on an ambient of 0.
  const int32_t glassFar = AddMaterial(71, 0, 255, 0, 128), glassNear = AddMaterial(71, 255, 0, 0, 128);
  KX_Object* object = BuildObject({
      // Upper left: opaque red, facing the camera.
      {{-40, 40, 0}, {-10, 40, 0}, {-40, 10, 0}, red},
      // Upper right: green, turned away.
      {{10, 40, 0}, {40, 10, 0}, {40, 40, 0}, green},
      // A floor below the camera running back past it: cut at the near plane.
      {{-500, -30, 300}, {500, -30, 300}, {0, -30, -300}, blue},
      // Middle right: two panes over each other, the nearer queued first.
      {{10, 5, -20}, {40, 5, -20}, {10, -20, -20}, glassNear},
      {{10, 5, 20}, {40, 5, 20}, {10, -20, 20}, glassFar},
  });
  KX_ObjectCalcBoundingBox(object);
  KX_Entity* entity = KX_CreateEntity(object, nullptr);
  ASSERT_NE(entity, nullptr);
  KX_TransformEntity(entity);
  const KX_Segment& seg = object->Segments[0];
  ASSERT_NE(seg.Flags & KX_SEGMENT_VISIBLE, 0u);
  ASSERT_EQ(seg.Transformed[8].Outcode & 0x20, 0x20);  // the floor's far corner is behind the camera

  Clear();
  KX_NewFrame();
  KX_RenderEntity(entity);
  EXPECT_EQ(KX_StatElementsDrawn(), 3);  // red and both panes; the floor is clipped, green culled
  KX_RenderFrame();

  // A pixel well inside each face's screen triangle.
  auto centre = [&](int f) {
    float x = 0, y = 0;
    for (int i = 0; i < 3; ++i) x += seg.Transformed[3 * f + i].ScreenX / 3, y += seg.Transformed[3 * f + i].ScreenY / 3;
    return Pixel(UINT(x), UINT(y));
  };
  EXPECT_EQ(centre(0), 0xFFFF0000);
  EXPECT_EQ(centre(1), kBlack);
  EXPECT_EQ(Pixel(kSize / 2, kSize - 2), 0xFF0000FF);
  // Far green first, then near red, each at alpha 128/255 over black.
  const double a = 128.0 / 255.0;
  const double g = 255 * a * (1 - a), r = 255 * a;
  const D3DCOLOR p = centre(3);
  EXPECT_NEAR(int((p >> 16) & 0xFF), r, 3);
  EXPECT_NEAR(int((p >> 8) & 0xFF), g, 3);

  KX_FreeEntity(entity);
  KX_FreeObject(object);
}

// The level writer's plain-colour models (boxes, blocks, domes, squares)
// drawn by the software path, as the game draws the objects it binds: each
// shows its material's colour, whatever light the scene has.
TEST_F(FrameEntity, LevelWriterModelsShowTheirColour) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  camera_->Mode = KX_CAMERA_TARGET;
  KX_PositionCameraSource(camera_, 0, 60, -60);
  KX_PositionCameraTarget(camera_, 0, 5, 0);
  KX_SetCameraAspectRatio(camera_, 1.0f);
  KX_SetActiveCamera(camera_);
  KX_Globals.D3DPipeline = 0;

  levelmake::ModelMaterial m;
  m.Method = 2;
  struct Case {
    const char* name;
    uint32_t rgb;
    std::function<kxdata::Bytes()> write;
  };
  const Case cases[] = {
      {"box", 0xC03030, [&] { return levelmake::StandingBoxModel(10, m); }},
      {"block", 0x3040C0, [&] { return levelmake::BlockModel(15, 10, 15, m); }},
      {"dome", 0x70A060, [&] { return levelmake::DomeModel(20, 4, 8, m); }},
      {"square", 0xE0E040, [&] { return levelmake::SquareKXOBytes(20, 0xE0E040, "square.work"); }},
  };
  for (const Case& c : cases) {
    m.Name = c.name;
    m.Rgb = c.rgb;
    const std::string file = std::string(c.name) + ".kxo";
    ASSERT_TRUE(kxdata::WriteBytes(file, c.write())) << c.name;
    KX_Object* object = KX_LoadKXO(file.c_str(), 0);
    ASSERT_NE(object, nullptr) << c.name;
    KX_Entity* entity = KX_CreateEntity(object, nullptr);
    KX_TransformEntity(entity);
    Clear();
    KX_NewFrame();
    KX_RenderEntity(entity);
    KX_RenderFrame();
    EXPECT_EQ(Pixel(kSize / 2, kSize / 2), 0xFF000000 | c.rgb) << c.name;
    KX_FreeEntity(entity);
    KX_FreeObject(object);
  }
}

}  // namespace
