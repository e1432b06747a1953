// The level project file's tests: levels written by the level writer into
// the case's folder, read as a plain file or as the member of a level
// archive, with the instances they made freed and fatal errors recorded.
#pragma once

#include <string>
#include <vector>

#include "KXLIB.h"
#include "TW_LevelInfo.h"
#include "levelmake/LevelChunks.h"
#include "object_fixture.h"

class LevelFileTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    KXLIB_Initialize();
    std::memset(&LevelInfo, 0, sizeof LevelInfo);
    EngineCamera = nullptr;
    Terrain_Globals.LoaderInstance = nullptr;
  }

  void TearDown() override {
    KXLIB_CloseLibrary();
    ObjectTest::TearDown();
  }

  static levelmake::Level LevelOf(std::vector<levelmake::Chunk> chunks) {
    levelmake::Level level;
    level.Chunks = std::move(chunks);
    return level;
  }

  // Chunks of one instance after the given ones.
  static std::vector<levelmake::Chunk> With(std::vector<levelmake::Chunk> chunks,
                                            const levelmake::Instance& instance) {
    for (auto& c : levelmake::InstanceChunks(instance)) chunks.push_back(std::move(c));
    return chunks;
  }

  static int32_t LoadPlain(const levelmake::Level& level) {
    EXPECT_TRUE(levelmake::WriteLevel("terrain.lvl", level));
    return TW_LoadLevelInfo("terrain.lvl");
  }

  static int32_t LoadMember(const levelmake::Level& level) {
    EXPECT_TRUE(levelmake::WriteLevelArchive("level.twl", level));
    KXLIB_OpenLibrary("level.twl");
    return TW_LoadLevelInfo("terrain.lvl");
  }

  // The second pass over the file the first pass read (the archive, when
  // one is open, else the plain file).
  static int32_t LoadCustoms() { return TW_LoadEntityCustoms("terrain.lvl"); }
};
