// A saved router section (text archive) loaded over a world holding one
// object type and no entities: every queued message and game object read,
// the frame stepped so the loaded messages are delivered, saved again, and
// everything freed.
#include <kxp/clock_test.h>

#include <cstring>
#include <memory>

#include "BridgeItem.h"
#include "Exception.h"
#include "IOArchive.h"
#include "ItemManager.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  kxp::UseTestClock();
  const std::string file = kxfuzz::InputFile(data, size, "router.txt");
  std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(file));
  try {
    archive->Read();
  } catch (const Exception&) {
    return 0;
  }
  OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(type->Name, "Crate");
  {
    ItemManager router("");
    try {
      router.Load(archive->root.get());
      for (int frame = 0; frame < 3; ++frame) {
        router.Update(1.0);
        kxp::AdvanceTestClock(1000);
      }
      Section again;
      router.Save(&again);
    } catch (const Exception&) {
    }
  }
  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
  return 0;
}
