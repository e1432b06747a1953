// What both archive formats share: an archive kept open between reads is
// looked at again when its file is rewritten or replaced on disk.
#include <string>

#include "vfs_fixture.h"

namespace {

enum class Format { Zip, Ntk };

void WriteArchive(const std::string& path, Format format, const std::vector<Member>& members) {
  if (format == Format::Zip) {
    ASSERT_TRUE(MakeZip(path, members, /*compress=*/false));
  } else {
    WriteBytes(path, EncodeNtk(members));
  }
}

using VfsArchive = VfsTest;

}  // namespace

TEST_F(VfsArchive, ArchiveChangedOnDiskBetweenReadsIsReadAfresh) {
  struct Case {
    const char* what;
    Format format;
    bool replace;  // written beside and renamed over it, else rewritten in place
  } cases[] = {
      {"zip rewritten in place", Format::Zip, false},
      {"zip replaced by another file", Format::Zip, true},
      {"library rewritten in place", Format::Ntk, false},
      {"library replaced by another file", Format::Ntk, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path(c.format == Format::Zip ? "pack.zip" : "pack.lib");
    WriteArchive(path, c.format, {{"A.BIN", Pattern(100, 1)}, {"B.BIN", Pattern(50, 2)}});
    ASSERT_NE(KXLIB_OpenLibrary(path.c_str()), 0);
    ASSERT_EQ(ReadThroughLayer("a.bin").second, Pattern(100, 1));

    // In place the size changes; a replacing file keeps the old sizes, so
    // only its being another file tells it apart.
    const size_t size = c.replace ? 100 : 300;
    const std::vector<Member> next = {{"C.BIN", Pattern(50, 4)}, {"A.BIN", Pattern(size, 3)}};
    if (c.replace) {
      WriteArchive(path + ".new", c.format, next);
      std::filesystem::rename(path + ".new", path);
    } else {
      WriteArchive(path, c.format, next);
    }
    EXPECT_EQ(ReadThroughLayer("a.bin").second, Pattern(size, 3));
    EXPECT_EQ(ReadThroughLayer("c.bin").second, Pattern(50, 4));
    EXPECT_FALSE(ReadThroughLayer("b.bin").first);
    EXPECT_EQ(KXLIB_GetFileSize("A.BIN"), (int32_t)size);
    EXPECT_EQ(KXLIB_GetNumFiles(), 2);
    KXLIB_CloseLibrary();
  }
  EXPECT_TRUE(Fatals().empty());
}
