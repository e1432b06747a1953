// A saved router section (text archive) loaded over a world holding two
// object types (one with a model) and no entities: every queued message and
// game object read, every loaded object told every message code with a
// record of the code's kind, the frame stepped so the loaded messages are
// delivered, saved again, and everything freed.
#include <cstring>
#include <memory>
#include <vector>

#include "BridgeItem.h"
#include "Exception.h"
#include "IOArchive.h"
#include "KX_Object.h"
#include "ItemManager.h"
#include "Message.h"
#include "OM_ObjectManager.h"
#include "Section.h"
#include "TW_Engine.h"
#include "fuzz_input.h"
#include "router_world.h"

namespace {

// A record of the code's kind with values that make each action do something.
BaseMsgData* RecordFor(std::int32_t code) {
  Section empty;
  BaseMsgData* data = LoadMsgData(&empty, code);
  if (auto* v = dynamic_cast<VectorMsgData*>(data)) *v = VectorMsgData(7, -3, 2);
  if (auto* i = dynamic_cast<IntMsgData*>(data)) i->Value = 1;
  if (auto* t = dynamic_cast<TextMsgData*>(data)) t->Text = "HITPOINTS";
  if (auto* a = dynamic_cast<AnimationMsgData*>(data)) a->AnimationName = "IDLE;RUN";
  if (auto* m = dynamic_cast<ModificatorMsgData*>(data)) {
    m->AttackMultiply = 2;
    m->TicksDuration = 2;
    m->SpellName = "Spark";
  }
  return data;
}

void TellEveryObject(ItemManager& router) {
  std::vector<std::uint32_t> ids;
  for (const auto& entry : router.GetItems()) ids.push_back(entry.first);
  const std::uint32_t sender = ids.empty() ? 0 : ids.front();
  for (std::uint32_t id : ids)
    for (std::int32_t code = 0; code < MSG_CODE_COUNT; ++code)
      router.PostMessage(code, "", sender, "", id, "", RecordFor(code), true, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  routerworld::StartOnce();
  const std::unique_ptr<TextFileIOArchive> archive = routerworld::ReadInput(data, size, "router.txt");
  if (!archive) return 0;
  OM_Object* type = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(type->Name, "Crate");
  type->LODMeshes[0] = KX_AllocObject();  // freed with the type
  OM_Object* wolf = OM_AppendObject(&Terrain_Globals.Objects);
  std::strcpy(wolf->Name, "Wolf");
  {
    ItemManager router("");
    try {
      router.Load(archive->root.get());
      TellEveryObject(router);
      routerworld::StepFrames(router);
      Section again;
      router.Save(&again);
    } catch (const Exception&) {
    }
  }
  routerworld::DeleteEntities();
  while (Terrain_Globals.Objects) OM_DeleteObject(0, &Terrain_Globals.Objects);
  return 0;
}
