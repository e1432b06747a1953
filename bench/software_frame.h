// The engine on an offscreen window with its mode set, a camera and one
// point light, and a grid of small faces facing the viewer: the scene the
// software-path benchmarks draw.
#pragma once

#include <vector>

#include <windows.h>

#include <d3d8.h>

#include "KX_Camera.h"
#include "KX_Clip.h"
#include "KX_D3D.h"
#include "KX_Device.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_Texture.h"
#include "gl_peer.h"

struct SoftwareFrameScene {
  static constexpr float kNear = 1, kFar = 1000;

  bool ok = false;
  HWND window = nullptr;
  KX_Camera* camera = nullptr;
  int width = 0, height = 0;
  std::vector<KX_Vertex> vertices;
  std::vector<KX_TransformedVertex> drawn;
  std::vector<KX_Face> faces;
  KX_Light light{};

  // Starts the engine for at most maxFaces stored triangles; ok stays false
  // without a device.
  SoftwareFrameScene(const char* name, int w, int h, int maxFaces) : width(w), height(h) {
    if (!benchpeer::OpenEngineScreen(name, w, h, maxFaces, &window)) return;
    KX_Viewport& vp = KX_Globals.Viewport;
    vp.Width = float(w), vp.Height = float(h);
    vp.CentreX = vp.HalfWidth = w / 2.0f;
    vp.CentreY = vp.HalfHeight = h / 2.0f;
    camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    camera->Near = kNear, camera->Far = kFar;
    KX_Globals.ActiveCamera = camera;
    KX_Globals.Device->SetRenderState(D3DRS_ZENABLE, FALSE);

    light.Type = KX_LIGHT_POINT;
    light.On = 1;
    light.LightColor[0] = light.LightColor[1] = light.LightColor[2] = 1;
    light.Falloff = 500;
    light.Step = 0.002f;
    light.ViewPosition[2] = 50;
    ok = true;
  }

  // count faces of the material at depth 100 in a grid; with clippedEvery
  // above 0 every such face reaches past the left side of the view.
  void BuildFaces(int count, uint16_t material, int clippedEvery = 0) {
    vertices.resize(3 * size_t(count));
    drawn.resize(3 * size_t(count));
    faces.resize(size_t(count));
    for (int f = 0; f < count; ++f) {
      const float z = 100;
      float x = -90 + float(f % 60) * 3, y = 70 - float(f / 60 % 50) * 3;
      if (clippedEvery > 0 && f % clippedEvery == 0) x = -105;  // half outside x = -z
      const float corner[3][3] = {{x, y, z}, {x + 8, y, z}, {x, y - 8, z}};
      const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
      KX_Face& face = faces[f];
      face.Material = material;
      for (int i = 0; i < 3; ++i) {
        KX_TransformedVertex& v = drawn[3 * f + i];
        v.ViewX = corner[i][0], v.ViewY = corner[i][1], v.ViewZ = corner[i][2];
        KX_ComputeVertexOutcode(&v, &kFar);
        v.Rhw = v.InvZ;
        if (v.Outcode == 0) {
          v.ScreenX = width / 2.0f + width / 2.0f * v.ViewX * v.InvZ;
          v.ScreenY = height / 2.0f - height / 2.0f * v.ViewY * v.InvZ;
        }
        vertices[3 * f + i].Normal[2] = -1024;
        vertices[3 * f + i].Transformed = &v;
        face.Corners[i] = &vertices[3 * f + i];
        face.CornerIndex[i] = 3 * f + i;
        face.U[i] = uv[i][0], face.V[i] = uv[i][1];
      }
    }
  }

  // cols x rows squares of two faces each on shared corners at depth 100,
  // over the same part of the view as BuildFaces' grid: a model's surface,
  // where no two faces cover one pixel.
  void BuildMesh(int cols, int rows, uint16_t material) {
    const int row = cols + 1;
    vertices.assign(size_t(row) * size_t(rows + 1), KX_Vertex{});
    drawn.assign(vertices.size(), KX_TransformedVertex{});
    faces.clear();
    for (int j = 0; j <= rows; ++j)
      for (int i = 0; i <= cols; ++i) {
        const size_t n = size_t(j) * size_t(row) + size_t(i);
        KX_TransformedVertex& v = drawn[n];
        v.ViewX = -90 + 180.0f * float(i) / float(cols);
        v.ViewY = 70 - 140.0f * float(j) / float(rows);
        v.ViewZ = 100;
        KX_ComputeVertexOutcode(&v, &kFar);
        v.Rhw = v.InvZ;
        v.ScreenX = width / 2.0f + width / 2.0f * v.ViewX * v.InvZ;
        v.ScreenY = height / 2.0f - height / 2.0f * v.ViewY * v.InvZ;
        vertices[n].Normal[2] = -1024;
        vertices[n].Transformed = &v;
      }
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < cols; ++i) {
        const int tl = j * row + i, tr = tl + 1, bl = tl + row, br = bl + 1;
        const int corners[2][3] = {{tl, tr, bl}, {tr, br, bl}};
        const float uv[2][3][2] = {{{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}};
        for (int t = 0; t < 2; ++t) {
          KX_Face face{};
          face.Material = material;
          for (int k = 0; k < 3; ++k) {
            face.Corners[k] = &vertices[size_t(corners[t][k])];
            face.CornerIndex[k] = corners[t][k];
            face.U[k] = uv[t][k][0], face.V[k] = uv[t][k][1];
          }
          faces.push_back(face);
        }
      }
  }

  // Lights the scene as the transform leaves it for a frame.
  void StartFrame() {
    for (KX_TransformedVertex& v : drawn) v.LitMaterial = 0xFBFF;
    KX_NewFrame();
    KX_Globals.SceneLights = {1, 1, &light};
  }

  ~SoftwareFrameScene() {
    if (camera) {
      KX_Globals.ActiveCamera = nullptr;
      KX_FreeCamera(camera);
    }
    KX_DeleteAllMaterials();
    KX_DeleteAllTextures();
    KX_ShutDown();
    if (window) DestroyWindow(window);
  }
};
