// What the format choice and the mip count write to the engine log.
#include "KX_Globals.h"
#include "KX_TextureFormats.h"
#include "KX_TextureFormatsInternal.h"
#include "core_fixture.h"

namespace {

// Feeds the format choice and the mip count a hand-filled format table and compares the whole log
// in order, so an extra, missing or reworded message fails too.
class TextureFormatLog : public CoreTest {};

TEST_F(TextureFormatLog, ChoiceThroughEveryLastResort) {
  KX_Settings.LogEnabled = 1;
  KX_GlobalsRecord& g = KX_Globals;
  g.NumTextureFormats = 1;
  // This one entry belongs to none of the eight slots, which are all -1, so each guess fails in
  // turn until index 0 is taken.
  g.TextureFormats[0] = KX_TextureFormat{D3DFMT_R3G3B2, 0, 3, 2, 3, 0, 0};
  g.FormatP8 = g.FormatRGB565 = g.FormatRGB555 = g.FormatRGBA4444 = g.FormatRGBA8888 = -1;
  g.FormatL6V5U5 = g.FormatX8L8V8U8 = g.FormatV8U8 = -1;
  g.TextureFormat = 8;
  int32_t format = 0, bytes = 0;
  EXPECT_EQ(KX_ChooseTextureFormat(&format, &bytes), 0);
  KX_Settings.MipMapLevels = -1;
  EXPECT_EQ(KX_MipMapLevelCount(256, 64), 4);
  const std::vector<std::string> expected = {
      "Determine texture format.. current format is 8",
      "  Unknown texture format.. assuming RGB565",
      "  Modified format is 0",
      "  Still unknown texture format.. assuming 8 bit",
      "  Still unknown texture format.. assuming first format",
      "  Format Chosen: 0",
      "Mipmaps: 4  from width 256 height 64",
  };
  EXPECT_EQ(LogLines(), expected);
}

}  // namespace
