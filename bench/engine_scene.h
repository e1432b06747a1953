// What the engine-drawing benchmarks set up on both sides alike: a method
// that shows the lit vertex colour, plain materials drawn with it, the
// engine's close, and, for the peer, one converted chunk's vertex and index
// data in OpenGL buffers.
#pragma once

#include <cstdio>

#include <windows.h>

#include <d3d8.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_Light.h"
#include "KX_Material.h"
#include "KX_RenderMethods.h"
#include "KX_TnL.h"
#include "KX_VertexBuffer.h"

namespace benchscene {

constexpr int32_t kShowDiffuseMethod = 250;  // an id no engine method uses

// Shows the lit vertex colour and alpha, as a plain coloured method does.
inline void ShowDiffuse() {
  IDirect3DDevice8* d = KX_Globals.Device;
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

inline void RegisterShowDiffuse() { KX_LightMethod[kShowDiffuseMethod] = ShowDiffuse; }

// An opaque untextured material of the colour drawn by ShowDiffuse; its
// index in the material table.
inline int32_t AddPlainMaterial(const char* name, float red, float green, float blue) {
  KX_Material m{};
  std::snprintf(m.Name, sizeof m.Name, "%s", name);
  m.Method = kShowDiffuseMethod;
  m.Texture = -1;
  for (int32_t& t : m.StageTextures) t = -1;
  m.Color[0] = red, m.Color[1] = green, m.Color[2] = blue;
  m.Alpha = 255;
  return KX_AddMaterial(&m);
}

// Frees the scene lights and the materials, shuts the engine down and
// closes its window: the end of a scene opened by benchpeer::OpenEngineScreen.
inline void CloseEngineScreen(HWND window) {
  if (KX_Globals.SceneLights.LightArray) KX_FreeLights(&KX_Globals.SceneLights);
  KX_DeleteAllMaterials();
  KX_ShutDown();
  if (window) DestroyWindow(window);
}

// A converted chunk's vertices and 16-bit indices copied into a vertex array
// of the current OpenGL context: position at location 0, normal at 1.
struct ChunkBuffers {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indices = 0;

  void Upload(const KX_TnLBuffer& chunk) {
    indices = chunk.IndexCount;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(chunk.VertexCount) * chunk.Stride,
                 KX_LockVertexBuffer(chunk.VertexBuffer), GL_STATIC_DRAW);
    KX_UnlockVertexBuffer(chunk.VertexBuffer);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(chunk.IndexCount) * 2, chunk.IndexCopy, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, GLsizei(chunk.Stride), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, GLsizei(chunk.Stride), reinterpret_cast<const void*>(12));
  }

  // In the context the buffers were made in.
  void Delete() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    vao = vbo = ibo = 0;
  }
};

}  // namespace benchscene
