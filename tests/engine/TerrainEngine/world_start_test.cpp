/*
 * Starts the world layer through the shared fixture and checks the state it leaves behind. The
 * first group opens a window, fills the game's start-up values and initializes the terrain engine,
 * then reads the viewport, defaults, table sizes and stencil switches. The second group starts the
 * characters alone, without that window or engine, and checks the sound lists and listener. What a
 * start must overwrite is often given a wrong value first, since these globals outlive a single
 * start.
 */
#include <cstring>
#include <vector>

#include "OM_ObjectManagerInternal.h"
#include "kxp/sound_test.h"
#include "world_fixture.h"

namespace {

using WorldStart = WorldTest;

TEST_F(WorldStart, TheViewportCoversTheModeActuallySet) {
  struct Case {
    const char* what;
    int window[2], asked[2];
  } cases[] = {
      {"800 x 600 as asked", {800, 600}, {800, 600}},
      {"a window keeps its own size", {320, 240}, {800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartWorld(c.window[0], c.window[1], c.asked[0], c.asked[1]));
    const KX_Viewport& v = EngineViewport;
    EXPECT_EQ(v.X1, 0);
    EXPECT_EQ(v.Y1, 0);
    // X2 and Y2 are the last pixel inside, not the size: the 320 x 240 window gives 319 and 239,
    // although 800 x 600 was asked for.
    EXPECT_EQ(v.X2, c.window[0] - 1);
    EXPECT_EQ(v.Y2, c.window[1] - 1);
    EXPECT_EQ(v.Width, float(c.window[0]));
    EXPECT_EQ(v.Flags, 8);
    // Made current: the engine's viewport values are its eleven words.
    EXPECT_EQ(std::memcmp(&KX_Globals.Viewport, &v, sizeof v), 0);
    // The next case opens its own window and engine, so this one's must be gone first.
    StopWorld();
  }
}

TEST_F(WorldStart, DefaultsTablesAndNoQuadtree) {
  int dummy = 0;
  // Any non-null pointer will do here: null afterwards then shows that the start cleared it.
  ObjectQuadTree = reinterpret_cast<OM_QuadNode*>(&dummy);
  Terrain_Globals.ReflectionTexture = 7;
  Terrain_Globals.WashTexture = 7;
  ASSERT_NO_FATAL_FAILURE(StartWorld(64, 64, 64, 64));
  const TW_GlobalsRecord& g = Terrain_Globals;
  EXPECT_EQ(g.LightPosition[0], 32000.0f);
  EXPECT_EQ(g.LightPosition[1], 27000.0f);
  EXPECT_EQ(g.LightPosition[2], 20000.0f);
  EXPECT_EQ(g.DrawMode, 1);
  EXPECT_EQ(g.TileSize, 128);
  EXPECT_EQ(g.ReflectionTexture, -1);
  EXPECT_EQ(g.WashTexture, -1);
  const uint8_t shadow[4] = {0, 0, 0, 128};
  EXPECT_EQ(std::memcmp(g.ShadowColor, shadow, 4), 0);
  EXPECT_EQ(g.ShadowVolumeParam, 1.0f);
  EXPECT_EQ(g.BSPStepHeight, 300.0f);
  EXPECT_EQ(ObjectQuadTree, nullptr);
  EXPECT_EQ(KX_Globals.MaterialCount, kTables);
  EXPECT_EQ(KX_Globals.NumTextures, kTables);
}

TEST_F(WorldStart, WishZeroKeepsStencilShadowsOffAndClearsTheSwitch) {
  // On beforehand, so that the 0 below must come from the start.
  KX_Settings.UseStencil = 1;
  ASSERT_NO_FATAL_FAILURE(StartWorld(64, 64, 64, 64, 0));
  EXPECT_EQ(Terrain_Globals.StencilShadows, 0);
  EXPECT_EQ(KX_Settings.UseStencil, 0);
}

// Wished, stencil shadows follow the device: only an 8-bit stencil buffer
// in the mode to be used switches them and the settings' switch on.
TEST_F(WorldStart, AWishedStencilNeedsAnEightBitStencilBuffer) {
  const struct {
    const char* what;
    std::vector<D3DFORMAT> depth;
    uint8_t switchBefore;
    int32_t on;
  } cases[] = {
      {"D24S8", {D3DFMT_D16, D3DFMT_D24S8}, 0, 1},
      {"one stencil bit", {D3DFMT_D16, D3DFMT_D15S1}, 1, 0},
      {"no stencil", {D3DFMT_D16, D3DFMT_D24X8}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    profile_.depthFormats = c.depth;
    KX_Settings.UseStencil = c.switchBefore;
    // The opposite of the expected result, as switchBefore is for the settings' switch: a start
    // that wrote neither would fail each case.
    Terrain_Globals.StencilShadows = 1 - c.on;
    ASSERT_NO_FATAL_FAILURE(StartWorld(64, 64, 64, 64, 1));
    EXPECT_EQ(Terrain_Globals.StencilShadows, c.on);
    EXPECT_EQ(KX_Settings.UseStencil, c.on);
    StopWorld();
  }
}

using WorldCharacters = WorldTest;

TEST_F(WorldCharacters, StartPlacesTheListenerAndSizesTheLists) {
  // No window is opened; the fixture's own address serves as a non-null handle.
  KX_Globals.GameWindow = reinterpret_cast<HWND>(this);
  FillAsTheGame(64, 64, 0);
  StartCharacters();
  EXPECT_EQ(SND_MaxWAV, kWavs);
  EXPECT_EQ(SND_Max3DSound, kSounds);
  EXPECT_EQ(MaxCharacterTypes, kCharacterTypes);
  EXPECT_EQ(KX_CharacterGlobals.BlendFrames, 5);
  ASSERT_NE(SND_Sound().Listener, nullptr);
  // DirectSound requires the structure's size in its first member before the call.
  DS3DLISTENER l{sizeof(l)};
  SND_Sound().Listener->GetAllParameters(&l);
  EXPECT_FLOAT_EQ(l.flDistanceFactor, 0.03906f);
  EXPECT_EQ(l.flDopplerFactor, 1.0f);
  EXPECT_EQ(l.vPosition.x, 0.0f);
  EXPECT_EQ(l.vPosition.y, 100.0f);
  EXPECT_EQ(l.vPosition.z, 500.0f);

  // The fixture's wrapper also clears charactersStarted_, so TearDown does not close them a second
  // time.
  CloseCharacters();
  EXPECT_EQ(SND_WAVList, nullptr);
  EXPECT_EQ(SND_3DSoundList, nullptr);
  EXPECT_EQ(SND_Sound().DirectSound, nullptr);
  EXPECT_EQ(MaxCharacterTypes, 0);
}

TEST_F(WorldCharacters, WithoutASoundDeviceTheListsAreStillMade) {
  KX_Globals.GameWindow = reinterpret_cast<HWND>(this);
  FillAsTheGame(64, 64, 0);
  kxp::soundtest::SetSoundDeviceMissing(true);
  StartCharacters();
  // Put back at once, as the setting is not part of the fixture.
  kxp::soundtest::SetSoundDeviceMissing(false);
  EXPECT_EQ(SND_MaxWAV, kWavs);
  EXPECT_EQ(SND_Max3DSound, kSounds);
  EXPECT_EQ(MaxCharacterTypes, kCharacterTypes);
  CloseCharacters();
  EXPECT_EQ(SND_3DSoundList, nullptr);
  EXPECT_TRUE(Fatals().empty());
}

}  // namespace
