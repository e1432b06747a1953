// The control manager of a game object: it decides once, when made, what
// steers the object (the player's input, the AI state machine, a missile's
// flight or nothing), owns that one controller, forwards the frame and the
// object's messages to it and saves and loads it with the object.
#pragma once

class BridgeItem;
class CCharacter;
class FSM;
class Message;
class MissileCtrl;
class Section;
struct OM_Entity;

class ControlMgr {
 public:
  enum : int { ControlNone = 0, ControlPlayer = 1, ControlAI = 2, ControlMissile = 3 };

  // Takes the owner's first node, decides the type and makes its controller.
  explicit ControlMgr(BridgeItem* owner);
  ControlMgr(const ControlMgr&) = delete;
  ControlMgr& operator=(const ControlMgr&) = delete;
  virtual ~ControlMgr();

  // The controller loads from the sub-section "ControlType"; without it the
  // controller stays as made. Nothing for null.
  virtual void Load(Section* section);
  // A sub-section "ControlType" with the controller's keys (empty for no
  // controller). Nothing for null.
  virtual void Save(Section* section);
  // The player's and the AI's controllers get the message; the others
  // ignore it.
  virtual void HandleMessage(Message* message);
  void Update(double frameTime);

  // The player's controller, or null for another type.
  CCharacter* GetPlayerController() const { return player_; }
  FSM* GetAIController() const { return ai_; }
  MissileCtrl* GetMissileController() const { return missile_; }

  // Fixed at construction; never saved: a loaded object decides it again.
  int ControlType = ControlNone;

 private:
  void DetermineControlType();

  BridgeItem* owner_;                 // not owned
  FSM* ai_ = nullptr;                 // owned; set for ControlAI only
  CCharacter* player_ = nullptr;      // owned; set for ControlPlayer only
  MissileCtrl* missile_ = nullptr;    // owned; set for ControlMissile only
  OM_Entity* firstNode_ = nullptr;    // the owner's first node when made
};
