// The watched side of the observer pair: tells its observers of a change.
#pragma once

#include <set>

class Observer;

class Subject {
 public:
  virtual ~Subject();
  // Update(this) on every observer, in set order.
  virtual void Notify();

  // Each side records the other; attaching twice changes nothing.
  void Attach(Observer* observer);
  void Detach(Observer* observer);
  bool IsObservedBy(Observer* observer) const { return observers_.count(observer) != 0; }

 private:
  std::set<Observer*> observers_;
};
