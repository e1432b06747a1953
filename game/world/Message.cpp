/*
 * Builds, copies, saves and restores messages together with their polymorphic payloads. The
 * message code alone decides which payload type is expected: RecordOf maps it to a kind and a key,
 * and cloning, saving and loading all branch on that kind. Message::Save writes the header fields
 * and hands the payload to SaveMsgData; Message::Load reads the code first and then lets
 * LoadMsgData rebuild the payload from the same keys. Two flags in the message settle whether it
 * frees its payload.
 */
#include "Message.h"

#include <windows.h>

#include <vector>

#include "GameMath.h"
#include "Section.h"
#include "StringTrim.h"

namespace {

// Indexed by message code, so the order must follow the MSG_ constants. With fewer strings than
// MSG_CODE_COUNT the last entries would be null pointers, which MessageCodeName would hand out.
const char* const kCodeNames[MSG_CODE_COUNT] = {
    "Undefined message",
    "Timeout",
    "Player in range",
    "Damages",
    "Killed",
    "Wounded",
    "Collided",
    "Set water level",
    "Under water",
    "Above water",
    "Start animation",
    "Stop animation",
    "Start playing sound",
    "Start modificator spell",
    "Show object",
    "Hide object",
    "Move object relative",
    "Rotate object relative",
    "Move object absolute",
    "Rotate object absolute",
    "Destroy object",
    "End level",
    "Run game dialog",
    "Add to inventory",
    "Sender attacks",
    "Sender evade",
    "Sender defends",
    "Immortality",
    "Player collided",
    "Player hitted",
    "Add next weapon",
    "Morphing",
    "Restore stat",
    "Change stat",
    "No oxygen",
    "Launch trigger",
    "Teleport",
    "Reset behaviour",
    "Change Soundtrack",
};

// Position and Rotation share the VectorMsgData type and differ only in the keys they are saved
// under.
enum class Kind { None, Int, Double, Animation, Text, Stat, Modificator, Position, Rotation };

// The record a code carries and, for single values and texts, its key.
struct CodeRecord {
  Kind kind;
  const char* key;
};

// A code that falls to the default counts as having no payload: whatever is attached to such a
// message is neither cloned nor saved. A new code with data therefore needs a case here, and a new
// kind also needs one in the clone, load and save switches.
CodeRecord RecordOf(std::int32_t code) {
  switch (code) {
    case MSG_DAMAGES:
    // Both codes share one record, so a wound is also saved under "Damages".
    case MSG_WOUNDED: return {Kind::Int, "Damages"};
    case MSG_SET_WATER_LEVEL: return {Kind::Double, "WaterLevel"};
    case MSG_START_ANIMATION:
    case MSG_STOP_ANIMATION: return {Kind::Animation, nullptr};
    case MSG_START_SOUND: return {Kind::Text, "SoundName"};
    case MSG_START_MODIFICATOR_SPELL: return {Kind::Modificator, nullptr};
    case MSG_MOVE_RELATIVE:
    case MSG_MOVE_ABSOLUTE:
    case MSG_TELEPORT: return {Kind::Position, nullptr};
    case MSG_ROTATE_RELATIVE:
    case MSG_ROTATE_ABSOLUTE: return {Kind::Rotation, nullptr};
    case MSG_RUN_GAME_DIALOG: return {Kind::Text, "DialogName"};
    case MSG_IMMORTALITY: return {Kind::Int, "Immortality"};
    case MSG_MORPHING: return {Kind::Text, "MorphForm"};
    case MSG_RESTORE_STAT: return {Kind::Text, "StatId"};
    case MSG_CHANGE_STAT: return {Kind::Stat, nullptr};
    case MSG_LAUNCH_TRIGGER: return {Kind::Text, "TriggerId"};
    case MSG_CHANGE_SOUNDTRACK: return {Kind::Int, "TrackIndex"};
    default: return {Kind::None, nullptr};
  }
}

const char* const kPositionKeys[3] = {"PosX", "PosY", "PosZ"};
const char* const kRotationKeys[3] = {"Pitch", "Yaw", "Roll"};

// A copy of data when it is of type T, else nullptr.
template <class T>
BaseMsgData* CopyAs(const BaseMsgData* data) {
  // The runtime type is checked because the code does not guarantee what the sender attached. The
  // copy is a plain T owned by the caller; anything a class derived from T adds is lost.
  auto* d = dynamic_cast<const T*>(data);
  return d ? new T(*d) : nullptr;
}

}  // namespace

// Returns static text that must not be freed. Codes below 0 or from MSG_CODE_COUNT up give an
// empty string, so a damaged code cannot index past the table.
const char* MessageCodeName(std::int32_t code) {
  return code >= 0 && code < MSG_CODE_COUNT ? kCodeNames[code] : "";
}

// Gives a new payload that the caller must free, or null when the type does not fit the code. For
// MSG_TELEPORT a VectorMsgData is copied, while an IntMsgData yields null.
BaseMsgData* CloneMsgData(std::int32_t code, const BaseMsgData* data) {
  if (!data) return nullptr;
  switch (RecordOf(code).kind) {
    case Kind::None: return nullptr;
    case Kind::Int: return CopyAs<IntMsgData>(data);
    case Kind::Double: return CopyAs<DoubleMsgData>(data);
    case Kind::Animation: return CopyAs<AnimationMsgData>(data);
    case Kind::Text: return CopyAs<TextMsgData>(data);
    case Kind::Stat: return CopyAs<StatMsgData>(data);
    case Kind::Modificator: return CopyAs<ModificatorMsgData>(data);
    case Kind::Position:
    case Kind::Rotation: return CopyAs<VectorMsgData>(data);
  }
  return nullptr;
}

// The caller owns the result. The code must be the one the section was saved with, since the
// section itself does not name the payload type; a null section stands for a message without data.
BaseMsgData* LoadMsgData(Section* section, std::int32_t code) {
  if (!section) return nullptr;
  const CodeRecord record = RecordOf(code);
  switch (record.kind) {
    case Kind::None: return nullptr;
    case Kind::Int: return new IntMsgData(section->GetInt(record.key));
    case Kind::Double: return new DoubleMsgData(section->GetDouble(record.key));
    case Kind::Text: return new TextMsgData(section->GetString(record.key));
    case Kind::Animation: {
      auto* d = new AnimationMsgData;
      d->AnimationName = section->GetString("AnimationName");
      d->RunAnimationImmediately = section->GetBool("RunAnimationImmediately");
      d->AnimationMode = section->GetInt("AnimationMode");
      return d;
    }
    case Kind::Stat: {
      auto* d = new StatMsgData;
      d->StatId = section->GetString("StatId");
      d->ChangeValue = section->GetInt("ChangeValue");
      return d;
    }
    case Kind::Modificator: {
      auto* d = new ModificatorMsgData;
      d->AttackMultiply = section->GetDouble("AttackMultiply");
      d->TicksDuration = section->GetDouble("TicksDuration");
      d->SpellName = section->GetString("SpellName");
      return d;
    }
    case Kind::Position:
    case Kind::Rotation: {
      // These must be the same key sets, in the same order, as in SaveMsgData, or the axes would
      // be swapped or lost on loading.
      const char* const* keys = record.kind == Kind::Position ? kPositionKeys : kRotationKeys;
      return new VectorMsgData(section->GetDouble(keys[0]), section->GetDouble(keys[1]), section->GetDouble(keys[2]));
    }
  }
  return nullptr;
}

// Each case checks the payload's real type before reading it, so data that does not fit the code
// writes no keys.
void SaveMsgData(Section* section, std::int32_t code, const BaseMsgData* data) {
  if (!section || !data) return;
  const CodeRecord record = RecordOf(code);
  switch (record.kind) {
    case Kind::None: return;
    case Kind::Int:
      if (auto* d = dynamic_cast<const IntMsgData*>(data)) section->AddInt(record.key, d->Value);
      return;
    case Kind::Double:
      if (auto* d = dynamic_cast<const DoubleMsgData*>(data)) section->AddDouble(record.key, d->Value);
      return;
    case Kind::Text:
      if (auto* d = dynamic_cast<const TextMsgData*>(data)) section->AddString(record.key, d->Text);
      return;
    case Kind::Animation:
      if (auto* d = dynamic_cast<const AnimationMsgData*>(data)) {
        section->AddString("AnimationName", d->AnimationName);
        section->AddBool("RunAnimationImmediately", d->RunAnimationImmediately);
        section->AddInt("AnimationMode", d->AnimationMode);
      }
      return;
    case Kind::Stat:
      if (auto* d = dynamic_cast<const StatMsgData*>(data)) {
        section->AddString("StatId", d->StatId);
        section->AddInt("ChangeValue", d->ChangeValue);
      }
      return;
    case Kind::Modificator:
      if (auto* d = dynamic_cast<const ModificatorMsgData*>(data)) {
        section->AddDouble("AttackMultiply", d->AttackMultiply);
        section->AddDouble("TicksDuration", d->TicksDuration);
        section->AddString("SpellName", d->SpellName);
      }
      return;
    case Kind::Position:
    case Kind::Rotation:
      if (auto* d = dynamic_cast<const VectorMsgData*>(data)) {
        const char* const* keys = record.kind == Kind::Position ? kPositionKeys : kRotationKeys;
        section->AddDouble(keys[0], d->X);
        section->AddDouble(keys[1], d->Y);
        section->AddDouble(keys[2], d->Z);
      }
      return;
  }
}

// Splits at commas and semicolons, trims each piece and drops the empty ones: "run, ,walk;" leaves
// "run" and "walk", and the index is drawn from 0 to 1. A name listed twice fills two places in
// the draw.
std::string PickRandomName(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    // After a trailing separator start equals the length of the list. The search then finds
    // nothing and substr gives an empty piece, which ends the loop without an exception.
    const std::size_t end = list.find_first_of(",;", start);
    std::string piece = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    Trim(piece, " \n\r\f\t");
    if (!piece.empty()) names.push_back(std::move(piece));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Must come before the draw: with no names the upper bound would be -1 and the modulo below
  // would divide by zero.
  if (names.empty()) return "";
  const int index = RandomInt(0, static_cast<int>(names.size()) - 1);
  // The modulo keeps the index inside the list whatever number was drawn.
  return names[static_cast<std::size_t>(index) % names.size()];
}

// Stores the data pointer without copying it. With selfClean the message frees it, so it must come
// from new and belong to no one else; otherwise it must outlive the message.
Message::Message(std::int32_t code, const std::string& groupName, std::uint32_t senderId,
                 const std::string& senderName, std::uint32_t receiverId, const std::string& receiverName,
                 std::uint32_t deliveryTime, BaseMsgData* data, bool selfClean)
    : MsgCode(code),
      GroupName(groupName),
      SenderId(senderId),
      SenderName(senderName),
      ReceiverId(receiverId),
      ReceiverName(receiverName),
      DeliveryTime(deliveryTime),
      MsgData(data),
      SelfClean(selfClean) {}

Message::~Message() {
  // A payload made by Load has no other owner, so it is freed even when the restored SelfClean is
  // false.
  if (SelfClean || OwnsLoadedData) delete MsgData;
}

void Message::Save(Section* section) const {
  if (!section) return;
  section->AddInt("MsgCode", MsgCode);
  section->AddString("GroupName", GroupName);
  // Ids are stored as signed numbers and cast back on loading, which keeps all 32 bits: 4294967295
  // is written as -1 and read as 4294967295 again.
  section->AddInt("SenderId", static_cast<std::int32_t>(SenderId));
  section->AddString("SenderName", SenderName);
  section->AddInt("ReceiverId", static_cast<std::int32_t>(ReceiverId));
  section->AddString("ReceiverName", ReceiverName);
  section->AddBool("SelfClean", SelfClean);
  // Stored relative to now, so that the wait resumes from the moment of loading.
  section->AddInt("DeliveryDelay", static_cast<std::int32_t>(DeliveryTime - GetTickCount()));
  // The subsection is added for any payload, even when the code has no record and it stays empty;
  // LoadMsgData returns null for such a code.
  if (MsgData) SaveMsgData(section->AddSection("MsgData"), MsgCode, MsgData);
}

void Message::Load(Section* section) {
  if (!section) return;
  // The old payload has to go while the old flags still tell who owns it, because both are
  // overwritten below.
  if (SelfClean || OwnsLoadedData) delete MsgData;
  MsgData = nullptr;
  OwnsLoadedData = false;
  MsgCode = section->GetInt("MsgCode");
  GroupName = section->GetString("GroupName");
  SenderId = static_cast<std::uint32_t>(section->GetInt("SenderId"));
  SenderName = section->GetString("SenderName");
  ReceiverId = static_cast<std::uint32_t>(section->GetInt("ReceiverId"));
  ReceiverName = section->GetString("ReceiverName");
  SelfClean = section->GetBool("SelfClean");
  DeliveryTime = GetTickCount() + static_cast<std::uint32_t>(section->GetInt("DeliveryDelay"));
  // Needs MsgCode already read, as the code selects the type to build.
  MsgData = LoadMsgData(section->GetSection("MsgData"), MsgCode);
  OwnsLoadedData = MsgData != nullptr;
}
