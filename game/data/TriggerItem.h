// The named triggers of a backend item and the game object that sends for
// them.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Trigger.h"

class MsgItem;

namespace gb {

class TriggerItem {
 public:
  TriggerItem() = default;
  // Copies every trigger for the new item; the copy has no game object.
  TriggerItem(const TriggerItem& other);
  TriggerItem& operator=(const TriggerItem&) = delete;
  virtual ~TriggerItem() = default;

  virtual void Load(Section* section);
  virtual void Save(Section* section);

  // Offers the message to every trigger in name order and deletes the ones
  // that finish.
  void OnMessage(const Message& message);
  void Clear();

  // Entries of finished triggers are empty until the pass that finished
  // them ends; every operation skips them.
  std::map<std::string, std::unique_ptr<Trigger>> Triggers;
  // The game object that owns this item and sends for its triggers; set when
  // the object binds the item, none until then.
  MsgItem* GameObject = nullptr;
};

}  // namespace gb
