// The package writers: the archive built one member at a time or a run of
// members in one pass, replaced members, files that cannot be added,
// damaged archives, the object description and the lightmap pictures.
#include <kxp/byte_order.h>
#include <kxp/window_test.h>

#include <functional>
#include <sstream>

#include "KXLIB.h"
#include "KX_Image.h"
#include "BspLevels.h"
#include "KX_NTKInternal.h"
#include "bsp_fixture.h"
#include "file_text.h"

namespace {

// Builds archives in the test's folder and checks them either byte for byte or through the
// engine's library reader. KXBSP_CreateProject names the archive that later adds go into, so each
// test creates one before it adds anything. An add that succeeds drops the member of the same name
// and appends the new one; an add that fails must leave the bytes as they were. RunAdds repeats
// one scenario with single adds and with a batch, and the two outcomes must be equal.
class BspProject : public BspTest {
 protected:
  void SetUp() override {
    BspTest::SetUp();
    KXLIB_Initialize();
    // Boxes from earlier tests would otherwise satisfy ShowedCouldNotOpen.
    kxp::ClearMessageBoxes();
  }

  static void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }

  // The members of the archive, through the engine's library reader: name
  // and contents, in archive order.
  static std::vector<std::pair<std::string, std::string>> Members(const char* archive) {
    std::vector<std::pair<std::string, std::string>> members;
    // No handle is passed on: the calls below act on the library opened here, so it has to be
    // closed before another archive is read.
    KXLIB_OpenLibrary(archive);
    for (int32_t i = 0; i < KXLIB_GetNumFiles(); ++i) {
      char name[NTK_NAME_SIZE];
      KXLIB_GetFileName(i, name);
      std::string data;
      // A member that cannot be opened stays in the list with empty contents, so the comparison
      // shows it instead of losing it.
      if (KXLIB_File* f = KXLIB_fopen(name)) {
        data.assign((const char*)f->Buffer, size_t(f->Size));
        KXLIB_fclose(f);
      }
      members.push_back({name, data});
    }
    KXLIB_CloseLibrary();
    return members;
  }

  static bool ShowedCouldNotOpen(const std::string& file) {
    for (const auto& box : kxp::MessageBoxes())
      if (box.text == "Could not open " + file) return true;
    return false;
  }
};

using MemberList = std::vector<std::pair<std::string, std::string>>;

TEST_F(BspProject, CreatingWritesTheHeaderAlone) {
  ASSERT_EQ(KXBSP_CreateProject("p.pbs"), 1);
  std::vector<uint8_t> header;
  // The expected bytes come from encoding a library with no members, 21 bytes in all. The tests
  // below use 21 as the offset of the first member's head.
  ASSERT_TRUE(NTK_EncodeLibrary(header, NTK_LONG_FORM, NTK_DEFAULT_SEED, nullptr, 0));
  const Bytes file = ReadBytes("p.pbs");
  EXPECT_EQ(file, header);
  ASSERT_EQ(file.size(), 21u);
  EXPECT_EQ(file[0], 4);
  EXPECT_EQ(file[1], 1);
  EXPECT_EQ(int32_t(kxp::LE32(&file[2])), NTK_DEFAULT_SEED);
}

TEST_F(BspProject, AddingAgainReplacesTheMemberAtTheEnd) {
  ASSERT_EQ(KXBSP_CreateProject("p.pbs"), 1);
  WriteText("a.txt", "first a");
  WriteText("b.txt", "b");
  EXPECT_EQ(KXBSP_AddToProject("a.txt"), 1);
  EXPECT_EQ(KXBSP_AddToProject("b.txt"), 1);
  WriteText("a.txt", "second a, longer");
  EXPECT_EQ(KXBSP_AddToProject("a.txt"), 1);
  // The reader gives names in upper case. The old A.TXT is taken out and the new one appended,
  // which leaves B.TXT first.
  EXPECT_EQ(Members("p.pbs"), (MemberList{{"B.TXT", "b"}, {"A.TXT", "second a, longer"}}));
  // An add goes through this work file, which must not outlive it.
  EXPECT_FALSE(std::filesystem::exists("work.tmp"));
  // Every head is 126 bytes: the archive is the header, two heads and the data.
  EXPECT_EQ(ReadBytes("p.pbs").size(), 21u + 2 * 126 + 1 + 16);
}

TEST_F(BspProject, AFileThatCannotBeAddedLeavesTheArchiveAlone) {
  ASSERT_EQ(KXBSP_CreateProject("p.pbs"), 1);
  WriteText("a.txt", "kept");
  ASSERT_EQ(KXBSP_AddToProject("a.txt"), 1);
  const Bytes before = ReadBytes("p.pbs");
  std::filesystem::remove("a.txt");
  // The member of the same name is not lost when its replacement is missing.
  EXPECT_EQ(KXBSP_AddToProject("a.txt"), 0);
  EXPECT_TRUE(ShowedCouldNotOpen("a.txt"));
  // One character too many for a member's name. The file does exist, so the refusal comes from the
  // length of the name, though the message is the same as for a missing file.
  const std::string longName = std::string(120, 'n');
  WriteText(longName, "x");
  EXPECT_EQ(KXBSP_AddToProject(longName.c_str()), 0);
  EXPECT_TRUE(ShowedCouldNotOpen(longName));
  EXPECT_EQ(ReadBytes("p.pbs"), before);
  // 119 characters still fit a member's name.
  WriteText(longName.substr(1), "fits");
  EXPECT_EQ(KXBSP_AddToProject(longName.substr(1).c_str()), 1);
}

TEST_F(BspProject, ADamagedArchiveIsLeftAlone) {
  ASSERT_EQ(KXBSP_CreateProject("p.pbs"), 1);
  WriteText("a.txt", "contents");
  ASSERT_EQ(KXBSP_AddToProject("a.txt"), 1);
  const Bytes good = ReadBytes("p.pbs");
  Bytes pastTheEnd = good;
  // The last four bytes of the first head. With 1000 there the member reaches past the end of an
  // archive of only 21 + 126 + 8 = 155 bytes.
  kxp::PutLE32(&pastTheEnd[21 + 122], 1000);
  Bytes cutHead = good;
  // Keeps 100 of the head's 126 bytes. The third case below cuts even the header, to 10 of its 21
  // bytes.
  cutHead.resize(21 + 100);
  const Bytes cases[] = {pastTheEnd, cutHead, Bytes(good.begin(), good.begin() + 10)};
  for (const Bytes& damaged : cases) {
    WriteBytes("p.pbs", damaged);
    EXPECT_EQ(KXBSP_AddToProject("a.txt"), 0);
    // The damaged bytes must survive the refused add, neither repaired nor cut further.
    EXPECT_EQ(ReadBytes("p.pbs"), damaged);
  }
}

// What a run of adds leaves behind: the archive's bytes (none when it is
// gone), the message boxes, the fatal errors and the log lines without
// their times.
struct AddsOutcome {
  Bytes archive;
  std::vector<std::string> boxes, fatals, log;
  // Defaulted, so a field added to the struct joins the comparison by itself; PrintTo has to be
  // extended by hand.
  bool operator==(const AddsOutcome&) const = default;
};

// The test library finds this by its name and argument type when a comparison fails. Archives are
// shown by size only, so two of equal length but different contents print alike.
void PrintTo(const AddsOutcome& o, std::ostream* out) {
  *out << o.archive.size() << " archive bytes; boxes:";
  for (const auto& b : o.boxes) *out << " \"" << b << "\"";
  *out << "; fatals:";
  for (const auto& f : o.fatals) *out << " \"" << f << "\"";
  *out << "; log:";
  for (const auto& l : o.log) *out << " \"" << l << "\"";
}

// The files of one run of adds, made in the folder before it starts.
using AddedFiles = std::vector<std::pair<std::string, std::string>>;

// In a folder of its own: the project "p.pbs" made, prepare run, the files
// written, then each name added, one KXBSP_AddToProject each or through one
// KXBSP_ProjectBatch.
AddsOutcome RunAdds(const std::string& folder, const std::function<void()>& prepare, const AddedFiles& files,
                    const std::vector<std::string>& names, bool batch) {
  std::filesystem::create_directories(folder);
  // The project, the work file and kx.log all have relative names, so a folder for each run keeps
  // the runs apart. The folder must be a single level, since the way back is one "..".
  std::filesystem::current_path(folder);
  EXPECT_EQ(KXBSP_CreateProject("p.pbs"), 1);
  // Runs before the files are written: prepare puts the old a.txt into the archive, and the loop
  // below then overwrites the file with the new text.
  prepare();
  for (const auto& [name, text] : files) std::ofstream(name, std::ios::binary) << text;
  // Drops the boxes and fatal errors that prepare caused, so that only those of the adds are
  // compared.
  kxp::ClearMessageBoxes();
  kxtest::Fatals().clear();
  const uint8_t logging = KX_Settings.LogEnabled;
  // Logging is on for the adds alone and then put back, as the setting is global.
  KX_Settings.LogEnabled = 1;
  if (batch) {
    KXBSP_ProjectBatch adds;
    for (const std::string& name : names) adds.Add(name.c_str());
    // The batch gathers the names in Add and rewrites the archive here in one pass, so without
    // this call nothing would be added.
    adds.Write();
  } else {
    for (const std::string& name : names) KXBSP_AddToProject(name.c_str());
  }
  KX_Settings.LogEnabled = logging;
  AddsOutcome out;
  out.archive = ReadBytes("p.pbs");
  for (const auto& box : kxp::MessageBoxes()) out.boxes.push_back(box.text);
  for (const auto& fatal : kxtest::Fatals()) out.fatals.push_back(fatal.message);
  std::istringstream log(kxtest::FileText("kx.log"));
  // Cuts the nine characters of the time, which would differ between runs. The minimum keeps
  // substr from throwing on a shorter line.
  for (std::string line; std::getline(log, line);) out.log.push_back(line.substr(std::min(line.size(), size_t(9))));
  std::filesystem::current_path("..");
  return out;
}

TEST_F(BspProject, ABatchOfAddsEndsAsEachAddInTurn) {
  const std::string longName(120, 'n');
  auto members = [](const AddedFiles& list) {
    // The list is captured by value because the returned function runs long after the braces it
    // was built from are gone.
    return [list] {
      for (const auto& [name, text] : list) {
        std::ofstream(name, std::ios::binary) << text;
        ASSERT_EQ(KXBSP_AddToProject(name.c_str()), 1);
      }
    };
  };
  // Chains two steps, for cases that need members in the archive before it is damaged or blocked.
  auto then = [](std::function<void()> first, std::function<void()> second) {
    return [first, second] {
      first();
      second();
    };
  };
  // The position in this table names the folders and is used below as cases[2], cases[4] and
  // "batch_0", so a new case belongs at the end.
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> names;
  } cases[] = {
      {"members replaced, a name added twice, files that cannot be added",
       members({{"a.txt", "old a"}, {"keep.txt", "kept"}, {"c.txt", "old c"}}),
       {"a.txt", "b.txt", "missing.txt", longName, "A.TXT", "c.txt"}},
      {"no archive", [] { std::filesystem::remove("p.pbs"); }, {"a.txt", "b.txt"}},
      {"a damaged archive",
       then(members({{"keep.txt", "kept"}}), [] { std::filesystem::resize_file("p.pbs", 21 + 100); }),
       {"a.txt", "missing.txt", "b.txt"}},
      {"nothing that can be added", members({{"keep.txt", "kept"}}), {"missing.txt"}},
      // The one write fails and the folder in its way goes: the adds after
      // the first get in, as they would one by one.
      {"a folder where the work file goes",
       then(members({{"keep.txt", "kept"}}), [] { std::filesystem::create_directory("work.tmp"); }),
       {"a.txt", "b.txt", "c.txt"}},
  };
  const AddedFiles files = {{"a.txt", "new a"}, {"b.txt", "b"}, {"c.txt", "new c"}, {longName, "too long"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The element's address less the array's start gives the case number. This needs c to be a
    // reference; a copy would have an unrelated address.
    const AddsOutcome each = RunAdds(std::string("each_") + std::to_string(&c - cases), c.prepare, files, c.names, false);
    const AddsOutcome batch = RunAdds(std::string("batch_") + std::to_string(&c - cases), c.prepare, files, c.names, true);
    EXPECT_EQ(batch, each);
  }
  // Worked out by hand for the first: a replaced member moves to the end.
  std::filesystem::current_path("batch_0");
  // From a, keep, c: adding a gives keep, c, a; b gives keep, c, a, b; A.TXT matches a.txt
  // regardless of case and gives keep, c, b, a; c gives keep, b, a, c. The missing file and the
  // overlong name change nothing.
  EXPECT_EQ(Members("p.pbs"),
            (MemberList{{"KEEP.TXT", "kept"}, {"B.TXT", "b"}, {"A.TXT", "new a"}, {"C.TXT", "new c"}}));
  std::filesystem::current_path("..");
  // Equal outcomes could also be equally wrong, so two cases are checked against written-out
  // results as well. In a damaged archive a missing file still shows its box, while each file that
  // exists gets a log line.
  const AddsOutcome damaged = RunAdds("damaged", cases[2].prepare, files, cases[2].names, true);
  EXPECT_EQ(damaged.boxes, std::vector<std::string>{"Could not open missing.txt"});
  EXPECT_EQ(damaged.log, (std::vector<std::string>{"Project p.pbs is damaged: A.TXT not added",
                                                   "Project p.pbs is damaged: B.TXT not added"}));
  const AddsOutcome blocked = RunAdds("blocked", cases[4].prepare, files, cases[4].names, true);
  // Exactly one fatal error: only the first add meets the folder in its way.
  EXPECT_EQ(blocked.fatals, std::vector<std::string>{"Cannot create project"});
}

TEST_F(BspProject, AMissingArchiveIsCreatedAgain) {
  ASSERT_EQ(KXBSP_CreateProject("p.pbs"), 1);
  std::filesystem::remove("p.pbs");
  WriteText("a.txt", "x");
  // The add takes no archive name. It uses the one given at creation and writes a new archive when
  // the file is gone.
  EXPECT_EQ(KXBSP_AddToProject("a.txt"), 1);
  EXPECT_EQ(Members("p.pbs"), (MemberList{{"A.TXT", "x"}}));
}

TEST_F(BspProject, AnArchiveNameOver31CharactersIsRefused) {
  ASSERT_EQ(KXBSP_CreateProject("first.pbs"), 1);
  // 28 + 4 = 32 characters, one over the limit. Dropping the first, as the last check does, leaves
  // the 31 that are accepted.
  const std::string longName = std::string(28, 'p') + ".pbs";
  EXPECT_EQ(KXBSP_CreateProject(longName.c_str()), 0);
  ASSERT_EQ(kxtest::Fatals().size(), 1u);
  EXPECT_EQ(kxtest::Fatals()[0].message, "Cannot create project");
  EXPECT_EQ(kxtest::Fatals()[0].title, "Q3CONVERT");
  EXPECT_FALSE(std::filesystem::exists(longName));
  // Nothing goes into the archive made before.
  WriteText("a.txt", "x");
  // The refused creation also ends the earlier project, so this add has no archive to go to and
  // first.pbs keeps its bare 21-byte header.
  EXPECT_EQ(KXBSP_AddToProject("a.txt"), 0);
  EXPECT_EQ(ReadBytes("first.pbs").size(), 21u);
  EXPECT_EQ(KXBSP_CreateProject((longName.substr(1)).c_str()), 1);
}

TEST_F(BspProject, TheDescriptionMakesThePackageAnObjectType) {
  std::filesystem::create_directories("levels");
  ASSERT_EQ(KXBSP_CreateProject("levels/Hall.pbs"), 1);
  KXBSP_WriteDescription("levels/Hall.pbs");
  // The description is not left behind as a file in the working folder; it exists only as a
  // member.
  EXPECT_FALSE(std::filesystem::exists("Hall.tw"));
  // The member's name is in upper case, but NAME keeps the case of the file name without folder or
  // extension, and LODMESH1 keeps the path as it was given.
  EXPECT_EQ(Members("levels/Hall.pbs"), (MemberList{{"HALL.TW",
                                                      "[DESCRIPTION]\n"
                                                      "NAME: Hall\n"
                                                      "LODMESH1: levels/Hall.pbs\n"
                                                      "FLAGS: HARDWARETNL SHADOW_STATIC\n"
                                                      "LODMODE: LOD_NONE\n"
                                                      "PHYSICS: PHYSICS_NONE\n"
                                                      "[END]  \n"}}));
}

TEST_F(BspProject, LightmapsAre24BitPicturesTopRowFirst) {
  Bytes rgb(128 * 128 * 3);
  // Steps of 7 modulo 256 make neighbouring bytes differ, and the first row differ from the second
  // and the last, so swapped channels or flipped rows show up.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
  ASSERT_EQ(KXBSP_SaveLightmap("lm.tga", rgb.data()), 1);
  const Bytes file = ReadBytes("lm.tga");
  ASSERT_EQ(file.size(), 18u + 128 * 128 * 3);
  // Type 2 is uncompressed true colour; the two pairs 128, 0 are width and height, low byte first;
  // then 24 bits a pixel, and 0x20 marks the top row as first.
  const Bytes header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0, 128, 0, 24, 0x20};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 18), header);
  // The file stores blue, green, red: the first pixel 0, 7, 14 is written as 14, 7, 0.
  EXPECT_EQ((Bytes{file[18], file[19], file[20]}), (Bytes{rgb[2], rgb[1], rgb[0]}));
  // The engine's reader sees the same colours, rows in the same order.
  int32_t w = 0, h = 0;
  uint8_t* back = KX_LoadTGA("lm.tga", &w, &h);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(w, 128);
  ASSERT_EQ(h, 128);
  // The first two pixels, the second of the second row, and the last. The reader returns four
  // bytes a pixel against three in the source, hence p * 4 and p * 3.
  for (int p : {0, 1, 129, 128 * 128 - 1})
    EXPECT_EQ((Bytes{back[p * 4], back[p * 4 + 1], back[p * 4 + 2]}),
              (Bytes{rgb[p * 3], rgb[p * 3 + 1], rgb[p * 3 + 2]}))
        << p;
  KX_free(back);
  // A folder that does not exist is reported by 0, not created.
  EXPECT_EQ(KXBSP_SaveLightmap("no_folder/lm.tga", rgb.data()), 0);
}

TEST_F(BspProject, APackageIsTheSameBytesEveryTime) {
  for (const char* folder : {"one", "two"})
    ASSERT_TRUE(bspmake::WritePackage(folder, bspmake::kRoomsArchive, bspmake::RoomsLevel(), bspmake::RoomsScripts()));
  const Bytes one = ReadBytes(std::string("one/") + bspmake::kRoomsArchive);
  // Guards the next comparison: two files that are empty or only a header would be equal too.
  EXPECT_GT(one.size(), 21u);
  EXPECT_EQ(ReadBytes(std::string("two/") + bspmake::kRoomsArchive), one);
  const auto members = Members("one/rooms.pbs");
  std::vector<std::string> names;
  for (const auto& m : members) names.push_back(m.first);
  // The order of the members is part of the package's bytes, so a change in the order of writing
  // shows here by name.
  EXPECT_EQ(names, (std::vector<std::string>{"RMLM0.TGA", "RMLM1.TGA", "BSP.DAT", "SHADERS.DAT", "ROOMS.TW"}));
}

}  // namespace
