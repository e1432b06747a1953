// Screen overlays: corners placed in camera space so they project back onto
// the screen points, the picture drawn there, and exact overlays drawn at once.
#include "overlay_fixture.h"

namespace {

using OverlayScreen = OverlayTest;

TEST_F(OverlayScreen, CornersGoToCameraSpaceOfTheViewport) {
  KX_Entity* e = Sprite(kCutOutText, 255, 255, 255);
  KX_Viewport& vp = KX_Globals.Viewport;
  // Centre and half size are set by hand to describe a 640 x 480 view, so the expected corners
  // come out as round numbers.
  vp.CentreX = vp.HalfWidth = 320;
  vp.CentreY = vp.HalfHeight = 240;
  KX_NewFrame();
  KXGFX_ShowOverlay(e, 0, 0, 640, 480, 10);
  KX_Segment& s = SegmentOf(e);
  EXPECT_TRUE(s.Flags & KX_SEGMENT_VISIBLE);
  struct Corner {
    int vertex;
    float sx, sy, vx, vy;
  };
  // The sprite's vertices 4, 3, 2, 1 are the top-left, top-right,
  // bottom-right and bottom-left corners.
  const Corner corners[] = {{4, 0, 0, -10, 10}, {3, 640, 0, 10, 10}, {2, 640, 480, 10, -10}, {1, 0, 480, -10, -10}};
  // A corner is unprojected as ViewX = (sx - 320) / 320 * depth and ViewY = (240 - sy) / 240 *
  // depth. At depth 10, screen point (640, 0) gives (10, 10); y changes sign because screen rows
  // grow downwards.
  for (const Corner& c : corners) {
    const KX_TransformedVertex& v = s.Transformed[c.vertex];
    EXPECT_FLOAT_EQ(v.ScreenX, c.sx) << c.vertex;
    EXPECT_FLOAT_EQ(v.ScreenY, c.sy) << c.vertex;
    EXPECT_FLOAT_EQ(v.ViewX, c.vx) << c.vertex;
    EXPECT_FLOAT_EQ(v.ViewY, c.vy) << c.vertex;
    EXPECT_FLOAT_EQ(v.ViewZ, 10.0f);
    EXPECT_FLOAT_EQ(v.InvZ, 0.1f);
    EXPECT_EQ(v.LitMaterial, 0xFBFF);
    EXPECT_EQ(v.Outcode, 0) << "the screen's edges lie on the view's sides";
  }
  KX_RenderFrame();
}

TEST_F(OverlayScreen, PictureCoversTheScreenRectangle) {
  KX_Entity* e = Sprite(kCutOutText, 255, 255, 255);
  KX_Globals.Ambient[0] = KX_Globals.Ambient[1] = KX_Globals.Ambient[2] = 255;
  Clear();
  KX_NewFrame();
  // The four numbers are two opposite corners, not a corner and a size: the picture ends at x 40
  // and y 30, so (25, 33) below stays black, though a height of 30 would have covered it.
  KXGFX_ShowOverlay(e, 10, 20, 40, 30, 5);
  KX_RenderFrame();
  EXPECT_EQ(Pixel(12, 22) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Pixel(38, 28) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Pixel(8, 25) & 0xFFFFFF, 0u);
  EXPECT_EQ(Pixel(25, 33) & 0xFFFFFF, 0u);
  // Points outside the view are clipped like any face.
  Clear();
  KX_NewFrame();
  KXGFX_ShowOverlay(e, -20, -20, 20, 20, 5);
  KX_RenderFrame();
  EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
  // This point lies inside the first rectangle, so the check also relies on the surface having
  // been cleared between the two frames.
  EXPECT_EQ(Pixel(25, 25) & 0xFFFFFF, 0u);
}

TEST_F(OverlayScreen, ExactOverlayDrawsAtOnceBeforeLaterTranslucentFaces) {
  KX_Entity* e = Sprite(kCutOutText, 255, 0, 0);
  KX_Globals.Ambient[0] = KX_Globals.Ambient[1] = KX_Globals.Ambient[2] = 255;
  Clear();
  KX_NewFrame();
  KXGFX_ShowOverlayExact(e, 8, 8, 56, 56, 5);
  // Read before KX_RenderFrame on purpose: an overlay that was merely queued would still leave
  // this pixel black.
  EXPECT_EQ(Pixel(32, 32) & 0xFFFFFF, 0xFF0000u) << "drawn before the frame ends";
  DWORD filter = 0;
  KX_Globals.Device->GetTextureStageState(0, D3DTSS_MAGFILTER, &filter);
  EXPECT_EQ(filter, DWORD(D3DTEXF_LINEAR)) << "linear filtering again afterwards";
  // Half-transparent white over it, later in the frame.
  const int32_t glass = AddMaterial(kTransGour, 255, 255, 255, 128);
  FrameMesh mesh;
  AddSquare(mesh, glass, 0, 0, 20, 10);
  for (KX_Face& f : mesh.faces)
    for (KX_Shade& s : f.Shade) s.Intensity = 0.0f;
  Queue(mesh);
  KX_RenderFrame();
  const D3DCOLOR p = Pixel(32, 32);
  EXPECT_GT(int((p >> 16) & 0xFF), 240);
  // White at alpha 128 over pure red gives green 255 * 128 / 255 = 128 while red stays near 255.
  // Green would be 0 if the overlay were drawn after the glass.
  EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 8) << "the glass lies over the overlay";
}

TEST_F(OverlayScreen, QuadCornersTakeTheirOwnDepthAndTextureCoordinates) {
  KX_Entity* e = Sprite(kCutOutText, 255, 255, 255);
  KX_NewFrame();
  // Corners go clockwise from the top left as x, y, depth; then each corner has u, v and a third
  // value, 9 here, which the checks below don't look at.
  KXGFX_ShowOverlayQuad(e, 1, 2, 10, 30, 3, 11, 31, 40, 12, 4, 41, 13,  //
                        0.1f, 0.2f, 9, 0.3f, 0.4f, 9, 0.5f, 0.6f, 9, 0.7f, 0.8f, 9);
  KX_RenderFrame();
  KX_Segment& s = SegmentOf(e);
  EXPECT_FLOAT_EQ(s.Transformed[4].ViewZ, 10.0f);
  EXPECT_FLOAT_EQ(s.Transformed[3].ViewZ, 11.0f);
  EXPECT_FLOAT_EQ(s.Transformed[2].ViewZ, 12.0f);
  EXPECT_FLOAT_EQ(s.Transformed[1].ViewZ, 13.0f);
  EXPECT_FLOAT_EQ(s.Transformed[1].ScreenY, 41.0f);
  // Faces: (bottom-right, bottom-left, top-right), (top-right, bottom-left, top-left).
  const float u[2][3] = {{0.5f, 0.7f, 0.3f}, {0.3f, 0.7f, 0.1f}}, v[2][3] = {{0.6f, 0.8f, 0.4f}, {0.4f, 0.8f, 0.2f}};
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 3; ++c) {
      // Top-right and bottom-left belong to both faces, so their coordinates must be written
      // twice: the pair 0.7, 0.8 is expected at corner 1 of each face.
      EXPECT_FLOAT_EQ(s.Faces[f].U[c], u[f][c]) << f << c;
      EXPECT_FLOAT_EQ(s.Faces[f].V[c], v[f][c]) << f << c;
    }
}

}  // namespace
