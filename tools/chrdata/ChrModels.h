// The models of a character archive: segments, materials and the vertex
// shaders those name, built as engine objects and saved by the engine's own
// KXO writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kxchr {

using Bytes = std::vector<uint8_t>;

// The unlit method that draws each corner in the colour its face carries for
// it, alike on the software path and through the device.
inline constexpr int32_t kCornerColourMethod = 73;

struct ModelMaterial {
  std::string name;
  int32_t method = 2;  // the plain constant-colour method
  std::array<float, 3> colour{255, 255, 255};
  std::string vertexShader;  // a shader of the model's list, or none
  bool twoSided = true;
};

struct ShaderConstant {
  int32_t reg = 0;
  int32_t kind = 25;  // 25: the constant's own value
  std::array<float, 4> value{0, 0, 0, 0};
  std::string name;
};

struct VertexShader {
  std::string name, source, format, declaration;
  int32_t kind = 1;
  std::vector<ShaderConstant> constants;
};

struct ModelSegment {
  std::string name;
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<int32_t, 3>> faces;  // corners by vertex number
  int32_t material = 0;                       // index into the model's materials
  std::vector<int32_t> faceMaterials;         // per face, when given: replaces `material`
  int32_t parent = -1;                        // segment number; the child gets the has-parent flag
  std::array<float, 3> pivot{0, 0, 0};
  std::array<float, 3> origin{0, 0, 0};       // the last row of the segment matrix
};

struct Model {
  std::string name;
  std::vector<ModelSegment> segments;
  std::vector<ModelMaterial> materials;
  std::vector<VertexShader> shaders;
};

// The model as KXO bytes (mesh chunks, no device buffers): normals computed
// by the engine's own routines, every corner's shade 1, or, on a face of a
// kCornerColourMethod material, that material's colour. The engine's material, texture,
// shader and camera tables are set aside during the save and left as they
// were; a scratch file in the current folder is removed again.
Bytes KxoFile(const Model& model);

}  // namespace kxchr
