// The demo's own characters: upright figures of boxes skinned to a skeleton
// (the heroes, the guardian, the archer) holding a sword or a bow, and a
// slime whose dome morphs, each with the motions the game plays.
#pragma once

#include <string>
#include <vector>

#include "ChrArchive.h"

namespace kxchr {

namespace demofigure {
// A figure stands on its origin, as a body's box stands on its node: the
// soles at kSoles, the top of the head kHeight above them (before the
// object type's scale).
inline constexpr float kHeight = 20;
inline constexpr float kSoles = 0;
// The skeleton's bones, by number. No name begins another, since bones are
// found by the beginning of their name; the sword's layer follows "Hand".
enum Bone {
  kHips, kChest, kHead,
  kShoulderL, kElbowL, kLeftHand,
  kShoulderR, kElbowR, kHand,
  kThighL, kKneeL, kThighR, kKneeR,
  kBones
};
inline constexpr const char* kBoneNames[kBones] = {"Hips",      "Chest",  "Head",  "ShoulderL", "ElbowL",
                                                   "LeftHand",  "ShoulderR", "ElbowR", "Hand", "ThighL",
                                                   "KneeL",     "ThighR", "KneeR"};
// The figure faces +z: its face, its toes and the blade at rest point there.
inline constexpr float kFront = 1;
// The point on the top of the head and under the heel of each foot, in the
// frame of the bone named (Head, KneeL, KneeR), for the picture checks.
inline constexpr float kHeadTop[3] = {0, 3.2f, 0};
inline constexpr float kSole[3] = {0, -4.8f, 0};
}  // namespace demofigure

// How a figure looks: the colours of its parts and what it holds (the
// archer a bow, the beast nothing, the others a sword).
enum class FigureLook { kPrince, kShifter, kGuardian, kArcher, kBeast };

// A figure of the look with the given motions in that order, each posed by
// its name: IDLE and STAND breathe, WALK and RUN step with the feet on the
// ground, JUMP crouches, springs and lands, SWIM and DIVE stroke lying in
// the water, ATTACK strikes with the right hand, DAMAGE reels, DIE falls on
// the back where BODY lies still, DEFENSE guards; any other name stands.
// ATTACK fires a sound ("swish.wav"), a trail from the right hand, sparks
// at the hand and a hit; a guardian's BODY sounds "swish.wav" each round.
// Every layer that fires events reads a particle file ("sparks.prt").
Archive DemoFigure(const std::string& type, FigureLook look, const std::vector<std::string>& motions);

// A green slime: a dome of rings that squashes and stretches (MRP, drawn
// through the device morph's vertex shader); its motions loop the squash
// (GROW plays the first half).
Archive DemoSlime(const std::string& type, const std::vector<std::string>& motions);

}  // namespace kxchr
