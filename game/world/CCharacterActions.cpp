// Least stand-ins for the player's attacks, potions and weapon choice: an
// attack is always allowed and nothing else happens, so the input step runs
// its states without any effect of a weapon or a potion. They come with
// "Game play: attacks, potions and weapon choice, heroes and forms, level
// start, level change and end of game", which replaces this file.
#include "CCharacter.h"

bool CCharacter::CanStartAction(int kind) const {
  (void)kind;
  return true;
}

void CCharacter::StartAttack(double frameTime) { (void)frameTime; }
void CCharacter::UpdateAction(double frameTime) { (void)frameTime; }
void CCharacter::PerformAttack() {}
void CCharacter::UsePotion(bool heal) { (void)heal; }
void CCharacter::SelectWeapon(int position) { (void)position; }
void CCharacter::NextWeapon() {}
void CCharacter::PreviousWeapon() {}
