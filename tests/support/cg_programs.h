// Cg vertex programs shared by the Cg tests and the Cg fuzz target's seeds.
#pragma once

#include "cgD3D8.h"

namespace kxtest {

// The engine's default vertex with one texture coordinate set, as the engine
// names it.
inline const cgVertexAttribute kCgDefaultVertex[] = {
    {3, "position", 0}, {3, "normal", 0}, {1, "color", 0}, {2, "Texture0", 0}, {0, nullptr, 0}};

// The transform of every vertex program: position by the matrix of kind 26.
inline constexpr char kCgTransform[] = R"(
void main(float4 position : POSITION,
          float4 color : COLOR0,
          float2 texture0 : TEXCOORD0,
          uniform float4x4 ModelViewProj,
          out float4 oPosition : POSITION,
          out float4 oColor : COLOR0,
          out float2 oTex : TEXCOORD0)
{
  oPosition = mul(ModelViewProj, position);
  oColor = color;
  oTex = texture0;
}
)";

// Structs in and out, Cg's short semantics, fixed, matrices of other shapes.
inline constexpr char kCgStructs[] = R"(
struct appin { float4 pos : POSITION; float3 n : NORMAL; };
struct vout { float4 hpos : HPOS; fixed4 col : COL0; fixed4 second : COL1; float4 uv : TEX1; float fog : FOGC; };
uniform float3 LightDir;
uniform float Scale;
uniform float3x4 Bones[2];
vout main(appin IN, uniform float4x4 ModelViewProj) {
  vout o;
  o.hpos = mul(ModelViewProj, IN.pos);
  o.col = float4(LightDir * Scale, 1) * dot(IN.n, LightDir);
  o.second = float4(mul(Bones[1], IN.pos), 0);
  o.uv = IN.pos;
  o.fog = IN.pos.z;
  return o;
})";

}  // namespace kxtest
