/*
 * Checks the messages game objects send each other: their typed data records, how they are saved
 * and loaded, and the queue that holds them until they are due. A record's type follows from the
 * message code, and cloning, saving and loading all go by the code, so most checks run over a
 * table of codes. Delivery times are ticks but are saved as delays relative to now, which is why
 * the tests set a test clock before they build messages. Two small routers stand in for the
 * game's: one keeps what it is given, the other puts it back in the queue.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <kxp/clock_test.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "IOArchive.h"
#include "Message.h"
#include "MessageRouter.h"
#include "MsgItem.h"
#include "Section.h"

namespace {

// A router that keeps what it is given.
class RecordingRouter : public MessageRouter {
 public:
  // Deliver receives ownership of the message, so it goes straight into a unique_ptr and is freed
  // with the router.
  void Deliver(Message* message) override { messages.emplace_back(message); }
  std::vector<std::unique_ptr<Message>> messages;
};

// A record of the code's type with every field set away from its default.
BaseMsgData* SampleData(std::int32_t code) {
  // The caller owns the record. Codes that carry none give null, which the table test replaces
  // with a foreign record.
  switch (code) {
    case MSG_DAMAGES: case MSG_WOUNDED: case MSG_IMMORTALITY: case MSG_CHANGE_SOUNDTRACK:
      return new IntMsgData(-17);
    case MSG_SET_WATER_LEVEL:
      return new DoubleMsgData(-12.5);
    case MSG_START_ANIMATION: case MSG_STOP_ANIMATION: {
      auto* d = new AnimationMsgData;
      // The comma and the blank are part of the value, so a text archive that split on them would
      // be noticed in the round trip.
      d->AnimationName = "Walk, Run";
      d->RunAnimationImmediately = true;
      d->AnimationMode = 2;
      return d;
    }
    case MSG_START_SOUND: case MSG_RUN_GAME_DIALOG: case MSG_MORPHING: case MSG_RESTORE_STAT:
    case MSG_LAUNCH_TRIGGER:
      return new TextMsgData("Some name");
    case MSG_START_MODIFICATOR_SPELL: {
      auto* d = new ModificatorMsgData;
      d->AttackMultiply = 2.5;
      d->TicksDuration = 300.0;
      d->SpellName = "Haste";
      return d;
    }
    case MSG_CHANGE_STAT: {
      auto* d = new StatMsgData;
      d->StatId = "MANA";
      d->ChangeValue = -5;
      return d;
    }
    case MSG_MOVE_RELATIVE: case MSG_ROTATE_RELATIVE: case MSG_MOVE_ABSOLUTE: case MSG_ROTATE_ABSOLUTE:
    case MSG_TELEPORT:
      return new VectorMsgData(1.5, -2.25, 1000.0);
    default:
      return nullptr;
  }
}

// The record's fields as text, to compare records of any type.
std::string Describe(const BaseMsgData* data) {
  // The type's word comes first in the text, so two records of different types never compare equal
  // even when their values match.
  if (!data) return "none";
  if (auto* d = dynamic_cast<const IntMsgData*>(data)) return "int " + std::to_string(d->Value);
  if (auto* d = dynamic_cast<const DoubleMsgData*>(data)) return "double " + std::to_string(d->Value);
  if (auto* d = dynamic_cast<const AnimationMsgData*>(data))
    return "anim " + d->AnimationName + " " + std::to_string(d->RunAnimationImmediately) + " " +
           std::to_string(d->AnimationMode);
  if (auto* d = dynamic_cast<const TextMsgData*>(data)) return "text " + d->Text;
  if (auto* d = dynamic_cast<const StatMsgData*>(data)) return "stat " + d->StatId + " " + std::to_string(d->ChangeValue);
  // std::to_string writes six decimals, so a zero shows as 0.000000, which the test of missing
  // keys relies on.
  if (auto* d = dynamic_cast<const ModificatorMsgData*>(data))
    return "mod " + std::to_string(d->AttackMultiply) + " " + std::to_string(d->TicksDuration) + " " + d->SpellName;
  if (auto* d = dynamic_cast<const VectorMsgData*>(data))
    return "vec " + std::to_string(d->X) + " " + std::to_string(d->Y) + " " + std::to_string(d->Z);
  return "?";
}

std::set<std::string> Keys(const Section* s) {
  // A missing section and an empty one give the same empty set, so a code without a record passes
  // whichever of the two was saved.
  std::set<std::string> keys;
  if (!s) return keys;
  Section::KeyList list;
  s->GetKeyNames(list);
  keys.insert(list.begin(), list.end());
  return keys;
}

}  // namespace

TEST(Message, EveryCodeSavesLoadsAndClonesItsRecord) {
  // One row for each code. The key names are the saved format, so a renamed key shows up here as a
  // break with existing saves.
  struct Expect {
    std::int32_t code;
    const char* name;
    std::set<std::string> keys;  // of the saved record; empty for codes without one
  };
  const std::set<std::string> animation = {"AnimationName", "RunAnimationImmediately", "AnimationMode"};
  const std::set<std::string> position = {"PosX", "PosY", "PosZ"}, rotation = {"Pitch", "Yaw", "Roll"};
  const std::vector<Expect> table = {
      {0, "Undefined message", {}},
      {1, "Timeout", {}},
      {2, "Player in range", {}},
      {3, "Damages", {"Damages"}},
      {4, "Killed", {}},
      {5, "Wounded", {"Damages"}},
      {6, "Collided", {}},
      {7, "Set water level", {"WaterLevel"}},
      {8, "Under water", {}},
      {9, "Above water", {}},
      {10, "Start animation", animation},
      {11, "Stop animation", animation},
      {12, "Start playing sound", {"SoundName"}},
      {13, "Start modificator spell", {"AttackMultiply", "TicksDuration", "SpellName"}},
      {14, "Show object", {}},
      {15, "Hide object", {}},
      {16, "Move object relative", position},
      {17, "Rotate object relative", rotation},
      {18, "Move object absolute", position},
      {19, "Rotate object absolute", rotation},
      {20, "Destroy object", {}},
      {21, "End level", {}},
      {22, "Run game dialog", {"DialogName"}},
      {23, "Add to inventory", {}},
      {24, "Sender attacks", {}},
      {25, "Sender evade", {}},
      {26, "Sender defends", {}},
      {27, "Immortality", {"Immortality"}},
      {28, "Player collided", {}},
      {29, "Player hitted", {}},
      {30, "Add next weapon", {}},
      {31, "Morphing", {"MorphForm"}},
      {32, "Restore stat", {"StatId"}},
      {33, "Change stat", {"StatId", "ChangeValue"}},
      {34, "No oxygen", {}},
      {35, "Launch trigger", {"TriggerId"}},
      {36, "Teleport", position},
      {37, "Reset behaviour", {}},
      {38, "Change Soundtrack", {"TrackIndex"}},
  };
  // A code added without a row stops the test here, before the loop could pass over it.
  ASSERT_EQ(table.size(), static_cast<std::size_t>(MSG_CODE_COUNT));
  EXPECT_STREQ(MessageCodeName(-1), "");
  EXPECT_STREQ(MessageCodeName(MSG_CODE_COUNT), "");
  // The clock stands still until it is advanced, so the delays below come out exact and not a tick
  // short.
  kxp::UseTestClock(50000);
  for (const Expect& e : table) {
    SCOPED_TRACE(e.code);
    EXPECT_STREQ(MessageCodeName(e.code), e.name);
    // Every code is saved with a record of some type: only the code's own
    // type is kept.
    BaseMsgData* data = SampleData(e.code);
    if (!data) data = new IntMsgData(1);
    // With SelfClean true the message owns data and frees it at the end of the pass, so data may
    // be read until then but must not be deleted here.
    Message original(e.code, "SELF", 7, "Sender", 9, "Receiver1", GetTickCount() + 250, data, true);

    std::unique_ptr<BaseMsgData> clone(CloneMsgData(e.code, data));
    // For a code without a record the clone is null even though an IntMsgData was handed in: the
    // code decides, not the record's own type.
    EXPECT_EQ(Describe(clone.get()), e.keys.empty() ? "none" : Describe(data));
    if (clone) {
      // The clone must be a separate object, since it and the message each free their own.
      EXPECT_NE(clone.get(), data);
    }

    Section saved;
    original.Save(&saved);
    // The delay is saved instead of the tick: in the first pass 50250 - 50000 = 250.
    EXPECT_EQ(saved.GetInt("DeliveryDelay"), 250);
    EXPECT_EQ(Keys(saved.GetSection("MsgData")), e.keys);

    Message loaded;
    // Time passes between save and load so that the two readings differ: in the first pass a kept
    // tick would be 50250, a delay counted from the load gives 51250.
    kxp::AdvanceTestClock(1000);
    loaded.Load(&saved);
    EXPECT_EQ(loaded.MsgCode, e.code);
    EXPECT_EQ(loaded.GetGroupName(), "SELF");
    EXPECT_EQ(loaded.SenderId, 7u);
    EXPECT_EQ(loaded.GetSenderName(), "Sender");
    EXPECT_EQ(loaded.ReceiverId, 9u);
    EXPECT_EQ(loaded.GetReceiverName(), "Receiver1");
    EXPECT_TRUE(loaded.SelfClean);
    EXPECT_EQ(loaded.DeliveryTime, GetTickCount() + 250);  // measured again from the load
    if (e.keys.empty()) {
      EXPECT_EQ(loaded.MsgData, nullptr);  // an empty "MsgData" section carries nothing
    } else {
      EXPECT_EQ(Describe(loaded.MsgData), Describe(data));
    }
  }
}

TEST(Message, DelaysInThePastAndMissingRecords) {
  kxp::UseTestClock(10000);
  Message late(MSG_KILLED, "", 1, "a", 2, "b", 10000 - 300, nullptr, false);
  Section saved;
  late.Save(&saved);
  // The delivery time is 9700 and the clock 10000, so the difference is negative and is saved as
  // it is, not cut to 0.
  EXPECT_EQ(saved.GetInt("DeliveryDelay"), -300);
  EXPECT_FALSE(saved.HasKey("MsgData"));
  EXPECT_FALSE(saved.GetBool("SelfClean"));
  Message loaded;
  loaded.Load(&saved);
  EXPECT_EQ(loaded.MsgData, nullptr);
  // The unsigned tick difference is read as signed, so a time in the past gives a negative number,
  // also when the counter has wrapped.
  EXPECT_LE(static_cast<std::int32_t>(loaded.DeliveryTime - GetTickCount()), 0);  // due at once

  // Across the tick counter's wrap the delay is still the difference.
  kxp::UseTestClock(0xFFFFFF00u);
  Message wrapped(MSG_TIMEOUT, "", 0, "", 0, "", 0x100u, nullptr, true);
  Section s;
  wrapped.Save(&s);
  // In 32-bit arithmetic 0x100 - 0xFFFFFF00 is 0x200, a delay of 512 ticks, although the delivery
  // time is the smaller number.
  EXPECT_EQ(s.GetInt("DeliveryDelay"), 0x200);
}

// A sender that kept its record (SelfClean false) is gone after a load: the
// loaded message frees the record it made, loaded again or destroyed, and
// still saves SelfClean as it was. The leak scan of the sanitizer build
// catches a record left behind.
TEST(Message, ALoadedRecordBelongsToTheLoadedMessage) {
  kxp::UseTestClock(1000);
  // The record lives on the stack, so sent must not free it; SelfClean false is what prevents
  // that.
  IntMsgData kept(5);
  Message sent(MSG_DAMAGES, "", 1, "a", 2, "b", 1000, &kept, false);
  Section saved;
  sent.Save(&saved);
  EXPECT_FALSE(saved.GetBool("SelfClean"));

  Message loaded;
  loaded.Load(&saved);
  loaded.Load(&saved);  // the first record is freed, not lost
  ASSERT_NE(loaded.Data<IntMsgData>(), nullptr);
  EXPECT_EQ(loaded.Data<IntMsgData>()->Value, 5);
  // Ownership and the flag are apart here: the loaded message frees its record although SelfClean
  // reads false, so the flag alone does not tell who frees it.
  EXPECT_FALSE(loaded.SelfClean);
  Section again;
  loaded.Save(&again);
  EXPECT_FALSE(again.GetBool("SelfClean"));
  EXPECT_EQ(again.GetSection("MsgData")->GetInt("Damages"), 5);
}

TEST(Message, RecordsOutsideTheTableOrOfTheWrongType) {
  IntMsgData one(1);
  std::unique_ptr<BaseMsgData> c(CloneMsgData(27, &one));
  ASSERT_NE(dynamic_cast<IntMsgData*>(c.get()), nullptr);
  EXPECT_EQ(static_cast<IntMsgData*>(c.get())->Value, 1);
  // Code 2 is valid but has no record; 39 is one past the last code and -1 is below the first. All
  // of them give null and must not read outside the table.
  EXPECT_EQ(CloneMsgData(2, &one), nullptr);
  EXPECT_EQ(CloneMsgData(39, &one), nullptr);
  EXPECT_EQ(CloneMsgData(-1, &one), nullptr);
  EXPECT_EQ(CloneMsgData(27, nullptr), nullptr);
  EXPECT_EQ(CloneMsgData(MSG_CHANGE_STAT, &one), nullptr);  // not the code's type

  Section empty;
  EXPECT_EQ(LoadMsgData(nullptr, 3), nullptr);
  EXPECT_EQ(LoadMsgData(&empty, 39), nullptr);
  std::unique_ptr<BaseMsgData> defaults(LoadMsgData(&empty, MSG_START_MODIFICATOR_SPELL));
  EXPECT_EQ(Describe(defaults.get()), "mod 0.000000 0.000000 ");  // missing keys read as 0, not 1.0

  Section s;
  // Four calls that must write nothing: a record of the wrong type, a code without a record, no
  // section, and no record.
  SaveMsgData(&s, MSG_CHANGE_STAT, &one);
  SaveMsgData(&s, 2, &one);
  SaveMsgData(nullptr, 3, &one);
  SaveMsgData(&s, 3, nullptr);
  EXPECT_TRUE(s.Values().empty());

  // A handler asking for the record it expects gets null for a missing or
  // foreign record.
  Message m(MSG_LAUNCH_TRIGGER, "", 0, "", 0, "", 0, new IntMsgData(3), true);
  EXPECT_EQ(m.Data<TextMsgData>(), nullptr);
  Message bare(MSG_LAUNCH_TRIGGER, "", 0, "", 0, "", 0, nullptr, true);
  EXPECT_EQ(bare.Data<TextMsgData>(), nullptr);
}

TEST(Message, RoundTripThroughATextArchive) {
  kxp::UseTestClock(1000);
  // The process id is in the name so that test runs side by side do not overwrite each other's
  // file.
  const std::string path = ::testing::TempDir() + "message_" + std::to_string(::getpid()) + ".txt";
  {
    // The writing archive lives in its own block and is destroyed before the second one opens the
    // same file.
    std::unique_ptr<TextFileIOArchive> a(CreateTextFileIOArchive(path));
    Message m(MSG_START_ANIMATION, "OWNER", 3, "Hero_01", 0, "", 1500, SampleData(MSG_START_ANIMATION), true);
    m.Save(a->root->AddSection("0"));
    a->Write();
  }
  std::unique_ptr<TextFileIOArchive> b(CreateTextFileIOArchive(path));
  b->Read();
  Message loaded;
  loaded.Load(b->root->GetSection("0"));
  EXPECT_EQ(Describe(loaded.MsgData), "anim Walk, Run 1 2");
  // The clock has not moved since 1000, so the saved delay of 500 leads back to the original tick.
  EXPECT_EQ(loaded.DeliveryTime, 1500u);
  std::remove(path.c_str());
}

TEST(Message, PickRandomName) {
  std::set<std::string> seen;
  // Commas and semicolons separate, and blanks, tabs and line ends around a name are dropped, as
  // is the empty last entry. With 300 draws from three names it is next to impossible that one
  // never comes up if the picks are even.
  for (int i = 0; i < 300; ++i) seen.insert(PickRandomName("  Walk ;Run,\tJump\r\n , "));
  EXPECT_EQ(seen, (std::set<std::string>{"Walk", "Run", "Jump"}));
  EXPECT_EQ(PickRandomName(" , ; ,"), "");
  EXPECT_EQ(PickRandomName(""), "");
  // White space inside a name is kept; just the ends are trimmed.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(PickRandomName("  Idle 2 "), "Idle 2");
}

// A router that holds every message back, as one does while a cut-scene runs.
class HoldingRouter : public MessageRouter {
 public:
  // Hands the message straight back to the queue, so during an Update the queue is filled while it
  // is being emptied.
  void Deliver(Message* message) override { Enqueue(message); }
  std::vector<std::int32_t> QueuedCodes() const {
    std::vector<std::int32_t> codes;
    for (const auto& [time, message] : GetQueue()) codes.push_back(message->MsgCode);
    return codes;
  }
  // Every queued message handed to Enqueue once more.
  void EnqueueAllAgain() {
    // The messages are collected first because Enqueue may change the queue, which would upset a
    // walk over it.
    std::vector<Message*> queued;
    for (const auto& [time, message] : GetQueue()) queued.push_back(message);
    for (Message* message : queued) Enqueue(message);
  }
};

TEST(MessageQueue, AMessageIsQueuedOnceAndHeldBackInItsOrder) {
  kxp::UseTestClock(1000);
  HoldingRouter router;
  for (std::int32_t code : {MSG_TIMEOUT, MSG_KILLED, MSG_COLLIDED})
    router.PostMessage(code, "", 0, "", 1, "", nullptr, true, 0);
  // Posted before MSG_DAMAGES but due at 1500, so it is queued behind it: time comes first, and
  // among equal times the order of posting.
  router.PostMessage(MSG_WOUNDED, "", 0, "", 1, "", nullptr, true, 500);
  router.PostMessage(MSG_DAMAGES, "", 0, "", 1, "", nullptr, true, 0);
  const std::vector<std::int32_t> order = {MSG_TIMEOUT, MSG_KILLED, MSG_COLLIDED, MSG_DAMAGES, MSG_WOUNDED};
  EXPECT_EQ(router.QueuedCodes(), order);
  router.EnqueueAllAgain();
  router.Enqueue(nullptr);
  EXPECT_EQ(router.QueuedCodes(), order) << "a queued message is not queued twice";
  for (int frame = 0; frame < 3; ++frame) {
    // At 1000 four of the five are due; they leave the queue, are delivered and come back.
    // MSG_WOUNDED stays where it is.
    router.Update();  // the due ones are taken out and held back again
    router.EnqueueAllAgain();
    EXPECT_EQ(router.QueuedCodes(), order) << "frame " << frame;
  }
  // The clock now reads 1600, past MSG_WOUNDED at 1500. The order holds because the messages go
  // back with their old delivery times.
  kxp::AdvanceTestClock(600);
  router.Update();
  EXPECT_EQ(router.QueuedCodes(), order) << "all due now";

  // Loaded messages count as queued as well; a cleared queue takes new ones.
  Section saved;
  // The saved delays are negative by now, -600 and -100, and that difference keeps MSG_WOUNDED
  // last after the load.
  router.Save(&saved);
  HoldingRouter loaded;
  loaded.Load(&saved);
  loaded.EnqueueAllAgain();
  EXPECT_EQ(loaded.QueuedCodes(), order);
  loaded.Update();
  EXPECT_EQ(loaded.QueuedCodes(), order);
  router.Clear();
  EXPECT_TRUE(router.GetQueue().empty());
  // Clearing has to drop the record of what is queued along with the messages, or a later message
  // could be taken for one already there.
  router.PostMessage(MSG_KILLED, "", 0, "", 1, "", nullptr, true, 0);
  EXPECT_EQ(router.QueuedCodes(), std::vector<std::int32_t>{MSG_KILLED});
  // The clock is shared by the whole process, so the real one is put back for whatever runs next.
  kxp::UseSystemClock();
}

TEST(MessageItem, SendsThroughItsRouterAsItself) {
  kxp::UseTestClock(5000);
  RecordingRouter router;
  MsgItem item(&router);
  EXPECT_EQ(item.GetId(), 0u);
  EXPECT_EQ(item.GetName(), "");
  item.SetId(12);
  item.SetName("Chest_3");
  // The item fills in its own id and name as the sender, and the delay becomes a tick: 5000 + 700
  // = 5700.
  item.SendMessage(MSG_RUN_GAME_DIALOG, "MANAGER", 4, "Door_1", new TextMsgData("intro"), true, 700);
  ASSERT_EQ(router.messages.size(), 1u);
  const Message& m = *router.messages[0];
  EXPECT_EQ(m.MsgCode, MSG_RUN_GAME_DIALOG);
  EXPECT_EQ(m.GroupName, "MANAGER");
  EXPECT_EQ(m.SenderId, 12u);
  EXPECT_EQ(m.SenderName, "Chest_3");
  EXPECT_EQ(m.ReceiverId, 4u);
  EXPECT_EQ(m.ReceiverName, "Door_1");
  EXPECT_EQ(m.DeliveryTime, 5700u);
  EXPECT_TRUE(m.SelfClean);
  ASSERT_NE(m.Data<TextMsgData>(), nullptr);
  EXPECT_EQ(m.Data<TextMsgData>()->Text, "intro");

  // Without a router nothing is sent and the self-cleaning record is not leaked.
  MsgItem lonely(nullptr);
  // Since SelfClean hands the record over, the item has to free it itself when no router can take
  // the message.
  lonely.SendMessage(MSG_DAMAGES, "", 0, "", new IntMsgData(3), true, 0);

  Section s;
  item.Save(&s);
  MsgItem back(&router);
  back.Load(&s);
  EXPECT_EQ(back.GetId(), 12u);
  EXPECT_EQ(back.GetName(), "Chest_3");
  // A null section must leave the id and the name as they were, not reset them to 0 and an empty
  // name.
  back.Load(nullptr);  // nothing happens
  EXPECT_EQ(back.GetId(), 12u);
}
