#include "CCharacter.h"

#include "BridgeItem.h"
#include "CameraCtrl.h"
#include "GameMath.h"

CCharacter::~CCharacter() {
  if (Camera && Camera->GetTarget() == this) Camera->SetTarget(nullptr);
}

void CCharacter::Update(double frameTime) {
  if (Camera) Camera->Update(static_cast<float>(frameTime));
}

void CCharacter::GetPosition(float* out) const {
  out[0] = out[1] = out[2] = 0.0f;
  if (OM_Entity* node = owner_ ? owner_->GetFirstNode() : nullptr) GetEntityPosition(node, out);
}

void CCharacter::SetYaw(double yaw) {
  if (Camera) Camera->Yaw = static_cast<float>(yaw);
}
