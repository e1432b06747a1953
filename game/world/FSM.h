// Least stand-in for the creatures' AI state machine: it keeps its owner and
// saves, loads and updates nothing, so a creature stands still. The real
// state machine comes with "Game AI: creature state machine, weapon choice
// and attacks, missile flight", which replaces this class.
#pragma once

class BridgeItem;
class Message;
class Section;

class FSM {
 public:
  explicit FSM(BridgeItem* owner) : owner_(owner) {}
  FSM(const FSM&) = delete;
  FSM& operator=(const FSM&) = delete;
  virtual ~FSM() = default;

  virtual void Load(Section* section) { (void)section; }
  virtual void Save(Section* section) { (void)section; }
  void Update(double frameTime) { (void)frameTime; }
  void HandleMessage(Message* message) { (void)message; }
  BridgeItem* GetOwner() const { return owner_; }

 private:
  BridgeItem* owner_;  // not owned
};
