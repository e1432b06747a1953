/*
 * Moves triggers through their states as messages arrive: not armed, armed, firing and, with a
 * RepeatingTime, waiting. TriggerItem::OnMessage offers the message to its triggers and deletes
 * those that return false. Expected inputs pass from Inputs to Done as they are met, and Rearm
 * brings them back. Fire sends through the owner's GameObject, and a message delivered at once may
 * re-enter TriggerItem::OnMessage before the outer call is done. Inputs and Done are stored apart,
 * so progress survives a save and load.
 */
#include "Trigger.h"

#include "MsgItem.h"
#include "Section.h"
#include "TriggerItem.h"

namespace gb {

namespace {

void LoadInputs(std::list<TriggerInput>& list, Section* section) {
  if (!section) return;
  Section::KeyList keys;
  section->GetKeyNamesOfType(keys, Section::TypeSection);
  for (const std::string& key : keys) {
    list.emplace_back();
    list.back().Load(section->GetSection(key));
  }
}

void SaveInputs(const std::list<TriggerInput>& list, Section* section) {
  int counter = 0;
  for (const TriggerInput& input : list) input.Save(section->AddSection(std::to_string(counter++)));
}

}  // namespace

bool TriggerInput::Matches(const Message& message) const {
  return message.MsgCode == MessageCode && (SenderName.empty() || SenderName == message.SenderName);
}

void TriggerInput::Load(Section* section) {
  MessageCode = 0;
  SenderName.clear();
  if (!section) return;
  MessageCode = section->GetInt("MessageCode");
  SenderName = section->GetString("SenderName");
}

void TriggerInput::Save(Section* section) const {
  if (!section) return;
  section->AddInt("MessageCode", MessageCode);
  section->AddString("SenderName", SenderName);
}

void Event::Reset() {
  MessageCode = 0;
  GroupName.clear();
  Delayed = 0;
  MessageData.reset();
  SelfClean = true;
}

void Event::CopyTo(Event& dest) const {
  dest.MessageCode = MessageCode;
  dest.GroupName = GroupName;
  dest.Delayed = Delayed;
  dest.SelfClean = SelfClean;
  dest.MessageData.reset(CloneMsgData(MessageCode, MessageData.get()));
}

void Event::Load(Section* section) {
  Reset();
  if (!section) return;
  MessageCode = section->GetInt("MessageCode");
  GroupName = section->GetString("GroupName");
  // The delay is stored as a signed integer and cast back: 3000000000 is saved as -1294967296 and
  // returns as 3000000000.
  Delayed = static_cast<std::uint32_t>(section->GetInt("Delayed"));
  SelfClean = section->GetBool("SelfClean");
  // MessageCode must be read before this, as LoadMsgData takes it along with the data.
  if (Section* data = section->GetSection("MessageData")) MessageData.reset(LoadMsgData(data, MessageCode));
}

void Event::Save(Section* section) const {
  if (!section) return;
  section->AddInt("MessageCode", MessageCode);
  section->AddString("GroupName", GroupName);
  section->AddInt("Delayed", static_cast<std::int32_t>(Delayed));
  section->AddBool("SelfClean", SelfClean);
  // An event with code 0 writes no record section, whatever MessageData holds.
  if (MessageCode != 0) SaveMsgData(section->AddSection("MessageData"), MessageCode, MessageData.get());
}

Trigger::Trigger(const Trigger& source, TriggerItem* owner)
    : Name(source.Name),
      ActivationCondition(source.ActivationCondition),
      ResetCondition(source.ResetCondition),
      Activated(source.Activated),
      Repeating(source.Repeating),
      Ordered(source.Ordered),
      ElapsingTime(source.ElapsingTime),
      RepeatingTime(source.RepeatingTime),
      Inputs(source.Inputs),
      Done(source.Done),
      Outputs(source.Outputs),
      owner_(owner) {
  // An armed copy keeps its split between Inputs and Done. waiting_ and busy_ are not copied, so
  // both start false.
  if (!Activated) Rearm();
}

void Trigger::Rearm() {
  // Splicing moves the nodes and leaves Done empty. With Done holding A, B and Inputs holding C,
  // Inputs becomes A, B, C, the full order an Ordered trigger expects again.
  Inputs.splice(Inputs.begin(), Done);
  Activated = false;
  waiting_ = false;
}

void Trigger::RequestTimeout(std::uint32_t delay) {
  MsgItem* object = owner_ ? owner_->GameObject : nullptr;
  if (!object) return;
  // The object addresses the timeout to its own id. The message carries no trigger name.
  object->SendMessage(MSG_TIMEOUT, "", object->GetId(), "", nullptr, true, delay);
}

void Trigger::Fire() {
  // An output without delay is delivered at once, maybe back to this very
  // item; busy makes this trigger ignore it while the item's other triggers
  // handle it as usual.
  busy_ = true;
  for (const Event& output : Outputs) {
    // Read anew before each output; once there is no game object, the remaining outputs are
    // dropped.
    MsgItem* object = owner_ ? owner_->GameObject : nullptr;
    if (!object) break;
    // A clone is sent because the event keeps its own record, which a repeating trigger needs for
    // its next firing.
    object->SendMessage(output.MessageCode, output.GroupName, 0, "",
                        CloneMsgData(output.MessageCode, output.MessageData.get()), true, output.Delayed);
  }
  busy_ = false;
}

// With unordered Inputs A and B, the arming message only sets Activated, B moves to Done, and A
// then empties Inputs and fires. A message that does not advance the trigger returns true, which
// keeps it.
bool Trigger::OnMessage(const Message& message) {
  if (busy_) return true;
  if (waiting_) {
    // Only the code is compared, so any MSG_TIMEOUT ends the wait, and other messages are ignored
    // meanwhile.
    if (message.MsgCode != MSG_TIMEOUT) return true;
    if (!Repeating) return false;
    // The timeout is used up by re-arming and is not tried against ActivationCondition.
    Rearm();
    return true;
  }

  bool fireNow = false;
  if (!Activated) {
    bool arms;
    // A launch message arms by name alone: its text must equal Name, and ActivationCondition is
    // not consulted.
    if (message.MsgCode == MSG_LAUNCH_TRIGGER) {
      const TextMsgData* id = message.Data<TextMsgData>();
      arms = id && id->Text == Name;
    } else {
      arms = ActivationCondition.Matches(message);
    }
    if (!arms) return true;
    Activated = true;
    // This timeout has no handling of its own once the trigger is armed; it counts only if
    // ResetCondition or an expected input matches it.
    if (ElapsingTime != 0) RequestTimeout(ElapsingTime);
    // The arming message is not one of the inputs.
    if (!Inputs.empty()) return true;
    // With no inputs to wait for, the arming message fires the trigger itself, and the reset and
    // input checks are skipped.
    fireNow = true;
  }

  if (!fireNow) {
    if (ResetCondition.Matches(message)) {
      if (RepeatingTime != 0) {
        waiting_ = true;
        RequestTimeout(RepeatingTime);
      } else if (Repeating) {
        // Without a RepeatingTime the trigger re-arms at once, and this message is not tried as an
        // input.
        Rearm();
        return true;
      } else {
        return false;
      }
    }
    if (Ordered) {
      // Only the front input counts. With A, B expected, an early B is ignored and must come again
      // after A.
      if (Inputs.empty() || !Inputs.front().Matches(message)) return true;
      Done.splice(Done.end(), Inputs, Inputs.begin());
    } else {
      for (auto it = Inputs.begin(); it != Inputs.end(); ++it) {
        if (it->Matches(message)) {
          // One message ticks off one input, so two equal inputs need two messages. The break is
          // also required because the iterator now belongs to Done, and advancing it would walk
          // that list.
          Done.splice(Done.end(), Inputs, it);
          break;
        }
      }
    }
  }

  if (!Inputs.empty()) return true;
  Fire();
  if (RepeatingTime != 0) {
    // The wait applies to a trigger that does not repeat as well: it stays until the timeout and
    // finishes then.
    waiting_ = true;
    RequestTimeout(RepeatingTime);
    return true;
  }
  if (Repeating) {
    Rearm();
    return true;
  }
  return false;
}

void Trigger::Reset() {
  Activated = false;
  Repeating = false;
  Ordered = false;
  ElapsingTime = 0;
  RepeatingTime = 0;
  ActivationCondition = TriggerInput();
  ResetCondition = TriggerInput();
  Inputs.clear();
  Done.clear();
  Outputs.clear();
}

void Trigger::Load(Section* section) {
  Reset();
  if (!section) return;
  Ordered = section->GetBool("Ordered");
  Repeating = section->GetBool("Repeating");
  RepeatingTime = static_cast<std::uint32_t>(section->GetInt("RepeatingTime"));
  Activated = section->GetBool("Activated");
  ElapsingTime = static_cast<std::uint32_t>(section->GetInt("ElapsingTime"));
  if (Section* s = section->GetSection("ActivationCondition")) ActivationCondition.Load(s);
  if (Section* s = section->GetSection("ResetCondition")) ResetCondition.Load(s);
  LoadInputs(Inputs, section->GetSection("Inputs"));
  LoadInputs(Done, section->GetSection("Done"));
  if (Section* outputs = section->GetSection("Outputs")) {
    Section::KeyList keys;
    outputs->GetKeyNamesOfType(keys, Section::TypeSection);
    for (const std::string& key : keys) {
      Outputs.emplace_back();
      Outputs.back().Load(outputs->GetSection(key));
    }
  }
}

void Trigger::Save(Section* section) const {
  if (!section) return;
  section->AddBool("Ordered", Ordered);
  section->AddBool("Repeating", Repeating);
  section->AddInt("RepeatingTime", static_cast<std::int32_t>(RepeatingTime));
  section->AddBool("Activated", Activated);
  section->AddInt("ElapsingTime", static_cast<std::int32_t>(ElapsingTime));
  ActivationCondition.Save(section->AddSection("ActivationCondition"));
  ResetCondition.Save(section->AddSection("ResetCondition"));
  SaveInputs(Inputs, section->AddSection("Inputs"));
  SaveInputs(Done, section->AddSection("Done"));
  Section* outputs = section->AddSection("Outputs");
  int counter = 0;
  for (const Event& output : Outputs) output.Save(outputs->AddSection(std::to_string(counter++)));
}

TriggerItem::TriggerItem(const TriggerItem& other) {
  for (const auto& [name, trigger] : other.Triggers)
    if (trigger) Triggers[name] = std::make_unique<Trigger>(*trigger, this);
}

void TriggerItem::Clear() {
  GameObject = nullptr;
  Triggers.clear();
}

void TriggerItem::OnMessage(const Message& message) {
  std::list<std::string> finished;
  for (auto it = Triggers.begin(); it != Triggers.end(); ++it) {
    Trigger* trigger = it->second.get();
    if (!trigger) continue;
    if (!trigger->OnMessage(message)) {
      // Only the trigger is freed here; the map node stays, so the iterator and the name remain
      // valid for the rest of the pass. A nested pass cannot remove the node of a trigger that is
      // firing, since a busy trigger returns true.
      it->second.reset();
      finished.push_back(it->first);
    }
  }
  for (const std::string& name : finished) {
    auto it = Triggers.find(name);
    // Erased only while still empty, so a trigger placed under the same name in the meantime is
    // kept.
    if (it != Triggers.end() && !it->second) Triggers.erase(it);
  }
}

void TriggerItem::Load(Section* section) {
  // Clear also drops GameObject, so the item has to be bound again after loading before its
  // triggers can send.
  Clear();
  if (!section) return;
  Section::KeyList names;
  section->GetKeyNamesOfType(names, Section::TypeSection);
  for (const std::string& name : names) {
    // The section's key supplies the name, which Trigger::Save does not write.
    auto trigger = std::make_unique<Trigger>(name, this);
    trigger->Load(section->GetSection(name));
    Triggers[name] = std::move(trigger);
  }
}

void TriggerItem::Save(Section* section) {
  if (!section) return;
  for (const auto& [name, trigger] : Triggers)
    if (trigger) trigger->Save(section->AddSection(name));
}

}  // namespace gb

