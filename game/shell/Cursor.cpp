// The cursor picture and its pulsing alpha.
#include "Cursor.h"

Cursor::Cursor(IDirect3DDevice8* device, const std::string& file, float hotX, float hotY)
    : Image(device, file, 0, 0, kDepth, 0, 0) {
  // The hot spot is set only on a picture that loaded.
  if (IsValid()) SetOrigin(hotX, hotY);
}

// The caller owns the cursor returned; one that failed to load is deleted here.
Cursor* Cursor::Create(IDirect3DDevice8* device, const std::string& file, float hotX, float hotY) {
  auto* cursor = new Cursor(device, file, hotX, hotY);
  if (cursor->IsValid()) return cursor;
  delete cursor;
  return nullptr;
}

void Cursor::SetMinAlpha(int alpha) {
  minAlpha_ = alpha;
  if (GetAlpha() < alpha) SetAlpha(alpha);
}

void Cursor::SetMaxAlpha(int alpha) {
  maxAlpha_ = alpha;
  if (GetAlpha() > alpha) SetAlpha(alpha);
}

void Cursor::Pulse() {
  const int next = GetAlpha() + alphaStep_;
  if (next >= minAlpha_ && next <= maxAlpha_) {
    SetAlpha(next);
    return;
  }
  const int oldStep = alphaStep_;
  alphaStep_ = -alphaStep_;
  // Takes back the step that went too far and makes one the other way. With alpha 250, step 10 and
  // maximum 255, next is 260, the step becomes -10 and the alpha 260 - 20 = 240.
  SetAlpha(next - 2 * oldStep);
}
