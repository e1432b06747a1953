// A missile's flight: the fly effect that shows it, the sweep of its box
// along its speed every frame, the damage to every character it hits, the
// burst where it ends and the end of its game object, and its saved form.
#pragma once

#include "BoundingBox.h"
#include "SpellMgr.h"

class BridgeItem;
class ItemManager;
class Section;
namespace gb {
class Missile;
}

// Sends a missile made for `owner` on its way from `from` along `direction`
// (any length): it starts the owner's cast height above and cast distance
// ahead, at its own speed, as a game object the router owns. Without a
// router the missile is deleted.
void LaunchMissile(ItemManager* router, BridgeItem* owner, gb::Missile* missile, const float from[3],
                   const float direction[3]);

class MissileCtrl {
 public:
  // Takes location, speed and sizes from the owner's missile; starts its fly
  // effect. Without owner or missile everything is 0 and the box empty.
  explicit MissileCtrl(BridgeItem* owner);
  MissileCtrl(const MissileCtrl&) = delete;
  MissileCtrl& operator=(const MissileCtrl&) = delete;
  // Gives the fly effect's emitter back while it is still this missile's.
  virtual ~MissileCtrl();

  // Reads the saved keys (missing ones as 0) and the box when saved; with
  // flight left, one new fly effect at the location. Nothing for null.
  virtual void Load(Section* section);
  virtual void Save(Section* section);
  void Update(double frameTime);

  BridgeItem* GetOwner() const { return owner_; }
  const EffectHandle& GetFlyEffect() const { return fly_; }
  const BoundingBox& GetBox() const { return box_; }

  float Speed[3] = {0, 0, 0};     // the box's move per frame
  float Location[3] = {0, 0, 0};  // where the missile is
  double FramesLeft = 0.0;        // frame-time units of flight left

 private:
  // Speed, location and flight time are finite numbers.
  bool CanFly() const;
  void StartFlyEffect();
  // Ends the flight: the emitter back, the object flagged for deletion.
  void End();

  BridgeItem* owner_;  // not owned
  EffectHandle fly_;   // the fly effect's emitter, while the engine runs it for us
  BoundingBox box_;    // centred on the location
};
