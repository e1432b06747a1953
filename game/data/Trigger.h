// Triggers: named message filters on a backend item. A message arms a
// trigger, further messages tick off its expected inputs, and when none is
// left it posts its outputs through the item's game object.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "Message.h"

class Section;

namespace gb {

class TriggerItem;

// A message filter: the code, and the sender's name unless it is empty.
class TriggerInput {
 public:
  bool Matches(const Message& message) const;
  void Load(Section* section);
  void Save(Section* section) const;

  std::int32_t MessageCode = 0;
  std::string SenderName;
};

// An output: a message with a receiver group, a delay and a parameter record.
class Event {
 public:
  Event() = default;
  Event(const Event& other) { other.CopyTo(*this); }
  Event& operator=(const Event& other) {
    if (this != &other) other.CopyTo(*this);
    return *this;
  }
  virtual ~Event() = default;

  void Reset();
  // Every field into dest; the record is copied as the code's record.
  void CopyTo(Event& dest) const;
  void Load(Section* section);
  void Save(Section* section) const;

  std::int32_t MessageCode = 0;
  std::string GroupName;
  std::uint32_t Delayed = 0;  // milliseconds
  std::unique_ptr<BaseMsgData> MessageData;
  bool SelfClean = true;  // kept with the event; outputs are always posted self-cleaning
};

class Trigger {
 public:
  Trigger(const std::string& name, TriggerItem* owner) : Name(name), owner_(owner) {}
  // A copy for a new owner; a copy that is not armed starts re-armed.
  Trigger(const Trigger& source, TriggerItem* owner);
  Trigger(const Trigger&) = delete;
  Trigger& operator=(const Trigger&) = delete;
  virtual ~Trigger() = default;

  // Returns false when the trigger has finished and is to be deleted.
  bool OnMessage(const Message& message);

  void Load(Section* section);
  void Save(Section* section) const;

  // Done's records back to the front of Inputs in their order; not armed,
  // not waiting.
  void Rearm();

  bool IsWaiting() const { return waiting_; }
  bool IsBusy() const { return busy_; }
  TriggerItem* GetOwner() const { return owner_; }

  std::string Name;
  TriggerInput ActivationCondition;
  TriggerInput ResetCondition;
  bool Activated = false;
  bool Repeating = false;
  bool Ordered = false;
  std::uint32_t ElapsingTime = 0;   // milliseconds; a "Timeout" this long after arming
  std::uint32_t RepeatingTime = 0;  // milliseconds waited after firing or resetting
  std::list<TriggerInput> Inputs;   // still expected
  std::list<TriggerInput> Done;     // received, in the order received
  std::list<Event> Outputs;

 private:
  void Reset();
  void RequestTimeout(std::uint32_t delay);
  void Fire();

  TriggerItem* owner_;
  bool waiting_ = false;
  bool busy_ = false;
};

}  // namespace gb
