// The scene model's tests: the engine's records saved and restored around
// each case, the maths procedures chosen, a 640 x 480 viewport, and a builder
// of small objects from vertex and face lists.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "KX_Camera.h"
#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Input.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Transform.h"

// One segment of a test object: vertex positions and faces by vertex index.
struct SegmentShape {
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<int, 3>> faces;
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedGlobals_ = new KX_GlobalsRecord(KX_Globals);
    savedSettings_ = KX_Settings;
    savedInput_ = KX_InputGlobals;
    KX_InitializeMath();
    KX_MatrixIdentity(KX_Globals.SceneMatrix);
    KX_MatrixIdentity(KX_Globals.ViewMatrix);
    SetViewport(640, 480);
    KX_Globals.LODLevel = 1.0f;
  }

  void TearDown() override {
    if (camera_) KX_FreeCamera(camera_);
    KX_Globals = *savedGlobals_;
    delete savedGlobals_;
    KX_Settings = savedSettings_;
    KX_InputGlobals = savedInput_;
  }

 public:
  static void SetViewport(int w, int h) {
    KX_Viewport& vp = KX_Globals.Viewport;
    vp.Width = float(w);
    vp.Height = float(h);
    vp.CentreX = w / 2.0f;
    vp.CentreY = h / 2.0f;
    vp.HalfWidth = w / 2.0f;
    vp.HalfHeight = h / 2.0f;
    vp.X1 = 0;
    vp.Y1 = 0;
    vp.X2 = w - 1;
    vp.Y2 = h - 1;
  }

  // An object built as the model readers build one: every array from the
  // engine allocator, corners by pointer and index, identity segment matrices.
  static KX_Object* BuildObject(const std::vector<SegmentShape>& shapes) {
    KX_Object* object = KX_AllocObject();
    object->NumSegments = int32_t(shapes.size());
    object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment) * shapes.size()));
    object->LastFrame = -1;
    for (size_t s = 0; s < shapes.size(); ++s) {
      KX_Segment& seg = object->Segments[s];
      seg.Number = int32_t(s);
      seg.Flags = KX_SEGMENT_NEW;
      KX_MatrixIdentity(seg.Matrix);
      const auto& shape = shapes[s];
      seg.NumVertices = int32_t(shape.vertices.size());
      seg.NumFaces = int32_t(shape.faces.size());
      seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * shape.vertices.size()));
      seg.Transformed =
          static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * shape.vertices.size()));
      seg.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * shape.faces.size()));
      for (size_t v = 0; v < shape.vertices.size(); ++v) {
        std::memcpy(seg.Vertices[v].Position, shape.vertices[v].data(), sizeof(float) * 3);
        seg.Vertices[v].Transformed = &seg.Transformed[v];
      }
      for (size_t f = 0; f < shape.faces.size(); ++f)
        for (int c = 0; c < 3; ++c) {
          seg.Faces[f].CornerIndex[c] = shape.faces[f][c];
          seg.Faces[f].Corners[c] = &seg.Vertices[shape.faces[f][c]];
        }
    }
    return object;
  }


 protected:
  // A camera activated as the game does: defaults, then the given eye and target.
  KX_Camera* ActivateCamera(std::array<float, 3> source, std::array<float, 3> target, float nearDistance = 10.0f,
                            float farDistance = 65535.0f) {
    camera_ = KX_AllocCamera();
    KX_InitializeCamera(camera_);
    camera_->Mode = KX_CAMERA_TARGET;
    KX_PositionCameraSource(camera_, source[0], source[1], source[2]);
    KX_PositionCameraTarget(camera_, target[0], target[1], target[2]);
    camera_->Near = nearDistance;
    camera_->Far = farDistance;
    KX_SetActiveCamera(camera_);
    return camera_;
  }

  void FreeCamera() {
    KX_FreeCamera(camera_);
    camera_ = nullptr;
  }

  KX_Camera* camera_ = nullptr;

 private:
  KX_GlobalsRecord* savedGlobals_ = nullptr;
  KX_SettingsRecord savedSettings_{};
  KX_InputGlobalsRecord savedInput_{};
};
