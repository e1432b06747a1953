// SHADERS.DAT: the parsed shaders written and read back byte for byte, the
// rules by which read entries join the table, and broken entries.
#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_NTKInternal.h"
#include "BspLevels.h"
#include "bsp_fixture.h"

namespace {

// Four leading count bytes are not part of this size. An entry is a 256-byte name, a 256-byte
// script file name and the record at 512, which leaves 11752 - 512 = 11240 bytes for the record.
constexpr size_t kEntry = 11752;
constexpr size_t kRecordAt = 512;

// Runs the shader table through files in the current directory. Some tests fill the table from
// parsed scripts or by hand, while others build file bytes with Record, Entry and File, so a count
// or a field can be given values the writer would not produce.
class BspShaderData : public BspTest {
 protected:
  void SetUp() override {
    BspTest::SetUp();
    KXLIB_Initialize();
  }

  // The rooms' shaders parsed into the table, as the package writer does.
  static void ParseRoomsShaders() {
    // The scan runs from the folder above "scripts", the parsing from inside it. The last step
    // returns to the starting folder, so the files the tests name afterwards land there and not
    // among the scripts.
    std::filesystem::create_directories("scripts");
    for (const auto& s : bspmake::RoomsScripts())
      std::ofstream(std::filesystem::path("scripts") / s.file, std::ios::binary) << s.text;
    KXBSP_ScanShaderScripts();
    std::filesystem::current_path("scripts");
    for (int32_t i = 0; i < KXBSP_Globals.NumShaders; ++i) KXBSP_ParseShader(i);
    std::filesystem::current_path("..");
  }

  // One stored entry: a name, a script file and a record.
  static Bytes Entry(const std::string& name, const KXBSP_ShaderRecord& record) {
    // The zero fill supplies the terminators of both names, so a name must stay under 256 bytes to
    // be terminated. The record has to fit in the bytes after offset 512, since the copy does not
    // check.
    Bytes e(kEntry, 0);
    std::memcpy(e.data(), name.data(), name.size());
    std::memcpy(&e[256], "x.shader", 8);
    std::memcpy(&e[kRecordAt], &record, sizeof record);  // the host's order is the file's
    return e;
  }

  // The count is written as given, independent of how many entries follow, so a test can make the
  // two disagree.
  static Bytes File(uint32_t count, const std::vector<Bytes>& entries) {
    Bytes f(4);
    kxp::PutLE32(f.data(), count);
    for (const Bytes& e : entries) f.insert(f.end(), e.begin(), e.end());
    return f;
  }

  // Every stage slot gets the frame count, including those beyond NumStages. Record(0, 99) thus
  // has no stages in use but 99 frames in each unused one.
  static KXBSP_ShaderRecord Record(int32_t stages, int32_t frames) {
    KXBSP_ShaderRecord r{};
    r.NumStages = stages;
    for (KXBSP_Stage& s : r.Stages) s.NumFrames = frames;
    return r;
  }

  // Returns the number of entries that joined the table, which can be lower than the file's count.
  static int32_t ReadFile(const Bytes& bytes) {
    WriteBytes("SHADERS.DAT", bytes);
    return KXBSP_ReadShaders("SHADERS.DAT");
  }
};

TEST_F(BspShaderData, WriteReadWriteGivesEqualBytes) {
  ParseRoomsShaders();
  ASSERT_EQ(KXBSP_Globals.NumShaders, 2);
  // A name's bytes after its terminator are not stored.
  std::strcpy(KXBSP_Globals.Shaders[0].Record->Stages[0].FrameNames[0] + 30, "junk");
  ASSERT_EQ(KXBSP_WriteShaders("first.dat"), 1);
  const Bytes first = ReadBytes("first.dat");
  // The count and two entries: 4 + 2 * 11752 = 23508 bytes.
  ASSERT_EQ(first.size(), 4 + 2 * kEntry);
  EXPECT_EQ(kxp::LE32(first.data()), 2u);
  EXPECT_EQ(std::string((const char*)&first[4]), "textures/rooms/glow");
  EXPECT_EQ(std::string((const char*)&first[4 + 256]), "rooms.shader");
  // The record's first frame name starts 8 bytes in, so this is the byte where the junk was put: 4
  // + 512 + 8 + 30 = 554.
  EXPECT_EQ(first[4 + kRecordAt + 8 + 30], 0);

  // The table must be emptied first, or the names already in it would keep the file's entries out.
  KXBSP_CloseEngine();
  EXPECT_EQ(KXBSP_ReadShaders("first.dat"), 2);
  const KXBSP_GlobalsRecord& b = KXBSP_Globals;
  ASSERT_EQ(b.NumShaders, 2);
  EXPECT_STREQ(b.Shaders[1].Name, "textures/sky/stars");
  EXPECT_STREQ(b.Shaders[1].ScriptFile, "rooms.shader");
  EXPECT_EQ(b.Shaders[1].Record->Flags, uint32_t(KXBSP_SHADER_SKY));
  EXPECT_EQ(b.Shaders[0].Record->NumStages, 3);
  // Read entries wait for their first use before they count as loaded.
  EXPECT_EQ(b.Shaders[0].Loaded, 0);
  // Entries that are not loaded are left out, so only a zero count is written. Marking them loaded
  // below brings them back into the second file.
  EXPECT_EQ(KXBSP_WriteShaders("empty.dat"), 1);
  EXPECT_EQ(ReadBytes("empty.dat"), Bytes(4, 0));
  for (int32_t i = 0; i < b.NumShaders; ++i) KXBSP_Globals.Shaders[i].Loaded = 1;
  ASSERT_EQ(KXBSP_WriteShaders("second.dat"), 1);
  EXPECT_EQ(ReadBytes("second.dat"), first);
}

TEST_F(BspShaderData, TheFirstEntryOfANameStays) {
  const KXBSP_ShaderRecord one = Record(1, 1), two = Record(2, 1);
  // Three entries give 2, because the second "a" is dropped and not counted.
  EXPECT_EQ(ReadFile(File(3, {Entry("a", one), Entry("a", two), Entry("b", two)})), 2);
  EXPECT_EQ(KXBSP_Globals.NumShaders, 2);
  EXPECT_EQ(KXBSP_Globals.Shaders[0].Record->NumStages, 1);
  // A second level naming it again keeps the first level's entry.
  EXPECT_EQ(ReadFile(File(2, {Entry("b", one), Entry("c", one)})), 1);
  // Entry 1 is "b", still with the two stages of the first file and not the one stage of the
  // second.
  EXPECT_EQ(KXBSP_Globals.Shaders[1].Record->NumStages, 2);
  EXPECT_STREQ(KXBSP_Globals.Shaders[2].Name, "c");
}

TEST_F(BspShaderData, ReadEntriesFillTheFirstFreeEntry) {
  KXBSP_InitEngine(16, 0);
  for (int32_t i : {0, 2}) ASSERT_TRUE(KXBSP_SetShaderEntry(i, "s" + std::to_string(i), "x", nullptr));
  // NumShaders is one past the highest entry in use, not the number of used ones: entries 0 and 2
  // give 3. The gap at 1 is filled first, then 3 is appended, giving 4.
  ASSERT_EQ(KXBSP_Globals.NumShaders, 3);
  EXPECT_EQ(ReadFile(File(2, {Entry("new1", Record(0, 0)), Entry("new2", Record(0, 0))})), 2);
  EXPECT_STREQ(KXBSP_Globals.Shaders[1].Name, "new1");
  EXPECT_STREQ(KXBSP_Globals.Shaders[3].Name, "new2");
  EXPECT_EQ(KXBSP_Globals.NumShaders, 4);
}

TEST_F(BspShaderData, BrokenEntriesAreDroppedAndMissingOnesEndTheFile) {
  KXBSP_ShaderRecord long_names = Record(1, 1);
  std::memset(long_names.Stages[0].FrameNames[0], 'n', KXBSP_FRAME_NAME_SIZE);
  Bytes unterminated = Entry("", Record(1, 1));
  // Fills the name field to its last byte, so no terminator is found within it.
  std::memset(unterminated.data(), 'u', 256);
  // The names are those expected in the table, in order, and their number is also the expected
  // return value. The limits sit between neighbouring cases: 8 stages and 10 frames are taken, 9
  // or 11 drop the entry. The long frame name must stay the last case, since the check after the
  // loops looks at the table it leaves.
  const struct {
    const char* what;
    Bytes file;
    std::vector<std::string> names;
  } cases[] = {
      {"two good entries", File(2, {Entry("a", Record(3, 1)), Entry("b", Record(1, 0))}), {"a", "b"}},
      {"empty file", {}, {}},
      {"short count", Bytes(3, 1), {}},
      {"count above the entries", File(5, {Entry("a", Record(1, 1))}), {"a"}},
      {"count 0xFFFFFFFF", File(0xFFFFFFFF, {Entry("a", Record(1, 1))}), {"a"}},
      {"count below the entries", File(1, {Entry("a", Record(1, 1)), Entry("b", Record(1, 1))}), {"a"}},
      {"cut entry", [] {
         Bytes f = File(2, {Entry("a", Record(1, 1)), Entry("b", Record(1, 1))});
         // One byte short, the second entry is dropped whole and the first is kept.
         f.pop_back();
         return f;
       }(), {"a"}},
      {"nine stages", File(2, {Entry("a", Record(9, 1)), Entry("b", Record(8, 10))}), {"b"}},
      {"negative stages", File(1, {Entry("a", Record(-1, 1))}), {}},
      {"eleven frames", File(1, {Entry("a", Record(1, 11))}), {}},
      {"negative frames", File(1, {Entry("a", Record(2, -1))}), {}},
      {"frames past the stage count", File(1, {Entry("a", Record(0, 99))}), {"a"}},
      {"unterminated name", File(2, {unterminated, Entry("b", Record(1, 1))}), {"b"}},
      {"long frame name", File(1, {Entry("a", long_names)}), {"a"}},
  };
  // Each file is read as a plain file and as a package member.
  for (const auto& c : cases) {
    for (bool member : {false, true}) {
      // Each reading starts from an empty table; otherwise "a" from the previous one would block
      // the next.
      KXBSP_CloseEngine();
      int32_t read = 0;
      if (member) {
        const NTK_WriteMember m = {"SHADERS.DAT", c.file.data(), uint32_t(c.file.size())};
        ASSERT_TRUE(NTK_WriteLibrary("pack.pbs", NTK_LONG_FORM, NTK_DEFAULT_SEED, &m, 1));
        KXLIB_OpenLibrary("pack.pbs");
        read = KXBSP_ReadShaders("SHADERS.DAT");
        KXLIB_CloseLibrary();
      } else {
        read = ReadFile(c.file);
      }
      std::vector<std::string> names;
      for (int32_t i = 0; i < KXBSP_Globals.NumShaders; ++i) names.push_back(KXBSP_Globals.Shaders[i].Name);
      EXPECT_EQ(names, c.names) << c.what << (member ? " (member)" : "");
      EXPECT_EQ(read, int32_t(c.names.size())) << c.what << (member ? " (member)" : "");
    }
  }
  // A frame name that fills its field is cut to keep its terminator.
  EXPECT_EQ(std::string(KXBSP_Globals.Shaders[0].Record->Stages[0].FrameNames[0]), std::string(127, 'n'));
}

TEST_F(BspShaderData, AFullTableTakesNoMore) {
  KXBSP_InitEngine(16, 0);
  for (int32_t i = 0; i < KXBSP_MAX_SHADERS; ++i)
    ASSERT_TRUE(KXBSP_SetShaderEntry(i, "s" + std::to_string(i), "x", nullptr));
  // The name is new, so it is the lack of a free entry that makes the result 0.
  EXPECT_EQ(ReadFile(File(1, {Entry("one more", Record(1, 1))})), 0);
  EXPECT_EQ(KXBSP_Globals.NumShaders, KXBSP_MAX_SHADERS);
}

TEST_F(BspShaderData, AMissingFileAddsNothingAndAnUnwritableOneIsReported) {
  // A missing file is no error, as the empty fatal list shows. That check has to come before the
  // failed write, which adds a message.
  EXPECT_EQ(KXBSP_ReadShaders("SHADERS.DAT"), 0);
  EXPECT_TRUE(kxtest::Fatals().empty());
  EXPECT_EQ(KXBSP_WriteShaders("no_folder/SHADERS.DAT"), 0);
  EXPECT_TRUE(HasFatalMessage("Cannot open output file!"));
}

}  // namespace
