// Inside the Direct3D 8 extension library (D3DX, d3dx8.h).
//
// Stands in for: textures and image files (texture.cpp), matrix and vector
// maths (math.cpp) and the shader assembler (shader_asm.cpp: vs.1.0-1.1 and
// ps.1.0-1.4 text to Direct3D 8 token words, errors as "(line): what is
// wrong").
// Backed by: libpng, libjpeg and our own BMP and TGA readers; the device's
// textures. D3DX is a static library on Windows, linked into each program, so
// it registers no component.
// Not covered yet: meshes, fonts, sprites, effects, DDS and other image files.
// Tests call D3DXAssembleShader and compare the token words, and read the
// textures made back through the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kxp::d3dx {

// Shader text (length bytes, no terminator needed) to token words ending
// with 0x0000FFFF; false with the error text on failure.
bool AssembleShader(const char* text, size_t length, std::vector<uint32_t>* tokens, std::string* error);

}  // namespace kxp::d3dx
