// The frame's element queue: faces drawn at once or culled, skipped faces,
// the translucent store with its sort order and growth, the alpha pass and
// the start of a frame.
#include <cstring>

#include "KX_RenderMethods.h"
#include "KX_Texture.h"
#include "KX_VertexBuffer.h"
#include "frame_fixture.h"

namespace {

using FrameQueue = FrameTest;

// Method numbers given to the test materials. Faces of 71 go into the store and wait for
// KX_RenderFrame or KX_RenderAlphaPolys.
constexpr int32_t kCFlat = 2;
constexpr int32_t kTransGour = 71;
constexpr D3DCOLOR kRed = 0xFFFF0000;

// AddFace gives both faces the same normal, so only the order of the corners on screen tells front
// from back. The reversed switch swaps which winding is culled, and a two-sided material draws
// both.
TEST_F(FrameQueue, FacesAreCulledByWindingTwoSidednessAndTheReversedSwitch) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  const struct {
    bool twoSided, reversed, frontDrawn, backDrawn;
  } cases[] = {
      {false, false, true, false},
      {false, true, false, true},
      {true, false, true, true},
  };
  for (const auto& c : cases) {
    const int32_t m = AddMaterial(kCFlat, 255, 0, 0, 255, c.twoSided);
    KX_Settings.CullClockwise = c.reversed;
    FrameMesh mesh;
    // Left half: a face turned to the viewer; right half: one turned away.
    AddFace(mesh, m, At(-9, 9, 10), At(-1, 9, 10), At(-9, -9, 10));
    AddFace(mesh, m, At(1, 9, 10), At(1, -9, 10), At(9, 9, 10));
    DrawFrame(mesh);
    EXPECT_EQ(Pixel(16, 20), c.frontDrawn ? kRed : kBlack) << c.twoSided << c.reversed;
    EXPECT_EQ(Pixel(40, 20), c.backDrawn ? kRed : kBlack) << c.twoSided << c.reversed;
    // Culled faces are left out of the count: the three cases expect 1, 1 and 2.
    EXPECT_EQ(KX_StatElementsDrawn(), int32_t(c.frontDrawn) + int32_t(c.backDrawn));
  }
  KX_Settings.CullClockwise = 0;
  EXPECT_EQ(KX_StatScansDrawn(), 0);
  EXPECT_EQ(KX_StatPixelsDrawn(), 0);
}

// Each face here is rejected for its own reason: method 0, a method number past the table, a
// material number equal to the material count, or a position outside the view.
TEST_F(FrameQueue, SkippedFacesDrawNothingYetAdvanceTheStagePointers) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  const int32_t none = AddMaterial(0, 255, 0, 0);
  const int32_t beyondTable = AddMaterial(300, 255, 0, 0);
  FrameMesh mesh;
  AddSquare(mesh, none, 0, 0, 5, 10);
  AddFace(mesh, beyondTable, At(-9, 9, 10), At(9, 9, 10), At(-9, -9, 10));
  AddFace(mesh, KX_Globals.MaterialCount, At(-9, 9, 10), At(9, 9, 10), At(-9, -9, 10));
  // Left of the view: skipped before anything else.
  AddFace(mesh, none, At(-30, 9, 10), At(-20, 9, 10), At(-30, -9, 10));

  // One coordinate set takes six floats a face, so the five faces need 30.
  std::vector<float> stage(6 * mesh.faces.size());
  KX_Globals.MethodUVSetCount = 1;
  KX_Globals.MethodUVSets[0] = stage.data();
  const uint64_t before = Draws();
  DrawFrame(mesh);
  EXPECT_EQ(Draws(), before);
  EXPECT_EQ(KX_StatElementsDrawn(), 0);
  EXPECT_EQ(Pixel(32, 32), kBlack);
  // The pointer must end 30 floats on although nothing was drawn. If a skipped face left it in
  // place, the next drawn face would read the coordinates of an earlier one.
  EXPECT_EQ(KX_Globals.MethodUVSets[0], stage.data() + stage.size());
}

TEST_F(FrameQueue, TranslucentFacesWaitAndDrawFarthestFirstTiesInQueueOrder) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  KX_Settings.PolygonSortMode = 3;
  KX_Globals.Ambient[0] = 255;  // unlit vertex colour: the ambient red
  const int32_t m = AddMaterial(kTransGour, 255, 255, 255, 128);
  FrameMesh mesh;
  // The half size grows with the depth, so all four squares project onto the same pixels, 16 to 48
  // each way, and pixel (24, 24) gets every layer. Square k becomes stored triangles 2k and 2k +
  // 1.
  for (float z : {10.0f, 30.0f, 20.0f, 30.0f}) AddSquare(mesh, m, 0, 0, z * 0.5f, z);
  // AddFace sets the shades to 1; at 0 the light adds nothing and the ambient alone gives the
  // colour.
  for (KX_Face& f : mesh.faces)
    for (KX_Shade& s : f.Shade) s.Intensity = 0.0f;
  Clear();
  KX_NewFrame();
  Queue(mesh);
  EXPECT_EQ(KX_Globals.ElementCount, 8);
  EXPECT_EQ(Pixel(24, 24), kBlack);  // nothing drawn before the store
  KX_RenderFrame();
  const int32_t* order = KX_Globals.SortArrays[kKX_SortedList];
  // Depth 30 comes first, with the second square (2, 3) ahead of the fourth (6, 7) because it was
  // queued earlier; then depth 20 (4, 5) and depth 10 (0, 1).
  const int32_t expected[] = {2, 3, 6, 7, 4, 5, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(order[i], expected[i]) << i;
  // Four layers of red at alpha 128/255 over black: 255 (1 - (127/255)^4).
  const double left = 127.0 / 255.0;
  // This comes to 239. The comparison below allows 4 either way because the target may round at
  // each of the four blends.
  const int red = int(255.0 * (1.0 - left * left * left * left) + 0.5);
  // The unlit colour is the ambient, each channel at least 1.
  const D3DCOLOR p = Pixel(24, 24);
  EXPECT_NEAR(int((p >> 16) & 0xFF), red, 4);
  EXPECT_LE(int((p >> 8) & 0xFF), 2);
}

TEST_F(FrameQueue, FarthestDepthKeysSortOnAllTheirBits) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  // Depths 400 and 410 give keys 65200 and 66830: their low 16 bits order
  // them the wrong way round.
  KX_Settings.PolygonSortMode = 1;
  const int32_t m = AddMaterial(kTransGour, 255, 255, 255, 128);
  FrameMesh mesh;
  AddFace(mesh, m, At(-9, 9, 400), At(9, 9, 400), At(-9, -9, 400));
  AddFace(mesh, m, At(-9, 9, 410), At(9, 9, 410), At(-9, -9, 410));
  DrawFrame(mesh);
  // The keys are 163 times the depth: 400 * 163 = 65200 and 410 * 163 = 66830. Cut to 16 bits the
  // second would be 1294, and the farther face would be drawn last, over the nearer one.
  EXPECT_EQ(KX_Globals.SortArrays[kKX_SortKeys][0], 65200);
  EXPECT_EQ(KX_Globals.SortArrays[kKX_SortKeys][1], 66830);
  EXPECT_EQ(KX_Globals.SortArrays[kKX_SortedList][0], 1);
  EXPECT_EQ(KX_Globals.SortArrays[kKX_SortedList][1], 0);
}

TEST_F(FrameQueue, SortsOrderLargestKeyFirst) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  int32_t* keys = KX_Globals.SortArrays[kKX_SortKeys];
  // The values tell the sorts apart: -1 is last when signed but first when unsigned, and 70000
  // does not fit in 16 bits. The equal 5s at 0 and 2 show what happens to ties.
  const int32_t input[] = {5, 70000, 5, -1, 7};
  std::memcpy(keys, input, sizeof input);
  const int32_t* list = KX_Globals.SortArrays[kKX_SortedList];
  const struct {
    const char* what;
    void (*sort)(int32_t*);
    int32_t expected[5];
  } cases[] = {
      // Unsigned 32-bit: -1 is the largest key; equal keys keep their order.
      {"radix 32", [](int32_t*) { KX_RadixSort(5); }, {3, 1, 4, 0, 2}},
      // Low 16 bits: 0xFFFF, 4464, 7, 5, 5.
      {"radix 16", [](int32_t*) { KX_RadixSort16(5); }, {3, 1, 4, 0, 2}},
      // Signed, and equal keys change places.
      {"quick", [](int32_t* k) { KX_QuickSort(k, 5); }, {1, 4, 0, 2, 3}},
  };
  for (const auto& c : cases) {
    // The keys are written once, before the loop, so each sort works on what the one before left.
    // The expected orders therefore also need the radix sorts to leave the keys in their places.
    c.sort(keys);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i], c.expected[i]) << c.what << " " << i;
  }
}

TEST_F(FrameQueue, FullStoreGrowsByAHundredKeepingTrianglesAndKeys) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  KX_Settings.PolygonSortMode = 2;
  const int32_t capacity = KX_Globals.ElementBufferSize;
  const int32_t m = AddMaterial(kTransGour, 255, 255, 255, 128);
  FrameMesh mesh;
  // Depths run from 10 to 909 and then repeat, which keeps every face between the near plane at 1
  // and the far plane at 1000 however large the store is.
  auto depth = [](int32_t i) { return float(10 + i % 900); };
  // The loop includes capacity itself, so there is one face more than the store holds and the last
  // one forces it to grow.
  for (int32_t i = 0; i <= capacity; ++i) AddFace(mesh, m, At(-9, 9, depth(i)), At(9, 9, depth(i)), At(-9, -9, depth(i)));
  KX_NewFrame();
  Queue(mesh);
  EXPECT_EQ(KX_Globals.ElementCount, capacity + 1);
  EXPECT_EQ(KX_Globals.ElementBufferSize, capacity + 100);
  // The first triangle, the last one of the old store and the first one past it: the two old ones
  // show that growing kept the contents, the third that the new room is used.
  for (int32_t i : {0, capacity - 1, capacity}) {
    EXPECT_EQ(KX_Globals.SortArrays[kKX_SortKeys][i], int32_t(depth(i)));
    EXPECT_EQ(KX_Globals.TransformedVertices[i].Corners[0].Vertex.ViewZ, depth(i));
    EXPECT_EQ(KX_Globals.TransformedVertices[i].Material, &KX_Globals.MaterialTable[m]);
  }
  KX_RenderFrame();
}

TEST_F(FrameQueue, AStoreThatCannotGrowKeepsItsTrianglesAndDropsTheNewOne) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  const int32_t m = AddMaterial(kTransGour, 255, 255, 255, 128);
  FrameMesh mesh;
  AddFace(mesh, m, At(-9, 9, 10), At(9, 9, 10), At(-9, -9, 10));
  KX_NewFrame();
  // A store claiming to be full at a size no allocation can grow.
  const int32_t capacity = KX_Globals.ElementBufferSize;
  // Kept to check that a failed growth leaves the old block in place and does not replace the
  // pointer with null.
  KX_StoredTriangle* triangles = KX_Globals.TransformedVertices;
  constexpr int32_t kHuge = 12000000;
  KX_Globals.ElementBufferSize = KX_Globals.ElementCount = kHuge;
  Queue(mesh);
  EXPECT_EQ(KX_Globals.ElementCount, kHuge);
  EXPECT_EQ(KX_Globals.ElementBufferSize, kHuge);
  EXPECT_EQ(KX_Globals.TransformedVertices, triangles);
  // The true size and an empty count must be back before KX_RenderFrame, which would otherwise go
  // through twelve million triangles that the block does not hold.
  KX_Globals.ElementBufferSize = capacity;
  KX_Globals.ElementCount = 0;
  KX_RenderFrame();
}

TEST_F(FrameQueue, AlphaPassDrawsTheStoreOnceAndEmptiesIt) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  const int32_t m = AddMaterial(kTransGour, 255, 255, 255, 128);
  FrameMesh mesh;
  AddSquare(mesh, m, 0, 0, 5, 10);
  KX_Globals.D3DPipeline = 1;
  KX_NewFrame();
  Queue(mesh);
  // Counted after queueing, so the difference is the alpha pass alone: one draw for each of the
  // square's two faces.
  uint64_t before = Draws();
  KX_RenderAlphaPolys();
  EXPECT_EQ(Draws() - before, 2u);
  EXPECT_EQ(KX_Globals.ElementCount, 0);
  EXPECT_EQ(KX_Globals.D3DPipeline, 1);  // switched off while drawing, then restored
  before = Draws();
  KX_RenderAlphaPolys();
  KX_RenderFrame();
  EXPECT_EQ(Draws(), before);
}

TEST_F(FrameQueue, CollapsedFacesAreSkipped) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  const int32_t m = AddMaterial(kCFlat, 255, 0, 0);
  FrameMesh mesh;
  AddFace(mesh, m, At(-9, 9, 10), At(9, 9, 10), At(-9, -9, 10));
  // Vertex 2 (rank 2) collapses into vertex 1 below a limit of 3.
  int32_t map[3] = {0, 0, 1}, rank[3] = {0, 1, 2};
  KX_Globals.ProgressiveMap = map;
  KX_Globals.ProgressiveRank = rank;
  KX_Globals.ProgressiveBound = 3;
  KX_Globals.ProgressiveMode = 0;
  KX_Globals.ProgressiveMeshEnabled = 1;
  const uint64_t before = Draws();
  // With a limit of 2, vertex 2 is outside (rank 2) and moves to vertex 1 (rank 1). The corners
  // become 0, 1, 1, and a face with two equal corners has no area to draw.
  KX_ActiveVertexCount = 2;
  Clear();
  KX_NewFrame();
  KX_AddElement(mesh.faces.data(), &mesh.vertices[0], nullptr, 1);
  EXPECT_EQ(Draws(), before);
  // With a limit of 3 all three ranks are inside, the corners stay distinct and the same face is
  // drawn once.
  KX_ActiveVertexCount = 3;
  KX_AddElement(mesh.faces.data(), &mesh.vertices[0], nullptr, 1);
  KX_RenderFrame();
  EXPECT_EQ(Draws(), before + 1);
  // The map and rank arrays are locals of the test, so the globals must let go of them before it
  // returns.
  KX_Globals.ProgressiveMap = nullptr;
  KX_Globals.ProgressiveRank = nullptr;
}

// A vertex is inside the limit when its rank (mode 0) or its index (mode 1) is below it; otherwise
// the walk moves to its map entry and tests again.
TEST_F(FrameQueue, ProgressiveMappingWalksToTheLimit) {
  // 4 -> 3 -> 1 -> 0 by rank (ranks equal the indices but for vertex 3,
  // ranked 0); 2 collapses into itself.
  int32_t map[5] = {0, 0, 2, 1, 3}, rank[5] = {0, 1, 2, 0, 4};
  KX_Globals.ProgressiveMap = map;
  KX_Globals.ProgressiveRank = rank;
  KX_Globals.ProgressiveBound = 5;
  const struct {
    int32_t vertex, limit, mode, expected;
  } cases[] = {
      {4, 0, 0, 0},  // a limit below 1 gives 0
      {4, 5, 0, 4},  // inside the limit: itself
      {4, 3, 0, 3},  // rank of 3 is 0
      {4, 3, 1, 1},  // by index: 3 is not below 3
      {2, 1, 0, 2},  // collapses into itself: the walk stops
  };
  for (const auto& c : cases)
    EXPECT_EQ(KX_MapProgressiveVertex(c.vertex, c.limit, c.mode), c.expected) << c.vertex << " " << c.limit;
  // A cycle ends after as many steps as there are vertices.
  int32_t cycle[2] = {1, 0}, high[2] = {5, 5};
  KX_Globals.ProgressiveMap = cycle;
  KX_Globals.ProgressiveRank = high;
  KX_Globals.ProgressiveBound = 2;
  // Both ranks are 5, never below the limit of 1, so only the bound of 2 ends the walk: 0 to 1,
  // then back to 0.
  EXPECT_EQ(KX_MapProgressiveVertex(0, 1, 0), 0);
  KX_Globals.ProgressiveMap = nullptr;
  KX_Globals.ProgressiveRank = nullptr;
}

TEST_F(FrameQueue, NewFrameRestartsTheCounterAndClearsCachesAndStreams) {
  ASSERT_NO_FATAL_FAILURE(StartFrames());
  KX_AllocTextures(4);
  // A stamp from before the restart. Left at 77, it would seem later than the new frame numbers,
  // which begin again at 0.
  KX_Globals.Textures[2].LastUsedFrame = 77;
  IDirect3DVertexBuffer8* buffer = nullptr;
  ASSERT_EQ(KX_Globals.Device->CreateVertexBuffer(96, 0, 0x1C4, D3DPOOL_MANAGED, &buffer), D3D_OK);
  KX_SetStreamSource(7, buffer, 32);
  KX_SetStreamSource(8, buffer, 32);
  // The highest value the counter can hold: adding one would overflow a signed integer, so the new
  // frame has to restart at 0.
  KX_Globals.FrameNumber = INT32_MAX;
  KX_Globals.LastMethodState = 12;
  KX_Globals.SceneLights.NumUsed = 3;
  LastVertexProcessing = 1;
  KX_NewFrame();
  EXPECT_EQ(KX_Globals.FrameNumber, 0);
  EXPECT_EQ(KX_Globals.Textures[2].LastUsedFrame, 0);
  EXPECT_EQ(KX_Globals.LastMethodState, -1);
  EXPECT_EQ(KX_Globals.LastMethodMaterial, nullptr);
  EXPECT_EQ(KX_Globals.SceneLights.NumUsed, 0);
  EXPECT_EQ(LastVertexProcessing, -1);
  IDirect3DVertexBuffer8* bound = nullptr;
  UINT stride = 0;
  KX_Globals.Device->GetStreamSource(7, &bound, &stride);
  EXPECT_EQ(bound, nullptr);
  KX_Globals.Device->GetStreamSource(8, &bound, &stride);
  // Stream 8 keeps its buffer while stream 7 was unbound, which marks where the clearing of
  // streams ends.
  EXPECT_EQ(bound, buffer);
  // GetStreamSource adds a reference to the buffer it returns, which the caller has to release.
  if (bound) bound->Release();
  KX_NewFrame();
  EXPECT_EQ(KX_Globals.FrameNumber, 1);
  KX_RenderFrame();
  // KX_NewFrame leaves stream 8 bound, so the test unbinds it before giving up its own reference
  // to the buffer.
  KX_SetStreamSource(8, nullptr, 0);
  buffer->Release();
  KX_DeleteAllTextures();
}

}  // namespace
