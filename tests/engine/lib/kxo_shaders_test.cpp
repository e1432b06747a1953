// KXO shader records: written for the materials that name them, made again
// on loading (assembled on the device, or as Cg records), bound to their
// materials by name; a name the engine already holds keeps its shader.
#include <kxp/window_test.h>

#include <strings.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KX_Cg.h"
#include "kxo_fixture.h"

namespace {

constexpr char kVertexSource[] = "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v2\n";
constexpr char kFormat[] = "D3DFVF_XYZ\nD3DFVF_NORMAL\nD3DFVF_DIFFUSE\n";
constexpr char kDeclaration[] = "STREAM 0\nREG 0 FLOAT3\nREG 1 FLOAT3\nREG 2 D3DCOLOR\nEND\n";
constexpr char kPixelSource[] = "ps.1.1\nmov r0, v0\n";

char* Copy(const char* text) {
  auto* s = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  std::strcpy(s, text);
  return s;
}

KX_ShaderConstant Constant(int32_t reg, int32_t kind, const char* name, float first) {
  KX_ShaderConstant c{};
  c.Register = reg;
  c.Kind = kind;
  for (int i = 0; i < 4; ++i) c.Value[i] = first + float(i);
  std::snprintf(c.Name, sizeof c.Name, "%s", name);
  return c;
}

KX_ShaderConstant* Constants(std::initializer_list<KX_ShaderConstant> list) {
  auto* out = static_cast<KX_ShaderConstant*>(std::malloc(sizeof(KX_ShaderConstant) * list.size()));
  size_t i = 0;
  for (const KX_ShaderConstant& c : list) out[i++] = c;
  return out;
}

// An assembled vertex shader as a caller makes one: texts, kind, constants,
// then the device shader.
KX_VertexShader* MakeVertexShader(const char* name, const char* source) {
  KX_VertexShader* s = KX_AllocateVertexShader();
  std::snprintf(s->Name, sizeof s->Name, "%s", name);
  s->Source = Copy(source);
  s->SourceLength = int32_t(std::strlen(source) + 1);
  s->FormatText = Copy(kFormat);
  s->FormatLength = int32_t(sizeof kFormat);
  s->DeclarationText = Copy(kDeclaration);
  s->DeclarationLength = int32_t(sizeof kDeclaration);
  s->Kind = 1;
  s->Constants = Constants({Constant(0, 26, "wvp", 0), Constant(9, 25, "blend", 1)});
  s->NumConstants = 2;
  uint32_t tokens[512];
  KX_ParseVertexDecl(s->DeclarationText, tokens);
  KX_InitializeVertexShader(s, tokens);
  return s;
}

KX_PixelShader* MakePixelShader(const char* name) {
  KX_PixelShader* s = KX_AllocatePixelShader();
  std::snprintf(s->Name, sizeof s->Name, "%s", name);
  s->Source = Copy(kPixelSource);
  s->SourceLength = int32_t(sizeof kPixelSource);
  s->Kind = 7;
  s->Constants = Constants({Constant(1, 1, "tint", 0.25f)});
  s->NumConstants = 1;
  KX_InitializePixelShader(s);
  return s;
}

int CountVertexShaders(const char* name) {
  int n = 0;
  for (KX_VertexShader* s = KX_Globals.VertexShaderList; s; s = s->Next) n += strcasecmp(s->Name, name) == 0;
  return n;
}

void ExpectSameConstants(const KX_ShaderConstant* a, const KX_ShaderConstant* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(a[i].Register, b[i].Register) << i;
    EXPECT_EQ(a[i].Kind, b[i].Kind) << i;
    EXPECT_EQ(0, std::memcmp(a[i].Value, b[i].Value, sizeof a[i].Value)) << i;
    EXPECT_STREQ(a[i].Name, b[i].Name) << i;
  }
}

class KxoShaders : public KxoTest {
 protected:
  void SetUp() override {
    KxoTest::SetUp();
    kxp::ClearMessageBoxes();
  }
  void TearDown() override {
    kxp::ClearMessageBoxes();
    KxoTest::TearDown();
  }

  // The sample object with both face materials naming the vertex shader
  // "skin" and "wood" also the pixel shader "glow".
  KX_Object* SampleWithShaders() {
    KX_Object* object = BuildSample();
    KX_Material* table = KX_Globals.MaterialTable;
    std::strcpy(table[1].VertexShaderName, "skin");
    std::strcpy(table[1].PixelShaderName, "glow");
    std::strcpy(table[2].VertexShaderName, "SKIN");
    std::strcpy(table[3].VertexShaderName, "absent");
    return object;
  }
};

TEST_F(KxoShaders, RecordsComeBackMadeAndBoundAndSaveToTheSameBytes) {
  KX_Object* object = SampleWithShaders();
  const KX_VertexShader* skin = MakeVertexShader("skin", kVertexSource);
  const KX_PixelShader* glow = MakePixelShader("glow");
  ASSERT_NE(skin->DeviceShader, 0u);
  ASSERT_NE(glow->DeviceShader, 0u);
  const Bytes first = Save(object, 0);

  // Both materials name the vertex shader, so it is written twice; the pixel
  // record holds name, value, text and constants, no Cg flag.
  const size_t vertexChunk = Find(first, 0, KXO_VERTEX_SHADERS);
  const size_t pixelChunk = Find(first, 0, KXO_PIXEL_SHADERS);
  ASSERT_NE(vertexChunk, 0u);
  ASSERT_NE(pixelChunk, 0u);
  EXPECT_EQ(LE16(&first[vertexChunk + 6]), 2u);
  const uint8_t* p = &first[pixelChunk + 6];
  EXPECT_EQ(LE16(p), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 2), "glow");
  EXPECT_EQ(LE32(p + 7), 7u);
  EXPECT_EQ(LE32(p + 11), sizeof kPixelSource);
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 15), kPixelSource);
  EXPECT_EQ(LE32(p + 15 + sizeof kPixelSource), 1u);
  EXPECT_EQ(LE32(&first[pixelChunk + 2]), 6 + 2 + 5 + 4 + 4 + sizeof kPixelSource + 4 + size_t(kKXOConstantSize));

  // Kept copies of what the lists held, then the lists emptied.
  const KX_VertexShader skinBefore = *skin;
  std::vector<KX_ShaderConstant> skinConstants(skin->Constants, skin->Constants + skin->NumConstants);
  const std::vector<KX_ShaderConstant> glowConstants(glow->Constants, glow->Constants + glow->NumConstants);
  KX_FreeAllVertexShaders();
  KX_FreeAllPixelShaders();
  ClearTables();

  KX_Object* loaded = LoadBytes(first);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(CountVertexShaders("skin"), 1);  // the second record of the name is dropped
  const KX_VertexShader* v = KX_FindVertexShader("skin");
  const KX_PixelShader* px = KX_FindPixelShader("glow");
  ASSERT_NE(v, nullptr);
  ASSERT_NE(px, nullptr);
  EXPECT_STREQ(v->Source, kVertexSource);
  EXPECT_EQ(v->SourceLength, int32_t(sizeof kVertexSource));
  EXPECT_STREQ(v->FormatText, kFormat);
  EXPECT_STREQ(v->DeclarationText, kDeclaration);
  EXPECT_EQ(v->Kind, skinBefore.Kind);
  EXPECT_EQ(v->IsCg, 0);
  ASSERT_EQ(v->NumConstants, 2);
  ExpectSameConstants(v->Constants, skinConstants.data(), 2);
  EXPECT_NE(v->DeviceShader, 0u);
  EXPECT_STREQ(px->Source, kPixelSource);
  EXPECT_EQ(px->Kind, 7);
  ASSERT_EQ(px->NumConstants, 1);
  ExpectSameConstants(px->Constants, glowConstants.data(), 1);
  EXPECT_NE(px->DeviceShader, 0u);
  EXPECT_TRUE(kxp::MessageBoxes().empty());

  const int32_t wood = KX_FindMaterial("wood"), stone = KX_FindMaterial("stone");
  ASSERT_GE(wood, 0);
  ASSERT_GE(stone, 0);
  EXPECT_EQ(KX_Globals.MaterialTable[wood].VertexShader, v);
  EXPECT_EQ(KX_Globals.MaterialTable[wood].PixelShader, px);
  EXPECT_EQ(KX_Globals.MaterialTable[stone].VertexShader, v);
  EXPECT_EQ(KX_Globals.MaterialTable[stone].PixelShader, nullptr);

  // Saved again, the shader chunks come out byte for byte.
  const Bytes again = Save(loaded, 0, "again.kxo");
  for (uint16_t id : {KXO_VERTEX_SHADERS, KXO_PIXEL_SHADERS}) {
    const size_t a = Find(again, 0, id), f = Find(first, 0, id);
    ASSERT_NE(a, 0u);
    const auto chunk = [](const Bytes& b, size_t at) { return Bytes(b.begin() + long(at), b.begin() + long(at + LE32(&b[at + 2]))); };
    EXPECT_EQ(chunk(again, a), chunk(first, f)) << id;
  }
  KX_FreeObject(loaded);
  KX_FreeObject(object);
}

TEST_F(KxoShaders, ANameTheEngineHoldsKeepsItsShader) {
  KX_Object* object = SampleWithShaders();
  MakeVertexShader("skin", kVertexSource);
  const Bytes bytes = Save(object, 0);
  KX_FreeAllVertexShaders();
  ClearTables();

  const KX_VertexShader* held = MakeVertexShader("Skin", "vs.1.1\nmov oPos, v0\n");
  KX_Object* loaded = LoadBytes(bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(CountVertexShaders("skin"), 1);
  EXPECT_STREQ(held->Source, "vs.1.1\nmov oPos, v0\n");
  EXPECT_EQ(KX_Globals.MaterialTable[KX_FindMaterial("wood")].VertexShader, held);
  KX_FreeObject(loaded);
  KX_FreeObject(object);
}

TEST_F(KxoShaders, EveryFormIsReadAndCgRecordsGetTheirBindings) {
  // Hand-made chunks of the older forms (24-byte constants) and a Cg record
  // without a declaration text, which takes the bindings of its kind.
  const auto constant24 = [](KXO_Writer& w, int32_t reg) {
    w.U32(uint32_t(reg)), w.U32(25);
    for (int i = 0; i < 4; ++i) w.F32(float(reg + i));
  };
  const auto text = [](KXO_Writer& w, const char* t) {
    w.U32(uint32_t(std::strlen(t) + 1));
    w.String(t);
  };
  const Bytes b = Compose([&](KXO_Writer& w) {
    Chunk(w, KXO_VERTEX_SHADERS_V1, [&] {
      w.U16(1), w.String("first"), w.U32(1);
      text(w, kVertexSource);
      w.U32(1), constant24(w, 4);
    });
    Chunk(w, KXO_VERTEX_SHADERS_V2, [&] {
      w.U16(1), w.String("second"), w.U32(1);
      text(w, kVertexSource), text(w, ""), text(w, "");
      w.U32(1), constant24(w, 5);
    });
    Chunk(w, KXO_VERTEX_SHADERS, [&] {
      w.U16(1), w.String("cg"), w.U32(2), w.U32(1);
      text(w, "float4 main() : POSITION { return 0; }"), w.U32(0), w.U32(0);
      w.U32(0);
    });
    Chunk(w, KXO_PIXEL_SHADERS_V1, [&] {
      w.U16(1), w.String("old"), w.U32(3);
      text(w, kPixelSource);
      w.U32(1), constant24(w, 2);
    });
  });
  KX_InitializeCG();  // the Cg record compiles on this test's device
  KX_Object* object = LoadBytes(b);
  ASSERT_NE(object, nullptr);
  for (const char* name : {"first", "second"}) {
    const KX_VertexShader* s = KX_FindVertexShader(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_NE(s->DeviceShader, 0u) << name;  // the built-in declaration of kind 1
    ASSERT_EQ(s->NumConstants, 1) << name;
    EXPECT_EQ(s->Constants[0].Kind, 25) << name;
    EXPECT_EQ(s->Constants[0].Name[0], 0) << name;
  }
  EXPECT_EQ(KX_FindVertexShader("first")->Constants[0].Value[3], 7.0f);
  EXPECT_STREQ(KX_FindVertexShader("second")->FormatText, "");
  const KX_VertexShader* cg = KX_FindVertexShader("cg");
  ASSERT_NE(cg, nullptr);
  EXPECT_EQ(cg->IsCg, 1);
  ASSERT_NE(cg->Cg, nullptr);
  EXPECT_STREQ(cg->Cg->Bindings[0].Name, "position");
  EXPECT_STREQ(cg->Cg->Bindings[4].Name, "texture1");  // kind 2: two coordinate sets
  EXPECT_NE(cg->Cg->Program, nullptr);
  const KX_PixelShader* old = KX_FindPixelShader("old");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->Kind, 3);
  EXPECT_EQ(old->Constants[0].Register, 2);
  KX_FreeObject(object);
}

// Records of one name, without regard to case, across a file's chunks and
// the engine's list: the first made is kept, new ones join the end of the
// list in file order, and materials bind to the first of their name.
TEST_F(KxoShaders, TheFirstRecordOfANameIsKeptAcrossChunksAndTheEnginesList) {
  KX_VertexShader* held = KX_AllocateVertexShader();
  std::strcpy(held->Name, "Held");
  // Kind 0 has no built-in declaration: no device shader is made.
  const auto record = [](KXO_Writer& w, const char* name) {
    w.String(name), w.U32(0), w.U32(0);
    w.U32(0), w.U32(0), w.U32(0), w.U32(0);  // three empty texts, no constants
  };
  const auto names = [&](KXO_Writer& w, std::initializer_list<const char*> list) {
    Chunk(w, KXO_VERTEX_SHADERS, [&] {
      w.U16(uint16_t(list.size()));
      for (const char* n : list) record(w, n);
    });
  };
  const auto naming = [](KXO_Writer& w, const char* material, const char* shader) {
    Material(w, material, [&] { Chunk(w, KXO_MAT_VSHADER, [&] { w.String(shader); }); });
  };
  const Bytes b = Compose([&](KXO_Writer& w) {
    Chunk(w, KXO_MATERIALS, [&] {
      naming(w, "m1", "A");
      naming(w, "m2", "HELD");
      naming(w, "m3", "c");
    });
    names(w, {"a", "B", "A", "held"});
    names(w, {"b", "C", "c"});
  });
  KX_Object* object = LoadBytes(b);
  ASSERT_NE(object, nullptr);
  std::vector<std::string> order;
  for (KX_VertexShader* s = KX_Globals.VertexShaderList; s; s = s->Next) order.push_back(s->Name);
  EXPECT_EQ(order, (std::vector<std::string>{"Held", "a", "B", "C"}));
  const KX_Material* table = KX_Globals.MaterialTable;
  EXPECT_STREQ(table[KX_FindMaterial("m1")].VertexShader->Name, "a");
  EXPECT_EQ(table[KX_FindMaterial("m2")].VertexShader, held);
  EXPECT_STREQ(table[KX_FindMaterial("m3")].VertexShader->Name, "C");
  EXPECT_TRUE(kxp::MessageBoxes().empty());
  KX_FreeObject(object);
}

}  // namespace
