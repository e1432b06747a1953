// Character and motion scripts: the input read, as the game reads it, from a
// character archive ("FUZZ.chr") as the type's character script and as the
// motion script its layers name ("fuzz.mot"), beside the fixture characters'
// models, motion data, weights and particle file. Every record the readers
// filled is read back; an entity is made when the script names models that
// exist, and each of its first motions is played, firing its events; then
// everything is freed again.
#include <set>
#include <string>

#include "CHR_Animate.h"
#include "CHR_Character.h"
#include "CHR_Particle.h"
#include "CHR_Script.h"
#include "KXLIB.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Texture.h"
#include "chrdata/ChrArchive.h"
#include "chrdata/ChrFixtures.h"
#include "fuzz_input.h"

namespace {

uint32_t TouchType(const CHR_CharacterType& t) {
  uint32_t sum = kxfuzz::Touch(&t, sizeof t);
  for (int32_t i = 0; i < t.NumLayers; ++i) {
    const CHR_CharacterLayer& l = t.Layers[i];
    sum += kxfuzz::Touch(&l, sizeof l);
    if (!l.Motions) continue;
    for (int32_t m = 0; m < CHR_MAX_MOTIONS; ++m) {
      const CHR_Motion& motion = l.Motions->Motions[m];
      if (motion.NumEvents > 0) sum += kxfuzz::Touch(motion.Events, sizeof(CHR_MotionEvent) * size_t(motion.NumEvents));
    }
  }
  return sum;
}

// The fixtures' members other than their own scripts, once: what a fuzzed
// script may name.
const kxchr::Archive& Parts() {
  static const kxchr::Archive parts = [] {
    KX_AllocMaterials(8);
    kxchr::Archive all;
    std::set<std::string> names;
    for (const kxchr::Archive& a : {kxchr::SkinnedFigure(), kxchr::RigidFigure(), kxchr::MorphBlob()})
      for (const kxchr::Member& m : a) {
        const bool script = m.name.ends_with(".scr") || m.name.ends_with(".SCR") || m.name.ends_with(".mot") ||
                            m.name.ends_with(".MOT");
        if (!script && names.insert(m.name).second) all.push_back(m);
      }
    KX_DeleteAllMaterials();
    return all;
  }();
  return parts;
}

// Motions 0 to 3 played through in uneven steps, the emitters and particles
// they start stepped along.
void Play(CHR_CharacterEntity* e) {
  for (int32_t motion = 0; motion < 4; ++motion) {
    CHR_InitiateMotion(e, motion);
    for (float step : {0.0f, 1.0f, 2.5f, 7.0f, 30.0f, 0.0f}) {
      CHR_AnimateCharacter(e, step);
      CHR_UpdateEmitters(step);
      CHR_UpdateParticles(step);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  static const bool mathChosen = (KX_InitializeMath(), true);
  (void)mathChosen;
  kxfuzz::InputFile(data, size, "in.txt");  // first: it makes the process's own folder current
  kxchr::Archive archive = Parts();
  const kxchr::Bytes text(data, data + size);
  archive.push_back({"FUZZ.scr", text});
  archive.push_back({"fuzz.mot", text});
  if (!kxchr::WriteArchive("FUZZ.chr", archive)) return 0;
  KX_AllocMaterials(8);
  CHR_AllocateCharacterTypes(2);
  CHR_AllocParticles(32);
  CHR_AllocEmitters(8);
  volatile uint32_t sum = 0;
  const int32_t index = CHR_LoadCharacterType("FUZZ");
  if (index >= 0 && index < NumCharacterTypes) sum = sum + TouchType(CharacterTypes[index]);
  if (CHR_CharacterEntity* e = CHR_CreateCharacterEntity("FUZZ")) {
    Play(e);
    CHR_FreeCharacterEntity(e);
  }
  CHR_FreeParticles();
  CHR_FreeEmitters();
  CHR_FreeCharacterTypes();
  KX_DeleteAllMaterials();
  KX_DeleteAllTextures();
  KXLIB_CloseLibrary();
  return 0;
}
