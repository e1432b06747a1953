/*
 * Runs the animation of an item's character with one current motion, a queue waiting behind it and
 * a default to fall back on. PlayAnimation replaces the current motion or queues the new one;
 * Update waits until the engine has no motion running, then repeats a looped motion or moves on
 * through TakeNext. StartCurrent hands the current motion to the engine and plays its sound. The
 * motions are owned through raw pointers, so one object may sit in only one place: default,
 * current or queue. Two free functions at the end save and restore a node's position and rotation.
 */
#include "MotionMgr.h"

#include <string>

#include "AudioMgr.h"
#include "BackendItem.h"
#include "BoundingBox.h"
#include "BridgeItem.h"
#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "CHR_Script.h"
#include "Character.h"
#include "GameMath.h"
#include "OM_ObjectManager.h"
#include "Section.h"
#include "Weapon.h"

namespace {

// Motion types by the animation system's names.
constexpr std::int32_t kMotionIdle = gb::MT_IDLE;
constexpr std::int32_t kMotionBody = gb::MT_BODY;
constexpr std::int32_t kMotionStandStill = gb::MT_STAND_STILL;

// A motion's sound is heard at full volume up to this distance, not beyond
// the second.
constexpr float kSoundVolume = 1.0f;
constexpr float kSoundNear = 500.0f;
constexpr float kSoundFar = 6000.0f;

// The first node stands for the whole item. A character without a type counts as none, so callers
// may use Type unchecked once the result is not null.
CHR_CharacterEntity* CharacterOf(const BridgeItem* owner) {
  OM_Entity* node = owner ? owner->GetFirstNode() : nullptr;
  return node && node->Character && node->Character->Type ? node->Character : nullptr;
}

// The motion record of layer 0, or null when the number is not in the table.
const CHR_Motion* MotionRecord(const CHR_CharacterEntity* character, int number) {
  // A negative number, as a failed FindMotion gives, ends here, so callers can pass its result
  // straight in. With 10 motions, 0 to 9 are valid.
  if (!character || number < 0) return nullptr;
  const CHR_CharacterType* type = character->Type;
  if (!type->Layers || type->NumLayers < 1 || !type->Layers[0].Motions) return nullptr;
  const CHR_MotionTable& table = *type->Layers[0].Motions;
  if (number >= table.NumMotions) return nullptr;
  return &table.Motions[number];
}

}  // namespace

MotionMgr::MotionMgr(BridgeItem* owner) : owner_(owner) {
  Reset();
  if (owner_ && owner_->Item) {
    std::string name = owner_->Item->GetMotionName(gb::DefaultWeaponName, kMotionStandStill);
    std::int32_t type = kMotionStandStill;
    // Standing still is preferred; idle is tried when the item has no such name or the engine does
    // not know it. If idle fails too, both motions stay null and StartCurrent does nothing.
    if (name.empty() || FindMotion(name) < 0) {
      name = owner_->Item->GetMotionName(gb::DefaultWeaponName, kMotionIdle);
      type = kMotionIdle;
    }
    const int number = FindMotion(name);
    if (number >= 0) {
      DefaultMotion = new CharMotion(type, name, number, true, true);
      // A copy, not the same pointer: the current motion is deleted whenever it is replaced, while
      // the default must live until Reset.
      CurrentMotion = new CharMotion(*DefaultMotion);
    }
  }
  // Replaces the 1.0 set by Reset with the node's own speed.
  if (OM_Entity* node = owner_ ? owner_->GetFirstNode() : nullptr) MotionSpeed = node->AnimSpeed;
  StartCurrent();
}

MotionMgr::~MotionMgr() { Reset(); }

void MotionMgr::Reset() {
  MotionSpeed = 1.0f;
  delete DefaultMotion;
  DefaultMotion = nullptr;
  delete CurrentMotion;
  CurrentMotion = nullptr;
  ClearQueue();
}

void MotionMgr::ClearQueue() {
  for (CharMotion* motion : Motions) delete motion;
  Motions.clear();
}

int MotionMgr::FindMotion(const std::string& name) const {
  CHR_CharacterEntity* character = CharacterOf(owner_);
  if (!character) return -1;
  // The engine upper-cases the text it is given.
  std::string copy = name;
  return CHR_FindMotion(copy.data(), character->Type->Index, 0);
}

int MotionMgr::MotionCount() const {
  CHR_CharacterEntity* character = CharacterOf(owner_);
  if (!character || !character->Type->Layers || character->Type->NumLayers < 1 ||
      !character->Type->Layers[0].Motions)
    return 0;
  return character->Type->Layers[0].Motions->NumMotions;
}

double MotionMgr::GetMotionLength(const std::string& name) const {
  if (name.empty()) return 0.0;
  const CHR_Motion* motion = MotionRecord(CharacterOf(owner_), FindMotion(name));
  // The length is a difference of frame numbers: first 10 and last 40 give 30. A missing or empty
  // motion gives 0.
  if (!motion || motion->LastFrame <= motion->FirstFrame) return 0.0;
  return static_cast<double>(motion->LastFrame - motion->FirstFrame);
}

double MotionMgr::GetRemainingFrames() const {
  if (!CurrentMotion) return 0.0;
  CHR_CharacterEntity* character = CharacterOf(owner_);
  const CHR_Motion* motion = MotionRecord(character, CurrentMotion->MotionNum);
  // With last frame 40 and the character at 32.5, 7.5 frames remain. The negated test also turns a
  // frame that is not a number into 0. The character needs no check of its own, as without one
  // there is no record.
  if (!motion || !(character->Frame < static_cast<float>(motion->LastFrame))) return 0.0;
  return static_cast<double>(motion->LastFrame) - static_cast<double>(character->Frame);
}

void MotionMgr::StartCurrent() {
  if (!owner_ || !CurrentMotion) return;
  // Each node that has a character gets the motion, but the sound below is played once for the
  // item.
  for (OM_Entity* node : owner_->Nodes)
    if (node && node->Character) CHR_InitiateMotion(node->Character, CurrentMotion->MotionNum);

  gb::BackendItem* item = owner_->Item;
  if (!item) return;
  std::string weapon = gb::DefaultWeaponName;
  if (auto* character = dynamic_cast<gb::Character*>(item)) {
    // The sound depends on the weapon as well as the motion type. With no weapon held, or for an
    // item that is not a character, the default weapon name stays.
    const gb::Weapon* held = character->UseBaseAttack ? character->BaseWeapon.get() : character->GetCurrentWeapon();
    if (held) weapon = held->TypeItemId;
  }
  const std::string sound = item->GetSoundName(weapon, CurrentMotion->MotionType);
  if (sound.empty()) return;
  // The sound comes from the first node, else from the centre of the bounding box, else from the
  // origin.
  float position[3] = {0.0f, 0.0f, 0.0f};
  OM_Entity* node = owner_->GetFirstNode();
  if (node)
    GetEntityPosition(node, position);
  else if (owner_->BBox)
    for (int i = 0; i < 3; ++i) position[i] = owner_->BBox->Centre[i];
  AudioManager.Play3DSound(node ? node->Character : nullptr, position, sound, kSoundVolume, kSoundNear, kSoundFar,
                           false);
}

// True means a queued motion became current, false that a copy of the default did, or nothing when
// there is no default. The old current motion is overwritten without being deleted, so callers
// delete it first.
bool MotionMgr::TakeNext() {
  while (!Motions.empty()) {
    CharMotion* next = Motions.front();
    Motions.pop_front();
    if (next) {
      CurrentMotion = next;
      return true;
    }
  }
  if (DefaultMotion) CurrentMotion = new CharMotion(*DefaultMotion);
  return false;
}

void MotionMgr::NextMotion() {
  delete CurrentMotion;
  CurrentMotion = nullptr;
  // Only a queued motion starts at once. The default is just put in place, and Update starts it
  // when the engine has no motion running.
  if (TakeNext()) StartCurrent();
}

void MotionMgr::StopCurrent() { NextMotion(); }

// Takes ownership: the queue deletes what is still waiting when it is cleared.
void MotionMgr::Enqueue(CharMotion* motion) {
  if (motion) Motions.push_back(motion);
}

void MotionMgr::PlayAnimation(const std::string& name, bool runImmediately, bool looped, bool overridable) {
  if (!owner_ || !owner_->GetFirstNode() || !owner_->Item) return;
  const int number = FindMotion(name);
  if (number < 0) return;
  std::int32_t type = 0;
  // The item must know the name too, since it supplies the motion type that decides below between
  // queueing and dropping.
  if (!owner_->Item->FindMotionType(name, &type)) return;
  auto* motion = new CharMotion(type, name, number, looped, overridable);
  // A current motion that is not overridable gives way only to an immediate request. Otherwise a
  // body motion waits in the queue and any other type is dropped.
  if (CurrentMotion && !runImmediately && !CurrentMotion->Overridable) {
    if (type == kMotionBody)
      Enqueue(motion);
    else
      delete motion;
    return;
  }
  // The queue is left alone, so motions already waiting follow the new one.
  delete CurrentMotion;
  CurrentMotion = motion;
  StartCurrent();
}

void MotionMgr::Update(double frameTime) {
  (void)frameTime;
  CHR_CharacterEntity* character = CharacterOf(owner_);
  // While the engine still plays a motion there is nothing to do; the steps below run when it has
  // ended.
  if (!character || character->CurrentMotion != CHR_NO_MOTION) return;
  // The next motion is started once, here, whether it came from the queue
  // or is the default.
  if (!CurrentMotion || !CurrentMotion->IsLooped) {
    delete CurrentMotion;
    CurrentMotion = nullptr;
    TakeNext();
  }
  // A looped motion was kept above, so looping means starting it again here, and its sound plays
  // again with each round.
  StartCurrent();
}

void MotionMgr::CheckMotionNumber(CharMotion* motion) const {
  // A number that fits the table, or -1, is kept; others are looked up again by name. With 20
  // motions, 19 stays and 20 is looked up.
  if (motion->MotionNum >= -1 && motion->MotionNum < MotionCount()) return;
  motion->MotionNum = FindMotion(motion->MotionName);
}

void MotionMgr::Save(Section* section) {
  if (!section) return;
  section->AddFloat("MotionSpeed", MotionSpeed);
  if (CurrentMotion) CurrentMotion->Save(section->AddSection("CurrentMotion"));
  Section* queue = section->AddSection("Motions");
  int position = 0;
  for (const CharMotion* motion : Motions) {
    if (!motion) continue;
    motion->Save(queue->AddSection(std::to_string(position)));
    // Counts only the motions written, so skipped null entries leave no gap in the key names.
    ++position;
  }
}

void MotionMgr::Load(Section* section) {
  if (!section) return;
  MotionSpeed = section->GetFloat("MotionSpeed");
  // Without a saved current motion the present one stays, whereas the queue below is emptied even
  // when none was saved.
  if (Section* current = section->GetSection("CurrentMotion")) {
    auto* motion = new CharMotion;
    motion->Load(current);
    CheckMotionNumber(motion);
    delete CurrentMotion;
    CurrentMotion = motion;
  }
  ClearQueue();
  Section* queue = section->GetSection("Motions");
  if (!queue) return;
  Section::KeyList keys;
  queue->GetKeyNamesOfType(keys, Section::TypeSection);
  for (const std::string& key : keys) {
    auto* motion = new CharMotion;
    motion->Load(queue->GetSection(key));
    CheckMotionNumber(motion);
    Motions.push_back(motion);
  }
}

void LoadNodePlacement(Section* section, OM_Entity* entity) {
  if (!section || !entity) return;
  OM_PositionEntity(entity, section->GetFloat("NodeLocX"), section->GetFloat("NodeLocY"),
                    section->GetFloat("NodeLocZ"));
  OM_RotateEntityAbs(entity, section->GetFloat("NodeRotX"), section->GetFloat("NodeRotY"),
                     section->GetFloat("NodeRotZ"));
}

// The key names must match those LoadNodePlacement reads.
void SaveNodePlacement(Section* section, const OM_Entity* entity) {
  if (!section || !entity) return;
  section->AddFloat("NodeLocX", entity->Pos[0]);
  section->AddFloat("NodeLocY", entity->Pos[1]);
  section->AddFloat("NodeLocZ", entity->Pos[2]);
  section->AddFloat("NodeRotX", entity->Rot[0]);
  section->AddFloat("NodeRotY", entity->Rot[1]);
  section->AddFloat("NodeRotZ", entity->Rot[2]);
}
