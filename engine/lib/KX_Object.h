// The scene model's mesh records: a model (KX_Object) is an array of mesh
// segments (KX_Segment), each with vertices and triangular faces (KX_Face).
#pragma once

#include <cstdint>

struct KX_Vertex;

// One corner's shade: an intensity, or on faces drawn by a corner-colour
// method a packed colour (red in the lowest byte, then green, then blue).
union KX_Shade {
  float Intensity;
  uint32_t Color;
};

// A triangle.
struct KX_Face {
  uint16_t Material;   // index into the material table
  uint16_t Material2;  // carried by model files, remapped with Material
  KX_Vertex* Corners[3];
  float U[3];
  float V[3];
  KX_Shade Shade[3];
  int16_t Normal[3];  // unit length 1024
  uint8_t FaceFlags;
  uint16_t SourceFlags;
  int32_t CornerIndex[3];
};

// The leading fields of a segment and of an object; the fields that follow
// them (boxes, hierarchy, key tracks, buffers) come with the rest of the
// scene model.
struct KX_Segment {
  char* Name;
  int32_t Number;
  int32_t NumFaces;
  int32_t NumVertices;
  KX_Face* Faces;
  KX_Vertex* Vertices;
};

struct KX_Object {
  char* Name;
  KX_Segment* Segments;
  int32_t NumSegments;
};
