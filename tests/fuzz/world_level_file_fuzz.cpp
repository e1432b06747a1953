// Level project files: both passes over the input, first as a plain file and
// then as the member of a level archive, with every instance the first pass
// makes given an object type with custom fields of each kind.
#include <cstring>
#include <vector>

#include "KXLIB.h"
#include "KX_Camera.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_LevelInfo.h"
#include "fuzz_input.h"

namespace {

OM_Object* CrateType() {
  static OM_CustomField fields[] = {{OM_FIELD_INTEGER, 0, "Count"},
                                    {OM_FIELD_FLOAT, 4, "Speed"},
                                    {OM_FIELD_STRING, 8, "Sound"},
                                    {OM_FIELD_NODE, 136, "Next"},
                                    {OM_FIELD_INTEGER, 200, "Last"}};
  static OM_Object type = [] {
    OM_Object t{};
    std::strcpy(t.Name, "Crate");
    t.CustomFields = fields;
    t.CustomCount = 5;
    t.CustomSize = 204;
    return t;
  }();
  return &type;
}

void BothPasses() {
  TW_LoadLevelInfo("terrain.lvl");
  for (OM_Entity* e = Terrain_Globals.Entities; e; e = e->Next) e->Object = CrateType();
  TW_LoadEntityCustoms("terrain.lvl");
  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  static KX_Camera camera{};
  EngineCamera = &camera;
  kxfuzz::InputFile(data, size, "terrain.lvl");
  BothPasses();

  const NTK_WriteMember member{"terrain.lvl", data, uint32_t(size)};
  std::vector<uint8_t> archive;
  if (size > 0 && NTK_EncodeLibrary(archive, NTK_LONG_FORM, NTK_DEFAULT_SEED, &member, 1)) {
    // The archive cut short of its member's end: the member runs past the file.
    kxfuzz::InputFile(archive.data(), archive.size() - (data[0] & 3), "level.twl");
    KXLIB_OpenLibrary("level.twl");
    BothPasses();
    KXLIB_CloseLibrary();
  }
  return 0;
}
