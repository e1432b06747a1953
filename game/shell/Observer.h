// The watching side of the observer pair: hears of changes in the subjects
// it watches.
#pragma once

#include <set>

class Subject;

class Observer {
 public:
  virtual ~Observer();
  // Called by a watched subject's Notify; nothing in the base.
  virtual void Update(Subject* changed);

 private:
  friend class Subject;
  std::set<Subject*> subjects_;  // the subjects this observer is attached to
};
