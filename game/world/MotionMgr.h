// The motions of a game object's characters: the current motion, a default
// to fall back to and a queue behind a motion that may not be interrupted,
// started through the engine with their sounds and saved with the object;
// beside it the saving and loading of a node's placement.
#pragma once

#include <list>
#include <string>

#include "CharMotion.h"

class BridgeItem;
class Section;
struct OM_Entity;

class MotionMgr {
 public:
  // Takes the owner's default motion ("STAND STILL" of the default weapon,
  // else "IDLE") and its first node's animation speed, and starts it.
  explicit MotionMgr(BridgeItem* owner);
  MotionMgr(const MotionMgr&) = delete;
  MotionMgr& operator=(const MotionMgr&) = delete;
  virtual ~MotionMgr();

  // Starts nothing.
  virtual void Load(Section* section);
  // The default motion is not saved.
  virtual void Save(Section* section);

  // Speed 1, and every motion, the default included, gone.
  void Reset();
  void ClearQueue();
  // The motion's number in the first node's character type (layer 0), or -1.
  int FindMotion(const std::string& name) const;
  // End frame minus start frame of the motion; 0 when unknown or empty.
  double GetMotionLength(const std::string& name) const;
  // Frames left of the current motion; 0 when it has ended or is unknown.
  double GetRemainingFrames() const;
  // Starts the current motion on every node's character and plays its sound.
  void StartCurrent();
  // The next queued motion becomes current and starts; with none queued, a
  // copy of the default becomes current without starting.
  void NextMotion();
  void StopCurrent();
  // Queues the motion, taking it over; null is ignored.
  void Enqueue(CharMotion* motion);
  // A motion of that name replaces the current one, unless the current one
  // may not be interrupted: then only a "BODY" motion waits in the queue.
  void PlayAnimation(const std::string& name, bool runImmediately, bool looped, bool overridable);
  // Once the engine reports the motion finished: the next motion (a looped
  // one again) starts.
  void Update(double frameTime);

  float MotionSpeed = 1.0f;
  CharMotion* DefaultMotion = nullptr;  // owned
  CharMotion* CurrentMotion = nullptr;  // owned
  std::list<CharMotion*> Motions;       // owned, played in order

 private:
  // The next queued motion becomes current (true), else a copy of the
  // default (false).
  bool TakeNext();
  // A saved motion number the character type does not have is looked up by
  // name again, else -1.
  void CheckMotionNumber(CharMotion* motion) const;
  int MotionCount() const;

  BridgeItem* owner_;
};

// Places and turns the entity from NodeLocX..NodeRotZ; nothing for null.
void LoadNodePlacement(Section* section, OM_Entity* entity);
void SaveNodePlacement(Section* section, const OM_Entity* entity);
