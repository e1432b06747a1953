// Objects with a reference count inside the engine (the DirectX stand-ins'
// interfaces): letting one go and clearing the pointer that held it.
#pragma once

// Releases the object when there is one; the pointer is null afterwards.
template <class T>
void KX_ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}
