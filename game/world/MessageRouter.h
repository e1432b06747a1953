// The message router: creates posted messages and hands them to its
// delivery operation, which the game's router overrides.
#pragma once

#include <cstdint>
#include <string>

#include "Message.h"

class MessageRouter {
 public:
  explicit MessageRouter(const std::string& logFileName = "") : logFileName_(logFileName) {}
  MessageRouter(const MessageRouter&) = delete;
  MessageRouter& operator=(const MessageRouter&) = delete;
  virtual ~MessageRouter() = default;

  virtual void Load(Section* section) { (void)section; }
  virtual void Save(Section* section) { (void)section; }
  // Takes over the message.
  virtual void Deliver(Message* message) { (void)message; }

  // Creates a message due `delay` milliseconds from now and hands it to
  // Deliver at once, so delivery may happen before this returns.
  void PostMessage(std::int32_t code, const std::string& groupName, std::uint32_t senderId,
                   const std::string& senderName, std::uint32_t receiverId, const std::string& receiverName,
                   BaseMsgData* data, bool selfClean, std::uint32_t delay);

 protected:
  std::string logFileName_;
};
