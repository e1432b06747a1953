// The demo level's moving characters darken the terrain under them in the
// frame the game draws: the ground textures the shadows are drawn into are
// the ones the terrain shows where the characters stand.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "BridgeItem.h"
#include "KX_Camera.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_TerrainShadows.h"
#include "game_fixture.h"

namespace {

class TerrainShadowFrame : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
    PressSpaceThroughDialogs();
  }

  // One frame that takes no time, read back.
  std::vector<uint32_t> Frame() {
    std::vector<uint32_t> picture;
    kxp::frametest::SetFrameHook([&](IDirect3DDevice8* d, uint64_t, const std::vector<float>&) {
      kxp::d3dtest::ReadPixels(d, picture, width, height);
    });
    game->RenderFrame(0.0f);
    kxp::frametest::SetFrameHook({});
    return picture;
  }

  UINT width = 0, height = 0;
};

struct Darkened {
  int count = 0;  // pixels about half as bright as without the shadow
  double x = 0;   // their mean column on the screen
};

// The pixels of `shadowed` that differ from `plain`: none is brighter in any
// channel, and those inside the shadow (not at its filtered edge) are about
// half as bright in every channel, as the shadow halves the ground's texels.
// Pixels that change between two draws of the same picture (the clouds
// follow the clock) do not count.
Darkened DarkerPixels(const std::vector<uint32_t>& shadowed, const std::vector<uint32_t>& shadowedAgain,
                      const std::vector<uint32_t>& plain, const std::vector<uint32_t>& plainAgain, UINT width) {
  Darkened d;
  for (size_t i = 0; i < plain.size(); ++i) {
    if (shadowed[i] != shadowedAgain[i] || plain[i] != plainAgain[i]) continue;
    if ((shadowed[i] & 0xFFFFFF) == (plain[i] & 0xFFFFFF)) continue;
    bool half = true;
    for (int s = 0; s < 24; s += 8) {
      const int lit = int((plain[i] >> s) & 0xFF), dark = int((shadowed[i] >> s) & 0xFF);
      EXPECT_LE(dark, lit) << i % width << ", " << i / width << std::hex << ": " << shadowed[i] << " over " << plain[i];
      half = half && std::abs(dark - lit / 2) <= 6;
    }
    if (!half) continue;
    ++d.count;
    d.x += double(i % width);
  }
  if (d.count) d.x /= d.count;
  return d;
}

// The hero's shadow: a frame drawn with its dynamic terrain shadow and one
// without differ only in ground darkened, to half inside the shadow; moved
// across the view (the camera stays), the darkened ground goes with it.
TEST_F(TerrainShadowFrame, TheHerosShadowDarkensTheGroundUnderItAndFollowsIt) {
  ASSERT_TRUE(game->StartLevel(0, false, &frameTime));
  ASSERT_EQ(TW_TerrainShadowsOn(), 1);
  OM_Entity* hero = Router.GetPlayer()->GetFirstNode();
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(hero->Character, nullptr);
  ASSERT_NE(hero->Flags & OM_SHADOW_DYNAMIC, 0) << "the hero casts every frame";
  // The level's other characters cast every frame too.
  int characters = 0;
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) {
    if (!e->Character || e == hero) continue;
    ++characters;
    EXPECT_NE(e->Flags & OM_SHADOW_DYNAMIC, 0) << e->ObjectName;
  }
  EXPECT_GT(characters, 0);

  // The camera above and behind the hero (the shadow falls towards -x and
  // -z), looking down at its feet; frames that take no time leave it there.
  const auto look = [&] {
    KX_Camera* camera = KX_Globals.ActiveCamera;
    ASSERT_NE(camera, nullptr);
    KX_PositionCameraSource(camera, hero->Pos[0] + 100.0f, hero->Pos[1] + 300.0f, hero->Pos[2] - 350.0f);
    KX_PositionCameraTarget(camera, hero->Pos[0], hero->Pos[1], hero->Pos[2]);
    KX_SetActiveCamera(camera);
  };
  look();
  // The drawing marks the characters in view range, which the shadow pass
  // before the next frame's drawing casts.
  Frame();
  const auto darkened = [&] {
    const auto drawn = [&](bool shadow) {
      hero->Flags = shadow ? uint16_t(hero->Flags | OM_SHADOW_DYNAMIC) : uint16_t(hero->Flags & ~OM_SHADOW_DYNAMIC);
      return Frame();
    };
    const std::vector<uint32_t> shadowed = drawn(true), plain = drawn(false);
    const std::vector<uint32_t> shadowedAgain = drawn(true), plainAgain = drawn(false);
    hero->Flags |= OM_SHADOW_DYNAMIC;
    return DarkerPixels(shadowed, shadowedAgain, plain, plainAgain, width);
  };
  const Darkened here = darkened();
  EXPECT_GT(here.count, 100) << "the shadow is in view";

  OM_PositionEntity(hero, hero->Pos[0] - 60.0f, hero->Pos[1], hero->Pos[2]);
  const Darkened moved = darkened();
  EXPECT_GT(moved.count, 100);
  EXPECT_GT(std::abs(moved.x - here.x), 10.0) << here.x << " then " << moved.x;
}

}  // namespace
