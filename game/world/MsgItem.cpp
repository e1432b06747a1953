/*
 * Keeps a message receiver's id and name in a section under two fixed keys, and passes outgoing
 * messages to the router with that id and name ahead of the receiver's.
 */
#include "MsgItem.h"

#include "MessageRouter.h"
#include "Section.h"

void MsgItem::Load(Section* section) {
  if (!section) return;
  id_ = static_cast<std::uint32_t>(section->GetInt("MsgItemID"));
  name_ = section->GetString("MsgItemName");
}

void MsgItem::Save(Section* section) {
  if (!section) return;
  // An id of 4294967295 is written as -1, and the cast in Load turns it back.
  section->AddInt("MsgItemID", static_cast<std::int32_t>(id_));
  section->AddString("MsgItemName", name_);
}

void MsgItem::SendMessage(std::int32_t code, const std::string& groupName, std::uint32_t receiverId,
                          const std::string& receiverName, BaseMsgData* data, bool selfClean, std::uint32_t delay) {
  if (!router_) {
    if (selfClean) delete data;
    return;
  }
  router_->PostMessage(code, groupName, id_, name_, receiverId, receiverName, data, selfClean, delay);
}
