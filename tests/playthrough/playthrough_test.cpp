// The demo played from start to end: WinMain run in the test's process on a
// temporary copy of the demo data, 800 x 600 windowed, the test clock
// stepping a sixtieth of a second per pump round, and a person at the frame
// hook. What each step expects is worked out from the data; each case logs
// the hashes of its checkpoints' pictures and sound (scripts/run-playthrough.sh
// compares two runs). One WinMain a process: ctest runs each case alone.
#include <dinput.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>

#include "ArtColours.h"
#include "Backend.h"
#include "BackendItem.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "CHR_Character.h"
#include "CameraCtrl.h"
#include "CharMotion.h"
#include "Character.h"
#include "ControlMgr.h"
#include "DemoContent.h"
#include "DemoStory.h"
#include "GameGlobals.h"
#include "IOArchive.h"
#include "FSM.h"
#include "Inventory.h"
#include "KX_Entity.h"
#include "KX_Terrain.h"
#include "ItemManager.h"
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "MenuWinMgr.h"
#include "MotionMgr.h"
#include "Message.h"
#include "MissileCtrl.h"
#include "OM_ObjectManager.h"
#include "Stat.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"
#include "TW_TerrainShadows.h"
#include "chrdata/ChrDemoFigures.h"
#include "Window.h"
#include "game_fixture.h"
#include "kxp/sound_test.h"
#include "player.h"
#include "sound_measure.h"

namespace {

namespace fs = std::filesystem;
using playthrough::Click;
using playthrough::Picture;
using playthrough::Player;
using playthrough::Press;
using playthrough::Step;
using playthrough::WaitFor;

// A whole play-through stays under this many pictures.
constexpr uint64_t kFrameCap = 3000;
// Pictures allowed for a level's load and for a screen to open.
constexpr int kLoadFrames = 600;
constexpr int kScreenFrames = 30;
// Pictures of a level-end fade: the fader's alpha goes up by 5 a picture.
constexpr int kFadePictures = 255 / 5;
// The walk: the forward key held this many pictures.
constexpr int kWalkFrames = 60;
// Pointer pixels a picture while the hero dives, turns and levels its view
// (the camera turns half a degree a tick for each pixel).
constexpr int kDivePixels = 8;
// The camera's pitch looking level, and tipped down to dive; the hero levels
// out this far under the water's surface.
constexpr float kLevelPitch = 180.0f;
constexpr float kDivePitch = 215.0f;
constexpr float kDiveDepth = 80.0f;
constexpr int kTurnPixels = 16;
constexpr float kTurnStep = 8.0f;  // degrees the camera turns a picture at kTurnPixels
// The least height of the hero in a picture that shows it from behind.
constexpr int kHeroPixels = 40;
// How near the hero comes to strike.
constexpr double kStrikeFrom = 25.0;
// The guardian's tones: the view turned until it stands this many degrees
// to a side of the view's middle (within kToneAim), then heard for
// kToneFrames pictures, over a round of its "BODY" motion. To a side its
// tone is louder on that side at least kSideRatio times; straight ahead
// the two sides agree within kAheadSpread. kBesideHz off the tone no sound
// of the demo plays.
constexpr double kToneSide = 15.0;
constexpr double kToneAim = 1.0;
constexpr double kToneAimPixels = 6.0;  // pointer pixels a degree the guardian is off
constexpr int kToneFrames = 40;
constexpr double kSideRatio = 1.5;
constexpr double kAheadSpread = 0.15;
constexpr double kBesideHz = 40.0;
// The first slot of a slot list: half an item below the list's top margin
// (12 and 32 on the design screen).
constexpr POINT kFirstSlot = {40, 12 + 32 / 2};

// The player's controller.
CCharacter* HeroControl() { return Router.GetPlayer()->Control->GetPlayerController(); }

// The first game object of a creature type.
BridgeItem* Creature(const std::string& type) {
  for (const auto& [id, item] : Router.GetItems())
    if (item->TypeName == type) return item;
  ADD_FAILURE() << "no " << type;
  std::_Exit(1);
}

// The height of the frame's camera.
float CameraY() { return KX_Globals.ActiveCamera ? KX_Globals.ActiveCamera->Source[1] : 0.0f; }

// A HUD bar: the stat it shows, the design-screen point its middle line
// goes through, which way it runs, and its colour.
struct HudBar {
  const char* stat;
  const char* label;
  int x, y;
  bool horizontal;
  uint32_t colour;
};
const HudBar kOxygenBar = {"OXYGEN", "oxygen", 272 + 128, 16 + 32, true, menuart::kOxygenBar};
const HudBar kHealthBar = {"HITPOINTS", "health", 16 + 32, 172 + 128, false, menuart::kHealthBar};

// The fill of a HUD bar in the picture: pixels of its colour along its middle
// line, across for a horizontal bar, down for a vertical one.
int BarPixels(const Picture& p, const HudBar& bar) {
  const UINT px = UINT(bar.x * p.width / 800), py = UINT(bar.y * p.height / 600);
  const uint32_t colour = bar.colour & 0xFFFFFF;
  int n = 0;
  if (bar.horizontal)
    for (UINT i = 0; i < p.width; ++i) n += p.At(i, py) == colour;
  else
    for (UINT i = 0; i < p.height; ++i) n += p.At(px, i) == colour;
  return n;
}

// A HUD bar watched from the step's first picture, which shows it, until
// done(percent then, percent now, pictures since) holds (called at every
// picture, the first too); by then the stat fell, and the bar shrank by the
// computed pixels: its length less both margins (256 and 59 on the design
// screen), a percent a part. The picture is read at the two ends only.
Step BarShrinks(std::string name, int frameLimit, const HudBar& bar, std::function<bool(int, int, int)> done,
                std::string checkpoint) {
  struct First {
    int percent = 0, pixels = 0;
  };
  auto first = std::make_shared<First>();
  auto watch = [first, bar, done = std::move(done), checkpoint = std::move(checkpoint)](Player& p) {
    const int percent = int(Router.GetPlayer()->Item->GetStatPercent(bar.stat));
    if (p.Age() == 0) {
      *first = {percent, BarPixels(p.ReadPicture(), bar)};
      EXPECT_GT(first->pixels, 0) << "the " << bar.label << " bar shows";
    }
    if (!done(first->percent, percent, p.Age()) || p.Age() == 0) return false;
    const Picture& picture = p.ReadPicture();
    const int pixels = BarPixels(picture, bar);
    EXPECT_LT(percent, first->percent) << bar.label;
    const double scale = bar.horizontal ? picture.width / 800.0 : picture.height / 600.0;
    const double shrink = (first->percent - percent) * (256 - 2 * 59) * scale / 100;
    EXPECT_NEAR(first->pixels - pixels, shrink, 2.0) << bar.label << " " << first->percent << "% then " << percent << "%";
    char line[96];
    std::snprintf(line, sizeof line, "%s %d%% then %d%%: %d then %d pixels", bar.label, first->percent, percent,
                  first->pixels, pixels);
    p.Note(line);
    p.Checkpoint(checkpoint);
    return true;
  };
  return Step{std::move(name), frameLimit, std::move(watch)};
}

// The light of a picture: the sum of its channels.
double Light(const Picture& p) {
  double sum = 0.0;
  for (uint32_t c : p.rgb) sum += double((c >> 16) & 0xFF) + double((c >> 8) & 0xFF) + double(c & 0xFF);
  return sum;
}

// The main menu's background, left of its buttons.
void ExpectMainMenu(const Picture& p) {
  const UINT x = p.width * 100 / DesignScreenWidth, y = p.height * 300 / DesignScreenHeight;
  EXPECT_TRUE(ColourNear(p.At(x, y), menuart::kMainBackground & 0xFFFFFF));
}

// The tone's frequency over the mix, from its zero crossings.
double ToneHz(const std::vector<float>& mix) {
  const double seconds = static_cast<double>(mix.size() / 2) / kxp::soundtest::kRate;
  return kxtest::ZeroCrossings(mix, 0) / (2.0 * seconds);
}

// A movie's first half second of colour: `first` on its first picture, then,
// a quarter second in, its tone at `hz` at the movie's level.
Step MovieTone(std::string name, int hz, std::function<void(Player&)> first) {
  return Step{std::move(name), 30, [hz, first = std::move(first)](Player& p) {
                if (p.Age() == 0) first(p);
                if (p.Age() < 15) return false;
                const std::vector<float>& mix = p.StepMix();
                EXPECT_GT(kxtest::ChannelRms(mix, 0), demodata::kMovieToneLevel / 2);
                EXPECT_NEAR(ToneHz(mix), hz, hz * 0.05);
                return true;
              }};
}

// Turns the view (and with it the hero) a picture's step towards the way
// (dx, dz) as a person does with the pointer (the camera turns half a
// degree a pixel); how far off the view still was, in degrees.
double TurnTowards(double dx, double dz) {
  const CameraCtrl* camera = HeroControl()->Camera;
  // The hero faces (-sin yaw, 0, cos yaw); the pointer going left turns
  // the yaw up.
  const double want = std::atan2(-dx, dz) * 180.0 / std::numbers::pi;
  const double off = std::remainder(want - camera->Yaw, 360.0);
  kxp::inputtest::MoveMouse(-std::clamp(static_cast<int>(std::lround(off * 2.0)), -kTurnPixels, kTurnPixels), 0);
  return off;
}

// Where a world point shows in the picture through the frame's camera:
// the engine's view matrix holds the projection's scales, its second
// column up; false behind the camera.
void ToView(const float* at, float* v) {
  const float* m = KX_Globals.ViewMatrix;
  for (int c = 0; c < 3; ++c) v[c] = at[0] * m[c] + at[1] * m[4 + c] + at[2] * m[8 + c] + m[12 + c];
}
bool Project(const float* at, const Picture& p, int& x, int& y) {
  float v[3];
  ToView(at, v);
  if (v[2] <= 1.0f) return false;
  x = static_cast<int>((1.0f + v[0] / v[2]) * 0.5f * static_cast<float>(p.width));
  y = static_cast<int>((1.0f - v[1] / v[2]) * 0.5f * static_cast<float>(p.height));
  return true;
}

// Where a point given in the frame of a bone of the hero's skeleton lies in
// the world, as the pose drawn last put it: the bone's matrix in the figure
// (shared by the figure's type, posed right before it is drawn), then the
// body layer's entity's scale, rotation and position. False when the hero
// has no such bone.
bool HeroBonePoint(const char* bone, const float* local, float* out) {
  const CHR_CharacterEntity* character = Router.GetPlayer()->GetFirstNode()->Character;
  if (!character || !character->BonesEntities || !character->BonesEntities[0]) return false;
  const KX_Object* skeleton = character->BonesEntities[0]->Object;
  for (int32_t s = 0; s < skeleton->NumSegments; ++s) {
    if (std::strcmp(skeleton->Segments[s].Name, bone) != 0) continue;
    const float* m = skeleton->Segments[s].WorldMatrix;
    // The entity's scale, then its rotation, then its position.
    const KX_EntitySegment& place = character->LayerEntities[0]->Transform;
    float scaled[3];
    for (int c = 0; c < 3; ++c)
      scaled[c] = (local[0] * m[c] + local[1] * m[4 + c] + local[2] * m[8 + c] + m[12 + c]) * place.Scale[c];
    const float* r = place.Rotation;
    for (int c = 0; c < 3; ++c)
      out[c] = scaled[0] * r[c] + scaled[1] * r[4 + c] + scaled[2] * r[8 + c] + place.Position[c];
    return true;
  }
  return false;
}

// Degrees across the frame's view to the guardian, to the right of the
// picture's middle (where the listener's right ear is).
double GuardianAcross() {
  float v[3];
  ToView(Creature(demodata::kCreatures[0].name)->GetFirstNode()->Pos, v);
  return std::atan2(v[0], v[2]) * 180.0 / std::numbers::pi;
}

// The tone a swing of the characters sounds ("swish.wav" in the animation
// voices; the characters' archives carry one of the same tone).
double SwingToneHz() {
  for (const demodata::DemoSound& s : demodata::kSounds)
    if (std::string(s.name) == "Swish.wav") return s.hz;
  ADD_FAILURE() << "no Swish.wav among the demo's sounds";
  return 0.0;
}

// Whether the spark's yellow, or the white where sparks add up, shows
// within a few pixels of where the point projects.
bool SparksAt(const Picture& p, const float* at) {
  int x = 0, y = 0;
  if (!Project(at, p, x, y)) return false;
  constexpr int kNear = 12;
  for (int dy = -kNear; dy <= kNear; ++dy)
    for (int dx = -kNear; dx <= kNear; ++dx) {
      if (x + dx < 0 || y + dy < 0) continue;
      const uint32_t c = p.At(UINT(x + dx), UINT(y + dy));
      const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
      if ((r >= 0xC0 && g >= 0x90 && r - b >= 0x60) || (r >= 0xF8 && g >= 0xF8)) return true;
    }
  return false;
}

class PlaythroughTest : public kxtest::TempFolderTest {
 protected:
  PlaythroughTest() : TempFolderTest("kx_playthrough_") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    LayOutGameData(dir_);
    kxp::SetProgramPath((dir_ / "TaleOfVarn").c_str());
    kxp::UseTestClock();
    kxp::frametest::UseClockStep(true);
    levels_.LoadLevels((dir_ / "Data" / "Logic" / "Levels.desc").string(), false);
  }
  void TearDown() override {
    kxp::frametest::ResetFrames();
    kxp::inputtest::ResetInput();
    kxp::d3dtest::ResetCapsProfile();
    kxp::UseSystemClock();
    kxp::SetProgramPath(nullptr);
    TempFolderTest::TearDown();
  }

  // Runs the game as the layer's main() runs it, with the player at the
  // hook; WinMain's exit code.
  int RunGame(Player& player) {
    const auto start = std::chrono::steady_clock::now();
    player.Start(kFrameCap);
    const int code = kxp::EndProgram(WinMain(kxp::ProgramInstance(), nullptr, kxp::ProgramCommandLine(), SW_SHOWDEFAULT));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("playthrough: %llu pictures in %.1f s\n", static_cast<unsigned long long>(player.Frames()), seconds);
    return code;
  }

  const gb::LevelInfo& Meadow() const { return *levels_.Levels.GetLevel(0); }

  // New game from the main menu, the hero chosen when the level offers a
  // choice, until the level plays.
  void AddNewGame(Player& player) {
    player.Add(Click("btnNew"));
    player.Add(WaitFor("the new game's question", kScreenFrames, [] { return playthrough::ScreenActive(ConfirmNewWinName); }));
    player.Add(Click("btnYes"));
    // The story's pre-level dialog: space turns each page once it shows
    // (after the fade before the first); the fade after the last ends it.
    for (const demodata::DialogDesc& dialog : demodata::DemoStory()) {
      if (dialog.name != std::string("pre") + demodata::kFirstLevelName) continue;
      for (int page = 0; page < static_cast<int>(dialog.pages.size()); ++page) {
        player.Add(WaitFor("the pre-level dialog's page " + std::to_string(page + 1), kLoadFrames, [page] {
          const StoryDialog* running = Router.Dialogs.GetRunningDialog();
          return running && running->currentPage == page && !Router.Dialogs.GetFader();
        }));
        player.Add(Press(DIK_SPACE));
      }
    }
    if (Meadow().EnabledChars.size() > 1) {
      player.Add(WaitFor("the hero choice", kLoadFrames, [] { return playthrough::ScreenActive(ChooseCharWinName); }));
      player.Add(Click("btnShifter"));
      player.Add(WaitFor("the hero's confirmation", kScreenFrames, [] { return playthrough::ScreenActive(ConfirmCharWinName); }));
      player.Add(Click("btnYes"));
    }
    player.Add(WaitFor("the level", kLoadFrames, playthrough::Playing));
  }

  // The hero at the level's start, as the data places it, in the first
  // picture of the level.
  void AddFirstPicture(Player& player) {
    player.Add(Step{"the level's first picture", 1, [this](Player& p) {
                      p.Checkpoint("Meadow's first picture");
                      const BridgeItem* hero = Router.GetPlayer();
                      const OM_Entity* node = hero->GetFirstNode();
                      EXPECT_EQ(hero->TypeName, HeroName());
                      EXPECT_NEAR(node->Pos[0], Meadow().StartPosX, 0.01);
                      EXPECT_NEAR(node->Pos[2], Meadow().StartPosZ, 0.01);
                      return true;
                    }});
  }

  // Then, in the first picture that shows it from close by, the hero stands
  // upright: the top of its head above the soles of its feet by most of its
  // form's height, and above them in the picture. (The level's first
  // pictures are drawn before the camera has come round behind the hero.)
  void AddHeroUpright(Player& player) {
    player.Add(Step{"the hero upright", kLoadFrames, [this](Player& p) {
                      namespace fig = kxchr::demofigure;
                      float head[3], left[3], right[3];
                      if (!HeroBonePoint(fig::kBoneNames[fig::kHead], fig::kHeadTop, head) ||
                          !HeroBonePoint(fig::kBoneNames[fig::kKneeL], fig::kSole, left) ||
                          !HeroBonePoint(fig::kBoneNames[fig::kKneeR], fig::kSole, right)) {
                        ADD_FAILURE() << "the hero has no head or no legs";
                        return true;
                      }
                      const Picture& picture = p.ReadPicture();
                      const auto inside = [&](const float* at, int& x, int& y) {
                        return Project(at, picture, x, y) && x >= 0 && y >= 0 && x < int(picture.width) &&
                               y < int(picture.height);
                      };
                      int hx = 0, hy = 0, lx = 0, ly = 0, rx = 0, ry = 0;
                      // Seen from close by, as the camera behind the hero sees it.
                      const bool shown = inside(head, hx, hy) && inside(left, lx, ly) && inside(right, rx, ry) &&
                                         std::max(ly, ry) - hy >= kHeroPixels;
                      if (!shown && p.Age() + 1 < kLoadFrames) return false;
                      EXPECT_TRUE(shown) << "the hero is not in the picture";
                      const double height = HeroForm().height;
                      for (const float* sole : {left, right}) {
                        EXPECT_GT(head[1] - sole[1], 0.8 * height) << "the head is not above the feet";
                        EXPECT_LT(std::hypot(head[0] - sole[0], head[2] - sole[2]), 0.25 * height) << "the hero leans";
                      }
                      EXPECT_LT(hy, std::min(ly, ry)) << "the head is not above the feet in the picture";
                      char line[160];
                      std::snprintf(line, sizeof line, "the hero upright: head at %d %d, feet at %d %d and %d %d", hx, hy,
                                    lx, ly, rx, ry);
                      p.Note(line);
                      p.Checkpoint("the hero upright");
                      return true;
                    }});
  }

  // The hero's form as the demo data makes it.
  const demodata::DemoForm& HeroForm() const {
    for (const demodata::DemoForm& f : demodata::kHeroForms)
      if (HeroName() == f.name) return f;
    return demodata::kShifterForms[0];
  }

  // 5, on the way: the two bottles beside the walk are the hero's now (one
  // more of each than its form carries), and their sound was heard.
  void AddBottlesTaken(Player& player) {
    player.Add(Step{"the bottles on the way", 1, [this](Player& p) {
                      const gb::BackendItem* hero = Router.GetPlayer()->Item;
                      const int carried[] = {HeroForm().healthBottles, HeroForm().manaBottles};
                      for (size_t i = 0; i < std::size(demodata::kBottles); ++i)
                        EXPECT_EQ(hero->CountPowerUpsFor(demodata::kBottles[i].stat), carried[i] + 1)
                            << demodata::kBottles[i].name;
                      for (const auto& [id, item] : Router.GetItems()) {
                        if (item->Item && item->Item->ItemClass == gb::ItemClassPowerUp) {
                          EXPECT_FALSE(item->Item->Enabled) << item->TypeName << " still lies there";
                        }
                      }
                      p.Checkpoint("bottles taken");
                      return true;
                    }});
  }

  // 5, wading in: forward into the lake, the view pitched down once the
  // hero swims, until the camera dips under the water: the picture takes
  // the wash's colour, the oxygen bar shows, and it shrinks by the computed
  // pixels as the hero's air runs out.
  void AddWadingIn(Player& player) {
    player.Add(Step{"wading in", 900, [](Player& p) {
                      const CCharacter* hero = HeroControl();
                      const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
                      if (p.Age() % 30 == 0) {
                        char line[160];
                        std::snprintf(line, sizeof line, "at %.1f %.1f %.1f mode %d camera %.1f pitch %.1f", at[0], at[1],
                                      at[2], hero->EnvironmentMode, CameraY(), hero->Camera->Pitch);
                        p.Note(line);
                      }
                      kxp::inputtest::SetKey(DIK_UP, true);
                      // In the water the view tips down and the hero swims down
                      // along it; deep enough, the view levels out, the camera
                      // then as far under the water as the hero.
                      const float pitch = hero->Camera->Pitch;
                      const bool deep = at[1] < LevelInfo.WaterHeight - kDiveDepth;
                      if (hero->EnvironmentMode != CCharacter::EnvLand && !deep && pitch < kDivePitch)
                        kxp::inputtest::MoveMouse(0, -kDivePixels);
                      if (deep && pitch > kLevelPitch + kTurnStep) kxp::inputtest::MoveMouse(0, kDivePixels);
                      if (CameraY() >= LevelInfo.WaterHeight) return false;
                      kxp::inputtest::SetKey(DIK_UP, false);
                      const Picture& picture = p.Checkpoint("under water");
                      // The wash multiplies the picture by its colour: no channel
                      // above the wash's, away from the HUD.
                      const uint32_t wash = (uint32_t(LevelInfo.WashRed) << 16) | (uint32_t(LevelInfo.WashGreen) << 8) |
                                            uint32_t(LevelInfo.WashBlue);
                      for (UINT y : {picture.height / 3, picture.height / 2})
                        for (UINT x : {picture.width / 3, picture.width / 2, 2 * picture.width / 3}) {
                          const uint32_t c = picture.At(x, y);
                          for (int s = 0; s < 24; s += 8)
                            EXPECT_LE((c >> s) & 0xFF, ((wash >> s) & 0xFF) + 4) << std::hex << c << " at " << std::dec << x << ", " << y;
                        }
                      return true;
                    }});
    // The air runs out while the hero is under.
    player.Add(BarShrinks(
        "holding breath", 120, kOxygenBar,
        [](int first, int, int age) {
          if (age == 0) {
            EXPECT_LT(first, 100) << "the air runs out under water";
          }
          return age >= 60;
        },
        "holding breath"));
  }

  // 7. Back out of the lake, turned about, to the guardian behind the
  // start: it attacks and the health bar shrinks by the computed pixels.
  void AddFight(Player& player) {
    auto yaw = std::make_shared<float>();
    player.Add(Step{"turning about", 120, [yaw](Player& p) {
                      CameraCtrl* camera = HeroControl()->Camera;
                      if (p.Age() == 0) *yaw = camera->Yaw;
                      const float turned = camera->Yaw - *yaw;
                      const float pitch = camera->Pitch - kLevelPitch;
                      if (std::fabs(turned) >= 180.0f - kTurnStep && std::fabs(pitch) <= kTurnStep) return true;
                      kxp::inputtest::MoveMouse(std::fabs(turned) < 180.0f - kTurnStep ? -kTurnPixels : 0,
                                                pitch > kTurnStep ? kTurnPixels : pitch < -kTurnStep ? -kTurnPixels : 0);
                      return false;
                    }});
    player.Add(Step{"to the guardian", 1200, [](Player& p) {
                      const BridgeItem* guardian = Creature(demodata::kCreatures[0].name);
                      const FSM* ai = guardian->Control->GetAIController();
                      if (p.Age() % 60 == 0) {
                        const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
                        char line[160];
                        std::snprintf(line, sizeof line, "at %.1f %.1f %.1f mode %d, guardian state %d", at[0], at[1],
                                      at[2], HeroControl()->EnvironmentMode, ai->CurrentState);
                        p.Note(line);
                      }
                      // Running: the way back out of the lake is long.
                      const bool engaged = ai->CurrentState != FSM::StateWait && ai->CurrentState != FSM::StateGuard;
                      kxp::inputtest::SetKey(DIK_UP, !engaged);
                      kxp::inputtest::SetKey(DIK_LSHIFT, !engaged);
                      return engaged;
                    }});
    player.Add(BarShrinks("the guardian strikes", 900, kHealthBar,
                          [](int first, int now, int) { return now != first; }, "the guardian's blow"));
  }

  // 7, the kill: the hero draws its sword (the key 2, the first weapon
  // after its bare hands, whose reach is short of the guardian's) and, as a
  // person would, turns to the guardian, goes after it when it is out of
  // the sword's reach and strikes when it is in, until the guardian lies
  // dead in its "BODY" motion.
  void AddKill(Player& player) {
    player.Add(Press(DIK_2));
    player.Add(Step{"the sword drawn", 1, [](Player&) {
                      const gb::Character* hero = Router.GetPlayer()->Character;
                      EXPECT_FALSE(hero->UseBaseAttack);
                      EXPECT_EQ(hero->GetCurrentWeaponId(), demodata::kShifterWeapons[0].name);
                      return true;
                    }});
    player.Add(Step{"the guardian killed", 1500, [](Player& p) {
                      BridgeItem* guardian = Creature(demodata::kCreatures[0].name);
                      const FSM* ai = guardian->Control->GetAIController();
                      const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
                      const float* it = guardian->GetFirstNode()->Pos;
                      const double dx = it[0] - at[0], dz = it[2] - at[2], away = std::hypot(dx, dz);
                      if (p.Age() % 30 == 0) {
                        char line[160];
                        std::snprintf(line, sizeof line, "at %.1f %.1f, guardian at %.1f %.1f state %d, %d hit points",
                                      at[0], at[2], it[0], it[2], ai->CurrentState,
                                      guardian->Item->GetStatValue("HITPOINTS"));
                        p.Note(line);
                      }
                      if (ai->CurrentState == FSM::StateDying || ai->CurrentState == FSM::StateDead) {
                        kxp::inputtest::SetKey(DIK_UP, false);
                        kxp::inputtest::SetKey(DIK_LSHIFT, false);
                        kxp::inputtest::SetMouseButton(0, false);
                        if (ai->CurrentState != FSM::StateDead) return false;
                        const CharMotion* motion = guardian->Motions->CurrentMotion;
                        if (!motion || motion->MotionName != demodata::kCreatureMotions[5]) return false;  // "BODY"
                        EXPECT_EQ(guardian->Item->GetStatValue("HITPOINTS"), 0);
                        p.Checkpoint("the guardian dead");
                        return true;
                      }
                      const double off = TurnTowards(dx, dz);
                      // Close in, running, and strike from close by: a guardian
                      // that draws back is still within the sword's reach when
                      // the blow lands.
                      const bool close = away < kStrikeFrom && std::fabs(off) < 15.0;
                      kxp::inputtest::SetKey(DIK_UP, !close && std::fabs(off) < 45.0);
                      kxp::inputtest::SetKey(DIK_LSHIFT, !close);
                      kxp::inputtest::SetMouseButton(0, close);
                      return false;
                    }});
  }

  // 7, its tones: the dead guardian's "BODY" motion swings on, each round
  // sounding the swing's tone. The view turned so the guardian stands
  // straight ahead, then to the right of the picture's middle, then to its
  // left, the tone (a band at its frequency, apart from the other sounds)
  // is heard as loud in both channels, then louder in the right one, then
  // in the left: the way the frame's camera places the guardian.
  void AddGuardianTones(Player& player) {
    struct Place {
      const char* name;
      double degrees;  // across the view, to the right of its middle
    };
    constexpr Place kPlaces[] = {{"ahead", 0.0}, {"right", kToneSide}, {"left", -kToneSide}};
    for (const Place& place : kPlaces) {
      player.Add(Step{std::string("the guardian ") + place.name, 60, [place](Player&) {
                        const double off = place.degrees - GuardianAcross();
                        if (std::fabs(off) <= kToneAim) return true;
                        // The pointer going left turns the view left, and the
                        // guardian goes right across it, slower than the view
                        // turns: the view turns about the hero, and the guardian
                        // stands just beyond it.
                        const int pixels = static_cast<int>(std::lround(off * kToneAimPixels));
                        kxp::inputtest::MoveMouse(-std::clamp(pixels, -kTurnPixels, kTurnPixels), 0);
                        return false;
                      }});
      player.Add(Step{std::string("its tone from the ") + place.name, kToneFrames, [place](Player& p) {
                        if (p.Age() + 1 < kToneFrames) return false;
                        const std::vector<float>& mix = p.StepMix();
                        const double hz = SwingToneHz(), rate = kxp::soundtest::kRate;
                        const double left = kxtest::ToneAmplitude(mix, 0, hz, rate),
                                     right = kxtest::ToneAmplitude(mix, 1, hz, rate);
                        // No sound of the demo lies a band or two beside the tone.
                        const double beside = std::max(kxtest::ToneAmplitude(mix, 0, hz + kBesideHz, rate),
                                                       kxtest::ToneAmplitude(mix, 1, hz + kBesideHz, rate));
                        char line[160];
                        std::snprintf(line, sizeof line, "the guardian %.1f degrees across: its tone %.4f left, %.4f right",
                                      GuardianAcross(), left, right);
                        p.Note(line);
                        EXPECT_GT(std::max(left, right), 10.0 * beside) << "the guardian's tone is not heard";
                        if (place.degrees > 0) {
                          EXPECT_GT(right, kSideRatio * left) << line;
                        }
                        if (place.degrees < 0) {
                          EXPECT_GT(left, kSideRatio * right) << line;
                        }
                        if (place.degrees == 0) {
                          EXPECT_NEAR(left / right, 1.0, kAheadSpread) << line;
                        }
                        return true;
                      }});
    }
  }

  // 8. The archer: the hero turns to it and runs towards it until it sees
  // the hero and draws; then the hero stands. Its arrow shows, while it
  // flies, where its location projects into the picture (the trail's
  // sparks); it hits the hero and bursts where it ended.
  void AddArrow(Player& player) {
    player.Add(Step{"towards the archer", 900, [](Player& p) {
                      const BridgeItem* archer = Creature(demodata::kCreatures[1].name);
                      const FSM* ai = archer->Control->GetAIController();
                      if (ai->CurrentState != FSM::StateWait && ai->CurrentState != FSM::StateGuard) {
                        kxp::inputtest::SetKey(DIK_UP, false);
                        kxp::inputtest::SetKey(DIK_LSHIFT, false);
                        return true;
                      }
                      const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
                      const float* it = archer->GetFirstNode()->Pos;
                      const double off = TurnTowards(it[0] - at[0], it[2] - at[2]);
                      kxp::inputtest::SetKey(DIK_UP, std::fabs(off) < 45.0);
                      kxp::inputtest::SetKey(DIK_LSHIFT, true);
                      if (p.Age() % 60 == 0) {
                        char line[96];
                        std::snprintf(line, sizeof line, "%.1f from the archer", std::hypot(it[0] - at[0], it[2] - at[2]));
                        p.Note(line);
                      }
                      return false;
                    }});
    struct Flight {
      uint32_t id = 0;
      float last[3] = {};
      int pictures = 0, shown = 0, hitPoints = 0;
    };
    auto flight = std::make_shared<Flight>();
    player.Add(Step{"the arrow", 600, [flight](Player& p) {
                      const BridgeItem* arrow = flight->id ? Router.FindItem(flight->id) : nullptr;
                      if (!flight->id) {
                        const uint32_t archer = Creature(demodata::kCreatures[1].name)->GetId();
                        for (const auto& [id, item] : Router.GetItems())
                          if (item->Item && item->Item->ItemClass == gb::ItemClassMissile &&
                              item->OwnerId == static_cast<int32_t>(archer))
                            arrow = item;
                        if (!arrow) return false;
                        flight->id = arrow->GetId();
                        flight->hitPoints = Router.GetPlayer()->Item->GetStatValue("HITPOINTS");
                      }
                      const Picture& picture = p.ReadPicture();
                      if (!arrow || arrow->DeleteFlag) {
                        // Gone: it hit the hero and burst where it was last.
                        EXPECT_LT(Router.GetPlayer()->Item->GetStatValue("HITPOINTS"), flight->hitPoints) << "the hero was hit";
                        EXPECT_TRUE(SparksAt(picture, flight->last)) << "the burst";
                        EXPECT_GE(flight->shown * 4, flight->pictures * 3)
                            << flight->shown << " of " << flight->pictures << " pictures showed the arrow";
                        char line[96];
                        std::snprintf(line, sizeof line, "the arrow showed in %d of %d pictures", flight->shown, flight->pictures);
                        p.Note(line);
                        p.Checkpoint("the arrow's burst");
                        return true;
                      }
                      const float* at = arrow->Control->GetMissileController()->Location;
                      std::copy_n(at, 3, flight->last);
                      ++flight->pictures;
                      flight->shown += SparksAt(picture, at);
                      if (flight->pictures == 10) p.Checkpoint("the arrow in flight");
                      return false;
                    }});
  }

  // 9. The health bottle taken on the way, after the guardian's blow: F1
  // drinks it, its hit points added (up to the stat's base), one bottle
  // fewer.
  void AddPotion(Player& player) {
    struct Before {
      int hitPoints = 0, bottles = 0;
    };
    auto before = std::make_shared<Before>();
    player.Add(Step{"before the potion", 1, [before](Player&) {
                      const gb::BackendItem* hero = Router.GetPlayer()->Item;
                      *before = {hero->GetStatValue("HITPOINTS"), hero->CountPowerUpsFor("HITPOINTS")};
                      EXPECT_LT(before->hitPoints, hero->GetStatBase("HITPOINTS")) << "the fight cost the hero";
                      EXPECT_GE(before->bottles, 1);
                      return true;
                    }});
    player.Add(Press(DIK_F1));
    player.Add(Step{"the potion drunk", 1, [before](Player& p) {
                      const gb::BackendItem* hero = Router.GetPlayer()->Item;
                      const int base = hero->GetStatBase("HITPOINTS");
                      EXPECT_EQ(hero->GetStatValue("HITPOINTS"), std::min(base, before->hitPoints + demodata::kBottles[0].amount));
                      EXPECT_EQ(hero->CountPowerUpsFor("HITPOINTS"), before->bottles - 1);
                      p.Checkpoint("the potion drunk");
                      return true;
                    }});
  }

  // Saved in slot 0 through the menus; the slot's file and the slot
  // index's entry read back: level 0, the test clock's date.
  void AddSave(Player& player) {
    player.Add(Press(DIK_ESCAPE));
    player.Add(WaitFor("the main menu in play", kScreenFrames, [] { return playthrough::ScreenActive(MainMenuName); }));
    player.Add(Click("btnSave"));
    player.Add(WaitFor("the save screen", kScreenFrames, [] { return playthrough::ScreenActive(SaveMenuName); }));
    player.Add(Click("saveSlots", kFirstSlot));
    player.Add(Click("btnSave"));
    auto before = std::make_shared<std::string>(TestClockDate());
    player.Add(Step{"the save", kScreenFrames, [this, before](Player& p) {
                      const std::string now = TestClockDate();
                      const fs::path folder = dir_ / "SavedGames";
                      std::unique_ptr<TextFileIOArchive> index;
                      if (playthrough::Playing() && fs::exists(folder / "Savedata.dat")) {
                        index = std::make_unique<TextFileIOArchive>((folder / "Savedata.dat").string());
                        index->Read();
                      }
                      if (!index || !index->root->HasKey("Slot00")) {
                        *before = now;
                        return false;
                      }
                      const Section* entry = index->root->GetSection("Slot00");
                      EXPECT_EQ(entry->GetInt("LevelNum"), 0);
                      const std::string date = entry->GetString("Date");
                      EXPECT_TRUE(date == now || date == *before) << date << " between " << *before << " and " << now;
                      std::copy_n(Router.GetPlayer()->GetFirstNode()->Pos, 3, saved_.begin());
                      TextFileIOArchive slot((folder / "Slot00.gam").string());
                      slot.Read();
                      EXPECT_EQ(slot.root->GetInt("CurrentLevel"), 0);
                      p.Checkpoint("saved in slot 0");
                      return true;
                    }});
  }

  // Walked away, then slot 0 loaded through the menus: the hero stands
  // where it was saved, to the last bit of the position's floats (six
  // decimals in the slot's file hold more than a float of the level's size).
  void AddLoad(Player& player) {
    player.Add(Step{"the walk away", kWalkFrames / 2 + 1, [this](Player& p) {
                      if (p.Age() == 0) kxp::inputtest::SetKey(DIK_UP, true);
                      if (p.Age() < kWalkFrames / 2) return false;
                      kxp::inputtest::SetKey(DIK_UP, false);
                      const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
                      EXPECT_GT(std::hypot(at[0] - saved_[0], at[2] - saved_[2]), 1.0) << "the hero did not go away";
                      return true;
                    }});
    player.Add(Press(DIK_ESCAPE));
    player.Add(WaitFor("the main menu in play", kScreenFrames, [] { return playthrough::ScreenActive(MainMenuName); }));
    player.Add(Click("btnLoad"));
    player.Add(WaitFor("the load screen", kScreenFrames, [] { return playthrough::ScreenActive(LoadMenuName); }));
    player.Add(Click("loadSlots", kFirstSlot));
    player.Add(Click("btnLoad"));
    player.Add(WaitFor("the loaded game", kLoadFrames, playthrough::Playing));
    player.Add(Step{"the loaded game", 1, [this](Player& p) {
                      const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
                      for (int i = 0; i < 3; ++i) EXPECT_EQ(at[i], saved_[i]) << i;
                      // The guardian killed before the save lies dead still.
                      const BridgeItem* guardian = Creature(demodata::kCreatures[0].name);
                      EXPECT_EQ(guardian->Control->GetAIController()->CurrentState, FSM::StateDead);
                      const CharMotion* motion = guardian->Motions->CurrentMotion;
                      EXPECT_TRUE(motion && motion->MotionName == demodata::kCreatureMotions[5]);  // "BODY"
                      p.Checkpoint("loaded from slot 0");
                      return true;
                    }});
  }

  // The calendar the test clock gives: its start is 2001-01-01 00:00:00
  // UTC, and it moves in whole seconds with the clock.
  static std::string TestClockDate() {
    const int64_t ms = static_cast<int64_t>(kxp::ClockMicroseconds() / 1000) - static_cast<int64_t>(kxp::kBootTickOffsetMs);
    const time_t seconds = static_cast<time_t>(kxp::kTestEpochSeconds + ms / 1000);
    std::tm t{};
    gmtime_r(&seconds, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d, %H:%M:%S", &t);
    return text;
  }

  // The shape-shifter, wounded as the fight would leave it, is taken to just
  // beyond the shrine's reach facing it, and walks in: the shrine gives it
  // its other form with the same share of its hit points and the same
  // bottles.
  void AddShrine(Player& player) {
    struct Before {
      double health;
      int bottles[2];
    };
    auto before = std::make_shared<Before>();
    const char* const bottles[2] = {demodata::kBottles[0].name, demodata::kBottles[1].name};
    player.Add(Step{"the way to the shrine", 1, [before, &shrine = demodata::kHotAreas[1], bottles](Player&) {
                      BridgeItem* hero = Router.GetPlayer();
                      gb::Stat* hp = hero->Item->GetStat("HITPOINTS");
                      hp->SetValue(hp->BaseValue * 3 / 4);
                      before->health = double(hp->CurValue) / hp->BaseValue;
                      for (int b = 0; b < 2; ++b) before->bottles[b] = hero->Item->Inventory->CountItems(bottles[b]);
                      // From the shrine towards the level's start, beyond its range.
                      const double dx = demodata::kStartPos[0] - shrine.x, dz = demodata::kStartPos[2] - shrine.z;
                      const double away = std::hypot(dx, dz), out = shrine.range + 20.0;
                      const double x = shrine.x + dx / away * out, z = shrine.z + dz / away * out;
                      // A little above the shrine's ground, as the level's start is: the hero lands.
                      const double y = shrine.y + 40.0;
                      // The yaw SetYaw takes for a walk from here to the shrine.
                      const double yaw = std::atan2(dx, dz) * 180.0 / std::numbers::pi;
                      const uint32_t id = hero->GetId();
                      Router.PostMessage(MSG_TELEPORT, "", id, "", id, "", new VectorMsgData(x, y, z), true, 0);
                      hero->Control->GetPlayerController()->SetYaw(yaw);
                      kxp::inputtest::SetKey(DIK_UP, true);
                      return true;
                    }});
    player.Add(Step{"the shrine's morph", kLoadFrames, [before, bottles](Player& p) {
                      const BridgeItem* hero = Router.GetPlayer();
                      if (!hero || hero->TypeName != demodata::kShifterForms[1].name) return false;
                      kxp::inputtest::SetKey(DIK_UP, false);
                      const gb::Stat* hp = hero->Item->GetStat("HITPOINTS");
                      EXPECT_EQ(hp->CurValue, static_cast<int32_t>(std::trunc(hp->BaseValue * before->health)));
                      EXPECT_EQ(hp->BaseValue, demodata::kShifterForms[1].hitPoints);
                      for (int b = 0; b < 2; ++b)
                        EXPECT_EQ(hero->Item->Inventory->CountItems(bottles[b]), before->bottles[b]) << bottles[b];
                      p.Checkpoint("the shrine's form");
                      return true;
                    }});
  }

  // Escape, the main menu, "btnExit", "btnYes".
  void AddExit(Player& player) {
    player.Add(Press(DIK_ESCAPE));
    player.Add(WaitFor("the main menu in play", kScreenFrames, [] { return playthrough::ScreenActive(MainMenuName); }));
    player.Add(Step{"the main menu in play", 1, [](Player& p) {
                      p.Checkpoint("main menu in play");
                      EXPECT_TRUE(playthrough::Control("btnSave")->IsEnabled());
                      return true;
                    }});
    player.Add(Click("btnExit"));
    player.Add(WaitFor("the exit's question", kScreenFrames, [] { return playthrough::ScreenActive(ConfirmExitWinName); }));
    player.Add(Click("btnYes"));
  }

  // 12, Meadow's end: the hero, taken to just short of the exit's reach
  // facing it, walks in; the level ends and the picture fades to black by
  // the fader's step of 5 in 255 a picture.
  void AddMeadowsEnd(Player& player) {
    player.Add(Step{"the way to Meadow's exit", 1, [&exit = demodata::kHotAreas[0]](Player&) {
                      BridgeItem* hero = Router.GetPlayer();
                      // From the exit towards the level's start, a little above
                      // the exit's ground: the hero lands and walks on in.
                      const double x = exit.x, y = exit.y + 40.0, z = exit.z - (exit.range + 20.0);
                      const uint32_t id = hero->GetId();
                      Router.PostMessage(MSG_TELEPORT, "", id, "", id, "", new VectorMsgData(x, y, z), true, 0);
                      hero->Control->GetPlayerController()->SetYaw(0.0);  // along +z, to the exit
                      kxp::inputtest::SetKey(DIK_UP, true);
                      return true;
                    }});
    player.Add(WaitFor("Meadow's exit", kLoadFrames, [] { return Router.LevelEnded; }));
    AddFade(player, "Meadow's end");
  }

  // A level-end fade from the picture after the level ended: darker each
  // picture until, after 255 / 5 of them, it is black (less than a
  // hundredth of its first light: the blend rounds).
  static void AddFade(Player& player, const std::string& what) {
    auto first = std::make_shared<double>();
    player.Add(Step{what + ", the fade", 2 * kFadePictures, [first, what](Player& p) {
                      kxp::inputtest::SetKey(DIK_UP, false);
                      const double light = Light(p.ReadPicture());
                      if (p.Age() == 0) {
                        *first = light;
                        EXPECT_GT(light, 0.0) << "the fade's first picture";
                      }
                      // Halfway the picture has about half its light.
                      if (p.Age() == kFadePictures / 2) {
                        EXPECT_GT(light, *first * 0.3);
                        EXPECT_LT(light, *first * 0.7);
                      }
                      // Black, but for the blend's rounding.
                      if (light > *first / 100) return false;
                      EXPECT_NEAR(p.Age(), kFadePictures, 2);
                      p.Checkpoint(what + ", faded");
                      return true;
                    }});
  }

  // 12, the hall: the morphed hero, kept from Meadow, at the hall's start;
  // forward only, it walks up the ramp onto the step and on to the exit;
  // the last level's end fades out, the closing movie plays with its tone,
  // and the main menu opens with "btnSave" disabled; "btnExit", "btnYes".
  void AddHall(Player& player) {
    player.Add(WaitFor("the hall", kLoadFrames, [] { return playthrough::Playing() && ::LevelInfo.Indoor == 1; }));
    player.Add(WaitFor("the hero on the hall's floor", kScreenFrames, [] { return Router.GetPlayer()->OnFloor; }));
    player.Add(Step{"the hall's first picture", 1, [](Player& p) {
                      p.Checkpoint("the hall's first picture");
                      const BridgeItem* hero = Router.GetPlayer();
                      EXPECT_EQ(hero->TypeName, demodata::kShifterForms[1].name) << "the form the shrine gave";
                      EXPECT_NEAR(hero->GetFirstNode()->Pos[0], demodata::kHallStartPos[0], 0.01);
                      EXPECT_NEAR(hero->GetFirstNode()->Pos[2], demodata::kHallStartPos[2], 0.01);
                      return true;
                    }});
    struct Climb {
      float floorY = 0.0f, last[3] = {};
    };
    auto climb = std::make_shared<Climb>();
    player.Add(Step{"up the ramp to the hall's exit", kLoadFrames, [climb](Player& p) {
                      const float* at = Router.GetPlayer()->GetFirstNode()->Pos;
                      const CCharacter* hero = HeroControl();
                      if (p.Age() == 0) {
                        climb->floorY = at[1];
                        std::copy_n(at, 3, climb->last);
                        kxp::inputtest::SetKey(DIK_UP, true);
                        return false;
                      }
                      if (Router.LevelEnded) {
                        kxp::inputtest::SetKey(DIK_UP, false);
                        EXPECT_GT(at[2], demodata::kHallStepFrom) << "on the step";
                        EXPECT_NEAR(at[1] - climb->floorY, demodata::kHallStepHeight, 1.0) << "standing on it";
                        p.Checkpoint("the hall's exit");
                        return true;
                      }
                      if (p.Age() % 30 == 0) {
                        char line[96];
                        std::snprintf(line, sizeof line, "at %.1f %.1f %.1f", at[0], at[1], at[2]);
                        p.Note(line);
                      }
                      // Never stopped, never sinking, never in the air.
                      if (p.Age() > 1 && (at[2] <= climb->last[2] || at[1] < climb->last[1] - 0.5f || hero->JumpMode || hero->FallMode))
                        p.Fail("the walk up stopped at " + std::to_string(at[1]) + ", " + std::to_string(at[2]));
                      std::copy_n(at, 3, climb->last);
                      return false;
                    }});
    AddFade(player, "the hall's end");
    constexpr uint32_t closing = demodata::kClosingColours[0];
    player.Add(WaitFor("the closing movie's first colour", kLoadFrames, [&player] {
      return ColourNear(player.Pixel(200, 200), closing, 1);
    }));
    player.Add(MovieTone("the closing movie", demodata::kClosingToneHz,
                         [](Player& p) { p.Checkpoint("closing movie"); }));
    player.Add(Press(DIK_SPACE));
    player.Add(WaitFor("the main menu after the game", kScreenFrames, [] { return playthrough::ScreenActive(MainMenuName); }));
    player.Add(Step{"the main menu after the game", 1, [](Player& p) {
                      ExpectMainMenu(p.Checkpoint("main menu after the game"));
                      EXPECT_FALSE(playthrough::Control("btnSave")->IsEnabled());
                      return true;
                    }});
    player.Add(Click("btnExit"));
    player.Add(WaitFor("the exit's question", kScreenFrames, [] { return playthrough::ScreenActive(ConfirmExitWinName); }));
    player.Add(Click("btnYes"));
  }

  // The hero the level starts with: the shape-shifter when offered a
  // choice, else the one enabled.
  std::string HeroName() const {
    return Meadow().EnabledChars.size() > 1 ? demodata::kShifterForms[0].name : Meadow().EnabledChars.front();
  }

  gb::Backend levels_;
  // Where the hero stood when the game was saved.
  std::array<float, 3> saved_{};
};

// The sky with the camera looking level: the upper quarter of the picture,
// clear of the HUD's corners and of the sun and its flares (on the line
// down the middle), shows the level's fog colour.
void ExpectFogColouredSky(const Picture& p) {
  const uint32_t fog = (uint32_t(LevelInfo.FogRed) << 16) | (uint32_t(LevelInfo.FogGreen) << 8) | LevelInfo.FogBlue;
  for (UINT y : {p.height / 8, p.height / 4})
    for (UINT x : {p.width / 4, p.width / 3, 2 * p.width / 3, 3 * p.width / 4})
      EXPECT_TRUE(ColourNear(p.At(x, y), fog, 1)) << x << ", " << y;
}

// Where the opening movie's first colour shows: the movie's rectangle is the
// video's aspect over the window's height less a 4-pixel inset at top and
// bottom, centred across (the window's outer size, as the game measures
// it); the whole texture is stretched over it, and the texture's height is
// allowed for, its width not. So the video fills the rectangle's height (and
// more, past the client area's foot) and the share of its width the video
// has of the texture's (the next power of two); black is left and above.
void ExpectMovieRectangle(const Picture& p) {
  RECT r{};
  ASSERT_TRUE(GetWindowRect(GameWindow, &r));
  constexpr int kInset = 4;
  const int windowWidth = r.right - r.left, windowHeight = r.bottom - r.top;
  const int drawn = static_cast<int>(float(demodata::kMovieWidth) / demodata::kMovieHeight * (windowHeight - 2 * kInset));
  const int left = (windowWidth - drawn) / 2;
  int textureWidth = 1;
  while (textureWidth < demodata::kMovieWidth) textureWidth *= 2;
  const int right = left + drawn * demodata::kMovieWidth / textureWidth - 2;  // clear of the filtered edge
  const int bottom = static_cast<int>(p.height) - 1;
  const uint32_t colour = demodata::kOpeningColours[0];
  struct Point {
    int x, y;
    uint32_t want;
  };
  const Point points[] = {{left, kInset, colour},  {right, kInset, colour},    {left, bottom, colour},
                          {right, bottom, colour}, {left - 1, bottom / 2, 0}, {(left + right) / 2, kInset - 1, 0}};
  for (const Point& q : points)
    EXPECT_TRUE(ColourNear(p.At(static_cast<UINT>(q.x), static_cast<UINT>(q.y)), q.want, 1)) << q.x << ", " << q.y;
}

// --- 6. The level's features, each in view at a checkpoint ----------------

// Pictures a teleported hero is given to land and its camera to come round.
constexpr int kSettleFrames = 45;

// An instance of the level by its object type and number.
OM_Entity* Instance(const char* type, int32_t number = 1) {
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next)
    if (std::strncmp(e->ObjectName, type, sizeof e->ObjectName) == 0 && e->Number == number) return e;
  ADD_FAILURE() << "no " << type << number << " in the level";
  std::_Exit(1);
}

const float* WorldPos(const OM_Entity* e) { return e->Entity ? e->Entity->Transform.Position : e->Pos; }

// The hero put down a little above the ground at (x, z), facing (tx, tz).
void PlaceHero(float x, float z, float tx, float tz) {
  BridgeItem* hero = Router.GetPlayer();
  const uint32_t id = hero->GetId();
  KX_Terrain* t = Terrain_Globals.Terrain;
  const float y = KX_GetTerrainHeight(t, x, z, t->Sets[0].Heightfield, t->Sets[0].TileMap) + 40.0f;
  Router.PostMessage(MSG_TELEPORT, "", id, "", id, "", new VectorMsgData(x, y, z), true, 0);
  // SetYaw takes the way from the target to the hero.
  HeroControl()->SetYaw(std::atan2(x - tx, z - tz) * 180.0 / std::numbers::pi);
}

// Where a world point shows in a picture of width x height seen from the
// active camera (no roll): false behind it.
bool Project(const float p[3], UINT width, UINT height, float* px, float* py) {
  const KX_Camera* c = KX_Globals.ActiveCamera;
  float f[3], d[3];
  for (int i = 0; i < 3; ++i) f[i] = c->Target[i] - c->Source[i], d[i] = p[i] - c->Source[i];
  const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (float& v : f) v /= fl;
  // Left-handed: right = up x forward, up = forward x right.
  float r[3] = {f[2], 0, -f[0]};
  const float rl = std::hypot(r[0], r[2]);
  r[0] /= rl, r[2] /= rl;
  const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
  const float z = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
  if (z <= 0) return false;
  const float x = d[0] * r[0] + d[1] * r[1] + d[2] * r[2], y = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
  const float scale = 1.0f / std::tan(c->FOV * 0.5f);
  *px = (0.5f + 0.5f * x * scale / z) * float(width);
  *py = (0.5f - 0.5f * y * scale * c->Aspect / z) * float(height);
  return true;
}

// A texel of the terrain's colour image as its tile's texture holds it now
// (row and column of the 2048-pixel image, 16-bit), and as it is clean.
struct Texel {
  uint16_t now, clean;
};
Texel TerrainTexel(int row, int column) {
  const TW_GlobalsRecord& g = Terrain_Globals;
  row &= TW_SHADOW_IMAGE - 1, column &= TW_SHADOW_IMAGE - 1;
  const int t = (row / TW_SHADOW_TILE) * TW_SHADOW_TILES_PER_SIDE + column / TW_SHADOW_TILE;
  const int x = column % TW_SHADOW_TILE, y = row % TW_SHADOW_TILE;
  auto* texture = static_cast<IDirect3DTexture8*>(KX_Globals.Textures[g.Tiles[t].Texture].DeviceTexture);
  D3DLOCKED_RECT r{};
  Texel out{0xDEAD, g.Tiles[t].Clean[y * TW_SHADOW_TILE + x]};
  if (SUCCEEDED(texture->LockRect(0, &r, nullptr, D3DLOCK_READONLY))) {
    out.now = static_cast<const uint16_t*>(r.pBits)[y * (r.Pitch / 2) + x];
    texture->UnlockRect(0);
  }
  return out;
}

// Each rock's shadow burnt into the terrain at load: the texel where the
// light through a point inside the rock, above its middle, meets the ground
// is the clean texel with every channel halved.
void ExpectRockShadows() {
  const TW_GlobalsRecord& g = Terrain_Globals;
  KX_Terrain* t = g.Terrain;
  ASSERT_NE(t, nullptr);
  const float* light = g.LightPosition;
  const float s = float(TW_SHADOW_IMAGE) / float(t->Width) / float(t->CellSize);
  int rocks = 0;
  for (OM_Entity* e = g.Entities; e; e = e->Next) {
    if (std::strncmp(e->ObjectName, "Rock", sizeof e->ObjectName) != 0) continue;
    ++rocks;
    const float* p = WorldPos(e);
    const float ground = KX_GetTerrainHeight(t, p[0], p[2], t->Sets[0].Heightfield, t->Sets[0].TileMap);
    const float above = p[1] - ground + 10.0f;  // inside the rock, whether it stands on its base or its middle
    const int row = int(s * (p[0] - above * light[0] / light[1]));
    const int column = int(s * (p[2] - above * light[2] / light[1]));
    const Texel texel = TerrainTexel(row, column);
    EXPECT_EQ(texel.now, uint16_t((texel.clean & g.HalvingMask) >> 1))
        << "rock " << e->Number << " at texel " << row << ", " << column << std::hex << ": clean " << texel.clean;
  }
  EXPECT_EQ(rocks, int(std::size(demodata::kMeadowRocks)));
}

// The reflection target's pixels, 0xRRGGBB, rows top first.
std::vector<uint32_t> ReflectionPixels(UINT& side) {
  KX_GlobalsRecord& g = KX_Globals;
  std::vector<uint32_t> argb;
  side = 0;
  if (Terrain_Globals.ReflectionTexture < 0) return argb;
  auto* texture = static_cast<IDirect3DTexture8*>(g.Textures[Terrain_Globals.ReflectionTexture].DeviceTexture);
  IDirect3DSurface8 *surface = nullptr, *back = nullptr, *depth = nullptr;
  texture->GetSurfaceLevel(0, &surface);
  g.Device->GetRenderTarget(&back);
  g.Device->GetDepthStencilSurface(&depth);
  UINT height = 0;
  if (SUCCEEDED(g.Device->SetRenderTarget(surface, g.UserTextures[0].DepthSurface)))
    kxp::d3dtest::ReadPixels(g.Device, argb, side, height);
  g.Device->SetRenderTarget(back, depth);
  for (IDirect3DSurface8* s : {surface, back, depth})
    if (s) s->Release();
  for (uint32_t& p : argb) p &= 0xFFFFFF;
  return argb;
}

// The mound's level of detail as the data sets it: no distances (the game
// sets none), so its bias alone decides: whole while the camera is nearer
// than the bias takes off, at the least beyond.
float ExpectMoundDetail() {
  const OM_Entity* mound = Instance("Mound");
  const float* at = WorldPos(mound);
  const float* eye = KX_Globals.ActiveCamera->Source;
  const float distance = std::sqrt((at[0] - eye[0]) * (at[0] - eye[0]) + (at[1] - eye[1]) * (at[1] - eye[1]) +
                                   (at[2] - eye[2]) * (at[2] - eye[2]));
  const float want = distance + mound->LODBias < 0.0f ? 1.0f : 0.01f;
  // Its detail is set where it is drawn: one not drawn keeps an old one.
  EXPECT_TRUE(mound->Flags & OM_WAS_VISIBLE) << "the mound is out of view";
  EXPECT_FLOAT_EQ(mound->Entity->EntityLOD, want) << "camera " << distance << " from the mound";
  return mound->Entity->EntityLOD;
}

// Pictures with and without something, and where the difference lies.
struct Difference {
  std::vector<uint32_t> with, without;
  UINT side = 0;
};

// 6, in the level's first picture: the mound far ahead of the camera, at
// its least detail; its detail then, for the look at the first rock.
void AddMoundFromAfar(Player& player, const std::shared_ptr<float>& far) {
  player.Add(Step{"the mound from afar", 1, [far](Player&) {
                    *far = ExpectMoundDetail();
                    return true;
                  }});
}

// 6. The hero taken beside the lake to look at the first rock past its
// shore: the rocks' shadows in the terrain's texels, the rock mirrored in
// the water's reflection target, and the mound, near now, at another detail
// than it had from afar.
void AddLevelFeatures(Player& player, const std::shared_ptr<float>& far) {
  // West of the first rock, the lake behind it; clear of the shrine.
  auto rockAt = std::make_shared<std::array<float, 3>>();
  player.Add(Step{"to the first rock", 1, [rockAt](Player&) {
                    const float* at = WorldPos(Instance("Rock"));
                    std::copy_n(at, 3, rockAt->begin());
                    PlaceHero(at[0] - 350.0f, at[2], at[0], at[2]);
                    return true;
                  }});
  player.Add(Step{"landing by the rock", kSettleFrames, [](Player& p) { return p.Age() + 1 >= kSettleFrames; }});
  auto mirror = std::make_shared<Difference>();
  player.Add(Step{"the rock and its mirror", 1, [far, mirror](Player& p) {
                    p.Checkpoint("the first rock");
                    ExpectRockShadows();
                    EXPECT_NE(ExpectMoundDetail(), *far) << "the mound's detail did not change along the way";
                    mirror->with = ReflectionPixels(mirror->side);
                    EXPECT_GT(mirror->side, 0u) << "no reflection target";
                    Instance("Rock")->Entity->Flags |= KX_ENTITY_NODRAW;
                    return true;
                  }});
  player.Add(Step{"the mirror without the rock", 1, [mirror](Player&) {
                    UINT side = 0;
                    mirror->without = ReflectionPixels(side);
                    EXPECT_EQ(side, mirror->side);
                    Instance("Rock")->Entity->Flags &= ~uint32_t(KX_ENTITY_NODRAW);
                    return true;
                  }});
  player.Add(Step{"the mirror with the rock again", 1, [rockAt, mirror](Player& p) {
                    UINT side = 0;
                    const std::vector<uint32_t> again = ReflectionPixels(side);
                    if (side == 0 || side != mirror->side || mirror->without.size() != again.size()) return true;
                    // The rock's middle, and where the mirror about the water
                    // shows it.
                    const float h = LevelInfo.WaterHeight;
                    const std::array<float, 3>& at = *rockAt;
                    const float middle = at[1] + 25.0f;
                    const float upright[3] = {at[0], middle, at[2]};
                    const float mirrored[3] = {at[0], 2 * h - middle, at[2]};
                    float mx = 0, my = 0, ux = 0, uy = 0;
                    EXPECT_TRUE(Project(mirrored, side, side, &mx, &my) && Project(upright, side, side, &ux, &uy));
                    // The rock's pixels: those that went when it did and came
                    // back with it (what moves on its own, as the hero, changes
                    // between the two pictures with it too).
                    double sx = 0, sy = 0;
                    int changed = 0;
                    for (UINT y = 0; y < side; ++y)
                      for (UINT x = 0; x < side; ++x) {
                        const size_t i = size_t{y} * side + x;
                        if (mirror->with[i] == mirror->without[i] || mirror->with[i] != again[i]) continue;
                        sx += x, sy += y, ++changed;
                      }
                    char line[160];
                    std::snprintf(line, sizeof line,
                                  "reflection: %d pixels of the rock about %.0f, %.0f; its mirrored middle at %.0f, %.0f", changed,
                                  changed ? sx / changed : 0, changed ? sy / changed : 0, mx, my);
                    p.Note(line);
                    EXPECT_GT(changed, 0) << "the reflection target does not hold the rock";
                    if (changed == 0) return true;
                    // Around its mirrored middle, below where it would stand
                    // upright.
                    EXPECT_NEAR(sx / changed, mx, side / 16.0);
                    EXPECT_NEAR(sy / changed, my, side / 16.0);
                    EXPECT_GT(sy / changed, uy);
                    return true;
                  }});
}

// The mean colour of the 5 x 5 pixels about a point of the picture.
struct Mean {
  double r = 0, g = 0, b = 0;
  double Sum() const { return r + g + b; }
  bool Green() const { return g > r && g > b; }  // the meadow's ground, lit or shaded
};
Mean MeanAbout(const Picture& picture, float x, float y) {
  Mean m;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const uint32_t c = picture.At(UINT(int(x) + dx), UINT(int(y) + dy));
      m.r += double((c >> 16) & 0xFF) / 25.0, m.g += double((c >> 8) & 0xFF) / 25.0, m.b += double(c & 0xFF) / 25.0;
    }
  return m;
}

// 6. The hero taken west of the second pillar, on flat ground, to look at
// its stencil shadow (stencil casters burn no terrain shadow): the ground
// the light through the pillar's middle reaches, in front of the pillar,
// is darker than ground of the same terrain tile beside the shadow. The
// hero looks past the pillar, so that the pillar and its shadow stand to
// one side of the picture, clear of the hero.
void AddStencilShadow(Player& player) {
  player.Add(Step{"to the second pillar", 1, [](Player&) {
                    const float* at = WorldPos(Instance("Pillar", 2));
                    PlaceHero(at[0] - 500.0f, at[2], at[0], at[2] + 250.0f);
                    return true;
                  }});
  player.Add(Step{"landing by the pillar", kSettleFrames, [](Player& p) { return p.Age() + 1 >= kSettleFrames; }});
  player.Add(Step{"the pillar's stencil shadow", 1, [](Player& p) {
                    const Picture picture = p.Checkpoint("the pillar's stencil shadow");
                    const TW_GlobalsRecord& g = Terrain_Globals;
                    const OM_Entity* pillar = Instance("Pillar", 2);
                    EXPECT_TRUE(g.StencilShadows && pillar->HasVolume) << "no stencil volume";
                    KX_Terrain* t = g.Terrain;
                    const float* at = WorldPos(pillar);
                    const auto& box = pillar->Entity->Object->Box.Extents;
                    const float height = box[1][1] - box[1][0], reach = box[0][1];
                    // A light far off: a point h above the ground shades the
                    // ground h x (Lx / Ly, Lz / Ly) short of it.
                    const float* light = g.LightPosition;
                    const float lx = light[0] / light[1], lz = light[2] / light[1];
                    const auto ground = [t](float x, float z) {
                      return std::array<float, 3>{x, KX_GetTerrainHeight(t, x, z, t->Sets[0].Heightfield, t->Sets[0].TileMap), z};
                    };
                    const float up = 0.75f * height;
                    const std::array<float, 3> under = ground(at[0] - up * lx, at[2] - up * lz);
                    // West of what the pillar's far top edge shades, on the
                    // same row.
                    const std::array<float, 3> beside = ground(at[0] - reach - height * lx - 40.0f, under[2]);
                    EXPECT_GT(std::fabs(under[0] - at[0]), reach) << "the shaded ground lies under the pillar";
                    const float tile = float(t->Width) * float(t->CellSize) / float(TW_SHADOW_TILES_PER_SIDE);
                    EXPECT_EQ(int(under[0] / tile), int(beside[0] / tile)) << "not one terrain tile";
                    EXPECT_EQ(int(under[2] / tile), int(beside[2] / tile)) << "not one terrain tile";
                    float ux = 0, uy = 0, bx = 0, by = 0;
                    const bool shown = Project(under.data(), picture.width, picture.height, &ux, &uy) &&
                                       Project(beside.data(), picture.width, picture.height, &bx, &by);
                    EXPECT_TRUE(shown) << "the pillar's shadow is behind the camera";
                    if (!shown) return true;
                    const Mean dark = MeanAbout(picture, ux, uy), bright = MeanAbout(picture, bx, by);
                    char line[160];
                    std::snprintf(line, sizeof line, "stencil shadow: %.0f at %.0f, %.0f; %.0f beside at %.0f, %.0f", dark.Sum(),
                                  ux, uy, bright.Sum(), bx, by);
                    p.Note(line);
                    EXPECT_TRUE(dark.Green() && bright.Green()) << "something stands before the ground";
                    // The darkening blends black in at about half.
                    EXPECT_LT(dark.Sum(), 0.75 * bright.Sum()) << "the ground under the volume is not darker than beside it";
                    return true;
                  }});
}

TEST_F(PlaythroughTest, TheDemoFromTheOpeningMovieIntoMeadowAndOut) {
  Player player("demo");
  // The logo is the whole-game tests' (tests/game/shell): space ends it.
  player.Add(Press(DIK_SPACE));

  // 1. The opening movie: its first colour in its rectangle, its tone.
  constexpr uint32_t first = demodata::kOpeningColours[0];
  player.Add(WaitFor("the opening movie's first colour", 120, [&player] {
    return ColourNear(player.Pixel(200, 200), first, 1);
  }));
  player.Add(MovieTone("the opening movie", demodata::kOpeningToneHz,
                       [](Player& p) { ExpectMovieRectangle(p.Checkpoint("opening movie")); }));
  player.Add(Press(DIK_SPACE));

  // 2. The main menu; a new game.
  player.Add(WaitFor("the main menu", kScreenFrames, [] { return playthrough::ScreenActive(MainMenuName); }));
  player.Add(Step{"the main menu", 1, [](Player& p) {
                    ExpectMainMenu(p.Checkpoint("main menu"));
                    return true;
                  }});
  AddNewGame(player);
  AddFirstPicture(player);
  auto moundFar = std::make_shared<float>();
  AddMoundFromAfar(player, moundFar);
  AddHeroUpright(player);

  // 5. The walk: the hero goes forward at its walking speed for the ticks
  // the key was held (a picture's ticks either way); the sky above the
  // horizon shows the level's fog colour.
  // Not yet here: the soundtrack.
  struct Walk {
    float from[3];
    double ticks;
  };
  auto walk = std::make_shared<Walk>();
  player.Add(Step{"the walk", kWalkFrames + 1, [walk](Player& p) {
                    const OM_Entity* node = Router.GetPlayer()->GetFirstNode();
                    if (p.Age() == 0) {
                      std::copy(node->Pos, node->Pos + 3, walk->from);
                      walk->ticks = p.Ticks();
                      kxp::inputtest::SetKey(DIK_UP, true);
                      return false;
                    }
                    if (p.Age() < kWalkFrames) return false;
                    kxp::inputtest::SetKey(DIK_UP, false);
                    const double ticks = p.Ticks() - walk->ticks;
                    const double speed = Router.GetPlayer()->Character->WalkSpeed;
                    const double walked = std::hypot(node->Pos[0] - walk->from[0], node->Pos[2] - walk->from[2]);
                    EXPECT_NEAR(walked, speed * ticks, speed * ticks / kWalkFrames)
                        << "ticks " << ticks << ", speed " << speed;
                    char line[128];
                    std::snprintf(line, sizeof line, "walked %.4f in %.4f ticks", walked, ticks);
                    p.Note(line);
                    ExpectFogColouredSky(p.Checkpoint("after the walk"));
                    return true;
                  }});

  AddWadingIn(player);
  AddBottlesTaken(player);
  AddFight(player);
  AddKill(player);
  AddGuardianTones(player);
  AddArrow(player);
  AddPotion(player);

  // 6. The level's features, each in view.
  AddLevelFeatures(player, moundFar);
  AddStencilShadow(player);

  // 10. The shrine's morph.
  if (HeroName() == demodata::kShifterForms[0].name) AddShrine(player);

  // 11. Saved through the menus, walked away, loaded back.
  AddSave(player);
  AddLoad(player);

  // 12. Meadow's exit, the hall, its exit, the closing movie and out.
  AddMeadowsEnd(player);
  AddHall(player);
  EXPECT_EQ(RunGame(player), 0);
  EXPECT_TRUE(player.Finished());
}

// Without the logo, the movies or the soundtrack, on a device without bump
// formats: straight to the menu, a new game, its first picture, and out.
TEST_F(PlaythroughTest, WithoutLogoMoviesOrMusicOnADeviceWithoutBumpFormats) {
  fs::remove(dir_ / "Gfx" / "Intro" / "Logo.png");
  fs::remove(dir_ / "Video");
  fs::remove_all(dir_ / SoundFolder);
  kxp::d3dtest::SetCapsProfile(kxp::d3dtest::NoBumpFormatCapsProfile());

  Player player("plain");
  player.Add(WaitFor("the main menu", 3, [] { return playthrough::ScreenActive(MainMenuName); }));
  player.Add(Step{"the main menu", 1, [](Player& p) {
                    ExpectMainMenu(p.Checkpoint("main menu"));
                    return true;
                  }});
  AddNewGame(player);
  AddFirstPicture(player);
  AddHeroUpright(player);
  AddExit(player);
  EXPECT_EQ(RunGame(player), 0);
  EXPECT_TRUE(player.Finished());
}

}  // namespace
