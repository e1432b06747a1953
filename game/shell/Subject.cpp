// Subjects: their observer sets, kept in step with the observers' own.
#include "Subject.h"

#include <vector>

#include "Observer.h"

Subject::~Subject() {
  while (!observers_.empty()) Detach(*observers_.begin());
}

void Subject::Notify() {
  // A copy, so an observer may detach while it is told.
  const std::vector<Observer*> observers(observers_.begin(), observers_.end());
  for (Observer* o : observers)
    if (observers_.count(o)) o->Update(this);
}

void Subject::Attach(Observer* observer) {
  if (!observer || observers_.count(observer)) return;
  observers_.insert(observer);
  observer->subjects_.insert(this);
}

void Subject::Detach(Observer* observer) {
  if (!observers_.erase(observer)) return;
  observer->subjects_.erase(this);
}
