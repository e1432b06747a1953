// A whole saved game (text archive) read as loading a slot reads it: its
// level number, the router's game objects and queued messages, then the
// heroes' state, over a small level (made fresh for each input from one
// file) whose placed entities saved game objects find by name, on the
// object types the game objects stand on; the frame stepped so the player's
// and the creatures' controllers run and the messages are delivered; then
// saved again as a save writes it.
#include <cstdint>
#include <memory>

#include "Exception.h"
#include "HeroesManager.h"
#include "IOArchive.h"
#include "ItemManager.h"
#include "Section.h"
#include "fuzz_input.h"
#include "router_world.h"
#include "saved_game_world.h"

// A saved game of a few game objects is tens of kilobytes.
KXFUZZ_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  routerworld::StartOnce();
  static const bool typesMade = (savedgame::MakeTypes(), true);
  (void)typesMade;
  static const std::string heroesFile = [] {
    const std::string path = kxfuzz::InputFile(nullptr, 0, "Heroes.desc");
    savedgame::WriteHeroes(path);
    return path;
  }();
  static const std::string levelFile = [] {
    const kxfuzz::Bytes bytes = levelmake::LevelBytes(savedgame::MakeLevel());
    return kxfuzz::InputFile(bytes.data(), bytes.size(), "terrain.lvl");
  }();
  const std::unique_ptr<TextFileIOArchive> archive = routerworld::ReadInput(data, size, "Slot00.gam");
  if (!archive) return 0;
  const Section* root = archive->root.get();
  savedgame::LoadLevel(levelFile);
  {
    ItemManager router("");
    HeroesManager heroes(&router);
    try {
      heroes.Load(heroesFile, false);
      if (Section* saved = root->GetSection("ItemManager")) router.Load(saved);
      if (Section* saved = root->GetSection("HeroManager")) heroes.LoadState(saved);
      routerworld::StepFrames(router);
      Section again;
      again.AddInt("CurrentLevel", root->GetInt("CurrentLevel"));
      router.Save(again.AddSection("ItemManager"));
      heroes.SaveState(again.AddSection("HeroManager"));
    } catch (const Exception&) {
    }
  }
  routerworld::DeleteEntities();
  return 0;
}
