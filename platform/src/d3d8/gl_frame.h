// A recorded OpenGL frame as the recorder (gl_recorder.cpp) writes it and the
// replayer (gl_replayer.cpp) plays it: the objects the frame found, as they
// were, and its calls as closures over a player that turns the recorded
// object names and uniform locations into the playing context's own.
#pragma once

#include "kxp/d3d_test.h"  // before OpenGL's headers, which define APIENTRY their own way

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kxp::d3d {

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// Bytes of `data` kept for a recorded frame: a large run the same as one
// kept before (a texture used by several frames) is shared.
Bytes KeepBytes(const void* data, size_t size);
// The active uniforms of a linked program on the current context, one for
// each array element, with their values when `values`.
std::vector<struct UniformValue> ActiveUniforms(GLuint program, bool values);
// Bytes a pixel rectangle of the layout takes in client memory under the
// given row length and alignment.
size_t ImageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint rowLength, GLint alignment);

// A uniform's element (arrays one per element) with its value.
struct UniformValue {
  std::string name;   // "c[3]" for an array's element
  GLint location;     // in the recorded program
  GLenum type;
  std::vector<float> floats;  // float, vector and matrix types
  std::vector<GLint> ints;    // int, bool and sampler types
};

struct TextureImage {
  GLenum target;  // GL_TEXTURE_2D or a cube face
  GLint level;
  GLint internal;
  GLsizei width, height;
  GLenum format, type;
  Bytes texels;
};
struct TextureSnapshot {
  GLuint name;
  GLenum target;  // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
  std::vector<TextureImage> images;
  std::vector<std::pair<GLenum, GLint>> params;
  float border[4];
};
struct BufferSnapshot {
  GLuint name;
  GLenum usage;
  Bytes bytes;  // null when the buffer has no storage
};
struct ShaderSnapshot {
  GLuint name;
  GLenum type;
  std::string source;
};
struct ProgramSnapshot {
  GLuint name;
  std::vector<ShaderSnapshot> shaders;  // as attached when it was linked
  std::vector<std::pair<GLuint, std::string>> attributes;
  std::vector<UniformValue> uniforms;
};
struct FramebufferAttachment {
  GLenum point;      // GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT
  GLenum textarget;  // GL_TEXTURE_2D or a cube face
  GLuint texture;
  GLint level;
};
struct FramebufferSnapshot {
  GLuint name;
  std::vector<FramebufferAttachment> attachments;
};

// The replaying side: recorded names and locations to the playing context's.
struct Player {
  enum Kind { kTexture, kBuffer, kFramebuffer, kVertexArray, kShader, kProgram, kKinds };
  std::vector<GLuint> names[kKinds];            // by recorded name; 0: none
  std::vector<std::vector<GLint>> locations;    // by recorded program, by recorded location
  std::vector<GLuint> made[kKinds];             // recorded names made by a play
  GLuint program = 0;                           // the recorded program in use
  GLuint readFramebuffer = 0;                   // recorded name bound for reading
  GLuint presentedFramebuffer = 0;              // the last copy's source (recorded name)
  GLint presentedRect[4] = {0, 0, 0, 0};        // and its rectangle
  bool presented = false;
  std::vector<uint8_t> scratch;                 // where read-backs land

  GLuint Name(Kind k, GLuint recorded) const {
    return recorded < names[k].size() ? names[k][recorded] : 0;
  }
  void SetName(Kind k, GLuint recorded, GLuint name) {
    if (recorded >= names[k].size()) names[k].resize(recorded + 1, 0);
    names[k][recorded] = name;
  }
  GLint Location(GLint recorded) const {
    if (recorded < 0 || program >= locations.size()) return -1;
    const std::vector<GLint>& l = locations[program];
    return (size_t)recorded < l.size() ? l[recorded] : -1;
  }
  // The playing program's locations of the recorded uniforms.
  void MapLocations(GLuint recordedProgram, const std::vector<std::pair<std::string, GLint>>& uniforms);
};

using Call = std::function<void(Player&)>;

}  // namespace kxp::d3d

namespace kxp::d3dtest {

struct GLFrame {
  // Objects that existed when the frame began, in the order they are made.
  std::vector<kxp::d3d::TextureSnapshot> textures;
  std::vector<kxp::d3d::BufferSnapshot> buffers;
  std::vector<kxp::d3d::ShaderSnapshot> shaders;
  std::vector<kxp::d3d::ProgramSnapshot> programs;
  std::vector<kxp::d3d::FramebufferSnapshot> framebuffers;
  std::vector<GLuint> vertexArrays;
  std::vector<kxp::d3d::Call> calls;
  size_t draws = 0;
};

}  // namespace kxp::d3dtest
