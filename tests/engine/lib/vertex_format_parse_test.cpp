// Vertex-format keyword texts to formats and vertex sizes.
#include <gtest/gtest.h>

#include "KX_FVF.h"

namespace {

TEST(VertexFormatParse, KeywordTexts) {
  struct Case {
    const char* text;
    uint32_t format;
    uint32_t stride;
  };
  const Case cases[] = {
      {nullptr, 0x52, 28},
      {"", 0x52, 28},
      {"D3DFVF_XYZ\nD3DFVF_NORMAL\nD3DFVF_DIFFUSE\nD3DFVF_TEX1\nEXTRA 36\n", 0x153, 72},
      {"  d3dfvf_normal trailing words\r\n\n", 0x10, 12},
      {"D3DFVF_XYZ\nD3DFVF_XYZB3\n", 0xA, 24},  // the last position counts, once
      {"D3DFVF_XYZB5\nD3DFVF_XYZ", 0x2, 12},
      {"D3DFVF_XYZ\nD3DFVF_PSIZE\nD3DFVF_SPECULAR\nD3DFVF_TEX8", 0x8A2, 84},
      {"D3DFVF_TEX2\nD3DFVF_TEX1", 0x300, 24},
      {"not a keyword D3DFVF_NORMAL\nD3DFVF_TEX9\nD3DFVF_XYZB6", 0, 0},
      {"EXTRA 0x10", 0x1, 16},
      // The marker stands for any EXTRA line; bytes only for a number of them.
      {"EXTRA", 0x1, 0},
      {"EXTRA -4\nEXTRA\nEXTRA many", 0x1, 0},
      {"D3DFVF_XYZ\nEXTRA\n", 0x3, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    uint32_t stride = 999;
    EXPECT_EQ(KX_ParseFVF(c.text, &stride), c.format);
    EXPECT_EQ(stride, c.stride);
  }
}

}  // namespace
