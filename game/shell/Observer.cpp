// Observers: the subjects they watch are left on destruction.
#include "Observer.h"

#include "Subject.h"

Observer::~Observer() {
  while (!subjects_.empty()) (*subjects_.begin())->Detach(this);
}

void Observer::Update(Subject*) {}
