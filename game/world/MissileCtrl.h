// Least stand-in for a missile's flight: it keeps its owner and saves, loads
// and updates nothing, so a missile hangs where it was made. The real flight
// comes with "Game AI: creature state machine, weapon choice and attacks,
// missile flight", which replaces this class.
#pragma once

class BridgeItem;
class Section;

class MissileCtrl {
 public:
  explicit MissileCtrl(BridgeItem* owner) : owner_(owner) {}
  MissileCtrl(const MissileCtrl&) = delete;
  MissileCtrl& operator=(const MissileCtrl&) = delete;
  virtual ~MissileCtrl() = default;

  virtual void Load(Section* section) { (void)section; }
  virtual void Save(Section* section) { (void)section; }
  void Update(double frameTime) { (void)frameTime; }
  BridgeItem* GetOwner() const { return owner_; }

 private:
  BridgeItem* owner_;  // not owned
};
