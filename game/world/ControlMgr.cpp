/*
 * Makes at most one controller and from then on goes by which pointer is set, not by ControlType.
 * The pointers not chosen stay null, so the forwarding methods can try each in turn. Changing
 * ControlType after construction therefore does not switch the controller.
 */
#include "ControlMgr.h"

#include "BackendItem.h"
#include "BridgeItem.h"
#include "CCharacter.h"
#include "Character.h"
#include "FSM.h"
#include "MissileCtrl.h"
#include "Section.h"

ControlMgr::ControlMgr(BridgeItem* owner) : owner_(owner) {
  // Must be set before the type is determined, because a character without a first node gets no
  // controller.
  firstNode_ = owner ? owner->GetFirstNode() : nullptr;
  DetermineControlType();
  switch (ControlType) {
    case ControlPlayer: player_ = new CCharacter(owner); break;
    case ControlAI: ai_ = new FSM(owner); break;
    case ControlMissile: missile_ = new MissileCtrl(owner); break;
    default: break;
  }
}

ControlMgr::~ControlMgr() {
  delete ai_;
  delete player_;
  delete missile_;
}

void ControlMgr::DetermineControlType() {
  ControlType = ControlNone;
  if (!owner_ || !owner_->Item) return;
  // The missile class is checked first, so it decides even for an item that is also a character,
  // and it needs no first node.
  if (owner_->Item->ItemClass == gb::ItemClassMissile) {
    ControlType = ControlMissile;
  } else if (auto* character = dynamic_cast<gb::Character*>(owner_->Item); character && firstNode_) {
    ControlType = character->ControledByAI ? ControlAI : ControlPlayer;
  }
}

void ControlMgr::Update(double frameTime) {
  if (player_) player_->Update(frameTime);
  if (ai_) ai_->Update(frameTime);
  if (missile_) missile_->Update(frameTime);
}

void ControlMgr::HandleMessage(Message* message) {
  if (player_) player_->HandleMessage(message);
  if (ai_) ai_->HandleMessage(message);
}

void ControlMgr::Save(Section* section) {
  if (!section) return;
  Section* type = section->AddSection("ControlType");
  if (player_) player_->Save(type);
  if (ai_) ai_->Save(type);
  if (missile_) missile_->Save(type);
}

void ControlMgr::Load(Section* section) {
  if (!section) return;
  Section* type = section->GetSection("ControlType");
  if (!type) return;
  if (player_) player_->Load(type);
  if (ai_) ai_->Load(type);
  if (missile_) missile_->Load(type);
}
