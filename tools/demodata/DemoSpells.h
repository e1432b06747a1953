// The demo's spell effects: Data\Logic\Spells.desc, written through the
// game's archive writer, and the orb model the "Orb" spell draws, written
// through the engine's model writer.
#pragma once

#include <filesystem>

namespace demodata {

// Data\Logic\Spells.desc.
bool WriteSpells(const std::filesystem::path& folder);
// Gfx\Spells\orb.kxo: one square of the spell's colour.
bool WriteOrbModel(const std::filesystem::path& folder);

}  // namespace demodata
