// The base of everything that receives messages: the receiver's identity
// and the router through which it sends.
#pragma once

#include <cstdint>
#include <string>

#include "Message.h"

class MessageRouter;

class MsgItem {
 public:
  explicit MsgItem(MessageRouter* router) : router_(router) {}
  virtual ~MsgItem() = default;

  virtual void Load(Section* section);
  virtual void Save(Section* section);
  virtual void HandleMessage(Message* message) { (void)message; }

  std::uint32_t GetId() const { return id_; }
  void SetId(std::uint32_t id) { id_ = id; }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  MessageRouter* GetRouter() const { return router_; }

  // Posts a message from this item through its router. Without a router
  // nothing is sent (and a self-cleaning record is destroyed).
  void SendMessage(std::int32_t code, const std::string& groupName, std::uint32_t receiverId,
                   const std::string& receiverName, BaseMsgData* data, bool selfClean, std::uint32_t delay);

 private:
  std::uint32_t id_ = 0;  // 0 until the router registers the item
  std::string name_;
  MessageRouter* router_;
};
