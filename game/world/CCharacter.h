// Least stand-in for the player's controller: it keeps the player's
// environment, which the router's water test writes, and reads no input.
// Walking, jumping, swimming and attacks by the bound keys come with "Game
// world: level objects, weapon children, control manager, key bindings and
// player control", which replaces this class.
#pragma once

class BridgeItem;
class Message;
class Section;

class CCharacter {
 public:
  explicit CCharacter(BridgeItem* owner) : owner_(owner) {}
  virtual ~CCharacter() = default;

  // Nothing is saved yet: the section stays empty.
  virtual void Load(Section* section) { (void)section; }
  virtual void Save(Section* section) { (void)section; }
  void Update(double frameTime) { (void)frameTime; }
  void HandleMessage(Message* message) { (void)message; }
  BridgeItem* GetOwner() const { return owner_; }

  // 0 on land, 1 wading (the head above the water), 2 under water.
  int EnvironmentMode = 0;

 private:
  BridgeItem* owner_;
};
