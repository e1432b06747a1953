// Cg vertex shader records through the engine's glue: compile failures in
// one box, programs made from the record's own bindings, constants by
// parameter name, and a Cg program drawing as its assembled twin.
#include <gtest/gtest.h>
#include <kxp/window_test.h>

#include <cstdlib>
#include <cstring>

#include "KX_Cg.h"
#include "KX_VertexShader.h"
#include "tnl_fixture.h"

namespace {

class ShaderCg : public TnLTest {
 protected:
  void SetUp() override {
    TnLTest::SetUp();
    kxp::ClearMessageBoxes();
  }
  void TearDown() override {
    // The vertex list leaves a record's Cg part alone.
    for (KX_VertexShader* s = KX_Globals.VertexShaderList; s; s = s->Next) {
      if (!s->Cg) continue;
      for (KX_CgBinding& b : s->Cg->Bindings) std::free(b.Name);
      std::free(s->Cg);
      s->Cg = nullptr;
    }
    KX_FreeAllVertexShaders();
    kxp::ClearMessageBoxes();
    TnLTest::TearDown();
  }

  // A Cg record as the model reader makes one: default bindings for kind.
  static KX_VertexShader* CgRecord(const char* name, const char* source, int32_t kind = 1) {
    KX_VertexShader* s = KX_AllocateVertexShader();
    std::strcpy(s->Name, name);
    s->IsCg = 1;
    s->Kind = kind;
    s->SourceLength = int32_t(std::strlen(source) + 1);
    s->Source = static_cast<char*>(std::malloc(size_t(s->SourceLength)));
    std::memcpy(s->Source, source, size_t(s->SourceLength));
    KX_AllocateCgShader(s);
    KX_SetCgDefaultBindings(kind, s);
    return s;
  }
};

TEST_F(ShaderCg, AFailedCompileShowsTheListingInABoxOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(StartTnL());
  KX_VertexShader* s = CgRecord("broken", "float4 main(float4 p : POSITION) : POSITION {\n  return p\n}");
  KX_InitializeVertexShader(s, KX_GetVertexShaderDecl(1));
  ASSERT_EQ(kxp::MessageBoxes().size(), 1u);
  const kxp::MessageBoxRecord& box = kxp::MessageBoxes()[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.caption, "Error");  // no caption given: the system's own
  EXPECT_EQ(box.text.rfind("broken(3) : error: ", 0), 0u) << box.text;
  EXPECT_EQ(s->Cg->Program, nullptr);
  EXPECT_EQ(s->DeviceShader, 0u);
  // Without a program, setting constants and making it current do nothing.
  const float v[4] = {1, 2, 3, 4};
  EXPECT_EQ(KX_SetCgShaderConstant(s->Cg, "Tint", v, 4), 0);
  KX_SetCgShader(s);
}

}  // namespace
