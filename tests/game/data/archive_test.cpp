/*
 * Checks the section archives in their text and packed forms: the exact bytes written, the values
 * read back, and the errors for damaged input or unwritable output. Each test gets a folder of its
 * own, made in SetUp and removed with its contents in TearDown. Most tests either write a tree
 * through an archive or plant raw bytes with Spit, then read them with ReadInto, which turns a
 * thrown exception into text that can be compared. Dump turns whole trees into text for the same
 * purpose. Error messages and exception type names are compared literally, so rewording or
 * renaming one breaks these tests.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "Exception.h"
#include "IOArchive.h"
#include "file_text.h"
#include "section_dump.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kxtest::FreshTempFolder("kx_archive_");
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  static void Spit(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test reads it. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Reads a file into a fresh archive of the given form; the error message, or "".
  static std::string ReadInto(std::unique_ptr<FileIOArchive>& archive, const std::string& path, bool packed) {
    // Whatever the caller's pointer held is dropped first, so nothing read earlier can mix with
    // this read. The new archive stays in the pointer even when reading fails.
    archive.reset(packed ? CreateFileIOArchive(path) : CreateTextFileIOArchive(path));
    try {
      archive->Read();
    } catch (const Exception& e) {
      // The exception is caught by its base class, but typeid names the thrown type. GCC and Clang
      // put the length before the name, so EInvalidFileRead, with 16 letters, shows up as
      // "16EInvalidFileRead" in the expected texts.
      return std::string(typeid(e).name()) + ": " + e.message;
    }
    return "";
  }

  fs::path dir;
};

// A fixed tree with every kind of value, some nesting and awkward keys.
void Fill(Section& root) {
  Section* hp = root.AddSection("HITPOINTS");
  hp->AddInt("BaseValue", 100);
  // The smallest 32-bit int. It is written as a subtraction because 2147483648 does not fit an
  // int, so the literal with a minus before it would have a wider type.
  hp->AddInt("CurValue", -2147483647 - 1);
  root.AddString("HeroName", "Prince of Varn");
  root.AddString("", "empty key");
  root.AddString("Empty", "");
  // Line ends of all three kinds, a tab and a trailing blank have to survive the text form too,
  // although that form is itself made of lines.
  root.AddString("Lines", "one\ntwo\r\nthree\rfour\t ");
  root.AddString("Backslash", "a \\ b");
  // The doubles in this tree, -0.25 here and 1e20 below, lose nothing when written with six
  // decimals. A value such as 0.1234567 would make the round trip through the text form fail.
  root.AddDouble("Half", -0.25);
  root.AddInt("Level10", 10);
  root.AddInt("Level2", 2);
  Section* deep = root.AddSection("Inventory")->AddSection("0")->AddSection("Nested Deeper");
  deep->AddString("Name", "Sword");
  deep->AddDouble("Big", 1e20);
  root.AddSection("EmptySection");
}

}  // namespace

TEST_F(ArchiveTest, WorkedExampleByteForByte) {
  std::unique_ptr<TextFileIOArchive> text(CreateTextFileIOArchive(Path("ex.txt")));
  std::unique_ptr<FileIOArchive> packed(CreateFileIOArchive(Path("ex.bin")));
  // Both archives get the same tree through their common base, so the two expected files below
  // describe the same data.
  for (IOArchive* a : {static_cast<IOArchive*>(text.get()), static_cast<IOArchive*>(packed.get())}) {
    Section* hp = a->root->AddSection("HITPOINTS");
    hp->AddInt("BaseValue", 100);
    hp->AddInt("CurValue", 100);
    a->root->AddString("HeroName", "Prince");
    a->Write();
  }
  EXPECT_EQ(kxtest::FileText(Path("ex.txt")),
            "<SECTION name = \"Main\" >\r\n"
            "    <SECTION name = \"HITPOINTS\">\r\n"
            "        <INT name = \"BaseValue\" value = \"100\" />\r\n"
            "        <INT name = \"CurValue\" value = \"100\" />\r\n"
            "    </SECTION>\r\n"
            "    <STR name = \"HeroName\" value = \"Prince\" />\r\n"
            "</SECTION>\r\n");
  const std::string bin = kxtest::FileText(Path("ex.bin"));
  // Numbers are four bytes, lowest byte first. After the mark of four FF bytes come the root's
  // count 2, the key length 9, HITPOINTS, type 2 for a section, that section's own count 2, and
  // then BaseValue with type 1 for an int and 0x64, which is 100. The length is passed as a sum
  // because the literal holds zero bytes, at which a plain conversion to a string would stop.
  const std::string head("\xFF\xFF\xFF\xFF\x02\0\0\0\x09\0\0\0HITPOINTS\x02\0\0\0\x02\0\0\0\x09\0\0\0BaseValue\x01\0\0\0\x64\0\0\0",
                         4 + 4 + 4 + 9 + 4 + 4 + 4 + 9 + 4 + 4);
  EXPECT_EQ(bin.substr(0, head.size()), head);
  const std::string tail("\x08\0\0\0HeroName\0\0\0\0\x06\0\0\0Prince", 4 + 8 + 4 + 4 + 6);
  EXPECT_EQ(bin.substr(bin.size() - tail.size()), tail);
  // Between head and tail lies only the CurValue entry: key length, eight letters, type and value,
  // 20 bytes. With 50 before it and 26 after it the file has 96 bytes.
  EXPECT_EQ(bin.size(), head.size() + 4 + 8 + 4 + 4 + tail.size());
}

TEST_F(ArchiveTest, DoublesAreWrittenWithSixDecimals) {
  std::unique_ptr<TextFileIOArchive> a(CreateTextFileIOArchive(Path("d.txt")));
  a->root->AddDouble("a", 1.5);
  a->root->AddDouble("b", -0.25);
  a->root->AddDouble("c", 0.0000001);
  // Rounded, not cut: the seventh decimal lifts 0.1234567 to 0.123457. The values 0.0000001 and
  // 0.0000004 are too small for six decimals and become zero.
  a->root->AddDouble("d", 0.1234567);
  a->root->AddDouble("e", 0.0000004);
  a->root->AddInt("f", -42);
  a->Write();
  EXPECT_EQ(kxtest::FileText(Path("d.txt")),
            "<SECTION name = \"Main\" >\r\n"
            "    <DOUBLE name = \"a\" value = \"1.500000\" />\r\n"
            "    <DOUBLE name = \"b\" value = \"-0.250000\" />\r\n"
            "    <DOUBLE name = \"c\" value = \"0.000000\" />\r\n"
            "    <DOUBLE name = \"d\" value = \"0.123457\" />\r\n"
            "    <DOUBLE name = \"e\" value = \"0.000000\" />\r\n"
            "    <INT name = \"f\" value = \"-42\" />\r\n"
            "</SECTION>\r\n");
  std::unique_ptr<FileIOArchive> back;
  ASSERT_EQ(ReadInto(back, Path("d.txt"), false), "");
  // An exact comparison works here because the file's text and this literal are the same decimal
  // number and give the same double.
  EXPECT_EQ(back->root->GetDouble("d"), 0.123457);
  EXPECT_EQ(back->root->GetDouble("e"), 0.0);
  EXPECT_EQ(back->root->GetInt("f"), -42);
}

TEST_F(ArchiveTest, NestedTreesRoundTripThroughBothForms) {
  for (const bool packed : {false, true}) {
    const std::string path = Path(packed ? "tree.bin" : "tree.txt");
    std::unique_ptr<FileIOArchive> out(packed ? CreateFileIOArchive(path) : CreateTextFileIOArchive(path));
    Fill(*out->root);
    out->Write();
    std::unique_ptr<FileIOArchive> in;
    ASSERT_EQ(ReadInto(in, path, packed), "") << packed;
    // Compares with the tree in memory rather than with a fixed text, so entries added to Fill are
    // covered without a change here.
    EXPECT_EQ(Dump(*in->root), Dump(*out->root)) << packed;
    EXPECT_EQ(in->root->GetString("Lines"), "one\ntwo\r\nthree\rfour\t ");
    EXPECT_EQ(in->root->GetDouble("Half"), -0.25);
    // Children read from a file take the root's kind, so the tree can be written again.
    const auto& inventory = *in->root->GetSection("Inventory");
    EXPECT_EQ(typeid(inventory), packed ? typeid(FileSection) : typeid(TextFileSection));
  }
  // Packed doubles are exact.
  std::unique_ptr<FileIOArchive> a(CreateFileIOArchive(Path("exact.bin")));
  // Thirteen decimals, which the text form would shorten to 0.123457.
  a->root->AddDouble("x", 0.1234567890123);
  a->Write();
  std::unique_ptr<FileIOArchive> b;
  ASSERT_EQ(ReadInto(b, Path("exact.bin"), true), "");
  EXPECT_EQ(b->root->GetDouble("x"), 0.1234567890123);
}

// The reader takes the first element as the root's opening, whatever it is. In the "lost" case the
// INT is used up that way, S and kept become the root's children, and the next closing tag ends
// the root, so Next is never read.
TEST_F(ArchiveTest, TextReadingQuirks) {
  struct Case {
    const char* name;
    const char* text;
    const char* dump;
  } cases[] = {
      {"empty", "", ""},
      {"blanks only", " \t\r\n\r\n  ", ""},
      {"other root name", "<SECTION name = \"Root\" >\r\n<INT name = \"a\" value = \"1\" />\r\n</SECTION>\r\n",
       "[a]i:1\n"},
      {"after the root is ignored",
       "<SECTION name = \"Main\" >\n<INT name = \"a\" value = \"1\" />\n</SECTION>\n"
       "<INT name = \"b\" value = \"2\" />\n<SECTION name = \"More\">\n</SECTION>\n",
       "[a]i:1\n"},
      {"first element lost when not an opening",
       "<INT name = \"lost\" value = \"1\" />\n<SECTION name = \"S\">\n</SECTION>\n"
       "<INT name = \"kept\" value = \"2\" />\n</SECTION>\n<SECTION name = \"Next\">\n"
       "<INT name = \"ignored\" value = \"3\" />\n",
       "[S]{\n}\n[kept]i:2\n"},
      {"number texts",
       "<SECTION name = \"Main\" >\n<INT name = \"i\" value = \"12abc\" />\n<INT name = \"j\" value = \"x\" />\n"
       "<INT name = \"k\" value = \"  -7\" />\n<INT name = \"big\" value = \"99999999999\" />\n"
       "<DOUBLE name = \"d\" value = \"1.5e3\" />\n<DOUBLE name = \"e\" value = \"abc\" />\n</SECTION>\n",
       "[big]i:2147483647\n[d]d:1500.000000\n[e]d:0.000000\n[i]i:12\n[j]i:0\n[k]i:-7\n"},
  };
  // Numbers are read as far as they go: "12abc" gives 12, "x" gives 0, and 99999999999 stops at
  // the largest int, 2147483647. Dump lists entries by key and not in file order, which is why big
  // comes first in its expected text.
  for (const auto& c : cases) {
    Spit(Path("q.txt"), c.text);
    std::unique_ptr<FileIOArchive> a;
    EXPECT_EQ(ReadInto(a, Path("q.txt"), false), "") << c.name;
    EXPECT_EQ(Dump(*a->root), c.dump) << c.name;
  }
}

// The packed cases are built by hand, and their lengths count the zero bytes: mark and count take
// 8 bytes, and an int entry with a one-letter key takes 4 + 1 + 4 + 4 = 13. Two entries therefore
// make 34 bytes and one makes 21. In the huge length case the literal is split before "abc", since
// those letters would otherwise be read as more hex digits.
TEST_F(ArchiveTest, ReadErrors) {
  const std::string nested = "<SECTION name = \"Main\" >\n";
  struct Case {
    const char* name;
    bool packed;
    std::string bytes;  // "-" for no file at all
    std::string error;
  } cases[] = {
      {"text missing", false, "-", "16EInvalidFileRead: Reading file " + Path("f") + " error!"},
      {"packed missing", true, "-", "16EInvalidFileRead: Error reading file " + Path("f") + "!"},
      {"packed short mark", true, "\xFF\xFF\xFF", "16EInvalidFileRead: Invalid file format " + Path("f") + "!"},
      {"packed empty", true, "", "16EInvalidFileRead: Invalid file format " + Path("f") + "!"},
      {"packed wrong mark", true, std::string("\xFF\xFF\xFF\xFE\0\0\0\0", 8),
       "16EInvalidFileRead: Invalid file format " + Path("f") + "!"},
      {"text parser error", false, "<SECTION name = \"Main\" >\n<SECTION", "16EInvalidFileRead: Unexcepted end of file!"},
      {"text duplicate key", false, nested + "<INT name = \"a\" value = \"1\" />\n<STR name = \"a\" value = \"x\" />\n</SECTION>",
       "16EKeySectionExist: a key already exist!"},
      {"text duplicate section", false, nested + "<INT name = \"a\" value = \"1\" />\n<SECTION name = \"a\">\n</SECTION>\n</SECTION>",
       "16EKeySectionExist: a section already exist!"},
      {"packed duplicate key", true, std::string("\xFF\xFF\xFF\xFF\2\0\0\0\1\0\0\0a\1\0\0\0\5\0\0\0\1\0\0\0a\1\0\0\0\5\0\0\0", 34),
       "16EKeySectionExist: a key already exist!"},
      {"packed unknown type", true, std::string("\xFF\xFF\xFF\xFF\1\0\0\0\1\0\0\0a\4\0\0\0\5\0\0\0", 21),
       "20EInvalidSectionValue: Data type is unknown!"},
      {"packed huge length", true, std::string("\xFF\xFF\xFF\xFF\1\0\0\0\xF0\xFF\xFF\xFF" "abc", 15),
       "16EInvalidFileRead: Error reading file " + Path("f") + "!"},
      {"packed huge count", true, std::string("\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F\1\0\0\0a\1\0\0\0\5\0\0\0", 21),
       "16EInvalidFileRead: Invalid file format " + Path("f") + "!"},
      {"packed huge count after mark", true, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\1\0\0\0a\1\0\0\0\5\0\0\0", 21),
       "16EInvalidFileRead: Error reading file " + Path("f") + "!"},
  };
  for (const auto& c : cases) {
    // All cases share one path, so the file of the case before must go, or the cases without a
    // file would read it.
    fs::remove(Path("f"));
    if (c.bytes != "-") Spit(Path("f"), c.bytes);
    std::unique_ptr<FileIOArchive> a;
    EXPECT_EQ(ReadInto(a, Path("f"), c.packed), c.error) << c.name;
  }
}

TEST_F(ArchiveTest, NegativePackedCountReadsNothingAndZeroBytesCutStrings) {
  // The second four bytes are the count, here -1. It reads as an empty root and not as an error.
  Spit(Path("f"), std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  std::unique_ptr<FileIOArchive> a;
  EXPECT_EQ(ReadInto(a, Path("f"), true), "");
  EXPECT_TRUE(a->root->Values().empty());

  std::unique_ptr<FileIOArchive> out(CreateFileIOArchive(Path("z.bin")));
  // The explicit lengths keep the zero bytes inside the strings. After reading, both end at the
  // zero, so the entry is found under "ke" with the value "va".
  out->root->AddString(std::string("ke\0y", 4), std::string("va\0lue", 6));
  out->Write();
  ASSERT_EQ(ReadInto(a, Path("z.bin"), true), "");
  EXPECT_EQ(a->root->GetString("ke"), "va");
}

TEST_F(ArchiveTest, ReadingAddsToTheRoot) {
  std::unique_ptr<TextFileIOArchive> out(CreateTextFileIOArchive(Path("a.txt")));
  out->root->AddInt("a", 1);
  out->Write();
  std::unique_ptr<TextFileIOArchive> in(CreateTextFileIOArchive(Path("a.txt")));
  // Put in before reading, to show that Read keeps what the root already holds. The second Read
  // below then meets its own "a" from the first and throws, so an archive can't be read again to
  // refresh it.
  in->root->AddInt("b", 2);
  in->Read();
  EXPECT_EQ(in->root->GetInt("a"), 1);
  EXPECT_EQ(in->root->GetInt("b"), 2);
  try {
    in->Read();
    FAIL();
  } catch (const EKeySectionExist& e) {
    EXPECT_EQ(e.message, "a key already exist!");
  }
}

TEST_F(ArchiveTest, PackedFileCutAtEveryOffsetFailsCleanly) {
  std::unique_ptr<FileIOArchive> out(CreateFileIOArchive(Path("full.bin")));
  Fill(*out->root);
  out->Write();
  const std::string full = kxtest::FileText(Path("full.bin"));
  // Cuts that fall exactly between two entries must fail as well, because the count in front
  // promises more. The full length is left out, as that file is valid.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    Spit(Path("cut.bin"), full.substr(0, cut));
    std::unique_ptr<FileIOArchive> a;
    const std::string error = ReadInto(a, Path("cut.bin"), true);
    // Below four bytes the mark itself is incomplete. From four on the mark is whole and the data
    // after it is short, which gives the other message.
    const std::string expected = cut < 4 ? "Invalid file format " : "Error reading file ";
    EXPECT_EQ(error, "16EInvalidFileRead: " + expected + Path("cut.bin") + "!") << cut;
  }
}

// A packed section read from an open file leaves the file right after its
// last entry, so what follows it can still be read.
TEST_F(ArchiveTest, PackedSectionReadLeavesTheFileAfterItself) {
  std::unique_ptr<FileIOArchive> out(CreateFileIOArchive(Path("full.bin")));
  Fill(*out->root);
  out->Write();
  Spit(Path("tail.bin"), kxtest::FileText(Path("full.bin")) + "TAIL");
  std::FILE* f = std::fopen(Path("tail.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fseek(f, 4, SEEK_SET), 0);  // past the packed form's mark
  FileSection read;
  // The section reads from the file's current position, so the mark had to be skipped first. The
  // test opened the file and closes it itself once the rest has been read.
  read.file = f;
  read.Read();
  char tail[8] = {};
  // Asks for eight bytes and must get exactly four. Fewer would mean that the section read too
  // far, more that it stopped too early. The unused bytes of the buffer stay zero and end the
  // string.
  EXPECT_EQ(std::fread(tail, 1, sizeof tail, f), 4u);
  EXPECT_STREQ(tail, "TAIL");
  std::fclose(f);
  FileSection expected;
  Fill(expected);
  EXPECT_EQ(Dump(read), Dump(expected));
}

TEST_F(ArchiveTest, DeepNestingIsRefusedNotRecursedInto) {
  std::string text = "<SECTION name = \"Main\" >\n";
  std::string packed("\xFF\xFF\xFF\xFF", 4);
  for (int i = 0; i < 100000; ++i) {
    text += "<SECTION name = \"a\">";
    packed += std::string("\1\0\0\0" "\1\0\0\0" "a" "\2\0\0\0", 13);  // count, key, type
  }
  // Every section opened is closed again, so the depth is the only thing wrong with the text file.
  for (int i = 0; i < 100000; ++i) text += "</SECTION>";
  text += "</SECTION>\n";
  Spit(Path("deep.txt"), text);
  Spit(Path("deep.bin"), packed);
  std::unique_ptr<FileIOArchive> a;
  EXPECT_EQ(ReadInto(a, Path("deep.txt"), false), "16EInvalidFileRead: Sections nested too deeply!");
  EXPECT_EQ(ReadInto(a, Path("deep.bin"), true), "16EInvalidFileRead: Error reading file " + Path("deep.bin") + "!");
}

TEST_F(ArchiveTest, UnwritableTextsAreRefusedAndTheOldFileKept) {
  Spit(Path("save.txt"), "old contents");
  struct Case {
    std::string key, value;
  } cases[] = {
      {"quote\"key", "v"}, {"k", "a \" b"}, {"k", "ends in \\"}, {"ends in \\", "v"}, {std::string("z\0ero", 5), "v"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TextFileIOArchive> a(CreateTextFileIOArchive(Path("save.txt")));
    a->root->AddInt("first", 1);
    // The bad text comes after a good entry and one level down, so the refusal must also hold for
    // a problem found in the middle of the tree.
    a->root->AddSection("sub")->AddString(c.key, c.value);
    EXPECT_THROW(a->Write(), EInvalidFileWrite) << c.key << "=" << c.value;
    EXPECT_EQ(kxtest::FileText(Path("save.txt")), "old contents");
  }
  // Counts the entries of the test's folder: only save.txt may be there, so a temporary file left
  // by a refused write would show up.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no leftovers
}

TEST_F(ArchiveTest, WriteFailuresNameTheFile) {
  const std::string missing = Path("no/such/folder.txt");
  // Creating an archive for a folder that does not exist succeeds. The failure comes with Write,
  // and the two forms word it differently.
  std::unique_ptr<TextFileIOArchive> t(CreateTextFileIOArchive(missing));
  std::unique_ptr<FileIOArchive> p(CreateFileIOArchive(missing));
  try {
    t->Write();
    FAIL();
  } catch (const EInvalidFileWrite& e) {
    EXPECT_EQ(e.message, "Writing file " + missing + " error!");
  }
  try {
    p->Write();
    FAIL();
  } catch (const EInvalidFileWrite& e) {
    EXPECT_EQ(e.message, "Error writing file " + missing + "!");
  }
}

TEST_F(ArchiveTest, SectionsWithoutFileOrParserThrow) {
  // Sections made directly, without an archive, have no open file and no parser. They can still be
  // filled in memory, but Read and Write must throw instead of using the null pointer.
  FileSection packed;
  TextFileSection text;
  EXPECT_THROW(packed.Read(), EInvalidFileRead);
  EXPECT_THROW(packed.Write(), EInvalidFileWrite);
  try {
    text.Read();
    FAIL() << "no exception";
  } catch (const EInvalidFileRead& e) {
    EXPECT_EQ(e.message, "Parser pointer is null!");
  }
  try {
    text.Write();
    FAIL() << "no exception";
  } catch (const EInvalidFileWrite& e) {
    EXPECT_EQ(e.message, "File pointer is null!");
  }
}

TEST_F(ArchiveTest, FactoriesRefuseEmptyPaths) {
  // An empty path gives null and not an exception, so a caller whose path may be empty has to
  // check the result.
  EXPECT_EQ(CreateTextFileIOArchive(""), nullptr);
  EXPECT_EQ(CreateFileIOArchive(""), nullptr);
  std::unique_ptr<FileIOArchive> a(CreateFileIOArchive(Path("x")));
  EXPECT_TRUE(a->HasFileName());
  // Creating an archive only notes the path; no file appears until Write.
  EXPECT_FALSE(fs::exists(Path("x")));
}
