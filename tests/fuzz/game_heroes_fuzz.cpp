// The heroes' rule file (both archive forms) loaded into a heroes manager,
// then the same file read as a saved game's heroes, every hero and form
// walked, and the state saved again.
#include <memory>
#include <string>

#include "BackendItem.h"
#include "Exception.h"
#include "HeroesManager.h"
#include "IOArchive.h"
#include "Section.h"
#include "fuzz_input.h"

namespace {

void LoadBoth(const std::string& file, bool packed) {
  HeroesManager heroes;
  try {
    heroes.Load(file, packed);
  } catch (const Exception&) {
  }
  std::unique_ptr<FileIOArchive> saved(packed ? CreateFileIOArchive(file) : CreateTextFileIOArchive(file));
  try {
    saved->Read();
    if (saved->root) heroes.LoadState(saved->root.get());
  } catch (const Exception&) {
  }
  for (const auto& [name, hero] : heroes.Heroes()) {
    kxfuzz::Touch(hero->CurForm.data(), hero->CurForm.size());
    for (const auto& [formName, form] : hero->Forms)
      if (form->BackendItemCopy) kxfuzz::Touch(form->BackendItemCopy->TypeItemId.data(), form->BackendItemCopy->TypeItemId.size());
  }
  Section again;
  heroes.SaveState(&again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  const std::string file = kxfuzz::InputFile(data, size, "Heroes.desc");
  LoadBoth(file, false);
  LoadBoth(file, true);
  return 0;
}
