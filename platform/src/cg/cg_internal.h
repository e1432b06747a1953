// Inside the Cg runtime stand-in: vertex programs in Cg compiled at run time
// into ordinary Direct3D 8 device vertex shaders.
//
// What backs it: a compiler program of ours (compiler/, started for each
// new source, as the runtime always started its compiler; a source that
// brings the front end down takes only that process) runs glslang's HLSL
// front end on the source (Cg's vertex
// language is HLSL's close relative) behind a prelude that packs matrices by
// rows (a float4x4 takes four constant registers, one row each, as the
// assembled shaders' m4x4 reads them) and maps Cg's fixed types to float; the
// result is SPIR-V that keeps each input's and output's semantic. SPIRV-Cross
// reflects it (uniform parameters become constant registers at offset / 16,
// each starting a register of its own) and writes GLSL, which is wrapped into
// a body over the device's register names (v0-v15 in, c[0..95], oPos, oD0,
// oD1, oT0-oT7, oFog, oPts out; kxp/d3d_glsl.h), renaming any name of the
// program's that would hide one of them. Inputs are matched to the loader's vertex
// attributes by name or semantic without regard to case ("TEXCOORD0",
// "TEX0" and "texture0" are one); attribute k is register k of the
// declaration built from the list. Compiles are cached by source text and
// attributes, so reloading after a device reset costs nothing.
//
// Not covered: pixel programs, Cg's connector structs (struct a : b),
// #include, samplers and textures in vertex programs, compiler arguments,
// parameters other than uniform floats (an int or bool parameter is still
// sent as float bits).
//
// How tests look inside: kxp/cg_test.h compiles without a device and shows
// the result (declaration tokens, parameter registers, GLSL body, listing)
// and counts the compiler's runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cgD3D8.h"
#include "listing.h"

namespace kxp::cg {

// The vs.1.1 register file.
inline constexpr int kConstantRegisters = 96;
inline constexpr int kInputRegisters = 16;
inline constexpr int kRegisterBytes = 16;

// A uniform parameter: its constant registers.
struct Parameter {
  std::string name;
  int first = 0;
  int count = 0;
};

// A stage input or output the program reads or writes.
struct Varying {
  std::string glslName;  // the name the GLSL body uses for it
  std::string name;      // the source's name (a struct member as "IN.pos")
  std::string semantic;  // upper case, as written; "" when none
  std::string glslType;  // float, vec2 .. vec4, int ...
  int components = 4;
};

// What the front end and reflection make of a source, before the inputs
// meet a list of attributes.
struct Reflected {
  std::vector<Parameter> parameters;
  std::vector<Varying> inputs;
  std::vector<Varying> outputs;
  std::string glsl;  // declarations of the varyings as plain globals and the entry as cgMain()
};

// A finished compile: ok with a declaration and a body, or a listing.
struct Program {
  bool ok = false;
  std::string listing;
  std::vector<DWORD> declaration;  // ends with D3DVSD_END
  std::vector<Parameter> parameters;
  std::string body;  // GLSL over the device's register names
};

// --- module.cpp ---
// The component's state: one for the process.
struct CgState {
  std::mutex lock;        // held through a compile, so one source compiles once
  int compilerRuns = 0;   // compiler programs started since the process began
  std::string compilerProgram;  // the program to start; "" the one beside this library (tests name another)
  std::map<std::string, std::shared_ptr<const Program>> programs;  // by source and attributes
};
CgState& Cg();

// --- compiler_process.cpp ---
// Cg source -> SPIR-V through the compiler program. False with the listing
// when the source is refused or the compiler fails. Called with Cg().lock held.
bool RunCompiler(const std::string& source, const std::string& name, std::vector<uint32_t>& spirv,
                 std::string& listing);

// --- reflect.cpp ---
// SPIR-V -> parameters, varyings and GLSL. False with the listing on failure.
bool ReflectSpirv(const std::vector<uint32_t>& spirv, const std::string& name, Reflected& out, std::string& listing);

// --- link.cpp ---
// Matches the inputs to the attributes and maps the outputs to registers:
// the declaration and the body. False with the listing on failure.
bool LinkProgram(const Reflected& reflected, const cgVertexAttribute* attributes, const std::string& name,
                 Program& out);

// --- cache.cpp ---
// The whole compile, cached by source and attributes; never null.
std::shared_ptr<const Program> CompileProgram(const char* source, const char* name,
                                              const cgVertexAttribute* attributes);

// --- device_shader.cpp ---
// Creates the program's device vertex shader; the device's result.
HRESULT CreateDeviceShader(IDirect3DDevice8* device, const Program& program, DWORD* handle);

}  // namespace kxp::cg
