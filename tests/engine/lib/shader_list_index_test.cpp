// The index a model file's shader chunks look names up in and append
// through: it answers as a walk over the list while other hands append,
// free, empty, rename, link and replace records between its calls.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KX_Globals.h"
#include "KX_ShaderListInternal.h"
#include "KX_VertexShader.h"

namespace {

class ShaderListIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = KX_Globals.VertexShaderList;
    KX_Globals.VertexShaderList = nullptr;
  }
  void TearDown() override {
    KX_FreeAllVertexShaders();
    KX_Globals.VertexShaderList = saved_;
  }

  // The first record in list order whose name equals name without regard to case.
  static KX_VertexShader* Walk(const char* name) {
    for (KX_VertexShader* s = KX_Globals.VertexShaderList; s; s = s->Next)
      if (strcasecmp(s->Name, name) == 0) return s;
    return nullptr;
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (KX_VertexShader* s = KX_Globals.VertexShaderList; s; s = s->Next) out.push_back(s->Name);
    return out;
  }
  static void ExpectWalkAnswers(KX_ShaderListIndex<KX_VertexShader>& index) {
    for (const char* name : {"water", "WATER", "sky", "fog", "lake", "linked", "own", "new", ""})
      EXPECT_EQ(index.Find(name), Walk(name)) << name;
  }

 private:
  KX_VertexShader* saved_ = nullptr;
};

TEST_F(ShaderListIndex, AnswersAsAWalkWhateverChangedTheListBetweenItsCalls) {
  KX_ShaderListIndex<KX_VertexShader> index(KX_Globals.VertexShaderList);
  EXPECT_EQ(index.Find("water"), nullptr);
  EXPECT_EQ(index.Find(nullptr), nullptr);
  KX_VertexShader* water = index.Append("water");
  KX_VertexShader* upper = index.Append("WATER");
  EXPECT_EQ(index.Find("Water"), water);

  // Appended by the list's own function, then by the index after it.
  KX_VertexShader* sky = KX_AllocateVertexShader();
  std::strcpy(sky->Name, "sky");
  index.Append("fog");
  EXPECT_EQ(Names(), (std::vector<std::string>{"water", "WATER", "sky", "fog"}));
  ExpectWalkAnswers(index);

  // The first of a name freed, then the next one renamed in place.
  KX_FreeVertexShader(water);
  EXPECT_EQ(index.Find("water"), upper);
  std::strcpy(upper->Name, "lake");
  ExpectWalkAnswers(index);

  // A record linked after the last one by hand, then the last one freed.
  auto* linked = static_cast<KX_VertexShader*>(std::calloc(1, sizeof(KX_VertexShader)));
  std::strcpy(linked->Name, "linked");
  KX_VertexShader* last = KX_Globals.VertexShaderList;
  while (last->Next) last = last->Next;
  last->Next = linked;
  ExpectWalkAnswers(index);
  KX_FreeVertexShader(linked);
  index.Append("new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"lake", "sky", "fog", "new"}));
  ExpectWalkAnswers(index);

  // Another list put in place for a while, as the tools' writers do.
  KX_VertexShader own[2] = {};
  std::strcpy(own[0].Name, "own");
  std::strcpy(own[1].Name, "sky");
  own[0].Next = &own[1];
  KX_VertexShader* engine = KX_Globals.VertexShaderList;
  KX_Globals.VertexShaderList = own;
  ExpectWalkAnswers(index);
  KX_Globals.VertexShaderList = engine;
  ExpectWalkAnswers(index);

  // Emptied, then filled again through the index.
  KX_FreeAllVertexShaders();
  ExpectWalkAnswers(index);
  KX_VertexShader* fresh = index.Append("water");
  EXPECT_EQ(KX_Globals.VertexShaderList, fresh);
  ExpectWalkAnswers(index);
}

}  // namespace
