/*
 * Keeps messages in a queue sorted by due time and passes them to the virtual Deliver, which takes
 * over the pointer. A posted message goes to Deliver at once, whatever its delay; an override that
 * wants to hold it back calls Enqueue, and Update delivers it again when it is due. The queue and
 * the pointer set must change together, because Enqueue relies on the set alone to spot a message
 * already waiting.
 */
#include "MessageRouter.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "Section.h"

MessageRouter::~MessageRouter() { Clear(); }

void MessageRouter::Deliver(Message* message) { delete message; }

void MessageRouter::PostMessage(std::int32_t code, const std::string& groupName, std::uint32_t senderId,
                                const std::string& senderName, std::uint32_t receiverId,
                                const std::string& receiverName, BaseMsgData* data, bool selfClean,
                                std::uint32_t delay) {
  Deliver(new Message(code, groupName, senderId, senderName, receiverId, receiverName, GetTickCount() + delay, data,
                      selfClean));
}

void MessageRouter::Enqueue(Message* message) {
  if (!message || !queued_.insert(message).second) return;
  queue_.emplace(message->DeliveryTime, message);
}

void MessageRouter::Update() {
  const std::uint32_t now = GetTickCount();
  // The bound lies behind entries due exactly now: at tick 1000, messages for 900 and 1000 go out
  // and one for 1001 stays.
  const auto end = queue_.upper_bound(now);
  std::vector<Message*> due;
  for (auto it = queue_.begin(); it != end; ++it) {
    due.push_back(it->second);
    // Must happen before delivery: Deliver may enqueue the same pointer again, and Enqueue would
    // ignore it while it is still in the set.
    queued_.erase(it->second);
  }
  queue_.erase(queue_.begin(), end);
  for (Message* message : due) Deliver(message);
}

void MessageRouter::Clear() {
  // Deleting a message runs no game code, but take the queue apart first all
  // the same, so nothing can see a half-deleted queue.
  Queue old;
  old.swap(queue_);
  queued_.clear();
  for (auto& [time, message] : old) delete message;
}

void MessageRouter::Save(Section* section) {
  if (!section) return;
  int position = 0;
  for (const auto& [time, message] : queue_) {
    message->Save(section->AddSection(std::to_string(position)));
    ++position;
  }
}

void MessageRouter::Load(Section* section) {
  if (!section) return;
  Section::KeyList keys;
  section->GetKeyNamesOfType(keys, Section::TypeSection);
  for (const std::string& key : keys) {
    // Loaded before it is queued, since its delivery time is the queue key.
    auto* message = new Message;
    message->Load(section->GetSection(key));
    queue_.emplace(message->DeliveryTime, message);
    queued_.insert(message);
  }
}

void MessageRouter::LogMessage(const Message* message, const std::string& prefix) const {
  if (logFileName_.empty() || !message) return;
  std::FILE* file = std::fopen(logFileName_.c_str(), "a+");
  if (!file) return;
  const std::string group = message->GroupName.empty() ? "N/A" : message->GroupName;
  // Numbers are zero-padded: code 36 prints as 0x0024.
  std::fprintf(file, "%s ( Code: 0x%.4X, Receiver group: %s, From: %.2u %s, To: %.2u %s, Time: %.8u )\n",
               prefix.c_str(), static_cast<unsigned>(message->MsgCode), group.c_str(), message->SenderId,
               message->SenderName.c_str(), message->ReceiverId, message->ReceiverName.c_str(),
               message->DeliveryTime);
  std::fclose(file);
}
