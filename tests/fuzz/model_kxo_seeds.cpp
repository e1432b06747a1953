// Seeds for the KXO target: objects saved by the engine's own writer (a keyed
// two-segment object over named materials and texture records whose materials
// name a vertex and a pixel shader, in the mode that writes what the faces use
// and in the one that writes everything, a single triangle, and a grid of a
// real model's size).
#include <cstdlib>
#include <cstring>

#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_PixelShader.h"
#include "KX_ProgressiveMesh.h"
#include "KX_Texture.h"
#include "KX_VertexShader.h"
#include "fuzz_input.h"
#include "kxo_seed.h"

namespace {

char* Copy(const char* text) {
  char* s = static_cast<char*>(KX_malloc(std::strlen(text) + 1));
  std::strcpy(s, text);
  return s;
}

// A segment of a fan of n triangles around vertex 0, all of one material.
void MakeFan(KX_Segment& seg, const char* name, int32_t n, uint16_t material) {
  seg.Name = Copy(name);
  seg.NumVertices = n + 2;
  seg.NumFaces = n;
  seg.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * size_t(n + 2)));
  seg.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex) * size_t(n + 2)));
  seg.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * size_t(n)));
  for (int32_t v = 0; v < n + 2; ++v) {
    seg.Vertices[v].Position[0] = float(v % 3);
    seg.Vertices[v].Position[2] = float(v / 3) + 0.25f * float(v);
    seg.Vertices[v].Normal[1] = 1024;
    seg.Vertices[v].Transformed = &seg.Transformed[v];
  }
  for (int32_t f = 0; f < n; ++f) {
    KX_Face& face = seg.Faces[f];
    face.Material = material;
    const int32_t corners[3] = {0, f + 1, f + 2};
    for (int c = 0; c < 3; ++c) {
      face.CornerIndex[c] = corners[c];
      face.Corners[c] = &seg.Vertices[corners[c]];
      face.U[c] = 0.5f * float(c);
      face.V[c] = 0.25f * float(c);
    }
  }
  seg.Matrix[0] = seg.Matrix[5] = seg.Matrix[10] = seg.Matrix[15] = 1;
}

char* CopyText(const char* text) {  // the shader lists free with free()
  char* s = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  std::strcpy(s, text);
  return s;
}

// Shader records as a caller fills them; no device exists, so none is made.
void AddShaders() {
  KX_VertexShader* v = KX_AllocateVertexShader();
  std::strcpy(v->Name, "morph");
  v->Source = CopyText("vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v2\n");
  v->SourceLength = int32_t(std::strlen(v->Source) + 1);
  v->DeclarationText = CopyText("STREAM 0\nREG 0 FLOAT3\nREG 1 FLOAT3\nREG 2 D3DCOLOR\nEND\n");
  v->DeclarationLength = int32_t(std::strlen(v->DeclarationText) + 1);
  v->Kind = 1;
  v->NumConstants = 1;
  v->Constants = static_cast<KX_ShaderConstant*>(std::calloc(1, sizeof(KX_ShaderConstant)));
  v->Constants[0].Kind = 26;
  std::strcpy(v->Constants[0].Name, "wvp");
  KX_PixelShader* p = KX_AllocatePixelShader();
  std::strcpy(p->Name, "tint");
  p->Source = CopyText("ps.1.1\nmov r0, v0\n");
  p->SourceLength = int32_t(std::strlen(p->Source) + 1);
}

KX_Object* MakeObject(int32_t segments) {
  KX_Object* object = KX_AllocObject();
  object->Name = Copy("seed");
  object->NumSegments = segments;
  object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment) * size_t(segments)));
  for (int32_t s = 0; s < segments; ++s) MakeFan(object->Segments[s], s ? "child" : "root", 2 + s, uint16_t(s));
  return object;
}

}  // namespace

void KxFuzzMakeSeeds() {
  kxfuzz::StartEngineOnce();
  // Texture records as the table holds them; the writer reads only their fields.
  KX_AllocTextures(2);
  KX_Globals.Textures[0].Name = Copy("stone.tga");
  KX_Globals.Textures[1].Name = Copy("wood.tga");
  KX_AllocMaterials(2);
  for (int32_t m = 0; m < 2; ++m) {
    KX_Material& r = KX_Globals.MaterialTable[m];
    std::strcpy(r.Name, m ? "wood" : "stone");
    r.Texture = m;
    r.StageTextures[0] = 1 - m;
    r.TexLayers = 2;
    r.Alpha = 255;
    std::strcpy(r.VertexShaderName, "morph");
    if (m == 0) std::strcpy(r.PixelShaderName, "tint");
  }
  AddShaders();
  KX_Object* object = MakeObject(2);
  KX_Segment& root = object->Segments[0];
  KX_Segment& child = object->Segments[1];
  root.Child = &child;
  child.Parent = &root;
  root.NumUVSets = 1;
  root.UVSets[0] = static_cast<float*>(KX_malloc(sizeof(float) * 6 * size_t(root.NumFaces)));
  for (int32_t i = 0; i < 6 * root.NumFaces; ++i) root.UVSets[0][i] = 0.125f * float(i);
  root.NumRotKeys = 1;
  root.RotKeys = static_cast<KX_RotKey*>(KX_malloc(sizeof(KX_RotKey)));
  root.RotKeys[0].Relative[3] = 1;
  child.NumPosKeys = 2;
  child.PosKeys = static_cast<KX_VectorKey*>(KX_malloc(sizeof(KX_VectorKey) * 2));
  child.PosKeys[1].Frame = 10;
  child.NumScaleKeys = 1;
  child.ScaleKeys = static_cast<KX_VectorKey*>(KX_malloc(sizeof(KX_VectorKey)));
  KX_CalculateProgressiveMapping(object);
  KX_Camera* camera = KX_AllocCamera();
  KX_InitializeCamera(camera);
  KX_AddCamera(camera);  // saved with its frame-0 key

  KX_SaveKXO("object.kxo", object, 0);
  KX_SaveKXO("everything.kxo", object, 6);
  KX_FreeObject(object);
  KX_DeleteCamera(camera);
  KX_Object* triangle = MakeObject(1);
  KX_SaveKXO("triangle.kxo", triangle, 0);
  KX_FreeObject(triangle);
  // A model's size: a grid of 30 x 30 cells over the two materials.
  KX_Object* grid = kxfuzz::MakeGridObject(1, 30, 30);
  KX_SaveKXO("grid.kxo", grid, 0);
  KX_FreeObject(grid);
  KX_DeleteAllMaterials();
  KX_DeleteAllTextures();
  KX_FreeAllVertexShaders();
  KX_FreeAllPixelShaders();
}
