// A whole saved game (text archive) read as loading a slot reads it: its
// level number, the router's game objects and queued messages, then the
// heroes' state, over a small level (made fresh for each input from one
// file) whose placed entities saved game objects find by name, on the
// object types the game objects stand on; the frame stepped so the player's
// and the creatures' controllers run and the messages are delivered; then
// saved again as a save writes it.
#include <kxp/clock_test.h>

#include <cstdint>
#include <memory>

#include "Exception.h"
#include "HeroesManager.h"
#include "IOArchive.h"
#include "ItemManager.h"
#include "KX_Camera.h"
#include "KX_Math.h"
#include "Section.h"
#include "fuzz_input.h"
#include "saved_game_world.h"

// A saved game of a few game objects is tens of kilobytes.
KXFUZZ_MAX_LEN(64 * 1024)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::StartEngineOnce();
  kxp::UseTestClock();
  // Placing an entity rebuilds its matrices, which need the maths and a
  // camera.
  static const bool ready = [] {
    KX_InitializeMath();
    KX_Camera* camera = KX_AllocCamera();
    KX_InitializeCamera(camera);
    KX_SetActiveCamera(camera);
    savedgame::MakeTypes();
    return true;
  }();
  (void)ready;
  static const std::string heroesFile = [] {
    const std::string path = kxfuzz::InputFile(nullptr, 0, "Heroes.desc");
    savedgame::WriteHeroes(path);
    return path;
  }();
  static const std::string levelFile = [] {
    const kxfuzz::Bytes bytes = levelmake::LevelBytes(savedgame::MakeLevel());
    return kxfuzz::InputFile(bytes.data(), bytes.size(), "terrain.lvl");
  }();
  const std::string file = kxfuzz::InputFile(data, size, "Slot00.gam");
  std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(file));
  try {
    archive->Read();
  } catch (const Exception&) {
    return 0;
  }
  const Section* root = archive->root.get();
  savedgame::LoadLevel(levelFile);
  {
    ItemManager router("");
    HeroesManager heroes(&router);
    try {
      heroes.Load(heroesFile, false);
      if (Section* saved = root->GetSection("ItemManager")) router.Load(saved);
      if (Section* saved = root->GetSection("HeroManager")) heroes.LoadState(saved);
      for (int frame = 0; frame < 3; ++frame) {
        router.Update(1.0);
        kxp::AdvanceTestClock(1000);
      }
      Section again;
      again.AddInt("CurrentLevel", root->GetInt("CurrentLevel"));
      router.Save(again.AddSection("ItemManager"));
      heroes.SaveState(again.AddSection("HeroManager"));
    } catch (const Exception&) {
    }
  }
  while (Terrain_Globals.Entities) OM_DeleteEntity(0, &Terrain_Globals.Entities);
  return 0;
}
