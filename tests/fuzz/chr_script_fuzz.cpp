// Character and motion scripts: the input read as a type's character script
// and as the motion script its layers name ("fuzz.mot"), every record the
// readers filled read back, an entity tried, and the table freed again.
#include "CHR_Character.h"
#include "CHR_Script.h"
#include "KX_Material.h"
#include "KX_Math.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  static const bool mathChosen = (KX_InitializeMath(), true);
  (void)mathChosen;
  kxfuzz::InputFile(data, size, "FUZZ.scr");
  kxfuzz::InputFile(data, size, "fuzz.mot");
  KX_AllocMaterials(8);
  CHR_AllocateCharacterTypes(2);
  volatile uint32_t sum = 0;
  const int32_t index = CHR_LoadCharacterType("FUZZ");
  if (index >= 0 && index < NumCharacterTypes) sum = sum + TouchType(CharacterTypes[index]);
  // The script names no model that exists: no entity can be made.
  CHR_FreeCharacterEntity(CHR_CreateCharacterEntity("FUZZ"));
  CHR_FreeCharacterTypes();
  KX_DeleteAllMaterials();
  return 0;
}
