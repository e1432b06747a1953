// The pieces of a level's environment, as the engine's own writers write
// them: flat and box models in one material (water planes, sky dome and
// plane), and 8-bit PCX pictures (the wash, the ripple bump map, flares).
// The caller links the engine's objects and, for the pictures, has a device
// in KX_Globals.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "levelmake/LevelFile.h"

namespace levelmake {

// The one material of a model.
struct ModelMaterial {
  std::string Name;  // "water" for the water that reflects
  int32_t Method = 0;
  uint32_t Rgb = 0xFFFFFF;
  float Alpha = 255;
  std::string Texture;        // stage 0; empty: none
  std::string SecondTexture;  // stage 1; empty: none
  std::string ThirdTexture;   // stage 2; empty: none
  // Extra coordinate sets (copies of the first), one per stage texture the
  // method reads at its own coordinates; TexLayers counts them too.
  int32_t ExtraSets = 0;
  float BumpMatrix[4] = {0, 0, 0, 0};
  float BumpScale = 0;
  // A second coordinate set (a copy of the first), through which the engine
  // binds the texture it adds at run time: the water's reflection.
  bool SecondSet = false;
  // The format kind the second texture loads in (a bump map's 15), or -1
  // for the ordinary one.
  int32_t SecondFormat = -1;
  float Specular[4] = {0, 0, 0, 0};  // red, green, blue, alpha (0-255)
  float SpecularPower = 0;
  // Shader names; the records must be in the engine's lists while the
  // model is written.
  std::string VertexShader, PixelShader;
};

// A square of side 2 x half at height y, its corners mapped to texture
// coordinates 0 and 1 and every corner colour rgb (low byte red). With
// bothWindings each triangle is there twice, once per side; without, once
// with a two-sided material, so that a blending surface blends once.
Bytes SquareModel(float half, float y, const ModelMaterial& material, bool bothWindings = true);
// A closed box from -half to half on every axis, seen from both sides: a
// sky dome around the camera.
Bytes SkyBoxModel(float half, const ModelMaterial& material);
// A closed box standing on the ground: x and z from -half to half, y from 0
// to 2 x half, each triangle once, wound so that (c - b) x (b - a) points out
// of the box (a shadow volume takes such a face as lit from outside).
Bytes StandingBoxModel(float half, const ModelMaterial& material);

// A closed block standing on the ground, as the box but hx, height and hz
// in size (x from -hx to hx, z from -hz to hz): a wall or a rock.
Bytes BlockModel(float hx, float height, float hz, const ModelMaterial& material);
// That block's octree collision file (the engine's octree writer).
Bytes BlockOctree(float hx, float height, float hz, const std::filesystem::path& work);
// A half sphere of the radius standing on the ground, rings x segments of
// shared vertices, with its progressive-mesh collapse order.
Bytes DomeModel(float radius, int rings, int segments, const ModelMaterial& material);

// A picture of w x h palette indices; palette entries are 0xRRGGBB (the
// rest of the 256 grey).
Bytes PicturePCX(int w, int h, const std::vector<uint32_t>& palette, const std::function<int(int, int)>& index);
// One colour all over.
Bytes FlatPicturePCX(int w, int h, uint32_t rgb);
// "bump.pcx": heights in concentric rings, for ripples.
Bytes RipplePCX(int side);

}  // namespace levelmake
