// The message router: the queue of messages not due yet, ordered by delivery
// time, and the hand-over of posted and due messages to its delivery
// operation, which the game's router overrides.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>

#include "Message.h"

class MessageRouter {
 public:
  explicit MessageRouter(const std::string& logFileName = "") : logFileName_(logFileName) {}
  MessageRouter(const MessageRouter&) = delete;
  MessageRouter& operator=(const MessageRouter&) = delete;
  // Deletes every queued message.
  virtual ~MessageRouter();

  // Adds every message of the section's sub-sections, in key order, under
  // its delivery time; other values are skipped. Nothing for null.
  virtual void Load(Section* section);
  // Every queued message, in queue order, into a sub-section "0", "1", ...
  virtual void Save(Section* section);
  // Takes the message over; this base deletes it.
  virtual void Deliver(Message* message);

  // Creates a message due `delay` milliseconds from now and hands it to
  // Deliver at once, so delivery may happen before this returns.
  void PostMessage(std::int32_t code, const std::string& groupName, std::uint32_t senderId,
                   const std::string& senderName, std::uint32_t receiverId, const std::string& receiverName,
                   BaseMsgData* data, bool selfClean, std::uint32_t delay);
  // Queues the message under its delivery time, behind those queued earlier
  // with the same time; null and a message already queued are ignored.
  void Enqueue(Message* message);
  // Takes every message due by now out of the queue (in time order, queue
  // order for equal times), then delivers them in that order: a message held
  // back and queued again waits for the next update.
  void Update();
  // Deletes every queued message.
  void Clear();
  // One line about the message in the log file; nothing when the router has
  // no log file name or the file does not open.
  void LogMessage(const Message* message, const std::string& prefix) const;

  using Queue = std::multimap<std::uint32_t, Message*>;
  const Queue& GetQueue() const { return queue_; }

 protected:
  Queue queue_;  // owned messages by delivery time (tick count, ms)
  // The messages in queue_: a message held back again and again is found
  // without walking all others of its time. Kept by Enqueue, Update, Clear
  // and Load, the only ones that change the queue.
  std::unordered_set<const Message*> queued_;
  std::string logFileName_;
};
