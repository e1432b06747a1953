// Least stand-in for the control manager, which gives each game object the
// controller of its kind and forwards the frame and the messages to it: it
// decides the kind and makes the player's controller; the AI state machine
// and the missile flight have no controller yet. They come with "Game world:
// level objects, weapon children, control manager, key bindings and player
// control", which replaces this class.
#pragma once

class BridgeItem;
class CCharacter;
class Message;
class Section;
struct OM_Entity;

class ControlMgr {
 public:
  enum : int { ControlNone = 0, ControlPlayer = 1, ControlAI = 2, ControlMissile = 3 };

  explicit ControlMgr(BridgeItem* owner);
  ControlMgr(const ControlMgr&) = delete;
  ControlMgr& operator=(const ControlMgr&) = delete;
  virtual ~ControlMgr();

  // The sub-section "ControlType" holds the controller's keys.
  virtual void Load(Section* section);
  virtual void Save(Section* section);
  virtual void HandleMessage(Message* message);
  void Update(double frameTime);
  void DetermineControlType();

  // The player's controller, or null for another kind.
  CCharacter* GetPlayerController() const { return player_; }

  int ControlType = ControlNone;

 private:
  BridgeItem* owner_;
  OM_Entity* firstNode_ = nullptr;
  CCharacter* player_ = nullptr;  // owned; set for ControlPlayer
};
