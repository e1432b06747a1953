/*
 * Turns each spell section of a spell file into a particle type and an emitter type that share one
 * index, then starts, follows and ends emitters of those types. InitParticles has to run before
 * Load, because it makes the engine pools and restarts the index count that LoadEffect fills from.
 * CreateEffect takes a record from the engine's emitter pool and stamps its index with a
 * generation number, which Follow checks before a handle is trusted with that record again.
 * RenderEffects advances whatever is live, and DrawEffectParticle is the callback through which
 * the particles appear.
 */
#include "SpellMgr.h"

#include <direct.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Exception.h"
#include "IOArchive.h"
#include "KX_Entity.h"
#include "KX_Frame.h"
#include "KX_Globals.h"
#include "KX_Init.h"
#include "KX_KXO.h"
#include "KX_Log.h"
#include "KX_Material.h"
#include "KX_Math.h"
#include "KX_Object.h"
#include "KX_Particle.h"
#include "KX_Screen.h"
#include "KX_Texture.h"
#include "Section.h"

namespace {

// The engine's pools for the effects.
constexpr int32_t kParticles = 5000;
// An effect's index doubles as its type number, so this and kEmitterTypes must not drop below
// kMaxEffects.
constexpr int32_t kParticleTypes = 20;
constexpr int32_t kEmitters = 100;
constexpr int32_t kEmitterTypes = 20;
// A sprite particle's rendering method: a camera-facing, blended quad.
constexpr int32_t kSpriteMethod = 69;
constexpr float kOpaque = 255.0f;
constexpr const char* kParticleEntityName = "particle";

// A key's double as a float; values past the float range are clamped to it.
float Float(const Section* section, const char* key) {
  // The range is tested before the cast because converting a double beyond the float range is
  // undefined. 1e300 becomes FLT_MAX, while a true infinity stays infinite; a NaN fails both tests
  // and passes through the cast.
  const double v = section->GetDouble(key);
  if (v > FLT_MAX) return v == HUGE_VAL ? INFINITY : FLT_MAX;
  if (v < -FLT_MAX) return v == -HUGE_VAL ? -INFINITY : -FLT_MAX;
  return static_cast<float>(v);
}

void Log(const std::string& text) {
  // The text goes in as an argument, not as the format, so a percent sign in a path or spell name
  // is printed as it stands.
  if (KX_Settings.LogEnabled) KX_LogMessage("%s", text.c_str());
}

// Into the effects folder, from the start folder.
void EnterEffectFolder(const std::string& folder) {
  KX_GoStartPath();
  if (!folder.empty()) _chdir(folder.c_str());
}

}  // namespace

SpellMgr::SpellMgr() {
  for (int& m : materials_) m = -1;
}

SpellMgr::~SpellMgr() { FreeEffects(); }

void SpellMgr::FreeParticleEntities() {
  // Walks all the slots instead of the first count_ and nulls what it frees, so a second call
  // finds nothing to free. Each entity goes before the object it was created from.
  for (int i = 0; i < kMaxEffects; ++i) {
    if (entities_[i]) KX_FreeEntity(entities_[i]);
    if (objects_[i]) KX_FreeObject(objects_[i]);
    entities_[i] = nullptr;
    objects_[i] = nullptr;
    materials_[i] = -1;
  }
}

void SpellMgr::InitParticles() {
  // The previous level's effects go with their pools: their particles draw
  // those entities.
  FreeParticleEntities();
  KX_FreeParticles();
  KX_FreeEmitters();
  KX_AllocParticles(kParticles, kParticleTypes);
  KX_AllocEmitters(kEmitters, kEmitterTypes);
  // Sized after the allocation so that it matches the new pool. lastGeneration_ is not reset: if
  // the last hand-out was 7, the next is 8, and no old handle can match it.
  generations_.assign(static_cast<std::size_t>(KX_Globals.EmitterCapacity), 0);
  count_ = 0;
}

void SpellMgr::FreeEffects() {
  FreeParticleEntities();
  effects_.clear();
  count_ = 0;
}

bool SpellMgr::Load(const std::string& path, bool packed) {
  std::unique_ptr<FileIOArchive> archive(packed ? CreateFileIOArchive(path) : CreateTextFileIOArchive(path));
  if (!archive) return false;
  // A level without its spell file goes on without spell effects.
  try {
    archive->Read();
  } catch (const Exception& e) {
    Log(path + ": " + e.message);
    return false;
  }
  if (!archive->root) return false;
  Section::KeyList names;
  archive->root->GetKeyNamesOfType(names, Section::TypeSection);
  // The result is ignored on purpose of the loop: one spell that cannot be built does not stop the
  // rest, and Load still returns true.
  for (const std::string& name : names) LoadEffect(name, archive->root->GetSection(name));
  return true;
}

bool SpellMgr::LoadEffect(const std::string& name, Section* section) {
  if (!section) return false;
  Section* emitter = section->GetSection("Emitter");
  Section* material = section->GetSection("Material");
  Section* particles = section->GetSection("Particles");
  if (!emitter || !material || !particles) return false;
  // The tables hold 16 effects, the engine 20 types: the rest are left out.
  if (count_ >= kMaxEffects) {
    Log("Spell " + name + " left out: no room for more than 16 effects");
    return false;
  }
  // The index is only claimed by ++count_ at the end, so a spell that fails on the way leaves it
  // to the next one.
  const int i = count_;
  const std::string texture = material->GetString("Texture");
  const std::string mesh = material->GetString("Mesh");
  EnterEffectFolder(folder_);

  KX_Object* object = nullptr;
  int materialIndex = -1;
  if (mesh.empty()) {
    KX_SetTextureFormat(0);
    KX_SetTextureStage(0);
    KX_LoadTexture(texture.c_str());
    KX_Material record{};
    KX_SetMaterialMethod(&record, kSpriteMethod);
    record.Color[0] = record.Color[1] = record.Color[2] = kOpaque;
    record.Alpha = kOpaque;
    // The record starts zeroed and the last byte is never written, so a name too long for the
    // field is cut but still terminated.
    std::strncpy(record.Name, texture.c_str(), sizeof record.Name - 1);
    record.Texture = KX_FindTexture(texture.c_str());
    materialIndex = KX_AddMaterial(&record);
    object = KX_AllocSprite(materialIndex);
  } else {
    object = KX_LoadKXO(mesh.c_str(), 0);
  }
  KX_Entity* entity = object ? KX_CreateEntity(object, kParticleEntityName) : nullptr;
  // Done before the failure check, so both outcomes leave the start folder current.
  KX_GoStartPath();
  if (!entity) {
    // No particle to draw: the spell is left out.
    if (object) KX_FreeObject(object);
    Log("Spell " + name + " left out: its particle " + (mesh.empty() ? texture : mesh) + " was not made");
    return false;
  }
  objects_[i] = object;
  entities_[i] = entity;
  materials_[i] = materialIndex;

  // Initialization comes before the setters, which would otherwise be overwritten. Keys guarded by
  // HasKey keep the initialized setting when absent; the others are passed on whatever the section
  // returns.
  KX_InitializeParticleType(i);
  if (particles->HasKey("TimeLimit")) KX_SetParticleTimeLimit(i, particles->GetInt("TimeLimit"));
  KX_SetParticleMovement(i, particles->GetInt("Movement"));
  if (particles->HasKey("AlphaStart"))
    KX_SetParticleAlpha(i, static_cast<int16_t>(particles->GetInt("AlphaStart")),
                        static_cast<int16_t>(particles->GetInt("AlphaDelta")));
  if (particles->HasKey("ScaleStart"))
    KX_SetParticleScale(i, Float(particles, "ScaleStart"), Float(particles, "ScaleDelta"));
  KX_SetParticleGravity(i, Float(particles, "Gravity"));
  KX_SetParticleEntity(i, entity);
  KX_SetParticleDrawProc(i, DrawEffectParticle);
  if (particles->HasKey("Drag")) KX_SetParticleDrag(i, Float(particles, "Drag"));

  KX_InitializeEmitterType(i);
  KX_SetEmitterParticleType(i, i);
  if (emitter->HasKey("NumParticles"))
    KX_SetEmitterNumParticles(i, static_cast<uint16_t>(emitter->GetInt("NumParticles")));
  KX_SetEmitterDelay(i, static_cast<int16_t>(emitter->GetInt("EmitDelay")));
  if (emitter->HasKey("RandDist")) KX_SetEmitterRandomDistance(i, emitter->GetInt("RandDist"));
  if (emitter->HasKey("RandSpeed")) KX_SetEmitterRandomVelocity(i, emitter->GetInt("RandSpeed"));
  KX_SetEmitterMovement(i, emitter->GetInt("Movement"));
  KX_SetEmitterGravity(i, Float(emitter, "Gravity"));
  if (emitter->HasKey("TimeLimit")) KX_SetEmitterTimeLimit(i, emitter->GetInt("TimeLimit"));
  KX_Matrix base, turn;
  KX_MatrixRotate(base, Float(emitter, "StartRotX"), Float(emitter, "StartRotY"), Float(emitter, "StartRotZ"));
  KX_MatrixRotate(turn, Float(emitter, "RotX"), Float(emitter, "RotY"), Float(emitter, "RotZ"));
  const float distance[3] = {Float(emitter, "DistX"), Float(emitter, "DistY"), Float(emitter, "DistZ")};
  KX_SetEmitterRotation(i, base, turn, distance);

  // Names differing only in case are one key: a later "FIRE" takes over the entry of "Fire", whose
  // earlier index stays occupied.
  effects_[name] = i;
  ++count_;
  return true;
}

int SpellMgr::FindEffect(const std::string& name) const {
  const auto it = effects_.find(name);
  return it == effects_.end() ? -1 : it->second;
}

EffectHandle SpellMgr::CreateEffect(const std::string& name, const float* position, const float* velocity) {
  const int type = FindEffect(name);
  // An index not built again since the pools were made names no type.
  if (type < 0 || type >= count_ || !position || !velocity) return {};
  const KX_GlobalsRecord& g = KX_Globals;
  if (!g.EmitterPool || g.EmittersInUse >= g.EmitterCapacity || g.FreeEmitterHead < 0 ||
      g.FreeEmitterHead >= g.EmitterCapacity)
    return {};
  // KX_CreateEmitter's result is not used here, so the record is identified by reading the free
  // list's head before the call and confirmed by the active check after it.
  const int32_t index = g.FreeEmitterHead;
  KX_CreateEmitter(type, position[0], position[1], position[2], velocity[0], velocity[1], velocity[2]);
  if (!KX_IsEmitterActive(index)) return {};
  if (generations_.size() != static_cast<std::size_t>(g.EmitterCapacity))
    generations_.assign(static_cast<std::size_t>(g.EmitterCapacity), 0);
  // Incremented before use, so the first hand-out is 1 and 0 can mean none.
  generations_[static_cast<std::size_t>(index)] = ++lastGeneration_;
  return EffectHandle{&g.EmitterPool[index], lastGeneration_};
}

KX_Emitter* SpellMgr::Follow(const EffectHandle& handle) const {
  const KX_GlobalsRecord& g = KX_Globals;
  if (!handle.Emitter || !g.EmitterPool) return nullptr;
  // A handle from freed pools points nowhere in the pool of now.
  const auto at = reinterpret_cast<std::uintptr_t>(handle.Emitter);
  // Addresses are compared as integers because the handle may point into another allocation. With
  // records of 100 bytes and a pool at 1000, address 1200 gives index 2, while 1250 leaves a
  // remainder and is refused.
  const auto first = reinterpret_cast<std::uintptr_t>(g.EmitterPool);
  if (at < first || (at - first) % sizeof(KX_Emitter) != 0) return nullptr;
  const std::size_t index = (at - first) / sizeof(KX_Emitter);
  if (index >= generations_.size() || index >= static_cast<std::size_t>(g.EmitterCapacity)) return nullptr;
  // Both tests are needed: an emitter ended by the engine keeps its generation here, and a reused
  // record is active under a newer one.
  if (generations_[index] != handle.Generation || !KX_IsEmitterActive(static_cast<int32_t>(index))) return nullptr;
  return &g.EmitterPool[index];
}

void SpellMgr::RemoveEffectEmitter(EffectHandle& handle) {
  if (KX_Emitter* emitter = Follow(handle)) {
    emitter->SpawnTimer = 0.0f;
    emitter->Delay = 1.0f;
    emitter->LifeLeft = 0.0f;
    // Clearing the entry also makes other copies of this handle go stale at once, not just the one
    // passed in.
    generations_[emitter->PoolIndex] = 0;
    KX_RemoveEmitter(emitter->PoolIndex);
  }
  handle = {};
}

void SpellMgr::RenderEffects(float frameTime) {
  KX_OpenScreen(1);
  KX_NewFrame();
  // Both updates advance by the same frameTime, so a second call within a frame would run the
  // effects at double speed.
  KX_UpdateEmitters(frameTime);
  KX_UpdateParticles(frameTime);
  KX_RenderFrame();
}

void DrawEffectParticle(KX_Particle* particle) {
  if (!particle || !particle->Entity) return;
  // Particles of one type share a single entity, so it has to be transformed again immediately
  // before each render.
  KX_TransformEntity(particle->Entity);
  KX_RenderEntity(particle->Entity);
}

void RemoveEffectEmitter(EffectHandle& handle) { SpellManager.RemoveEffectEmitter(handle); }
