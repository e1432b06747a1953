/*
 * Checks how a figure's motions are chosen, queued, started, ended and saved. A new figure starts
 * its default motion by itself; PlayAnimation then replaces the current motion, queues behind it
 * or is dropped, and Update moves on to the next queued motion or the default once the engine has
 * finished the current one. Finish() plays the engine's part here, so it has to come before an
 * Update that should move on. The figures share the one engine character character_, so most tests
 * compare the manager's CurrentMotion with what that character really plays. The last tests cover
 * saved node placements, motions started directly on an entity, and a motion's sound.
 */
#include <gtest/gtest.h>

#include <kxp/sound_test.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AudioMgr.h"
#include "BoundingBox.h"
#include "KX_Init.h"
#include "KX_Math.h"
#include "KX_Object.h"
#include "MotionMgr.h"
#include "SND_Sound.h"
#include "Section.h"
#include "character_fixture.h"
#include "sound_measure.h"

namespace {

// The current motion is not part of the list that Queue returns: a motion leaves the queue when it
// starts.
class MotionTest : public CharacterTest {
 protected:
  // The names of the queued motions, in order.
  static std::vector<std::string> Queue(const MotionMgr& m) {
    std::vector<std::string> names;
    for (const CharMotion* c : m.Motions) names.push_back(c->MotionName);
    return names;
  }
};

// The default is looked for when the figure is made: a STAND STILL motion the character has, else
// an IDLE one, else none at all.
TEST_F(MotionTest, TheDefaultIsStandStillElseIdleAndStartsAtOnce) {
  RecordingItem* standing = AddStandardFigure();
  MotionMgr& m = *standing->Motions;
  ASSERT_NE(m.DefaultMotion, nullptr);
  EXPECT_EQ(m.DefaultMotion->MotionName, "STAND");
  EXPECT_EQ(m.DefaultMotion->MotionType, gb::MT_STAND_STILL);
  EXPECT_TRUE(m.DefaultMotion->IsLooped && m.DefaultMotion->Overridable);
  ASSERT_NE(m.CurrentMotion, nullptr);
  EXPECT_NE(m.CurrentMotion, m.DefaultMotion) << "a copy";
  // No Update has run yet, so making the figure was enough to start the motion in the engine.
  EXPECT_EQ(character_.CurrentMotion, kStand);
  EXPECT_EQ(m.MotionSpeed, 1.5f) << "the node's animation speed";

  // A STAND STILL name the character lacks: IDLE.
  RecordingItem* idling = AddFigure([](gb::BackendItem* item) {
    Motions(item, gb::MT_STAND_STILL, {"SLOUCH"});
    Motions(item, gb::MT_IDLE, {"IDLE"});
  });
  EXPECT_EQ(idling->Motions->DefaultMotion->MotionName, "IDLE");
  EXPECT_EQ(idling->Motions->DefaultMotion->MotionType, gb::MT_IDLE);
  EXPECT_EQ(character_.CurrentMotion, kIdle);

  RecordingItem* none = AddFigure([](gb::BackendItem* item) { Motions(item, gb::MT_JUMP, {"JUMP"}); });
  EXPECT_EQ(none->Motions->DefaultMotion, nullptr);
  EXPECT_EQ(none->Motions->CurrentMotion, nullptr);
  // A figure without a default can still play what it is asked to; it just ends up with no current
  // motion afterwards.
  none->Motions->PlayAnimation("JUMP", false, false, false);
  Finish();
  none->Motions->Update(1);
  EXPECT_EQ(none->Motions->CurrentMotion, nullptr) << "no default to fall back to";
}

// Whether a request waits or is dropped depends on the current motion and on the type of the new
// one, not on the new motion's own flags.
TEST_F(MotionTest, AMotionThatMayNotBeInterruptedLetsOnlyBodyMotionsQueue) {
  MotionMgr& m = *AddStandardFigure()->Motions;
  // The three flags are immediate, looped and overridable, in that order. JUMP is not overridable,
  // which is what makes the later requests wait.
  m.PlayAnimation("JUMP", false, false, false);  // the default may be overridden
  EXPECT_EQ(m.CurrentMotion->MotionName, "JUMP");
  EXPECT_EQ(character_.CurrentMotion, kJump);
  m.PlayAnimation("WAVE", false, false, true);  // BODY: waits
  m.PlayAnimation("IDLE", false, true, true);   // another type: dropped
  m.PlayAnimation("NOD", false, false, false);
  m.PlayAnimation("SHRUG", false, false, false);  // no such motion
  EXPECT_EQ(Queue(m), (std::vector<std::string>{"WAVE", "NOD"}));
  EXPECT_EQ(m.CurrentMotion->MotionName, "JUMP");

  m.Update(1);
  EXPECT_EQ(m.CurrentMotion->MotionName, "JUMP") << "the engine has not finished it";
  Finish();
  m.Update(1);
  EXPECT_EQ(m.CurrentMotion->MotionName, "WAVE");
  EXPECT_EQ(character_.CurrentMotion, kWave);
  // The frames left are counted from the engine's Frame up to 35: 35 - 0 = 35 here, and 35 - 30 =
  // 5 below. GetMotionLength gives 30 for the same motion, so one cannot stand in for the other.
  EXPECT_EQ(m.GetRemainingFrames(), 35.0);
  character_.Frame = 30;
  EXPECT_EQ(m.GetRemainingFrames(), 5.0);
  m.PlayAnimation("JUMP", true, false, false);  // immediate: replaces anything
  EXPECT_EQ(m.CurrentMotion->MotionName, "JUMP");
  // The interrupted WAVE is not put back into the queue, while NOD keeps its place and plays after
  // the JUMP.
  EXPECT_EQ(Queue(m), std::vector<std::string>{"NOD"});
  Finish();
  m.Update(1);
  EXPECT_EQ(m.CurrentMotion->MotionName, "NOD");
  Finish();
  m.Update(1);
  EXPECT_EQ(m.CurrentMotion->MotionName, "STAND") << "then the default";
  EXPECT_EQ(character_.CurrentMotion, kStand);
  // Names are found whatever their case; an empty or unknown name has length 0.
  EXPECT_EQ(m.GetMotionLength("wave"), 30.0);
  EXPECT_EQ(m.GetMotionLength(""), 0.0);
  EXPECT_EQ(m.GetMotionLength("SHRUG"), 0.0);
}

TEST_F(MotionTest, ALoopedMotionStartsAgainEachTimeItEnds) {
  MotionMgr& m = *AddStandardFigure()->Motions;
  m.PlayAnimation("WAVE", false, true, true);
  for (int round = 0; round < 3; ++round) {
    // Put at the end of the motion, so that the 0 expected below shows a real restart and not a
    // frame that never moved.
    character_.Frame = 35;
    Finish();
    m.Update(1);
    EXPECT_EQ(m.CurrentMotion->MotionName, "WAVE");
    EXPECT_EQ(character_.CurrentMotion, kWave);
    EXPECT_EQ(character_.Frame, 0.0f) << "from its beginning";
  }
  // Stop animation of the current motion: the next one, or the default.
  m.StopCurrent();
  // Stopping ends even a looped motion, and as nothing is queued the default takes over.
  EXPECT_EQ(m.CurrentMotion->MotionName, "STAND");
}

// The queued motions are saved as sections named by their position, "0" for WAVE and "1" for NOD,
// so that loading can restore their order.
TEST_F(MotionTest, SavingKeepsTheCurrentAndQueuedMotionsNotTheDefault) {
  MotionMgr& m = *AddStandardFigure()->Motions;
  m.PlayAnimation("JUMP", false, false, false);
  m.PlayAnimation("WAVE", false, false, false);
  m.PlayAnimation("NOD", false, false, true);
  Section saved;
  m.Save(&saved);
  EXPECT_FALSE(saved.HasKey("DefaultMotion"));
  Section::KeyList queued;
  saved.GetSection("Motions")->GetKeyNames(queued);
  EXPECT_EQ(queued, (Section::KeyList{"0", "1"}));

  RecordingItem* other = AddStandardFigure();
  MotionMgr& back = *other->Motions;
  // Both figures drive the same character, so it is set to a motion that neither of them has asked
  // for; any start by Load would overwrite it.
  character_.CurrentMotion = kIdle;
  back.Load(&saved);
  EXPECT_EQ(character_.CurrentMotion, kIdle) << "loading starts nothing";
  EXPECT_EQ(back.CurrentMotion->MotionName, "JUMP");
  EXPECT_EQ(back.CurrentMotion->MotionNum, kJump);
  EXPECT_EQ(Queue(back), (std::vector<std::string>{"WAVE", "NOD"}));
  EXPECT_TRUE(back.Motions.back()->Overridable);
  EXPECT_EQ(back.MotionSpeed, m.MotionSpeed);
  EXPECT_EQ(back.DefaultMotion->MotionName, "STAND") << "the default comes from the object";

  // A number the character does not have is looked up by name again.
  Section damaged;
  // Damaged input: the number 999999 is out of range, but the name "Nod" still leads to the right
  // motion. SHRUG has neither a valid number nor a known name, so it stays in the queue with -1.
  damaged.AddDouble("MotionSpeed", 2);
  Section* current = damaged.AddSection("CurrentMotion");
  current->AddString("MotionName", "Nod");
  current->AddInt("MotionNum", 999999);
  Section* queue = damaged.AddSection("Motions");
  Section* lost = queue->AddSection("0");
  lost->AddString("MotionName", "SHRUG");
  lost->AddInt("MotionNum", -7);
  // This entry is skipped, which leaves one queued motion and not two.
  queue->AddInt("1", 3);  // not a section
  back.Load(&damaged);
  EXPECT_EQ(back.CurrentMotion->MotionNum, kNod);
  ASSERT_EQ(back.Motions.size(), 1u);
  EXPECT_EQ(back.Motions.front()->MotionNum, -1);
  // Load only fills in the state; the engine plays nothing new until the current motion is
  // started.
  back.StartCurrent();
  EXPECT_EQ(character_.CurrentMotion, kNod);
  Finish();
  back.Update(1);
  EXPECT_EQ(back.CurrentMotion->MotionName, "SHRUG");
  // A motion with number -1 can become the current one, but it has no frames to play.
  EXPECT_EQ(back.GetRemainingFrames(), 0.0);
  Section empty;
  back.Load(&empty);
  EXPECT_EQ(back.CurrentMotion->MotionName, "SHRUG") << "no CurrentMotion keeps the current one";
  EXPECT_TRUE(back.Motions.empty());
}

TEST_F(MotionTest, NodePlacementsRoundTrip) {
  // Backed by an engine entity of an empty model, so that placing and
  // turning reach the engine and come back into the instance; the type
  // frees the model.
  KX_InitializeMath();
  Type("Crate")->LODMeshes[0] = KX_AllocObject();
  OM_Entity* node = Place("Crate", 1, 2, 3);
  // Three different angles, so that a mix-up of the axes would show.
  node->Rot[0] = 10, node->Rot[1] = 20, node->Rot[2] = 30;
  Section s;
  SaveNodePlacement(&s, node);
  EXPECT_EQ(s.GetFloat("NodeLocZ"), 3.0f);
  EXPECT_EQ(s.GetFloat("NodeRotY"), 20.0f);
  // A missing section or entity is accepted and nothing is done.
  SaveNodePlacement(nullptr, node);
  LoadNodePlacement(&s, nullptr);

  // Loaded into another entity, the placement puts it where the first stood.
  OM_Entity* other = Place("Crate", 40, 50, 60);
  // The second entity starts elsewhere on every axis, so matching values can only come from the
  // saved placement.
  LoadNodePlacement(&s, other);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(other->Pos[i], node->Pos[i]) << i;
    EXPECT_EQ(other->Rot[i], node->Rot[i]) << i;
  }
  Section empty;
  SaveNodePlacement(&empty, nullptr);
  EXPECT_FALSE(empty.HasKey("NodeLocX")) << "nothing from no entity";
}

// Mode 0 leaves a motion alone that is already playing, mode 1 waits until the current one has
// finished, and mode 2 starts at once.
TEST_F(MotionTest, PlayEntityMotionStartsByModeAndName) {
  OM_Entity* node = Place("Figure");
  node->Character = &character_;
  character_.CurrentMotion = kWave;
  character_.Frame = 12;
  PlayEntityMotion(node, "wave", 0);
  EXPECT_EQ(character_.Frame, 12.0f) << "already playing: not restarted";
  PlayEntityMotion(node, "nod", 1);
  EXPECT_EQ(character_.CurrentMotion, kWave) << "mode 1 waits for the motion to finish";
  Finish();
  PlayEntityMotion(node, "nod", 1);
  EXPECT_EQ(character_.CurrentMotion, kNod);
  // NOD has only just begun, yet mode 2 replaces it. The unknown name after it changes nothing,
  // even in this mode.
  PlayEntityMotion(node, "jump", 2);
  EXPECT_EQ(character_.CurrentMotion, kJump);
  PlayEntityMotion(node, "shrug", 2);
  EXPECT_EQ(character_.CurrentMotion, kJump);
  // An entity that was given no character, and no entity at all, are both passed over.
  PlayEntityMotion(Place("Crate"), "jump", 0);
  PlayEntityMotion(nullptr, "jump", 0);
}

TEST_F(MotionTest, AMotionsSoundIsHeardAtTheCharacter) {
  const char* demo = std::getenv("KX_DEMO_DATA");
  // The sounds come from the demo data, so without this variable the test fails; it is not
  // skipped.
  ASSERT_NE(demo, nullptr);
  // Copied into the test's own directory, which has to be done before the paths are set and the
  // sounds are loaded from there.
  std::filesystem::copy(std::filesystem::path(demo) / "Audio", dir_ / "Audio",
                        std::filesystem::copy_options::recursive);
  KX_InitPath(nullptr);
  ASSERT_EQ(SND_InitializeSound(), 1);
  AudioManager.Init(16, 16, 8);
  AudioManager.LoadSounds("Audio");
  // The character stands at x = 5, to one side, so that its sound must be louder in one channel
  // than in the other.
  body_.Transform.Position[0] = 5;
  RecordingItem* figure = AddFigure([](gb::BackendItem* item) {
    Motions(item, gb::MT_STAND_STILL, {"STAND"});
    Motions(item, gb::MT_JUMP, {"JUMP"});
    Sound(item, gb::MT_JUMP, "Swish.wav");
  });
  // Only the JUMP has a sound. Silence before it shows that what is heard later belongs to that
  // motion.
  EXPECT_EQ(kxtest::ChannelRms(kxp::soundtest::Render(4096), 1), 0.0) << "standing is silent";
  figure->Motions->PlayAnimation("JUMP", false, false, false);
  // The 3D sounds are updated before rendering so that the character's place counts in the
  // samples.
  SND_Update3DSounds();
  const std::vector<float> heard = kxp::soundtest::Render(8192);
  EXPECT_GT(kxtest::ChannelRms(heard, 1), 2 * kxtest::ChannelRms(heard, 0)) << "on the right, at the character";
  // Shut down in the reverse of the order in which they were started.
  AudioManager.Shutdown();
  SND_CloseSound();
}

}  // namespace
