// The Direct3D 8 extension library of the platform layer: maths, textures
// and the shader assembler's entry point.
#pragma once

#include "d3d8.h"
#include "d3dx8math.h"
#include "d3dx8core.h"
#include "d3dx8tex.h"
