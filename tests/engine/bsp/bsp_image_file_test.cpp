// A picture copied into "leveltex" while a conversion keeps its folder
// listings: later searches there find what a listing read anew would find,
// without the folder being read again.
#include <filesystem>
#include <optional>
#include <string>

#include "bsp_fixture.h"

namespace {

namespace fs = std::filesystem;

class BspImageFile : public BspTest {
 protected:
  // What a search in "leveltex" finds: with the kept listings when they are
  // kept, else from a listing read for the search alone.
  static std::string Find(const char* name) {
    fs::current_path(kLevelTextures);
    char out[KXBSP_PATH_SIZE];
    const bool found = KXBSP_FindImageFile(name, out) != 0;
    fs::current_path("..");
    return found ? out : "";
  }

  static constexpr char kLevelTextures[] = KXBSP_LEVEL_TEXTURES;
};

TEST_F(BspImageFile, ACopyJoinsTheKeptListingWhereAFreshListingPutsIt) {
  fs::create_directories(kLevelTextures);
  fs::create_directories("src");
  for (const char* f : {"leveltex/rock_c.tga", "leveltex/Rock_e.tga", "leveltex/moss.jpg", "leveltex/[x].tga",
                        "src/Rock_d.tga", "src/rock_B.TGA", "src/moss.tga", "src/Zx.jpg", "src/notes.txt"})
    WriteBytes(f, {1});
  // Names with two candidates or more once the copies are in, and the
  // copies' own.
  const char* names[] = {"rock_zz", "ROCK_zz", "Rock_d", "rock_B", "rock_b", "moss", "Mo", "Zx", "zy", "x", "[x]",
                         "notes", "nothing"};

  std::optional<KXBSP_FolderListings> listings(std::in_place);
  // Every index the copies must keep true is made before them.
  for (const char* name : names) Find(name);
  fs::current_path(kLevelTextures);
  EXPECT_FALSE(KXBSP_HasFile("ROCK_D.tga"));
  fs::current_path("..");
  // A picture put there by someone else while the listing is kept is not
  // seen: the copies that follow must not read the folder again.
  WriteBytes("leveltex/Rock_a.tga", {1});
  fs::current_path("src");
  for (const char* f : {"Rock_d.tga", "rock_B.TGA", "moss.tga", "Zx.jpg", "notes.txt"})
    EXPECT_TRUE(KXBSP_CopyToLevelTextures(f)) << f;
  EXPECT_FALSE(KXBSP_CopyToLevelTextures("Rock_d.tga"));  // one of that name is there now
  fs::current_path("..");

  fs::current_path(kLevelTextures);
  EXPECT_TRUE(KXBSP_HasFile("ROCK_D.tga"));
  EXPECT_TRUE(KXBSP_HasFile("Notes.TXT"));
  fs::current_path("..");
  std::string kept[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) kept[i] = Find(names[i]);
  listings.reset();
  fs::remove("leveltex/Rock_a.tga");

  // The same answers from the folder read anew.
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(kept[i], Find(names[i])) << names[i];
  // Worked out by hand: the first in order without regard to case.
  EXPECT_EQ(kept[0], "rock_B.TGA");
  EXPECT_EQ(kept[2], "Rock_d.tga");
  EXPECT_EQ(kept[5], "moss.tga");
  EXPECT_EQ(kept[7], "Zx.jpg");
  EXPECT_EQ(kept[9], "[x].tga");
}

}  // namespace
