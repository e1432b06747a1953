// Seeds for the spell file target: the demo's spells (DemoContent.h) in the
// text and the packed form, and one spell of every optional key, written by
// the game's archive writer.
#include <memory>
#include <string>

#include "../../tools/demodata/DemoContent.h"
#include "IOArchive.h"
#include "fuzz_input.h"

namespace {

// Builds one spell as a section of root with Material, Particles and Emitter below it. The
// sections belong to the archive's tree, so the pointers here are only used for filling and
// nothing is freed.
void Spell(Section& root, const demodata::DemoSpell& spell, bool everyKey) {
  Section* s = root.AddSection(spell.name);
  Section* material = s->AddSection("Material");
  material->AddString("Texture", spell.texture);
  material->AddString("Mesh", spell.mesh);
  Section* particles = s->AddSection("Particles");
  particles->AddInt("TimeLimit", spell.particleLife);
  particles->AddInt("Movement", 1);
  particles->AddDouble("Gravity", spell.gravity);
  Section* emitter = s->AddSection("Emitter");
  emitter->AddInt("EmitDelay", spell.delay);
  emitter->AddInt("Movement", 1);
  emitter->AddDouble("Gravity", 0.0);
  emitter->AddDouble("RotY", spell.turn);
  // A plain spell ends here, so its Particles section has just three keys and its Emitter four.
  // The keys below must stay after this return, or the plain seeds would no longer show a reader
  // files that lack them.
  if (!everyKey) return;
  particles->AddInt("AlphaStart", 255);
  particles->AddInt("AlphaDelta", -8);
  particles->AddDouble("ScaleStart", spell.scale);
  particles->AddDouble("ScaleDelta", 0.1);
  particles->AddDouble("Drag", 0.9);
  emitter->AddInt("NumParticles", spell.perSpawn);
  emitter->AddInt("RandDist", 3);
  emitter->AddInt("RandSpeed", 2);
  emitter->AddInt("TimeLimit", spell.emitterLife);
  emitter->AddDouble("DistX", 5.0);
}

// Builds the tree anew for each form, so name.txt and name.bin hold the same spells.
void Save(const std::string& name, bool everyKey) {
  for (bool packed : {false, true}) {
    std::unique_ptr<FileIOArchive> archive(packed ? CreateFileIOArchive(name + ".bin")
                                                  : CreateTextFileIOArchive(name + ".txt"));
    for (const demodata::DemoSpell& spell : demodata::kSpells) Spell(*archive->root, spell, everyKey);
    archive->Write();
  }
}

}  // namespace

// Gives four seeds, demo and plain, each as .txt and .bin.
void KxFuzzMakeSeeds() {
  Save("demo", true);
  Save("plain", false);
}
