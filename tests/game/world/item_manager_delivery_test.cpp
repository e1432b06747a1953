/*
 * Checks how the ItemManager routes messages: when a message is delivered, which objects it
 * reaches and what the manager does with those addressed to itself. The tests post through the
 * fixture's router or a manager of their own; without a delay a message is delivered inside the
 * call, otherwise it waits in the queue until the test clock has moved on and Update runs. A
 * running cut scene holds messages back too. RecordingItem objects note what they hear, and their
 * callbacks can act in the middle of a delivery.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BridgeItem.h"
#include "ItemManager.h"
#include "TW_LevelInfo.h"
#include "file_text.h"
#include "world_fixture.h"

namespace {

using Codes = std::vector<std::int32_t>;

class RouterDelivery : public WorldTest {};

TEST_F(RouterDelivery, DelayedMessagesWaitAndComeInTimeThenQueueOrder) {
  RecordingItem* crate = Add(gb::ItemClassPowerUp, "Crate");
  Post(MSG_TIMEOUT, "", crate->GetId(), nullptr, 500);
  Post(MSG_COLLIDED, "", crate->GetId(), nullptr, 250);
  Post(MSG_KILLED, "", crate->GetId(), nullptr, 250);
  Post(MSG_WOUNDED, "", crate->GetId(), nullptr, 0);  // at once, inside the call
  EXPECT_EQ(crate->Codes(), Codes{MSG_WOUNDED});
  EXPECT_EQ(router.GetQueue().size(), 3u);
  // One millisecond short of the earliest due time, 250, so nothing may arrive. The next 251 bring
  // the clock to 500, and one Update then delivers all three: the two due at 250 in the order
  // posted, then the one due at 500.
  kxp::AdvanceTestClock(249);
  router.Update(1);
  EXPECT_EQ(crate->Codes(), Codes{MSG_WOUNDED});
  kxp::AdvanceTestClock(251);
  router.Update(1);
  EXPECT_EQ(crate->Codes(), (Codes{MSG_WOUNDED, MSG_COLLIDED, MSG_KILLED, MSG_TIMEOUT}));
  EXPECT_TRUE(router.GetQueue().empty());
}

TEST_F(RouterDelivery, ACutSceneHoldsMessagesBackInTheirOrderUntilItEnds) {
  RecordingItem* crate = Add(gb::ItemClassPowerUp, "Crate");
  AddScene("Intro");
  auto* scene = new AnimationMsgData;
  scene->AnimationName = "Intro";
  Post(MSG_START_ANIMATION, "MANAGER", 0, scene);
  ASSERT_TRUE(router.CutScenes.IsRunning());
  EXPECT_TRUE(router.PlayerFrozen);
  // With a scene running even a message without delay is queued. The three are due at 0, 100 and 0
  // after the start, and the frames below pass 300, so all are due and still wait.
  Post(MSG_TIMEOUT, "", crate->GetId());
  Post(MSG_COLLIDED, "", crate->GetId(), nullptr, 100);
  Post(MSG_KILLED, "", crate->GetId());
  for (int frame = 0; frame < 3; ++frame) {
    kxp::AdvanceTestClock(100);
    router.Update(1);
  }
  EXPECT_TRUE(crate->heard.empty());
  EXPECT_EQ(crate->updates, 0) << "objects rest while a scene runs";
  EXPECT_EQ(router.GetQueue().size(), 3u);
  router.CutScenes.Stop();
  router.Update(1);
  EXPECT_EQ(crate->Codes(), (Codes{MSG_TIMEOUT, MSG_KILLED, MSG_COLLIDED})) << "by time, then by queue order";
  EXPECT_FALSE(router.PlayerFrozen);
}

TEST_F(RouterDelivery, GroupsChooseTheReceivers) {
  RecordingItem* a = Add(gb::ItemClassPowerUp, "Crate", {Place("Crate")});
  RecordingItem* b = Add(gb::ItemClassPowerUp, "Crate", {Place("Crate")});
  RecordingItem* c = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf")});
  RecordingItem* hero = AddPlayer();
  // Objects of one class get numbered names. That is why the receiver name Crate2 finds b while
  // plain Crate finds nobody, though Crate as a group reaches both crates.
  EXPECT_EQ(b->GetName(), "Crate2");
  struct Case {
    std::string group;
    std::uint32_t receiver;
    std::string receiverName;
    std::uint32_t sender;
    std::vector<RecordingItem*> reached;
  } cases[] = {
      {"", b->GetId(), "", 0, {b}},
      {"", 99, "", 0, {}},
      {"", 0, "", 0, {a, b, c, hero}},
      {"", 0, "Crate2", 0, {b}},
      {"", 0, "Crate", 0, {}},
      {"Crate", 0, "", 0, {a, b}},
      {"crate", 0, "", 0, {}},
      {"SELF", 0, "", c->GetId(), {c}},
      {"SELF", 0, "", 99, {}},
      {"CURRENT PLAYER", 0, "", c->GetId(), {hero}},
      {"OWNER", 0, "", c->GetId(), {}},
  };
  // With an empty group, no id and no name the message goes to all four; 99 is an id no object
  // has. SELF is looked up from the sender, so an unknown sender reaches nobody, and the case of a
  // group name matters.
  for (const Case& k : cases) {
    for (RecordingItem* r : {a, b, c, hero}) r->heard.clear();
    Post(MSG_TIMEOUT, k.group, k.receiver, nullptr, 0, k.receiverName, k.sender);
    for (RecordingItem* r : {a, b, c, hero}) {
      const bool expected = std::find(k.reached.begin(), k.reached.end(), r) != k.reached.end();
      EXPECT_EQ(r->heard.size(), expected ? 1u : 0u) << "group '" << k.group << "' name '" << k.receiverName
                                                      << "' object " << r->GetId();
    }
  }
}

TEST_F(RouterDelivery, ReaddressedMessagesCarryACopyOfTheRecord) {
  RecordingItem* wolf = Add(gb::ItemClassCreature, "Wolf");
  RecordingItem* hero = AddPlayer();
  const BaseMsgData* seen = nullptr;
  std::int32_t value = 0;
  std::uint32_t receiver = 0;
  // Runs inside PostMessage, since both posts have no delay, so the captured values are ready when
  // the call returns. The pointer in seen is only compared as an address, because the message's
  // record may be gone by then.
  auto note = [&](RecordingItem*, Message* m) {
    seen = m->MsgData;
    value = m->Data<IntMsgData>() ? m->Data<IntMsgData>()->Value : -1;
    receiver = m->ReceiverId;
    EXPECT_TRUE(m->SelfClean);
    EXPECT_TRUE(m->GroupName.empty());
  };
  wolf->onMessage = note;
  hero->onMessage = note;
  IntMsgData kept(7);  // not self-cleaning: the poster keeps it
  router.PostMessage(MSG_DAMAGES, "SELF", wolf->GetId(), "Wolf1", 0, "", &kept, false, 0);
  EXPECT_EQ(value, 7);
  EXPECT_NE(seen, &kept);
  EXPECT_EQ(receiver, wolf->GetId());
  router.PostMessage(MSG_DAMAGES, "CURRENT PLAYER", wolf->GetId(), "Wolf1", 0, "", new IntMsgData(3), true, 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(receiver, hero->GetId());
  EXPECT_EQ(hero->heard.back().sender, wolf->GetId());
}

TEST_F(RouterDelivery, HandlersMayPostRegisterAndFlagDeletionMidWalk) {
  RecordingItem* a = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf")});
  RecordingItem* b = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf")});
  RecordingItem* c = Add(gb::ItemClassCreature, "Wolf", {Place("Wolf")});
  std::vector<RecordingItem*> made;
  // The reply has no delay and is delivered before the walk goes on, so c, which comes later in
  // it, hears COLLIDED before TIMEOUT.
  a->onMessage = [&](RecordingItem* self, Message* m) {
    if (m->MsgCode != MSG_TIMEOUT) return;
    // A reply delivered inside this delivery, and a new object registered.
    self->SendMessage(MSG_COLLIDED, "", c->GetId(), "", nullptr, true, 0);
    made.push_back(Add(gb::ItemClassCreature, "Wolf"));
  };
  b->onMessage = [&](RecordingItem* self, Message* m) {
    if (m->MsgCode == MSG_TIMEOUT) self->DeleteFlag = true;
  };
  Post(MSG_TIMEOUT, "Wolf");
  EXPECT_EQ(c->Codes(), (Codes{MSG_COLLIDED, MSG_TIMEOUT}));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->Codes(), Codes{MSG_TIMEOUT}) << "registered behind the walk: reached too";
  EXPECT_EQ(router.FindItem(b->GetId()), b) << "flagged objects live to the frame step";
  // Taken before Update, which removes b: afterwards the object may no longer be asked for its
  // node or id. The entity can still be read, marked for deletion.
  OM_Entity* bNode = b->GetFirstNode();
  const std::uint32_t bId = b->GetId();
  router.Update(1);
  EXPECT_EQ(router.FindItem(bId), nullptr);
  EXPECT_EQ(router.FindItemByObject(bNode), nullptr);
  EXPECT_TRUE(bNode->Flags & OM_DELETE_PENDING) << "its entities are destroyed with it";
  EXPECT_EQ(router.GetItems().size(), 3u);
}

TEST_F(RouterDelivery, TheManagerAnswersItsCodes) {
  RecordingItem* hero = AddPlayer();
  RecordingItem* wolf = Add(gb::ItemClassCreature, "Wolf");
  AddScene("Bridge");
  LoadDialog("Hello");

  Post(MSG_KILLED, "MANAGER", 0, nullptr, 0, "", wolf->GetId());
  EXPECT_FALSE(router.PlayerKilled) << "only the player's own death counts";
  Post(MSG_KILLED, "MANAGER", 0, nullptr, 0, "", hero->GetId());
  EXPECT_TRUE(router.PlayerKilled);

  Post(MSG_SET_WATER_LEVEL, "MANAGER", 0, new DoubleMsgData(-12.5));
  EXPECT_EQ(LevelInfo.WaterHeight, -12.5f);
  Post(MSG_SET_WATER_LEVEL, "MANAGER");
  EXPECT_EQ(LevelInfo.WaterHeight, -12.5f) << "without a record nothing changes";

  auto* scene = new AnimationMsgData;
  // A list of two scene names with spaces around them; the scene must still be found and started.
  scene->AnimationName = " Bridge ; Bridge";
  Post(MSG_START_ANIMATION, "MANAGER", 0, scene);
  EXPECT_TRUE(router.CutScenes.IsRunning());
  EXPECT_TRUE(router.PlayerFrozen);
  // Held back like every message while the scene runs: the manager itself
  // stops it when it gets it.
  Post(MSG_STOP_ANIMATION, "MANAGER");
  EXPECT_TRUE(router.CutScenes.IsRunning());
  // Handed to HandleMessage directly, this goes round the queue that the scene holds back. The
  // posted stop is still waiting and goes out in the Update below, when no scene runs.
  Message stop(MSG_STOP_ANIMATION, "MANAGER", 0, "", 0, "", 0, nullptr, false);
  router.HandleMessage(&stop);
  EXPECT_FALSE(router.CutScenes.IsRunning());
  EXPECT_FALSE(router.PlayerFrozen);
  router.Update(1);
  hero->heard.clear();  // the player's controller moves it in every frame

  Post(MSG_END_LEVEL, "MANAGER");
  EXPECT_TRUE(router.LevelEnded);
  Post(MSG_RUN_GAME_DIALOG, "MANAGER", 0, new TextMsgData("Hello"));
  EXPECT_TRUE(router.Dialogs.IsRunning());
  EXPECT_TRUE(router.PlayerFrozen);
  router.Dialogs.NextPage();
  Post(MSG_MORPHING, "MANAGER", 0, new TextMsgData("Wolf"));
  EXPECT_EQ(router.PendingForm, "Wolf");
  Post(MSG_CHANGE_SOUNDTRACK, "MANAGER", 0, new IntMsgData(2));
  EXPECT_EQ(router.PendingSoundtrack, 2);
  Post(MSG_DAMAGES, "MANAGER", 0, new IntMsgData(2));
  EXPECT_TRUE(hero->heard.empty() && wolf->heard.empty()) << "the manager's messages reach no object";
}

TEST_F(RouterDelivery, ALogFileGetsOneLineAMessage) {
  ItemManager logged((dir_ / "router.log").string());
  logged.PostMessage(MSG_TIMEOUT, "", 3, "Wolf1", 0, "", nullptr, true, 500);
  logged.PostMessage(MSG_END_LEVEL, "MANAGER", 0, "", 0, "", nullptr, true, 0);
  const std::string text = kxtest::FileText(dir_ / "router.log");
  // The log shows the due time: now + 500 for the delayed message, now for the other. The exact
  // comparison needs the clock to stand still between the posts and this read.
  const unsigned now = GetTickCount();
  char expected[512];
  // Ids have at least two digits, so 3 becomes 03 and 0 becomes 00; an empty group is written as
  // N/A, while an empty name leaves just the space before the comma.
  std::snprintf(expected, sizeof expected,
                "Delaying message  : ( Code: 0x0001, Receiver group: N/A, From: 03 Wolf1, To: 00 , Time: %08u )\n"
                "Delivering message: ( Code: 0x0015, Receiver group: MANAGER, From: 00 , To: 00 , Time: %08u )\n",
                now + 500, now);
  EXPECT_EQ(text, expected);
}

}  // namespace
