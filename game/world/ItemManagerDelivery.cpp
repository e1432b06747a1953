// The router's delivery of messages by receiver group and its own answers
// to the messages addressed to "MANAGER".
#include <windows.h>

#include <memory>

#include "BridgeItem.h"
#include "ItemManager.h"
#include "TW_LevelInfo.h"

namespace {

const char* const kDelivering = "Delivering message:";
const char* const kDelaying = "Delaying message  :";

}  // namespace

// Takes over the message: each path either queues it or ends in its deletion, so the caller must
// not touch a non-null pointer afterwards.
void ItemManager::Deliver(Message* message) {
  if (!message) return;
  // A DeliveryTime equal to the current tick counts as due, and 0 is due at once. A running dialog
  // or cut-scene holds back messages to every group, "MANAGER" included.
  if (message->DeliveryTime > GetTickCount() || Dialogs.IsRunning() || CutScenes.IsRunning()) {
    Enqueue(message);
    LogMessage(message, kDelaying);
    return;
  }
  const std::string& group = message->GroupName;
  // The id goes before the name, so ReceiverName plays no part once an id is given. With an empty
  // group, id 7 reaches object 7 alone, while id 0 with the name "door" reaches the objects that
  // have a node called so.
  if (group.empty() && message->ReceiverId != 0)
    DeliverToId(message);
  else if (group.empty())
    DeliverToAll(message);
  else if (group == "MANAGER") {
    HandleMessage(message);
    LogMessage(message, kDelivering);
    delete message;
  } else if (group == "SELF")
    DeliverSelf(message);
  else if (group == "OWNER")
    // Nothing links an item to the one whose inventory holds it, so no
    // message to an owner ever finds one.
    delete message;
  else if (group == "CURRENT PLAYER")
    DeliverToPlayer(message);
  else
    DeliverToType(message);
}

void ItemManager::DeliverToId(Message* message) {
  std::unique_ptr<Message> owned(message);
  BridgeItem* item = FindItem(message->ReceiverId);
  // An id that is not registered drops the message without a log line.
  if (!item) return;
  item->HandleMessage(message);
  LogMessage(message, kDelivering);
}

void ItemManager::DeliverToAll(Message* message) {
  std::unique_ptr<Message> owned(message);
  const std::string& name = message->ReceiverName;
  // Every receiver gets the same message object, not a copy. Handlers may add or remove objects
  // meanwhile, which WalkItems allows for.
  WalkItems([&](std::uint32_t, BridgeItem* item) {
    if (name.empty() || item->FindNodeByName(name)) item->HandleMessage(message);
    return true;
  });
  LogMessage(message, kDelivering);
}

void ItemManager::DeliverToType(Message* message) {
  std::unique_ptr<Message> owned(message);
  WalkItems([&](std::uint32_t, BridgeItem* item) {
    if (item->TypeName == message->GroupName) item->HandleMessage(message);
    return true;
  });
  LogMessage(message, kDelivering);
}

void ItemManager::DeliverSelf(Message* message) {
  // The copy makes the sender the receiver and owns a clone of the payload. It has to be built
  // before the original is deleted, as that may free the payload and frees the names read here.
  std::unique_ptr<Message> copy(new Message(message->MsgCode, "", message->SenderId, message->SenderName,
                                            message->SenderId, message->SenderName, message->DeliveryTime,
                                            CloneMsgData(message->MsgCode, message->MsgData), true));
  delete message;
  BridgeItem* item = FindItem(copy->ReceiverId);
  if (!item) return;
  item->HandleMessage(copy.get());
  LogMessage(copy.get(), kDelivering);
}

void ItemManager::DeliverToPlayer(Message* message) {
  std::unique_ptr<Message> copy(new Message(message->MsgCode, "", message->SenderId, message->SenderName, PlayerId,
                                            "", message->DeliveryTime,
                                            CloneMsgData(message->MsgCode, message->MsgData), true));
  delete message;
  if (!player_) return;
  player_->HandleMessage(copy.get());
  LogMessage(copy.get(), kDelivering);
}

// Leaves the message to its caller; Deliver deletes it after logging. A case that needs a payload
// does nothing when Data yields null.
void ItemManager::HandleMessage(Message* message) {
  if (!message) return;
  switch (message->MsgCode) {
    case MSG_KILLED:
      if (message->SenderId == PlayerId) PlayerKilled = true;
      break;
    case MSG_SET_WATER_LEVEL:
      if (auto* level = message->Data<DoubleMsgData>()) LevelInfo.WaterHeight = static_cast<float>(level->Value);
      break;
    case MSG_START_ANIMATION:
      if (auto* scene = message->Data<AnimationMsgData>()) {
        CutScenes.Play(PickRandomName(scene->AnimationName), true);
        PlayerFrozen = true;
      }
      break;
    case MSG_STOP_ANIMATION:
      // Without a running scene the flag stays as it is, so a freeze set by a dialog is not lifted
      // here.
      if (CutScenes.IsRunning()) {
        CutScenes.Stop();
        PlayerFrozen = false;
      }
      break;
    case MSG_END_LEVEL:
      LevelEnded = true;
      break;
    case MSG_RUN_GAME_DIALOG:
      if (auto* dialog = message->Data<TextMsgData>()) {
        Dialogs.StartDialog(dialog->Text);
        PlayerFrozen = true;
      }
      break;
    case MSG_MORPHING:
      // A second request before the first is picked up replaces it, as there is one slot and no
      // queue.
      if (auto* form = message->Data<TextMsgData>()) PendingForm = form->Text;
      break;
    case MSG_CHANGE_SOUNDTRACK:
      if (auto* track = message->Data<IntMsgData>()) PendingSoundtrack = track->Value;
      break;
    default:
      break;
  }
}
