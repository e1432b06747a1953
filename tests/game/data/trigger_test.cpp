/*
 * Drives a trigger item by sending it messages and checks three things: what it posts, which
 * triggers it still holds, and what survives copying, saving and loading. The fixture ties the
 * item to a game object whose router records each posted message. Test messages go straight into
 * the item, so the record holds just what the triggers themselves sent. The clock is set to 1000
 * before each fixture test, which turns every delay into an exact delivery time. A trigger that
 * finishes is erased from the item, so tests read the map or the record afterwards, not the old
 * reference.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <kxp/clock_test.h>

#include <memory>
#include <string>
#include <vector>

#include "MessageRouter.h"
#include "MsgItem.h"
#include "Section.h"
#include "TriggerItem.h"

namespace {

// Keeps every posted message; a message due at once is also handed straight
// back to the item, as the game's router does with a message without delay.
class LoopbackRouter : public MessageRouter {
 public:
  // Takes ownership of the raw pointer. The message is stored before it is handed back, so
  // anything posted in answer to it lands behind it in the record. The message itself stays put on
  // the heap even if those nested posts make the vector grow.
  void Deliver(Message* message) override {
    posted.emplace_back(message);
    // With the clock at 1000, a delay of 0 gives delivery time 1000 and comes back at once, while
    // a delay of 10 gives 1010 and is merely recorded.
    if (item && message->DeliveryTime == GetTickCount()) item->OnMessage(*message);
  }
  std::vector<std::unique_ptr<Message>> posted;
  // Not owned. While it is null nothing is handed back, so a test has to set it to get the
  // loopback.
  gb::TriggerItem* item = nullptr;
};

class TriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Expected delivery times build on this value: a delay of 250 must show up as 1250.
    kxp::UseTestClock(1000);
    // The same id that Send puts in as receiver and that a trigger's own timeout must carry.
    object.SetId(42);
    object.SetName("Lever_1");
    item.GameObject = &object;
  }

  // The map owns the trigger; the returned reference dies as soon as the item erases the finished
  // entry. The name serves both as the key and as the trigger's own name.
  gb::Trigger& Add(const std::string& name) {
    auto trigger = std::make_unique<gb::Trigger>(name, &item);
    gb::Trigger& ref = *trigger;
    item.Triggers[name] = std::move(trigger);
    return ref;
  }

  static gb::TriggerInput Input(std::int32_t code, const std::string& sender = "") {
    gb::TriggerInput input;
    input.MessageCode = code;
    input.SenderName = sender;
    return input;
  }

  // The event takes over the data pointer, so pass a fresh record or null.
  static gb::Event Output(std::int32_t code, const std::string& group, std::uint32_t delay = 100,
                          BaseMsgData* data = nullptr) {
    gb::Event event;
    event.MessageCode = code;
    event.GroupName = group;
    event.Delayed = delay;
    event.MessageData.reset(data);
    // Differs from the default of a new event, which is true, so tests can tell whether this flag
    // is kept, copied or overruled.
    event.SelfClean = false;
    return event;
  }

  // Calls the item directly and bypasses the router. The default sender matches conditions that
  // name no sender.
  void Send(std::int32_t code, const std::string& sender = "Someone", BaseMsgData* data = nullptr) {
    Message m(code, "", 7, sender, 42, "", GetTickCount(), data, true);
    item.OnMessage(m);
  }

  // Codes of the messages posted so far, then forgotten.
  std::vector<std::int32_t> TakePosted() {
    std::vector<std::int32_t> codes;
    for (const auto& m : router.posted) codes.push_back(m->MsgCode);
    router.posted.clear();
    return codes;
  }

  // The order of these members matters: the object is built with the router's address and the item
  // points to the object, so destruction runs item, object, router.
  LoopbackRouter router;
  MsgItem object{&router};
  gb::TriggerItem item;
};

using Codes = std::vector<std::int32_t>;

}  // namespace

// With no inputs to wait for, the activating message itself makes the trigger fire. The earlier
// collision does not match the condition and must leave no trace.
TEST_F(TriggerTest, FiresOnItsActivationWithoutInputsAndFinishes) {
  gb::Trigger& t = Add("Door");
  t.ActivationCondition = Input(MSG_KILLED);
  t.Outputs.push_back(Output(MSG_RUN_GAME_DIALOG, "MANAGER", 250, new TextMsgData("outro")));
  t.Outputs.push_back(Output(MSG_END_LEVEL, "MANAGER", 500));
  Send(MSG_COLLIDED);
  EXPECT_TRUE(TakePosted().empty());
  Send(MSG_KILLED, "Anybody");
  ASSERT_EQ(router.posted.size(), 2u);
  const Message& first = *router.posted[0];
  EXPECT_EQ(first.MsgCode, MSG_RUN_GAME_DIALOG);
  EXPECT_EQ(first.GroupName, "MANAGER");
  EXPECT_EQ(first.SenderId, 42u);
  // The message is addressed by group alone, so the receiver id and name stay empty.
  EXPECT_EQ(first.ReceiverId, 0u);
  EXPECT_EQ(first.ReceiverName, "");
  EXPECT_TRUE(first.SelfClean);  // whatever the event says
  // 1000 on the clock plus the event's delay of 250.
  EXPECT_EQ(first.DeliveryTime, 1250u);
  ASSERT_NE(first.Data<TextMsgData>(), nullptr);
  EXPECT_EQ(first.Data<TextMsgData>()->Text, "outro");
  EXPECT_EQ(router.posted[1]->MsgCode, MSG_END_LEVEL);
  EXPECT_TRUE(item.Triggers.empty());  // neither repeating nor timed: gone
}

TEST_F(TriggerTest, SenderNamesFilterExactly) {
  gb::Trigger& t = Add("T");
  t.ActivationCondition = Input(MSG_COLLIDED, "Hero");
  t.Outputs.push_back(Output(MSG_SHOW_OBJECT, ""));
  Send(MSG_COLLIDED, "hero");
  Send(MSG_COLLIDED, "Hero2");
  // A firing would have erased this one-shot trigger, so its presence proves that neither the
  // different case nor the longer name matched.
  EXPECT_EQ(item.Triggers.size(), 1u);
  Send(MSG_COLLIDED, "Hero");
  EXPECT_EQ(TakePosted(), Codes{MSG_SHOW_OBJECT});
}

TEST_F(TriggerTest, InputsInOrderOrInAnyOrder) {
  gb::Trigger& ordered = Add("A");
  ordered.Activated = true;
  ordered.Ordered = true;
  ordered.Inputs = {Input(6), Input(3)};
  ordered.Outputs.push_back(Output(MSG_SHOW_OBJECT, "X"));
  gb::Trigger& any = Add("B");
  any.Activated = true;
  any.Inputs = {Input(6), Input(3)};
  any.Outputs.push_back(Output(MSG_HIDE_OBJECT, "X"));

  Send(3);  // the unordered one takes it, the ordered one waits for 6
  EXPECT_TRUE(TakePosted().empty());
  // The 3 came too early: the ordered trigger looks at its front input, which is still 6, and
  // drops the message instead of remembering it.
  EXPECT_EQ(item.Triggers["A"]->Inputs.size(), 2u);
  Send(6);  // both complete their 6; only the unordered one is done
  EXPECT_EQ(TakePosted(), Codes{MSG_HIDE_OBJECT});
  EXPECT_EQ(item.Triggers.count("B"), 0u);
  // The ordered trigger needs a second 3, because the first one was not counted.
  Send(3);
  EXPECT_EQ(TakePosted(), Codes{MSG_SHOW_OBJECT});
  EXPECT_TRUE(item.Triggers.empty());
}

TEST_F(TriggerTest, TheArmingMessageIsNotAnInput) {
  gb::Trigger& t = Add("T");
  t.ActivationCondition = Input(6);
  t.Inputs = {Input(6)};
  t.ElapsingTime = 900;
  t.Outputs.push_back(Output(MSG_SHOW_OBJECT, ""));
  // This 6 is used up by the activation. The equal input stays open until the next 6 arrives.
  Send(6);
  EXPECT_TRUE(t.Activated);
  // Arming with an elapsing time asks the object for a "Timeout" to itself.
  ASSERT_EQ(router.posted.size(), 1u);
  EXPECT_EQ(router.posted[0]->MsgCode, MSG_TIMEOUT);
  EXPECT_EQ(router.posted[0]->ReceiverId, 42u);
  EXPECT_EQ(router.posted[0]->GroupName, "");
  // 1000 plus the elapsing time of 900.
  EXPECT_EQ(router.posted[0]->DeliveryTime, 1900u);
  router.posted.clear();
  Send(6);
  EXPECT_EQ(TakePosted(), Codes{MSG_SHOW_OBJECT});
}

TEST_F(TriggerTest, RepeatingTimeWaitsForATimeoutThenRearms) {
  gb::Trigger& t = Add("T");
  t.ActivationCondition = Input(MSG_COLLIDED);
  t.Repeating = true;
  t.RepeatingTime = 2000;
  t.Ordered = true;
  t.Inputs = {Input(6), Input(3)};
  t.Outputs.push_back(Output(MSG_SHOW_OBJECT, "", 5));
  Send(MSG_COLLIDED);  // arms
  Send(6);
  Send(3);  // fires, then waits two seconds
  // The output goes out first and the timeout request for the wait follows it.
  EXPECT_EQ(TakePosted(), (Codes{MSG_SHOW_OBJECT, MSG_TIMEOUT}));
  EXPECT_TRUE(t.IsWaiting());
  // While waiting, the trigger takes neither its activation nor its inputs, so this whole round
  // must post nothing.
  Send(MSG_COLLIDED);
  Send(6);
  Send(3);
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_TRUE(t.IsWaiting());
  Send(MSG_TIMEOUT, "AnotherObject");  // any "Timeout" ends the wait
  EXPECT_FALSE(t.IsWaiting());
  EXPECT_FALSE(t.Activated);
  // Both completed inputs have moved back from Done, ready for the next round.
  ASSERT_EQ(t.Inputs.size(), 2u);
  EXPECT_EQ(t.Inputs.front().MessageCode, 6);  // in their first order
  EXPECT_TRUE(t.Done.empty());
}

TEST_F(TriggerTest, NonRepeatingTimedTriggerEndsOnTheTimeout) {
  gb::Trigger& t = Add("T");
  t.ActivationCondition = Input(MSG_COLLIDED);
  t.RepeatingTime = 2000;
  // Arming fires at once for lack of inputs. There are no outputs either, so the timeout request
  // is all that gets posted.
  Send(MSG_COLLIDED);
  EXPECT_EQ(TakePosted(), Codes{MSG_TIMEOUT});
  // The trigger has fired but stays in the map until its timeout arrives.
  EXPECT_EQ(item.Triggers.size(), 1u);
  Send(MSG_TIMEOUT);
  EXPECT_TRUE(item.Triggers.empty());
}

TEST_F(TriggerTest, ResetConditionRearmsWaitsOrFinishes) {
  gb::Trigger& rearm = Add("A");
  rearm.Activated = true;
  rearm.Repeating = true;
  rearm.ResetCondition = Input(MSG_HIDE_OBJECT);
  rearm.Inputs = {Input(6), Input(3)};
  gb::Trigger& finish = Add("B");
  finish.Activated = true;
  finish.ResetCondition = Input(MSG_HIDE_OBJECT);
  finish.Inputs = {Input(6), Input(3)};
  gb::Trigger& wait = Add("C");
  wait.Activated = true;
  wait.RepeatingTime = 500;
  wait.ResetCondition = Input(6);  // the resetting message still counts as an input
  wait.Inputs = {Input(6)};
  wait.Outputs.push_back(Output(MSG_SHOW_OBJECT, ""));
  // "A" and "B" each complete their first input and post nothing. "C" resets on the 6 and asks for
  // a timeout, then counts the same 6 as its input, fires, and asks for a timeout again.
  Send(6);
  EXPECT_EQ(rearm.Done.size(), 1u);
  EXPECT_EQ(TakePosted(), (Codes{MSG_TIMEOUT, MSG_SHOW_OBJECT, MSG_TIMEOUT}));
  EXPECT_TRUE(wait.IsWaiting());
  // The repeating "A" rearms with both inputs open again, while "B", neither repeating nor timed,
  // is erased.
  Send(MSG_HIDE_OBJECT);
  EXPECT_FALSE(rearm.Activated);
  EXPECT_EQ(rearm.Inputs.size(), 2u);
  EXPECT_EQ(item.Triggers.count("B"), 0u);
}

TEST_F(TriggerTest, LaunchTriggerArmsOnlyTheNamedOne) {
  gb::Trigger& t = Add("Gate");
  t.ActivationCondition = Input(MSG_COLLIDED);
  t.Outputs.push_back(Output(MSG_SHOW_OBJECT, ""));
  Send(MSG_LAUNCH_TRIGGER, "x", new TextMsgData("OtherGate"));
  Send(MSG_LAUNCH_TRIGGER, "x");                       // no record: nothing, no crash
  Send(MSG_LAUNCH_TRIGGER, "x", new IntMsgData(1));    // a foreign record: nothing
  EXPECT_FALSE(t.Activated);
  // The name in the record stands in for the activation condition. Having no inputs, the trigger
  // fires in the same call.
  Send(MSG_LAUNCH_TRIGGER, "x", new TextMsgData("Gate"));
  EXPECT_EQ(TakePosted(), Codes{MSG_SHOW_OBJECT});
}

TEST_F(TriggerTest, WithoutAGameObjectItFiresButPostsNothing) {
  // Posting goes through the object, so without it both the timeout for the elapsing time and the
  // output are dropped, yet the trigger still runs to its end.
  item.GameObject = nullptr;
  gb::Trigger& t = Add("T");
  t.ActivationCondition = Input(MSG_KILLED);
  t.ElapsingTime = 100;
  t.Outputs.push_back(Output(MSG_SHOW_OBJECT, ""));
  Send(MSG_KILLED);
  EXPECT_TRUE(router.posted.empty());
  EXPECT_TRUE(item.Triggers.empty());
}

TEST_F(TriggerTest, OutputsWithoutDelayComeBackWhileFiring) {
  // Switches the loopback on; from here a message without delay re-enters the item in the middle
  // of a pass.
  router.item = &item;
  // A fires "Collided" at once to everybody: A itself ignores it (busy), B
  // and C take it inside A's firing; C finishes there, and so does A after.
  gb::Trigger& a = Add("A");
  a.ActivationCondition = Input(MSG_KILLED);
  a.Repeating = true;
  a.Outputs.push_back(Output(MSG_COLLIDED, "", 0));
  a.Outputs.push_back(Output(MSG_SHOW_OBJECT, "", 10));
  gb::Trigger& b = Add("B");
  b.ActivationCondition = Input(MSG_COLLIDED);
  b.Repeating = true;
  b.Outputs.push_back(Output(MSG_HIDE_OBJECT, "", 10));
  gb::Trigger& c = Add("C");
  c.ActivationCondition = Input(MSG_COLLIDED);
  c.Outputs.push_back(Output(MSG_DESTROY_OBJECT, "", 10));
  // Z finished before A fired in the same pass: its empty entry is skipped.
  gb::Trigger& z = Add("0Z");
  z.ActivationCondition = Input(MSG_KILLED);
  Send(MSG_KILLED);
  // A's second output comes last, because its first one runs B and C to completion before the
  // posting call returns.
  EXPECT_EQ(TakePosted(), (Codes{MSG_COLLIDED, MSG_HIDE_OBJECT, MSG_DESTROY_OBJECT, MSG_SHOW_OBJECT}));
  EXPECT_EQ(item.Triggers.size(), 2u);
  EXPECT_EQ(item.Triggers.count("A"), 1u);
  EXPECT_EQ(item.Triggers.count("B"), 1u);
  EXPECT_FALSE(a.IsBusy());
}

TEST_F(TriggerTest, CopiesAreDeepAndStartRearmed) {
  gb::Trigger& idle = Add("Idle");
  idle.Inputs = {Input(3)};
  // Progress on a trigger that is not armed: the copy must put these back in front of the open
  // input, giving 1, 2, 3.
  idle.Done = {Input(1), Input(2)};
  idle.Outputs.push_back(Output(MSG_CHANGE_STAT, "OWNER", 5, new StatMsgData));
  gb::Trigger& armed = Add("Armed");
  armed.Activated = true;
  armed.Done = {Input(9)};
  gb::TriggerItem copy(item);
  // The copy is tied to no object; its triggers, however, must point to the copy as their owner.
  EXPECT_EQ(copy.GameObject, nullptr);
  gb::Trigger& idleCopy = *copy.Triggers["Idle"];
  EXPECT_EQ(idleCopy.GetOwner(), &copy);
  ASSERT_EQ(idleCopy.Inputs.size(), 3u);
  EXPECT_EQ(idleCopy.Inputs.front().MessageCode, 1);
  EXPECT_EQ(idleCopy.Inputs.back().MessageCode, 3);
  EXPECT_TRUE(idleCopy.Done.empty());
  // Each copy needs its own record of the same concrete type, since both events own what they
  // point to.
  EXPECT_NE(idleCopy.Outputs.front().MessageData.get(), idle.Outputs.front().MessageData.get());
  EXPECT_NE(dynamic_cast<StatMsgData*>(idleCopy.Outputs.front().MessageData.get()), nullptr);
  EXPECT_EQ(copy.Triggers["Armed"]->Done.size(), 1u);  // an armed copy keeps its progress
}

TEST_F(TriggerTest, SaveAndLoadKeepEverythingButRuntimeState) {
  gb::Trigger& t = Add("Trap");
  t.Ordered = true;
  t.Repeating = true;
  t.RepeatingTime = 2000;
  t.ElapsingTime = 300;
  t.Activated = true;
  t.ActivationCondition = Input(MSG_COLLIDED, "Hero");
  t.ResetCondition = Input(MSG_TIMEOUT);
  // Twelve inputs are enough to reach two-digit section names, which shows in the order after
  // loading.
  for (int i = 0; i < 12; ++i) t.Inputs.push_back(Input(i));
  t.Done = {Input(20, "x")};
  t.Outputs.push_back(Output(MSG_TELEPORT, "CURRENT PLAYER", 50, new VectorMsgData(1, 2, 3)));
  t.Outputs.push_back(Output(MSG_KILLED, "SELF", 0));
  Add("Other").Outputs.push_back(Output(0, ""));
  Section saved;
  item.Save(&saved);
  Section* trap = saved.GetSection("Trap");
  ASSERT_NE(trap, nullptr);
  // "Killed" still writes a data section, but an empty one, whereas code 0 below writes no such
  // key.
  EXPECT_EQ(trap->GetSection("Outputs")->GetSection("1")->GetSection("MessageData")->Values().size(), 0u);
  EXPECT_FALSE(saved.GetSection("Other")->GetSection("Outputs")->GetSection("0")->HasKey("MessageData"));

  gb::TriggerItem loaded;
  loaded.GameObject = &object;
  // A plain value among the trigger sections must be skipped, not read as a third trigger.
  saved.AddString("NotATrigger", "x");
  loaded.Load(&saved);
  EXPECT_EQ(loaded.GameObject, nullptr);  // loading drops the link
  ASSERT_EQ(loaded.Triggers.size(), 2u);
  const gb::Trigger& l = *loaded.Triggers["Trap"];
  EXPECT_EQ(l.Name, "Trap");
  EXPECT_EQ(l.GetOwner(), &loaded);
  // The armed state is saved too, and so are the completed inputs checked below.
  EXPECT_TRUE(l.Ordered && l.Repeating && l.Activated);
  EXPECT_EQ(l.RepeatingTime, 2000u);
  EXPECT_EQ(l.ElapsingTime, 300u);
  EXPECT_EQ(l.ActivationCondition.SenderName, "Hero");
  EXPECT_EQ(l.ResetCondition.MessageCode, MSG_TIMEOUT);
  std::vector<int> order;
  for (const auto& input : l.Inputs) order.push_back(input.MessageCode);
  // The inputs return in the text order of their section names, where "10" and "11" come before
  // "2".
  EXPECT_EQ(order, (std::vector<int>{0, 1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_EQ(l.Done.size(), 1u);
  EXPECT_EQ(l.Done.front().SenderName, "x");
  ASSERT_EQ(l.Outputs.size(), 2u);
  const gb::Event& out = l.Outputs.front();
  EXPECT_EQ(out.GroupName, "CURRENT PLAYER");
  EXPECT_EQ(out.Delayed, 50u);
  EXPECT_FALSE(out.SelfClean);
  auto* v = dynamic_cast<VectorMsgData*>(out.MessageData.get());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Z, 3.0);
  EXPECT_EQ(l.Outputs.back().MessageData, nullptr);  // "Killed" carries no record
}

TEST(TriggerEvent, ResetCopyAndMissingKeys) {
  gb::Event e;
  EXPECT_EQ(e.MessageCode, 0);
  EXPECT_TRUE(e.SelfClean);
  e.MessageCode = MSG_MORPHING;
  e.MessageData.reset(new TextMsgData("Wolf"));
  gb::Event copy;
  // A record of another type is already in the target, so the copy has to replace it.
  copy.MessageData.reset(new IntMsgData(3));
  e.CopyTo(copy);
  ASSERT_NE(dynamic_cast<TextMsgData*>(copy.MessageData.get()), nullptr);
  EXPECT_EQ(static_cast<TextMsgData*>(copy.MessageData.get())->Text, "Wolf");
  Section empty;
  // Loading overwrites what the event held: the flag turns from true to false and the text record
  // is dropped.
  copy.Load(&empty);
  EXPECT_FALSE(copy.SelfClean);  // a missing key reads as false
  EXPECT_EQ(copy.MessageData, nullptr);
}
