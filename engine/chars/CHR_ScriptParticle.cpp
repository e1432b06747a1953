// The particle-file reader: material, model and entity slots, particle types
// and emitter types of a layer's new particle system, keyword by keyword.
// Lines that name a slot or type out of range, that come before the system
// exists, or whose arguments do not read are ignored and logged; the rest of
// the file still counts.
#include <cstring>

#include "CHR_CharacterInternal.h"
#include "CHR_Particle.h"
#include "KX_Entity.h"
#include "KX_KXO.h"
#include "KX_Log.h"
#include "KX_Material.h"
#include "KX_Object.h"
#include "KX_Texture.h"

namespace {

// Stands in as a procedure that does nothing, for EMITTER_COLLISION_PROC 0.
void NoProcedure(CHR_Emitter*) {}

// Carries the selections and half-built settings from line to line. A file has to give
// MAX_PARTICLE_TYPES, then MAX_EMITTER_TYPES, which creates the system; after that it selects a
// slot, particle type or emitter type, and the lines that follow fill the selected one.
struct ParticleReader {
  const char* file;
  // Belongs to the layer once created, so the reader does not free it. While null, the lines that
  // need a system are refused.
  CHR_ParticleSystem* system = nullptr;
  int32_t particleCount = 0;
  int32_t particle = -1;  // selected type, slot; -1 = none
  int32_t emitter = -1;
  int32_t slot = -1;
  // One template for all texture slots: method and name stay in force for later slots until a line
  // changes them.
  KX_Material material{};
  // Filled by the rotation lines and copied into an emitter type only by
  // EMITTER_ROTATION_DISTANCE.
  KX_Matrix base, angular;

  explicit ParticleReader(const char* name) : file(name) {
    std::strcpy(material.Name, "");
    material.Method = 69;
    material.Color[0] = material.Color[1] = material.Color[2] = 255.0f;
    material.Alpha = 255.0f;
    // Both start as identity so that EMITTER_ROTATION_DISTANCE copies valid matrices even when no
    // rotation line came before it.
    KX_MatrixIdentity(base);
    KX_MatrixIdentity(angular);
  }

  void Ignore(const char* line, const char* why) const {
    KX_LOG("Particle file %s: line \"%s\" ignored: %s", file, line, why);
  }

  // Null means the reason is already logged and the caller just returns. The index needs no upper
  // check here, since PARTICLE_NUMBER stores only numbers in range or -1.
  CHR_ParticleType* Particle(const char* line) {
    if (!system) return Ignore(line, "no particle system yet"), nullptr;
    if (particle < 0) return Ignore(line, "no particle type selected"), nullptr;
    return &system->ParticleTypes[particle];
  }
  CHR_EmitterType* Emitter(const char* line) {
    if (!system) return Ignore(line, "no particle system yet"), nullptr;
    if (emitter < 0) return Ignore(line, "no emitter type selected"), nullptr;
    return &system->EmitterTypes[emitter];
  }
  // The selected slot when it has no model yet.
  bool FreeSlot(const char* line) {
    if (!system) return Ignore(line, "no particle system yet"), false;
    if (slot < 0) return Ignore(line, "no entity slot selected"), false;
    // Refusing a filled slot keeps its model and entity pointers from being overwritten while
    // particle types may already point to the entity.
    if (system->Models[slot]) return Ignore(line, "the slot is filled already"), false;
    return true;
  }

  void Read(const char* line, CHR_CharacterLayer& layer);
  void Texture(const char* line, const char* name);
  void Mesh(const char* line, const char* model, const char* materialName);
};

void ParticleReader::Texture(const char* line, const char* name) {
  // Tested before anything is loaded, so a refused line costs no texture or material.
  if (!FreeSlot(line)) return;
  KX_SetTextureFormat(0);
  KX_SetTextureStage(0);
  const int32_t texture = KX_LoadTexture(name);
  if (texture < 0) {
    KX_FatalError("Cannot open particle texture", name);
    return;
  }
  material.Texture = texture;
  // Adds the template as it stands now, so PARTICLE_MATERIAL_METHOD and PARTICLE_MATERIAL_NAME
  // must precede the texture line.
  const int32_t index = KX_AddMaterial(&material);
  if (index < 0) return Ignore(line, "the material table is full");
  KX_Object* model = KX_AllocSprite(index);
  KX_Entity* entity = model ? KX_CreateEntity(model, "particle") : nullptr;
  if (!entity) {
    KX_FreeObject(model);
    return Ignore(line, "out of memory");
  }
  // The three tables are written together, after every step has succeeded; FreeSlot can then judge
  // the whole slot by its model alone.
  system->Materials[slot] = index;
  system->Models[slot] = model;
  system->Entities[slot] = entity;
}

// The parameter hides the member of the same name: here file is the mesh, while Ignore still logs
// the particle file.
void ParticleReader::Mesh(const char* line, const char* file, const char* materialName) {
  if (!FreeSlot(line)) return;
  KX_Object* model = KX_LoadKXO(file, 0);
  if (!model) {
    KX_FatalError("Cannot load kxo file", file);
    return;
  }
  KX_Entity* entity = KX_CreateEntity(model, "particle");
  if (!entity) {
    KX_FreeObject(model);
    return Ignore(line, "out of memory");
  }
  int32_t index = KX_FindMaterial(materialName);
  // An unknown material name is not an error; the mesh falls back to material 0.
  if (index < 0) index = 0;
  // Our entities carry no material of their own: the model's faces take it.
  KX_SetObjectMaterial(model, index);
  system->Materials[slot] = index;
  system->Models[slot] = model;
  system->Entities[slot] = entity;
}

// Arguments go into locals before anything is stored, so a line with missing ones changes nothing.
// Keywords handled in the first chain must stay ahead of the two prefix tests, which would
// otherwise catch PARTICLE_NUMBER or EMITTER_NUMBER and drop them silently.
void ParticleReader::Read(const char* line, CHR_CharacterLayer& layer) {
  char keyword[CHR_LINE_SIZE];
  CHR_ScriptKeyword(line, keyword);
  if (!keyword[0]) return;
  auto is = [&](const char* k) { return std::strcmp(keyword, k) == 0; };
  CHR_ScriptArgs args(line);
  int32_t a = 0, b = 0, c = 0, d = 0;
  float f[5] = {};
  char word[CHR_LINE_SIZE], word2[CHR_LINE_SIZE];
  auto bad = [&]() { Ignore(line, args.LongWord() ? "a name too long" : "arguments missing"); };

  if (is("MAX_PARTICLE_TYPES")) {
    if (!args.Int(a)) return bad();
    if (system) return Ignore(line, "the particle system exists already");
    if (a < 0 || a > CHR_MAX_PARTICLE_TYPES) return Ignore(line, "count out of range");
    // Only remembered until MAX_EMITTER_TYPES allocates both arrays. If that line comes first, the
    // system gets 0 particle types and this one is refused.
    particleCount = a;
  } else if (is("MAX_EMITTER_TYPES")) {
    if (!args.Int(a)) return bad();
    if (system) return Ignore(line, "the particle system exists already");
    if (a < 0 || a > CHR_MAX_EMITTER_TYPES) return Ignore(line, "count out of range");
    // Allocated before the layer's old system is freed, so running out of memory leaves the layer
    // with the one it had.
    system = CHR_AllocParticleSystem(a, particleCount);
    if (!system) return Ignore(line, "out of memory");
    // A layer read twice keeps only the newest system.
    CHR_FreeParticleSystem(layer.ParticleSystem);
    layer.ParticleSystem = system;
    CHR_SetActiveParticleSystem(system);
  } else if (is("PARTICLE_MATERIAL_ENTITY")) {
    if (!args.Int(a)) return bad();
    // A bad number deselects, so the texture or mesh lines after it are refused instead of landing
    // in the previous slot.
    slot = a >= 0 && a < CHR_PARTICLE_SLOTS ? a : -1;
    if (slot < 0) Ignore(line, "entity slot out of range");
  } else if (is("PARTICLE_MATERIAL_TYPE")) {
    // Read and not used.
  } else if (is("PARTICLE_MATERIAL_METHOD")) {
    if (!args.Int(a)) return bad();
    if (a < 0 || a > 255) return Ignore(line, "no such rendering method");
    material.Method = a;
  } else if (is("PARTICLE_MATERIAL_NAME")) {
    // Limited to the size of the material's name field, not of word, so that the strcpy below
    // fits.
    if (!args.Word(word, KX_MATERIAL_NAME_SIZE)) return bad();
    std::strcpy(material.Name, word);
  } else if (is("PARTICLE_MATERIAL_TEXTURE")) {
    if (!args.Word(word, sizeof word)) return bad();
    Texture(line, word);
  } else if (is("PARTICLE_MATERIAL_MESH")) {
    if (!args.Word(word, sizeof word) || !args.Word(word2, KX_MATERIAL_NAME_SIZE)) return bad();
    Mesh(line, word, word2);
  } else if (is("PARTICLE_NUMBER")) {
    if (!args.Int(a)) return bad();
    if (!system) return Ignore(line, "no particle system yet");
    particle = a >= 0 && a < system->NumParticleTypes ? a : -1;
    if (particle < 0) return Ignore(line, "particle type out of range");
    CHR_ParticleType& p = system->ParticleTypes[particle];
    // Selecting a type also resets it, so this line must come before the type's other lines.
    // Selecting it a second time drops the flags set so far, while most values stay.
    p.Flags = 0;
    p.StartScale = 1.0f;
  } else if (is("EMITTER_NUMBER")) {
    if (!args.Int(a)) return bad();
    if (!system) return Ignore(line, "no particle system yet");
    emitter = a >= 0 && a < system->NumEmitterTypes ? a : -1;
    if (emitter < 0) return Ignore(line, "emitter type out of range");
    CHR_EmitterType& e = system->EmitterTypes[emitter];
    // Defaults for an emitter type that gives no count or delay. As with particle types, selecting
    // it again clears its flags.
    e.Flags = 0;
    e.ParticlesPerSpawn = 1;
    e.Delay = 1.0f;
    e.SpawnTimer = 0.0f;
  } else if (std::strncmp(keyword, "PARTICLE_", 9) == 0) {
    CHR_ParticleType* p = nullptr;
    if (is("PARTICLE_ALPHA")) {
      if (!args.Int(a) || !args.Int(b)) return bad();
      if (!(p = Particle(line))) return;
      p->StartAlpha = uint16_t(a);
      // Signed, unlike the start value, so that alpha can fall: "PARTICLE_ALPHA 255 -5" stores 255
      // and -5.
      p->AlphaChange = int16_t(b);
      p->Flags |= CHR_PARTICLE_ALPHA;
    } else if (is("PARTICLE_SCALE")) {
      if (!args.Float(f[0]) || !args.Float(f[1])) return bad();
      if (!(p = Particle(line))) return;
      p->StartScale = f[0];
      p->ScaleChange = f[1];
      p->Flags |= CHR_PARTICLE_SCALE;
    } else if (is("PARTICLE_MATERIAL")) {
      if (!args.Int(a)) return bad();
      if (!(p = Particle(line))) return;
      if (a < 0 || a >= CHR_PARTICLE_SLOTS) return Ignore(line, "entity slot out of range");
      // Copies the pointer the slot holds at this moment, so the slot's texture or mesh line must
      // come earlier in the file. The slot is the line's own number, not the selected one.
      p->Entity = system->Entities[a];
      p->DrawProcedure = CHR_DrawParticle;
    } else if (is("PARTICLE_TIME_LIMIT")) {
      if (!args.Int(a)) return bad();
      if (!(p = Particle(line))) return;
      // Limits below 2 become the single flag and leave LifeTime alone: 1 sets
      // CHR_PARTICLE_SINGLE, 30 stores LifeTime 30 with CHR_PARTICLE_TIME_LIMIT.
      if (a < 2) {
        p->Flags |= CHR_PARTICLE_SINGLE;
      } else {
        p->LifeTime = int16_t(a);
        p->Flags |= CHR_PARTICLE_TIME_LIMIT;
      }
    } else if (is("PARTICLE_COLOR_CYCLE")) {
      if (!args.Int(a)) return bad();
      if (!(p = Particle(line))) return;
      p->ColorCount = a;
      p->Flags |= CHR_PARTICLE_COLOR_CYCLE;
    } else if (is("PARTICLE_COLOR")) {
      if (!args.Int(a) || !args.Int(b) || !args.Int(c) || !args.Int(d) || !args.Float(f[0])) return bad();
      if (!(p = Particle(line))) return;
      if (a < 0 || a >= CHR_COLOR_KEYS) return Ignore(line, "colour key out of range");
      p->KeyRed[a] = uint8_t(b);
      p->KeyGreen[a] = uint8_t(c);
      p->KeyBlue[a] = uint8_t(d);
      p->KeyTime[a] = f[0];
    } else if (is("PARTICLE_MOVEMENT")) {
      if (!args.Int(a)) return bad();
      if (!(p = Particle(line))) return;
      // 0 does not clear the flag; only selecting the type again does. The loop flag of
      // PARTICLE_ANIMATION works the same way.
      if (a) p->Flags |= CHR_PARTICLE_MOVEMENT;
    } else if (is("PARTICLE_GRAVITY")) {
      if (!args.Float(f[0])) return bad();
      if (!(p = Particle(line))) return;
      p->Gravity = f[0];
      p->Flags |= CHR_PARTICLE_GRAVITY;
    } else if (is("PARTICLE_DRAG")) {
      if (!args.Float(f[0])) return bad();
      if (!(p = Particle(line))) return;
      p->Drag = f[0];
      p->Flags |= CHR_PARTICLE_DRAG;
    } else if (is("PARTICLE_ANIMATION")) {
      if (!args.Int(a) || !args.Int(b) || !args.Int(c) || !args.Int(d)) return bad();
      if (!(p = Particle(line))) return;
      p->FirstFrame = uint16_t(a);
      p->LastFrame = uint16_t(b);
      p->FrameInterval = float(c);
      if (d) p->Flags |= CHR_PARTICLE_LOOP;
      p->Flags |= CHR_PARTICLE_ANIMATION;
    }
  } else if (std::strncmp(keyword, "EMITTER_", 8) == 0) {
    CHR_EmitterType* e = nullptr;
    if (is("EMITTER_MOVEMENT")) {
      if (!args.Int(a)) return bad();
      if (!(e = Emitter(line))) return;
      if (a) e->Flags |= CHR_EMITTER_MOVEMENT;
    } else if (is("EMITTER_TIME_LIMIT")) {
      if (!args.Int(a)) return bad();
      if (!(e = Emitter(line))) return;
      // The same split as for particles: below 2 the emitter is one-shot and TimeLimit is not
      // written.
      if (a < 2) {
        e->Flags |= CHR_EMITTER_ONE_SHOT;
      } else {
        e->TimeLimit = int16_t(a);
        e->Flags |= CHR_EMITTER_TIME_LIMIT;
      }
    } else if (is("EMITTER_DELAY")) {
      if (!args.Int(a)) return bad();
      if (!(e = Emitter(line))) return;
      const float delay = float(int16_t(a));
      // Never below 1: a delay of 0 or -5 is stored as 1.
      e->Delay = delay < 1.0f ? 1.0f : delay;
    } else if (is("EMITTER_PARTICLE_TYPE")) {
      if (!args.Int(a)) return bad();
      if (!(e = Emitter(line))) return;
      if (a < 0 || a >= system->NumParticleTypes) return Ignore(line, "particle type out of range");
      // Points into the system's own array, which stays in place because a second
      // MAX_EMITTER_TYPES is refused. The particle type may be described later in the file.
      e->ParticleType = &system->ParticleTypes[a];
    } else if (is("EMITTER_BASE_ROTATION") || is("EMITTER_ANGULAR_ROTATION")) {
      if (!args.Float(f[0]) || !args.Float(f[1]) || !args.Float(f[2])) return bad();
      // Works on the reader's matrices and needs no selected emitter.
      KX_MatrixRotate(is("EMITTER_BASE_ROTATION") ? base : angular, f[0], f[1], f[2]);
    } else if (is("EMITTER_ROTATION_DISTANCE")) {
      if (!args.Float(f[0]) || !args.Float(f[1]) || !args.Float(f[2])) return bad();
      if (!(e = Emitter(line))) return;
      // The rotation lines must come before this one. The matrices are not reset afterwards, so
      // the next emitter type starts from them too.
      std::memcpy(e->BaseRotation, base, sizeof base);
      std::memcpy(e->AngularRotation, angular, sizeof angular);
      std::memcpy(e->RotationDistance, f, sizeof e->RotationDistance);
      e->Flags |= CHR_EMITTER_ROTATION;
    } else if (is("EMITTER_RANDOM_DISTANCE")) {
      if (!args.Int(a)) return bad();
      if (!(e = Emitter(line))) return;
      e->RandomDistance = a;
      e->Flags |= CHR_EMITTER_RANDOM_DISTANCE;
    } else if (is("EMITTER_RANDOM_VELOCITY")) {
      if (!args.Int(a)) return bad();
      if (!(e = Emitter(line))) return;
      e->RandomVelocity = a;
      e->Flags |= CHR_EMITTER_RANDOM_VELOCITY;
    } else if (is("EMITTER_SPRAY")) {
      for (float& v : f)
        if (!args.Float(v)) return bad();
      if (!(e = Emitter(line))) return;
      // The first values are the angles, the last two spread and speed: "EMITTER_SPRAY 0 90 0 15
      // 2" gives spread 15 and speed 2.
      std::memcpy(e->SprayAngles, f, sizeof e->SprayAngles);
      e->SpraySpread = f[3];
      e->SpraySpeed = f[4];
      e->Flags |= CHR_EMITTER_SPRAY;
    } else if (is("EMITTER_NUM_PARTICLES")) {
      if (!args.Int(a)) return bad();
      if (!(e = Emitter(line))) return;
      e->ParticlesPerSpawn = int16_t(a);
    } else if (is("EMITTER_BOUNCE")) {
      if (!args.Float(f[0]) || !args.Int(a)) return bad();
      if (!(e = Emitter(line))) return;
      // Only the middle component takes the line's factor: "EMITTER_BOUNCE 0.5 3" stores 1, 0.5, 1
      // and a count of 3.
      e->Bounce[0] = 1.0f, e->Bounce[1] = f[0], e->Bounce[2] = 1.0f;
      e->BounceCount = uint16_t(a);
      e->Flags |= CHR_EMITTER_BOUNCE;
    } else if (is("EMITTER_GRAVITY")) {
      if (!args.Float(f[0])) return bad();
      if (!(e = Emitter(line))) return;
      e->Gravity = f[0];
      e->Flags |= CHR_EMITTER_GRAVITY;
    } else if (is("EMITTER_COLLISION_PROC")) {
      if (!args.Int(a)) return bad();
      if (!(e = Emitter(line))) return;
      // Other numbers leave the emitter as it is, with no log line.
      if (a == 0) {
        e->Procedure = NoProcedure;
        e->Flags |= CHR_EMITTER_PROCEDURE;
      }
    }
  }
}

}  // namespace

void CHR_ReadParticleTypes(int32_t type, int32_t layer, const char* fileName) {
  if (!fileName || !CharacterTypes || type < 0 || type >= NumCharacterTypes) return;
  CHR_CharacterType& t = CharacterTypes[type];
  if (!t.Layers || layer < 0 || layer >= t.NumLayers) return;
  KXLIB_File* file = KXLIB_fopen(fileName);
  if (!file) return;
  KX_SetTextureFormat(1);
  ParticleReader reader(fileName);
  // The layer goes in by reference, because MAX_EMITTER_TYPES replaces its particle system.
  CHR_ForEachScriptLine(file, file->Size, [&](const char* line) { reader.Read(line, t.Layers[layer]); });
  // Set after the last line whatever the file held, since each texture line that finds a free slot
  // changes the format as well.
  KX_SetTextureFormat(11);
  // Still null when no MAX_EMITTER_TYPES line succeeded; the layer then keeps the system it had
  // before.
  if (!reader.system)
    KX_FatalError("Particle System file parsed correctly.  Try adding a blank line to the end.", fileName);
  KXLIB_fclose(file);
}
