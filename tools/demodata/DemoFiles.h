// The demo data set's files, each written through its format's one writer:
// the game's archive writer for the rule files and the slot index, the
// settings record for Config.ini, DemoMovie for the movies. Same bytes on
// every run.
#pragma once

#include <filesystem>

#include "MeadowNaviMesh.h"  // MeadowGroundHeight

namespace demodata {

// Data\Logic\Levels.desc: the level list ("Meadow", then "Hall").
bool WriteLevelList(const std::filesystem::path& folder);
// Levels\Meadow.lgt: the level's lights (LightsWriter.h).
bool WriteLevelLights(const std::filesystem::path& folder);
// Levels\Meadow.nav: the level's navigation mesh (DemoContent.h).
bool WriteNaviMeshFile(const std::filesystem::path& folder);
// Data\Logic\Heroes.desc: the heroes and their forms.
bool WriteHeroes(const std::filesystem::path& folder);
// SavedGames\Savedata.dat: an empty slot index, so the folder exists.
bool WriteEmptySlotIndex(const std::filesystem::path& folder);
// Config.ini, only when the folder has none (a person's settings stay).
bool WriteConfigIfMissing(const std::filesystem::path& folder);
// Video\Opening.avi and Video\Closing.avi.
bool WriteMovies(const std::filesystem::path& folder);

// The level sounds of DemoContent.h's kSounds.
bool WriteSounds(const std::filesystem::path& folder);

// Sound\Meadow.mp3, Meadow's soundtrack (DemoContent.h).
bool WriteMusic(const std::filesystem::path& folder);

// All of the above, the spells (DemoSpells.h) and the pattern libraries
// (DemoCreatures.h); false when any file could not be written.
bool WriteDemoData(const std::filesystem::path& folder);

}  // namespace demodata
