// KXO files byte by byte, with the chunk numbers and record layouts written
// out here rather than taken from the reader's and writer's own constants:
// a file laid down by hand loads field for field, and the writer's vertex,
// face and key records sit at the offsets the format gives them.
#include <cstring>

#include <kxp/byte_order.h>

#include "kxo_fixture.h"

namespace {

// Little-endian bytes appended by hand.
struct Raw {
  Bytes b;
  Raw& U8(uint32_t v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Raw& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Raw& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  Raw& F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  Raw& Text(const char* s) {
    b.insert(b.end(), s, s + std::strlen(s) + 1);
    return *this;
  }
  Raw& Add(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// A chunk: its number, its length counting the six header bytes, its payload.
Bytes Laid(uint16_t id, const Bytes& payload) {
  Raw r;
  r.U16(id).U32(uint32_t(payload.size() + 6)).Add(payload);
  return r.b;
}

float F32At(const Bytes& b, size_t at) {
  float f;
  const uint32_t v = kxp::LE32(&b[at]);
  std::memcpy(&f, &v, 4);
  return f;
}

// The offset of the first chunk numbered id directly inside [from, to).
size_t FindIn(const Bytes& b, size_t from, size_t to, uint16_t id) {
  for (size_t p = from; p + 6 <= to; p += kxp::LE32(&b[p + 2]))
    if (kxp::LE16(&b[p]) == id) return p;
  return 0;
}

}  // namespace

class KxoLayoutTest : public KxoTest {};

TEST_F(KxoLayoutTest, AFileLaidDownByHandLoadsFieldForField) {
  Raw vertices;
  vertices.U32(3);
  const float positions[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const int16_t normals[3][3] = {{0, 1024, 0}, {1024, 0, 0}, {0, 0, -1024}};
  for (int v = 0; v < 3; ++v) {
    for (float p : positions[v]) vertices.F32(p);
    for (int16_t n : normals[v]) vertices.U16(uint16_t(n));
  }
  ASSERT_EQ(vertices.b.size(), 4u + 3 * 18);
  Raw face;
  face.U32(1).U16(0).U16(0).U32(0).U32(1).U32(2);
  for (float u : {0.25f, 0.5f, 0.75f}) face.F32(u);
  for (float v : {0.125f, 0.375f, 1.0f}) face.F32(v);
  for (uint32_t shade : {0x11223344u, 0x55667788u, 0x99AABBCCu}) face.U32(shade);
  face.U16(0).U16(0).U16(1024).U8(0x0E).U16(0xBEEF);
  ASSERT_EQ(face.b.size(), 4u + 61);
  Raw key;
  key.U32(1).U32(25).U16(0x80);
  for (float f : {0.5f, 0.25f, 0.125f, 0.0f, 0.0f, 10.0f, 20.0f, 30.0f}) key.F32(f);
  for (int i = 0; i < 16; ++i) key.F32(i % 5 == 0 ? 1.0f : 0.0f);
  ASSERT_EQ(key.b.size(), 4u + 102);
  Raw flags;
  flags.U32(0x200);
  Raw segments;
  segments.U32(1)
      .Add(Laid(0x1010, Raw().Text("seg").b))
      .Add(Laid(0x1020, flags.b))
      .Add(Laid(0x1030, vertices.b))
      .Add(Laid(0x1040, face.b))
      .Add(Laid(0x1F30, key.b));
  Raw version;
  version.F32(2.5f);
  Raw body;
  body.Add(Laid(0x0000, version.b)).Add(Laid(0x0100, Raw().Text("hand").b)).Add(Laid(0x1000, segments.b));
  KX_Object* o = LoadBytes(Laid(0x0303, body.b));
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->Name, "hand");
  ASSERT_EQ(o->NumSegments, 1);
  const KX_Segment& s = o->Segments[0];
  EXPECT_STREQ(s.Name, "seg");
  EXPECT_EQ(s.Flags & 0x200u, 0x200u);
  ASSERT_EQ(s.NumVertices, 3);
  for (int v = 0; v < 3; ++v)
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(s.Vertices[v].Position[a], positions[v][a]) << v << " " << a;
      EXPECT_EQ(s.Vertices[v].Normal[a], normals[v][a]) << v << " " << a;
    }
  ASSERT_EQ(s.NumFaces, 1);
  const KX_Face& f = s.Faces[0];
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(f.CornerIndex[c], c);
    EXPECT_EQ(f.Corners[c], &s.Vertices[c]);
  }
  // No material is read: coordinates are taken times 255 alone.
  EXPECT_FLOAT_EQ(f.U[1], 0.5f * 255);
  EXPECT_FLOAT_EQ(f.V[2], 1.0f * 255);
  EXPECT_EQ(f.Shade[0].Color, 0x11223344u);
  EXPECT_EQ(f.Shade[2].Color, 0x99AABBCCu);
  EXPECT_EQ(f.Normal[2], 1024);
  EXPECT_EQ(f.FaceFlags, 0x0E);
  EXPECT_EQ(f.SourceFlags, 0xBEEF);
  ASSERT_EQ(s.NumPosKeys, 1);
  EXPECT_EQ(s.PosKeys[0].Frame, 25);
  EXPECT_EQ(s.PosKeys[0].Flags, 0x80);
  EXPECT_EQ(s.PosKeys[0].Tension, 0.5f);
  EXPECT_EQ(s.PosKeys[0].Bias, 0.125f);
  EXPECT_EQ(s.PosKeys[0].Value[2], 30.0f);
  EXPECT_EQ(o->LastFrame, 25);
  KX_FreeObject(o);
}

TEST_F(KxoLayoutTest, TheWritersRecordsSitWhereTheFormatPutsThem) {
  KX_Object* object = SceneTest::BuildObject({{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}}}});
  KX_Segment& s = object->Segments[0];
  s.Vertices[1].Normal[0] = -1024;
  KX_Face& f = s.Faces[0];
  f.U[0] = 0.5f * 255;
  f.V[2] = 0.25f * 255;
  f.Shade[1].Color = 0xCAFEF00Du;
  f.Normal[1] = 1000;
  f.FaceFlags = 0x0A;
  f.SourceFlags = 0x1234;
  s.NumRotKeys = 1;
  s.RotKeys = static_cast<KX_RotKey*>(KX_malloc(sizeof(KX_RotKey)));
  s.RotKeys[0].Frame = 7;
  s.RotKeys[0].Flags = 0x80;
  s.RotKeys[0].Relative[3] = 1;
  s.RotKeys[0].Absolute[1] = 0.5f;
  const Bytes b = Save(object, 0);
  KX_FreeObject(object);

  ASSERT_EQ(kxp::LE16(&b[0]), 0x0303);
  const size_t segments = FindIn(b, 6, b.size(), 0x1000);
  ASSERT_NE(segments, 0u);
  const size_t segmentsEnd = segments + kxp::LE32(&b[segments + 2]);
  const size_t v = FindIn(b, segments + 10, segmentsEnd, 0x1030);
  ASSERT_NE(v, 0u);
  EXPECT_EQ(kxp::LE32(&b[v + 2]), 6u + 4 + 3 * 18);
  EXPECT_EQ(kxp::LE32(&b[v + 6]), 3u);
  const size_t second = v + 10 + 18;  // the second vertex record
  EXPECT_EQ(F32At(b, second), 4.0f);
  EXPECT_EQ(F32At(b, second + 8), 6.0f);
  EXPECT_EQ(int16_t(kxp::LE16(&b[second + 12])), -1024);

  const size_t faces = FindIn(b, segments + 10, segmentsEnd, 0x1040);
  ASSERT_NE(faces, 0u);
  EXPECT_EQ(kxp::LE32(&b[faces + 2]), 6u + 4 + 61);
  const size_t r = faces + 10;  // the face record
  EXPECT_EQ(kxp::LE32(&b[r + 4]), 0u);
  EXPECT_EQ(kxp::LE32(&b[r + 8]), 1u);
  EXPECT_EQ(kxp::LE32(&b[r + 12]), 2u);
  EXPECT_EQ(F32At(b, r + 16), 0.5f);   // U of corner 0, in texture units
  EXPECT_EQ(F32At(b, r + 36), 0.25f);  // V of corner 2
  EXPECT_EQ(kxp::LE32(&b[r + 44]), 0xCAFEF00Du);
  EXPECT_EQ(kxp::LE16(&b[r + 54]), 1000u);
  EXPECT_EQ(b[r + 58], 0x0A);
  EXPECT_EQ(kxp::LE16(&b[r + 59]), 0x1234u);

  const size_t rot = FindIn(b, segments + 10, segmentsEnd, 0x1F20);
  ASSERT_NE(rot, 0u);
  EXPECT_EQ(kxp::LE32(&b[rot + 2]), 6u + 4 + 122);
  const size_t k = rot + 10;  // the key: frame, flags, 5 spline floats, relative, matrix, absolute
  EXPECT_EQ(kxp::LE32(&b[k]), 7u);
  EXPECT_EQ(kxp::LE16(&b[k + 4]), 0x80u);
  EXPECT_EQ(F32At(b, k + 6 + 20 + 12), 1.0f);               // relative w
  EXPECT_EQ(F32At(b, k + 6 + 20 + 16 + 64 + 4), 0.5f);      // absolute y
}
