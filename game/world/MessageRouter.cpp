#include "MessageRouter.h"

#include <windows.h>

void MessageRouter::PostMessage(std::int32_t code, const std::string& groupName, std::uint32_t senderId,
                                const std::string& senderName, std::uint32_t receiverId,
                                const std::string& receiverName, BaseMsgData* data, bool selfClean,
                                std::uint32_t delay) {
  Deliver(new Message(code, groupName, senderId, senderName, receiverId, receiverName, GetTickCount() + delay, data,
                      selfClean));
}
