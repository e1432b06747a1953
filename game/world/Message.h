// The game's message record, its 39 codes and their parameter records.
// Everything that happens between the things of a level travels as a
// message posted through the message router.
#pragma once

// First, so that the names the Windows headers turn into macros (SendMessage,
// PostMessage) read the same in every file that sees a message class.
#include <windows.h>

#include <cstdint>
#include <string>

class Section;

// Message codes.
enum MsgCodes : std::int32_t {
  MSG_UNDEFINED = 0,
  MSG_TIMEOUT = 1,
  MSG_PLAYER_IN_RANGE = 2,
  MSG_DAMAGES = 3,
  MSG_KILLED = 4,
  MSG_WOUNDED = 5,
  MSG_COLLIDED = 6,
  MSG_SET_WATER_LEVEL = 7,
  MSG_UNDER_WATER = 8,
  MSG_ABOVE_WATER = 9,
  MSG_START_ANIMATION = 10,
  MSG_STOP_ANIMATION = 11,
  MSG_START_SOUND = 12,
  MSG_START_MODIFICATOR_SPELL = 13,
  MSG_SHOW_OBJECT = 14,
  MSG_HIDE_OBJECT = 15,
  MSG_MOVE_RELATIVE = 16,
  MSG_ROTATE_RELATIVE = 17,
  MSG_MOVE_ABSOLUTE = 18,
  MSG_ROTATE_ABSOLUTE = 19,
  MSG_DESTROY_OBJECT = 20,
  MSG_END_LEVEL = 21,
  MSG_RUN_GAME_DIALOG = 22,
  MSG_ADD_TO_INVENTORY = 23,
  MSG_SENDER_ATTACKS = 24,
  MSG_SENDER_EVADE = 25,
  MSG_SENDER_DEFENDS = 26,
  MSG_IMMORTALITY = 27,
  MSG_PLAYER_COLLIDED = 28,
  MSG_PLAYER_HITTED = 29,
  MSG_ADD_NEXT_WEAPON = 30,
  MSG_MORPHING = 31,
  MSG_RESTORE_STAT = 32,
  MSG_CHANGE_STAT = 33,
  MSG_NO_OXYGEN = 34,
  MSG_LAUNCH_TRIGGER = 35,
  MSG_TELEPORT = 36,
  MSG_RESET_BEHAVIOUR = 37,
  MSG_CHANGE_SOUNDTRACK = 38,
  MSG_CODE_COUNT = 39,
};

// The code's name ("Timeout", "Launch trigger", ...); "" outside the table.
const char* MessageCodeName(std::int32_t code);

// The parameter records. A record's type is fixed by the message code; a
// handler asks the message for the type it expects (Message::Data) and gets
// null when the record is missing or of another type.
struct BaseMsgData {
  virtual ~BaseMsgData() = default;
};

// "Damages", "Wounded" (Damages), "Immortality" (1 = on), "Change Soundtrack".
struct IntMsgData : BaseMsgData {
  explicit IntMsgData(std::int32_t value = 0) : Value(value) {}
  std::int32_t Value;
};

// "Set water level".
struct DoubleMsgData : BaseMsgData {
  explicit DoubleMsgData(double value = 0.0) : Value(value) {}
  double Value;
};

// "Start animation", "Stop animation".
struct AnimationMsgData : BaseMsgData {
  std::string AnimationName;  // one name or a list separated by "," or ";"
  bool RunAnimationImmediately = false;
  std::int32_t AnimationMode = 0;  // 0 plain, 1 overridable, 2 looped and overridable
};

// The sound, dialog, morph form, stat or trigger name of the code.
struct TextMsgData : BaseMsgData {
  explicit TextMsgData(const std::string& text = "") : Text(text) {}
  std::string Text;
};

// "Change stat".
struct StatMsgData : BaseMsgData {
  std::string StatId;
  std::int32_t ChangeValue = 0;
};

// "Start modificator spell".
struct ModificatorMsgData : BaseMsgData {
  double AttackMultiply = 1.0;
  double TicksDuration = 0.0;  // in frame-time units of 1/60 s
  std::string SpellName;
};

// Positions and moves (x, y, z) or rotations (pitch, yaw, roll in degrees).
struct VectorMsgData : BaseMsgData {
  VectorMsgData() = default;
  VectorMsgData(double x, double y, double z) : X(x), Y(y), Z(z) {}
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};

// A new copy of the record for the code; null when the record is null, the
// code carries no record, or the record is not of the code's type.
BaseMsgData* CloneMsgData(std::int32_t code, const BaseMsgData* data);
// A new record of the code's type filled from the section's keys (missing
// keys read as neutral values); null when the section is null or the code
// carries no record.
BaseMsgData* LoadMsgData(Section* section, std::int32_t code);
// Writes the record's keys; nothing when the section or record is null, the
// code carries no record, or the record is not of the code's type.
void SaveMsgData(Section* section, std::int32_t code, const BaseMsgData* data);

// One name out of a list separated by "," and ";", each trimmed of blanks;
// empty pieces are dropped; "" when none is left.
std::string PickRandomName(const std::string& list);

class Message {
 public:
  // A message made to be loaded.
  Message() = default;
  Message(std::int32_t code, const std::string& groupName, std::uint32_t senderId, const std::string& senderName,
          std::uint32_t receiverId, const std::string& receiverName, std::uint32_t deliveryTime,
          BaseMsgData* data, bool selfClean);
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  virtual ~Message();

  virtual void Load(Section* section);
  virtual void Save(Section* section) const;

  std::string GetGroupName() const { return GroupName; }
  std::string GetSenderName() const { return SenderName; }
  std::string GetReceiverName() const { return ReceiverName; }

  // The parameter record as the type a handler expects, or null.
  template <class T>
  T* Data() const {
    return dynamic_cast<T*>(MsgData);
  }

  std::int32_t MsgCode = MSG_UNDEFINED;
  std::string GroupName;
  std::uint32_t SenderId = 0;
  std::string SenderName;
  std::uint32_t ReceiverId = 0;
  std::string ReceiverName;
  std::uint32_t DeliveryTime = 0;  // tick count in milliseconds
  BaseMsgData* MsgData = nullptr;
  bool SelfClean = false;  // the message owns MsgData
  // Data made by Load belongs to no sender any more, so the loaded message
  // frees it whatever SelfClean says; SelfClean itself is saved as it was.
  bool OwnsLoadedData = false;
};
