// Story dialogs on a headless device: loading story files, starting and
// turning pages, the portrait, the text frame and its scroll by the test
// clock, the fades, and the cut-scene camera a page leaves or gives back.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <kxp/clock_test.h>

#include "ArtColours.h"
#include "CFader.h"
#include "CutSceneMgr.h"
#include "DialogMgr.h"
#include "GfxScrollableImage.h"
#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_MP3.h"
#include "KX_Math.h"
#include "StoryWriter.h"
#include "TW_Engine.h"
#include "../../engine/music/media_files.h"
#include "kxp/sound_test.h"
#include "sound_measure.h"
#include "ui_fixture.h"

namespace {

using demodata::DialogDesc;
using demodata::PageDesc;

// The picture colours carry a full alpha byte, while Pixel is compared with 24-bit values, so the
// frame's 0xFF0000FF is expected as 0x0000FF.
constexpr uint32_t kDialogFrameBlue = 0xFF0000FF;
constexpr uint32_t kDialogPortraitGreen = 0xFF00FF00;
constexpr uint32_t kDialogTextWhite = 0xFFFFFFFF;
// Neither black nor any picture's colour, so a screen darkened by a fade can be told from one left
// as it was cleared.
constexpr D3DCOLOR kDialogGrey = 0x808080;

// A dialog manager wired to a cut-scene player with a camera of its own, small solid-colour
// pictures on disk, and a clock that moves when a test advances it. Frame time comes from the
// argument of Update and text scrolling from that clock, so a test can move either without the
// other.
class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    kxp::UseTestClock();
    KX_InitializeMath();
    // Both camera globals are saved before EngineCamera is pointed at the fixture's camera, since
    // TearDown has to put the old ones back.
    engineCamera_ = EngineCamera;
    activeCamera_ = KX_Globals.ActiveCamera;
    EngineCamera = &world_;
    KX_InitializeCamera(&world_);
    // The scenes get a camera separate from world_, so comparing EngineCamera with either one
    // tells who holds the view.
    KX_Camera* sceneCamera = KX_AllocCamera();
    KX_InitializeCamera(sceneCamera);
    KX_SetCameraMode(sceneCamera, KX_CAMERA_TARGET);
    scenes_.Init(sceneCamera, nullptr);
    dialogs_.Init(&scenes_, dev);
    std::filesystem::create_directories("Dialogs/English/Portraits");
    std::filesystem::create_directories("Dialogs/English/Text");
    WriteSolidTga("Dialogs/DlgFrameSmall.tga", 64, 16, kDialogFrameBlue);
    WriteSolidTga("Dialogs/English/Portraits/elder.tga", 64, 64, kDialogPortraitGreen);
    WriteSolidTga("Dialogs/English/Text/tall.tga", 200, 300, kDialogTextWhite);
  }
  void TearDown() override {
    // The dialog stops first, while the scene player it was given still has its scenes.
    dialogs_.StopDialog();
    dialogs_.Clear();
    scenes_.Stop();
    scenes_.Clear();
    KX_ShutdownMP3();  // a page's voice
    // world_ is a member and goes away with the fixture, so the global must stop pointing at it
    // here.
    EngineCamera = engineCamera_;
    KX_Globals.ActiveCamera = activeCamera_;
    kxp::UseSystemClock();
    UiTest::TearDown();
  }

  // Each call overwrites the same story.ddf and loads it in place of the dialogs held before.
  // Writing is checked with EXPECT because a fatal assertion cannot stand in a function that
  // returns a value.
  bool Load(const std::vector<DialogDesc>& dialogs) {
    EXPECT_TRUE(demodata::WriteStory("story.ddf", dialogs));
    return dialogs_.Load("story.ddf", false);
  }
  // A dialog of plain pages (no picture, voice or scene, minTime 0).
  static DialogDesc Plain(const std::string& name, int pages) {
    DialogDesc d;
    d.name = name;
    // The keys are the page numbers as text and pages are kept in byte order, so from eleven pages
    // on "10" would come before "2".
    for (int i = 0; i < pages; ++i) d.pages.push_back({std::to_string(i)});
    return d;
  }
  // A scene of the cut-scene player: a camera pan of half a second.
  void AddPan(const std::string& name) {
    auto* scene = new CutScene;
    scene->Name = name;
    Section camera;
    demodata::FillSceneTrack(camera, {{0, 0, -10, 0.5, 0}, {5, 0, -10, 0, 0}});
    scene->Camera.Load(&camera);
    Section target;
    demodata::FillSceneTrack(target, {{0, 0, 0, 0, 0}});
    scene->Target.Load(&target);
    scenes_.AddScene(scene);
  }
  // Frames of the dialog over a grey screen until it stops; their count, or
  // -1 past the limit.
  int FramesToEnd(int limit) {
    // The count includes the frame in which the dialog stops. The screen is cleared anew each time
    // so that a fade darkens fresh grey rather than its own earlier result; the limit keeps a
    // dialog that never ends from hanging the test.
    for (int i = 1; i <= limit; ++i) {
      Clear(kDialogGrey);
      dialogs_.Update(1);
      if (!dialogs_.IsRunning()) return i;
    }
    return -1;
  }

  // Declared before dialogs_, which holds a pointer to it, so that it is destroyed after it.
  CutSceneMgr scenes_;
  DialogMgr dialogs_;
  KX_Camera world_{};
  KX_Camera* engineCamera_ = nullptr;
  KX_Camera* activeCamera_ = nullptr;
};

TEST_F(DialogTest, LoadingKeepsTheFirstOfNamesThatDifferInCaseAndPagesInKeyOrder) {
  DialogDesc d = Plain("Intro", 0);
  d.pages = {{"1", "", "a"}, {"2", "", "b"}, {"10", "", "c"}};
  // "INTRO" sorts before "Intro" because 'N' is 0x4E and 'n' is 0x6E. It is read first and kept,
  // and the three-page "Intro" is dropped as the same name, which leaves two dialogs of the three.
  ASSERT_TRUE(Load({d, Plain("INTRO", 1), Plain("Other", 1)}));
  EXPECT_EQ(dialogs_.GetDialogCount(), 2u);
  StoryDialog* intro = dialogs_.FindDialog("intro");
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(intro->GetName(), "INTRO") << "byte order puts upper case first";
  EXPECT_EQ(intro->GetPageCount(), 1);

  // Loaded alone, the three-page dialog is no longer shadowed, and its pages come out by key as
  // text: "1", "10", "2".
  ASSERT_TRUE(Load({d}));
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) order.push_back(dialogs_.FindDialog("INTRO")->GetPage(i)->imageFile);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "b"})) << "pages 1, 10, 2";
  // An index past either end gives null, so callers can probe without knowing the count.
  EXPECT_EQ(dialogs_.FindDialog("intro")->GetPage(3), nullptr);
  EXPECT_EQ(dialogs_.FindDialog("intro")->GetPage(-1), nullptr);
}

TEST_F(DialogTest, UnreadableStoryFilesLeaveTheManagerEmpty) {
  std::ofstream("garbage.ddf") << "SECTION{ STR";
  ASSERT_TRUE(Load({Plain("Intro", 1)}));
  for (const char* file : {"missing.ddf", "garbage.ddf"}) {
    // Filled again for each file, so that the empty manager below is the work of the failed load
    // and not left over from the round before.
    ASSERT_TRUE(Load({Plain("Intro", 1)}));
    EXPECT_FALSE(dialogs_.Load(file, false)) << file;
    EXPECT_EQ(dialogs_.GetDialogCount(), 0u) << file;
    EXPECT_FALSE(dialogs_.StartDialog("Intro")) << file;
  }
  // An empty story is told from an unreadable one by the result alone: both leave no dialogs, but
  // this one succeeds.
  ASSERT_TRUE(Load({}));
  EXPECT_EQ(dialogs_.GetDialogCount(), 0u) << "a file without dialogs loads";
}

TEST_F(DialogTest, OddPageValuesReadAsHarmlessOnes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    PageDesc page;
    int textW, textH;
    // A text size of 0 on the loaded page stands for the picture's own size. Sizes below zero or
    // far too large become 0, and so do a speed or time that is not finite, while finite negative
    // speeds and times pass through.
    float speed, minTime;
  } cases[] = {
      {"negative sizes take the picture's", {"0", "", "", "", "", -5, -1, 3, 1}, 0, 0, 3, 1},
      {"huge sizes take the picture's", {"0", "", "", "", "", 2000000000, 20000, 3, 1}, 0, 0, 3, 1},
      {"a speed that is no number", {"0", "", "", "", "", 10, 10, nan, inf}, 10, 10, 0, 0},
      {"a negative speed stays", {"0", "", "", "", "", 10, 10, -4, -2}, 10, 10, -4, -2},
  };
  for (const Case& c : cases) {
    // The 5000-character name is looked up in the other case below, so long names must survive the
    // file and still match.
    DialogDesc d = Plain(std::string(5000, 'x'), 0);
    d.pages = {c.page};
    ASSERT_TRUE(Load({d}));
    const DialogPage* page = dialogs_.FindDialog(std::string(5000, 'X'))->GetPage(0);
    EXPECT_EQ(page->textW, c.textW) << c.what;
    EXPECT_EQ(page->textH, c.textH) << c.what;
    EXPECT_EQ(page->ScrollSpeed, c.speed) << c.what;
    EXPECT_EQ(page->minTime, c.minTime) << c.what;
  }
}

TEST_F(DialogTest, StartingNeedsALoadedDialogWithPages) {
  EXPECT_FALSE(dialogs_.StartDialog("Intro")) << "nothing loaded";
  ASSERT_TRUE(Load({Plain("Intro", 2), Plain("Empty", 0), Plain("Other", 1)}));
  EXPECT_FALSE(dialogs_.StartDialog("Unknown"));
  // This dialog is loaded but has no page to show, so it is refused just like an unknown name.
  EXPECT_FALSE(dialogs_.StartDialog("Empty"));
  EXPECT_FALSE(dialogs_.IsRunning());
  EXPECT_FALSE(dialogs_.StopDialog()) << "nothing runs";
  ASSERT_TRUE(dialogs_.StartDialog("INTRO"));
  EXPECT_EQ(dialogs_.GetRunningDialog()->GetName(), "Intro");
  ASSERT_TRUE(dialogs_.StartDialog("other")) << "a running dialog is replaced";
  EXPECT_EQ(dialogs_.GetRunningDialog()->GetName(), "Other");
  EXPECT_EQ(dialogs_.GetRunningDialog()->currentPage, 0);
}

TEST_F(DialogTest, PlainPagesTurnAtTheirFirstUpdate) {
  ASSERT_TRUE(Load({Plain("Intro", 3)}));
  ASSERT_TRUE(dialogs_.StartDialog("Intro"));
  // One page turns in each update, and the third turn ends the dialog.
  EXPECT_EQ(FramesToEnd(10), 3);
  // minTime holds a page for its seconds of frame time.
  DialogDesc slow = Plain("Slow", 1);
  // Update(1) counts as a sixtieth of a second, so 0.5 seconds last 30 frames.
  slow.pages[0].minTime = 0.5;
  ASSERT_TRUE(Load({slow}));
  ASSERT_TRUE(dialogs_.StartDialog("Slow"));
  EXPECT_EQ(FramesToEnd(100), 30);
  // The space key's turn ends the last page at once.
  ASSERT_TRUE(dialogs_.StartDialog("Slow"));
  dialogs_.NextPage();
  EXPECT_FALSE(dialogs_.IsRunning());
}

// A page holds while its voice is heard, long past its minTime, and turns
// at the first update after the voice has played out.
TEST_F(DialogTest, APageHoldsWhileItsVoicePlays) {
  constexpr size_t kRate = kxp::soundtest::kRate;
  std::filesystem::create_directories("Dialogs/English/Voices");
  ASSERT_TRUE(kxtest::MakeToneMp3("Dialogs/English/Voices/hello.mp3", 0.5));
  DialogDesc d = Plain("Spoken", 1);
  d.pages[0].voiceFile = "hello.mp3";
  ASSERT_TRUE(Load({d}));
  ASSERT_TRUE(dialogs_.StartDialog("Spoken"));
  std::vector<float> heard;
  // Each round plays a tenth of a second of sound and six frames, also a tenth of a second, so
  // both run in step. Four rounds reach 0.4 of the voice's 0.5 seconds, with a minTime of 0 long
  // over.
  for (int i = 0; i < 4; ++i) {
    const std::vector<float> tenth = kxp::soundtest::Render(kRate / 10);
    heard.insert(heard.end(), tenth.begin(), tenth.end());
    for (int frame = 0; frame < 6; ++frame) dialogs_.Update(1);
    EXPECT_TRUE(dialogs_.IsRunning()) << "after " << i + 1 << " tenths of a second";
  }
  // The tone at the voice's full volume (63).
  EXPECT_NEAR(kxtest::ChannelRms(heard, 0, kRate / 10), 0.5 / 1.41421356, 0.05);
  // A tone crosses zero twice a cycle: 2 * 440 * 0.4 is 352 crossings in the sound gathered.
  EXPECT_NEAR(kxtest::ZeroCrossings(heard, 0), 2 * 440 * 0.4, 30);
  // This brings the sound to 0.7 seconds, past the 0.5 of the tone with room for the padding an
  // MP3 encoder adds.
  kxp::soundtest::Render(kRate * 3 / 10);
  dialogs_.Update(1);
  EXPECT_FALSE(dialogs_.IsRunning()) << "the voice has played out";
}

TEST_F(DialogTest, ThePortraitAndTheSmallFrameAreDrawnScaledToTheScreen) {
  Close();
  Open(1024, 768);
  // The reopened device is a new one, so the manager must be given it before it loads any picture.
  dialogs_.Init(&scenes_, dev);
  DialogDesc d = Plain("Intro", 1);
  d.pages[0] = {"0", "", "elder.tga", "tall.tga", "", 200, 300, 20, 0};
  ASSERT_TRUE(Load({d}));
  ASSERT_TRUE(dialogs_.StartDialog("Intro"));
  ASSERT_NE(dialogs_.GetPortrait(), nullptr);
  ASSERT_NE(dialogs_.GetTextWindow(), nullptr);
  Clear(0);
  dialogs_.Update(1);
  ASSERT_TRUE(dialogs_.IsRunning()) << "a frame within the page's first tick has scrolled nothing yet";
  // The portrait in its own size at (0, 0), unscaled.
  EXPECT_EQ(Pixel(1, 1), 0x00FF00u);
  EXPECT_EQ(Pixel(62, 62), 0x00FF00u);
  // Scaled by 1.28 the 64-pixel portrait would reach 81 and cover this point.
  EXPECT_EQ(Pixel(66, 66), 0u);
  // The small frame: (144, 32) to (656, 160) times 1.28.
  EXPECT_EQ(Pixel(186, 43), 0x0000FFu);
  // The edges fall at 184.32 and 839.68 across and at 40.96 and 204.8 down; each pair of probes
  // lies a few pixels either side of one.
  EXPECT_EQ(Pixel(182, 43), 0u);
  EXPECT_EQ(Pixel(837, 43), 0x0000FFu);
  EXPECT_EQ(Pixel(842, 43), 0u);
  EXPECT_EQ(Pixel(500, 203), 0x0000FFu);
  EXPECT_EQ(Pixel(500, 207), 0u);
}

TEST_F(DialogTest, TextRisesByItsSpeedInTestClockSecondsAndHoldsThePage) {
  DialogDesc d = Plain("Intro", 1);
  d.pages[0] = {"0", "", "", "tall.tga", "", 200, 300, 20, 0};
  ASSERT_TRUE(Load({d}));
  ASSERT_TRUE(dialogs_.StartDialog("Intro"));
  GfxScrollableImage* text = dialogs_.GetTextWindow();
  ASSERT_NE(text, nullptr);
  // The view: x 200..600, y 40..152 (insets 56 and 8 at scale 1).
  const RECT view = text->GetView();
  ASSERT_EQ(view.top, 40);
  ASSERT_EQ(view.bottom, 152);
  EXPECT_EQ(text->GetOffsetX(), (400 - 200) * 0.5f) << "centred";
  // The offset counts from the view's top, and 112 is the view's height, 152 - 40.
  EXPECT_EQ(text->GetOffsetY(), 112.0f) << "starting below the view";
  kxp::AdvanceTestClock(2000);
  Clear(0);
  dialogs_.Update(1);
  // Two seconds at speed 20 lift the text by 40, from 112 to 72, so its top edge is at 40 + 72 =
  // 112 on the screen.
  EXPECT_EQ(text->GetOffsetY(), 112.0f - 2 * 20);
  const int top = 40 + 72;
  EXPECT_EQ(Pixel(350, top + 2), 0xFFFFFFu) << "the text";
  EXPECT_EQ(Pixel(350, top - 2), 0x0000FFu) << "the frame above it";
  // The text is 200 wide and starts at 200 + 100 = 300, so 350 is inside it and 250 is not.
  EXPECT_EQ(Pixel(250, top + 2), 0x0000FFu) << "left of the centred text";
  // Far past its minTime the page waits for the text's end.
  for (int i = 0; i < 100; ++i) dialogs_.Update(1);
  EXPECT_TRUE(dialogs_.IsRunning());
  // 20 seconds at speed 20 are 400 pixels, more than the 72 + 300 that carry the text's lower edge
  // past the view's top.
  kxp::AdvanceTestClock(20000);
  dialogs_.Update(1);  // scrolled to the end
  EXPECT_TRUE(dialogs_.IsRunning());
  // The update that reaches the end still holds the page; a later one, with the clock moved on,
  // finds nothing left to scroll.
  kxp::AdvanceTestClock(16);
  dialogs_.Update(1);  // no further: the page turns
  EXPECT_FALSE(dialogs_.IsRunning());
}

TEST_F(DialogTest, FadesComeBeforeTheFirstPageAndAfterTheLast) {
  DialogDesc d = Plain("Intro", 1);
  d.preFade = d.postFade = true;
  d.pages[0].imageFile = "elder.tga";
  ASSERT_TRUE(Load({d}));
  ASSERT_TRUE(dialogs_.StartDialog("Intro"));
  EXPECT_EQ(dialogs_.GetPortrait(), nullptr) << "the first page waits for the fade";
  int frames = 0;
  while (!dialogs_.GetPortrait() && frames < 100) {
    Clear(kDialogGrey);
    dialogs_.Update(1);
    ++frames;
  }
  // The fade changes alpha by 5 a frame, and 51 * 5 = 255.
  EXPECT_EQ(frames, 51) << "51 frames of fade, then the page";
  // The plain page turned in the same frame: the screen goes black before
  // the dialog ends.
  ASSERT_NE(dialogs_.GetFader(), nullptr);
  for (int i = 1; i <= 51; ++i) {
    Clear(kDialogGrey);
    dialogs_.Update(1);
    ASSERT_EQ(dialogs_.IsRunning(), i < 51) << i;
  }
  EXPECT_EQ(Pixel(400, 300), 0u) << "black after the last page";
}

// Space turns pages, never fades: a turn during the fade before the first
// page skips nothing, one during the fade after the last starts nothing
// again.
TEST_F(DialogTest, PageTurnsDuringAFadeAreIgnored) {
  DialogDesc d = Plain("Intro", 2);
  d.preFade = d.postFade = true;
  for (PageDesc& page : d.pages) page.minTime = 1000;  // only a turn ends a page
  ASSERT_TRUE(Load({d}));
  ASSERT_TRUE(dialogs_.StartDialog("Intro"));
  // The pointer is read after the last page too; it belongs to the manager, and no load comes
  // between to replace it.
  const StoryDialog* intro = dialogs_.GetRunningDialog();
  Clear(kDialogGrey);
  dialogs_.Update(1);
  dialogs_.NextPage();
  EXPECT_EQ(intro->currentPage, 0) << "the fade before the first page";
  for (int i = 0; i < 60 && dialogs_.GetFader(); ++i) {
    Clear(kDialogGrey);
    dialogs_.Update(1);
  }
  ASSERT_EQ(dialogs_.GetFader(), nullptr);
  EXPECT_EQ(intro->currentPage, 0);
  dialogs_.NextPage();
  EXPECT_EQ(intro->currentPage, 1);
  // Turning past the last page starts the closing fade in place of ending the dialog, and
  // currentPage becomes -1.
  dialogs_.NextPage();
  ASSERT_NE(dialogs_.GetFader(), nullptr) << "the fade after the last page";
  Clear(kDialogGrey);
  dialogs_.Update(1);
  dialogs_.NextPage();
  EXPECT_EQ(intro->currentPage, -1) << "the fade after the last page";
  // One of the 51 fade frames has run already, so 50 remain; a fade restarted by the turn would
  // need 51.
  EXPECT_EQ(FramesToEnd(60), 50);
  EXPECT_EQ(Pixel(400, 300), 0u);
}

TEST_F(DialogTest, APageSceneGivesTheCameraBackItselfUnlessTheDialogKeepsIt) {
  AddPan("Pan");
  for (bool keep : {false, true}) {
    DialogDesc d = Plain("Intro", 1);
    d.keepCamera = keep;
    d.pages[0].animName = "pan";
    d.pages[0].minTime = 1;  // the page outlasts its half-second scene
    ASSERT_TRUE(Load({d}));
    EngineCamera = &world_;
    ASSERT_TRUE(dialogs_.StartDialog("Intro"));
    EXPECT_EQ(EngineCamera, scenes_.GetCamera());
    // The half-second scene takes 30 frames, and one more lets it be over.
    for (int i = 0; i < 31; ++i) dialogs_.Update(1);
    ASSERT_FALSE(scenes_.IsRunning()) << keep;
    ASSERT_TRUE(dialogs_.IsRunning()) << keep;
    EXPECT_EQ(EngineCamera, keep ? scenes_.GetCamera() : &world_) << "the scene's last camera stays: " << keep;
    // 31 + 29 = 60 frames, the page's one second.
    for (int i = 0; i < 29; ++i) dialogs_.Update(1);
    EXPECT_FALSE(dialogs_.IsRunning()) << "the page turns at its minTime";
    // keepCamera holds the scene's camera only while the dialog lasts; its end gives the view back
    // in both cases.
    EXPECT_EQ(EngineCamera, &world_) << keep;
  }
}

// The demo's pre-level dialog over the demo art: the fade, then its first
// page's portrait in the corner and its text in the small frame.
TEST_F(DialogTest, TheDemoStoryPlaysOverTheDemoArt) {
  const char* art = std::getenv("KX_MENU_ART");
  const char* demo = std::getenv("KX_DEMO_DATA");
  // Checked before use, because a path cannot be built from a null pointer.
  ASSERT_TRUE(art && demo);
  // The fixture's own pictures must go first, since a link cannot be made where a folder stands.
  std::filesystem::remove_all("Dialogs");
  std::filesystem::create_directory_symlink(std::filesystem::path(art) / "Dialogs", "Dialogs");
  ASSERT_TRUE(dialogs_.Load((std::filesystem::path(demo) / "Data" / "Dialogs" / "story.ddf").string(), false));
  ASSERT_TRUE(dialogs_.StartDialog("preMeadow"));
  // These frames use up the opening fade, after which the first page's pictures exist.
  for (int i = 0; i < 51; ++i) dialogs_.Update(1);
  ASSERT_NE(dialogs_.GetPortrait(), nullptr);
  ASSERT_NE(dialogs_.GetTextWindow(), nullptr);
  Clear(0);
  dialogs_.Update(1);
  // The art's colours carry alpha, which the mask removes to match what Pixel returns.
  EXPECT_EQ(Pixel(64, 40), menuart::kPortrait[menuart::kEnglish] & 0xFFFFFF) << "the portrait at (0, 0)";
  EXPECT_EQ(Pixel(150, 60), menuart::kDialogFrame & 0xFFFFFF) << "the small frame";
}

}  // namespace
