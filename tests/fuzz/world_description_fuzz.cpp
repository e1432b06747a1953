// Object descriptions: the input read as the description member of an open
// package, then every object type it made read back and freed.
#include <cstring>
#include <string>
#include <vector>

#include "KXLIB.h"
#include "KX_Memory.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_Package.h"
#include "fuzz_input.h"

namespace {
// Wraps the input as the one member of a library encoded in memory, saves that as a file and opens
// it, so the bytes reach the description reader through the package layer. The resulting types
// hang off Terrain_Globals.Objects, a list that is walked first and then emptied.
volatile uint32_t g_sink;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  std::vector<uint8_t> library;
  const NTK_WriteMember member = {"IN.TW", data, uint32_t(size)};
  if (!NTK_EncodeLibrary(library, NTK_LONG_FORM, NTK_DEFAULT_SEED, &member, 1)) return 0;
  const std::string file = kxfuzz::InputFile(library.data(), library.size(), "in.lib");
  // Both pointers start null so the walk below meets only this input's types.
  Terrain_Globals.Objects = nullptr;
  Terrain_Globals.CurrentObject = nullptr;
  if (KXLIB_OpenLibrary(file.c_str())) {
    TW_LoadObjectDescription("IN.TW", "in.lib");
    KXLIB_CloseLibrary();
  }
  uint32_t sum = 0;
  for (const OM_Object* o = Terrain_Globals.Objects; o; o = o->Next) {
    sum += kxfuzz::Touch(o, sizeof *o);
    if (o->CustomCount > 0) sum += kxfuzz::Touch(o->CustomFields, sizeof(OM_CustomField) * size_t(o->CustomCount));
  }
  g_sink = sum;
  while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
  // The types are deleted by now, so no pointer to one may stay for the next input.
  Terrain_Globals.CurrentObject = nullptr;
  return 0;
}
