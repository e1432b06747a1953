#include "ControlMgr.h"

#include "BackendItem.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "Character.h"
#include "Section.h"

ControlMgr::ControlMgr(BridgeItem* owner) : owner_(owner) {
  firstNode_ = owner ? owner->GetFirstNode() : nullptr;
  DetermineControlType();
  if (ControlType == ControlPlayer) player_ = new CCharacter(owner);
}

ControlMgr::~ControlMgr() { delete player_; }

void ControlMgr::DetermineControlType() {
  ControlType = ControlNone;
  if (!owner_ || !owner_->Item) return;
  if (owner_->Item->ItemClass == gb::ItemClassMissile) {
    ControlType = ControlMissile;
  } else if (auto* character = dynamic_cast<gb::Character*>(owner_->Item); character && firstNode_) {
    ControlType = character->ControledByAI ? ControlAI : ControlPlayer;
  }
}

void ControlMgr::Update(double frameTime) {
  if (player_) player_->Update(frameTime);
}

void ControlMgr::HandleMessage(Message* message) {
  if (player_) player_->HandleMessage(message);
}

void ControlMgr::Save(Section* section) {
  if (!section) return;
  Section* type = section->AddSection("ControlType");
  if (player_) player_->Save(type);
}

void ControlMgr::Load(Section* section) {
  if (!section) return;
  Section* type = section->GetSection("ControlType");
  if (type && player_) player_->Load(type);
}
