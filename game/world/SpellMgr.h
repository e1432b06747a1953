// The spell effects: each spell of the level's spell file becomes an engine
// particle type and emitter type (sprites of a texture or copies of a
// model), effects are started at a place on request and handed out as
// handles, and every live effect is stepped and drawn once a frame in a
// render pass of its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "NoCaseLess.h"

class Section;
struct KX_Emitter;
struct KX_Entity;
struct KX_Object;
struct KX_Particle;

// An effect's emitter as its holder keeps it. The engine may end an emitter
// by its time limit and hand the same record to the next effect: the
// generation tells a holder's emitter from whoever has the record now.
struct EffectHandle {
  KX_Emitter* Emitter = nullptr;
  std::uint64_t Generation = 0;
};

class SpellMgr {
 public:
  // The tables' size; the engine's pools hold a few types more.
  static constexpr int kMaxEffects = 16;

  SpellMgr();
  SpellMgr(const SpellMgr&) = delete;
  SpellMgr& operator=(const SpellMgr&) = delete;
  // Frees the particle entities and objects.
  virtual ~SpellMgr();

  void SetEffectFolder(const std::string& folder) { folder_ = folder; }
  const std::string& GetEffectFolder() const { return folder_; }
  // New engine pools for particles and emitters (the old ones and the
  // previous effects' entities and objects freed first), the count back to
  // 0. Every handle given out before goes stale.
  void InitParticles();
  // Builds an effect for each spell section of the archive; false (nothing
  // built) when the file cannot be read.
  bool Load(const std::string& path, bool packed);
  // Builds the spell's effect under the next index; false, with nothing
  // built, for a missing section, one lacking a sub-section, a model that
  // does not load, or when the tables are full.
  bool LoadEffect(const std::string& name, Section* section);
  // Starts an emitter of the spell at the position with the velocity; an
  // empty handle for an unknown spell or a full emitter pool.
  EffectHandle CreateEffect(const std::string& name, const float* position, const float* velocity);
  // The handle's emitter while it is still running for this handle, else null.
  KX_Emitter* Follow(const EffectHandle& handle) const;
  // Gives the handle's emitter back when it is still the holder's; the
  // handle is emptied either way.
  void RemoveEffectEmitter(EffectHandle& handle);
  // The effects' own frame: emitters and particles stepped and drawn.
  void RenderEffects(float frameTime);
  // Frees the entities and objects, empties the map, the count back to 0.
  void FreeEffects();

  // The spell's index, or -1.
  int FindEffect(const std::string& name) const;
  int GetEffectCount() const { return count_; }
  KX_Object* GetParticleObject(int index) const { return InRange(index) ? objects_[index] : nullptr; }
  KX_Entity* GetParticleEntity(int index) const { return InRange(index) ? entities_[index] : nullptr; }
  // The sprite effect's material; -1 for a model effect or none.
  int GetParticleMaterial(int index) const { return InRange(index) ? materials_[index] : -1; }

 private:
  static bool InRange(int index) { return index >= 0 && index < kMaxEffects; }
  void FreeParticleEntities();

  std::map<std::string, int, NoCaseLess> effects_;
  int count_ = 0;
  KX_Object* objects_[kMaxEffects] = {};
  KX_Entity* entities_[kMaxEffects] = {};
  int materials_[kMaxEffects];
  std::string folder_;
  std::vector<std::uint64_t> generations_;  // per emitter pool index: the last hand-out, 0 none
  std::uint64_t lastGeneration_ = 0;
};

// The draw procedure of every effect particle: its spell's entity drawn at it.
void DrawEffectParticle(KX_Particle* particle);

// Gives back the handle's emitter through the program's spell manager.
void RemoveEffectEmitter(EffectHandle& handle);

// The program's spell manager, built before WinMain (GameGlobals.cpp).
extern SpellMgr SpellManager;
