/*
 * Writes two independent outputs for the spell effects: a text archive with one section for each
 * entry of kSpells, and a single-sprite model in the orb's colour. Both create their folders first
 * and report failure by returning false, the archive by catching Exception and the model by
 * checking the engine's results.
 */
#include "DemoSpells.h"

#include <memory>
#include <string>

#include "DemoContent.h"
#include "Exception.h"
#include "IOArchive.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Object.h"

namespace demodata {

namespace fs = std::filesystem;

namespace {

void Spell(Section& root, const DemoSpell& spell) {
  Section* s = root.AddSection(spell.name);
  Section* material = s->AddSection("Material");
  material->AddString("Texture", spell.texture);
  material->AddString("Mesh", spell.mesh);
  Section* particles = s->AddSection("Particles");
  particles->AddInt("TimeLimit", spell.particleLife);
  particles->AddInt("Movement", 1);
  particles->AddInt("AlphaStart", 255);
  // Integer division, truncated towards zero: a life of 50 gives -5, which takes alpha from 255 to
  // 5 over 50 steps. The life must not be 0, and one above 255 gives a delta of 0, so no fade.
  particles->AddInt("AlphaDelta", -255 / spell.particleLife);
  particles->AddDouble("ScaleStart", spell.scale);
  particles->AddDouble("ScaleDelta", 0.0);
  particles->AddDouble("Gravity", spell.gravity);
  Section* emitter = s->AddSection("Emitter");
  emitter->AddInt("NumParticles", spell.perSpawn);
  emitter->AddInt("EmitDelay", spell.delay);
  emitter->AddInt("RandDist", 4);
  emitter->AddInt("RandSpeed", 2);
  emitter->AddInt("Movement", spell.emitterMovement);
  emitter->AddDouble("Gravity", 0.0);
  emitter->AddInt("TimeLimit", spell.emitterLife);
  // These keys are the same for every spell; of the rotation keys only RotY below varies, taken
  // from the spell's turn.
  for (const char* key : {"StartRotX", "StartRotY", "StartRotZ", "RotX", "RotZ", "DistX", "DistZ"})
    emitter->AddDouble(key, 0.0);
  emitter->AddDouble("RotY", spell.turn);
  emitter->AddDouble("DistY", 0.0);
}

}  // namespace

bool WriteSpells(const fs::path& folder) {
  const fs::path path = folder / "Data" / "Logic" / "Spells.desc";
  // A folder that can't be made isn't reported here; the write that follows has to show the
  // failure.
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  try {
    std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(path.string()));
    for (const DemoSpell& spell : kSpells) Spell(*archive->root, spell);
    // Write is called inside the try block so that an Exception from it becomes a false result
    // instead of leaving the function.
    archive->Write();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

bool WriteOrbModel(const fs::path& folder) {
  const fs::path path = folder / "Gfx" / "Spells" / "orb.kxo";
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  KX_Material colour{};
  KX_SetMaterialName(&colour, "orb");
  KX_SetMaterialColor(&colour, kOrbColour[0], kOrbColour[1], kOrbColour[2]);
  // The material is registered first because the sprite is built from the value KX_AddMaterial
  // returns.
  KX_Object* orb = KX_AllocSpriteExact(KX_AddMaterial(&colour));
  if (!orb) return false;
  // The result is kept in a variable so that the orb and the materials can be released whether or
  // not saving worked.
  const bool written = KX_SaveKXO(path.string().c_str(), orb, 0) == 1;
  KX_FreeObject(orb);
  // Clears every registered material, not just this one, so a caller's own materials would not
  // outlive this call.
  KX_DeleteAllMaterials();
  return written;
}

}  // namespace demodata
