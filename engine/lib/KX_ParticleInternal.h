// Shared by the engine's particles and the characters' particles, whose
// records have the same fields up to the colour keys: the index-linked pool
// operations and the per-particle update steps.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "KX_Entity.h"
#include "KX_Globals.h"
#include "KX_Material.h"
#include "KX_Object.h"

namespace kxpart {

// Particle Flags bits, the same for both kinds.
enum : uint32_t {
  kMovement = 0x1,
  kGravity = 0x2,
  kAlpha = 0x4,
  kSingle = 0x8,
  kTimeLimit = 0x10,
  kAnimation = 0x20,
  kLoop = 0x40,
  kScale = 0x80,
  kDrag = 0x100,
  kProcedure = 0x200,
  kColorCycle = 0x400,
};
inline constexpr int32_t kColorKeys = 8;

// Links count records into one free list in index order.
template <class Record>
void LinkFree(Record* pool, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    pool[i].PoolIndex = uint16_t(i);
    pool[i].Previous = i - 1;
    pool[i].Next = i + 1 < count ? i + 1 : -1;
  }
}

// Takes the free head (marked in use); -1 when none is free.
template <class Record>
int32_t Take(Record* pool, uint8_t* inUse, int32_t& freeHead) {
  const int32_t i = freeHead;
  if (!pool || i < 0) return -1;
  freeHead = pool[i].Next;
  if (freeHead >= 0) pool[freeHead].Previous = -1;
  inUse[i] = 1;
  return i;
}

// Puts the record (already a copy of its type) at the front of the active list.
template <class Record>
void LinkActive(Record* pool, int32_t i, int32_t& activeHead) {
  pool[i].PoolIndex = uint16_t(i);
  pool[i].Previous = -1;
  pool[i].Next = activeHead;
  if (activeHead >= 0) pool[activeHead].Previous = i;
  activeHead = i;
}

// Unlinks an active record and puts it at the front of the free list; false
// for a record that is not active (already free, or past the pool), which
// is left alone, since unlinking it would tie the two lists together.
template <class Record>
bool Release(Record* pool, uint8_t* inUse, int32_t capacity, int32_t i, int32_t& freeHead, int32_t& activeHead) {
  if (!pool || !inUse || i < 0 || i >= capacity || !inUse[i]) return false;
  Record& r = pool[i];
  if (r.Previous >= 0) pool[r.Previous].Next = r.Next;
  else activeHead = r.Next;
  if (r.Next >= 0) pool[r.Next].Previous = r.Previous;
  r.Previous = -1;
  r.Next = freeHead;
  if (freeHead >= 0) pool[freeHead].Previous = i;
  freeHead = i;
  inUse[i] = 0;
  return true;
}

// The material a particle's entity shows (its model's first face's), or null.
inline KX_Material* EntityMaterial(const KX_Entity* entity) {
  if (!entity || !entity->Object || entity->Object->NumSegments < 1) return nullptr;
  const KX_Segment& s = entity->Object->Segments[0];
  if (s.NumFaces < 1 || !s.Faces || !KX_Globals.MaterialTable) return nullptr;
  const int32_t m = s.Faces[0].Material;
  return m < KX_Globals.MaterialCount ? &KX_Globals.MaterialTable[m] : nullptr;
}

// x truncated towards 0, held within the 32-bit range (NaN gives 0).
inline int32_t Trunc(float x) {
#if defined(__SSE__)
  // The processor's truncation gives 0x80000000 for a value it cannot hold;
  // that and 2147483520 (the largest float below 2^31, which the tests below
  // take to the top of the range) go on to them, every other value is done
  // with one test of the result.
  const int32_t t = _mm_cvtt_ss2si(_mm_set_ss(x));
  if (uint32_t(t) + 0x7fffffffu < 0xffffff7fu) return t;
#endif
  if (x > -2147483648.0f && x < 2147483520.0f) return int32_t(x);
  if (!(x == x)) return 0;
  return x > 0 ? 2147483647 : -2147483647 - 1;
}

// The colour keys' colour at the particle's time left: keys run by
// decreasing time and the first one below the time left ends the search;
// when every key is at or above it, the last key holds.
template <class Particle>
void KeyColor(const Particle& p, float* rgb) {
  if (p.TimeLeft <= 0.0f) {
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    return;
  }
  int32_t j = 0;
  while (j < kColorKeys && !(p.KeyTime[j] < p.TimeLeft)) ++j;
  if (j == 0 || j == kColorKeys) {
    j = j ? kColorKeys - 1 : 0;
    rgb[0] = p.KeyRed[j], rgb[1] = p.KeyGreen[j], rgb[2] = p.KeyBlue[j];
    return;
  }
  const float span = p.KeyTime[j - 1] - p.KeyTime[j];
  const float t = span != 0.0f ? (p.TimeLeft - p.KeyTime[j]) / span : 0.0f;
  rgb[0] = p.KeyRed[j - 1] * t + p.KeyRed[j] * (1.0f - t);
  rgb[1] = p.KeyGreen[j - 1] * t + p.KeyGreen[j] * (1.0f - t);
  rgb[2] = p.KeyBlue[j - 1] * t + p.KeyBlue[j] * (1.0f - t);
}

// A particle's steps before it is drawn; false when it dies.
template <bool Elapsed = true, class Particle>
bool Step(Particle& p, float e) {
  // The velocity is worked on in registers: stored parts read back whole
  // would wait for the stores.
  float vx = p.Velocity[0], vy = p.Velocity[1], vz = p.Velocity[2];
  if (p.Flags & kGravity) vy += e * p.Gravity;
  // An update of no time (a reflected pass) must not damp the particle to a
  // stop: the drag factor is per elapsed time.
  if (Elapsed && (p.Flags & kDrag) && e != 0.0f) {
    vx = e * p.Drag * vx;
    vz = e * p.Drag * vz;
  }
  p.Velocity[0] = vx, p.Velocity[1] = vy, p.Velocity[2] = vz;
  if (p.Flags & kMovement) {
    p.Position[0] += e * vx;
    p.Position[1] += e * vy;
    p.Position[2] += e * vz;
  }
  if (p.Flags & kScale) {
    p.Scale += e * p.ScaleChange;
    if (p.Scale <= 0.0f) return false;
  }
  // A negative interval would step without end; it animates as 0 does.
  if ((p.Flags & kAnimation) && p.FrameInterval > 0.0f) {
    p.AnimTimer += e;
    while (p.AnimTimer >= p.FrameInterval) {
      p.AnimTimer -= p.FrameInterval;
      if (p.CurrentFrame >= p.LastFrame) {
        if (!(p.Flags & kLoop)) return false;
        p.CurrentFrame = p.FirstFrame;
      } else {
        ++p.CurrentFrame;
      }
    }
  }
  if ((p.Flags & kProcedure) && p.Procedure) p.Procedure(&p);
  KX_Material* m = EntityMaterial(p.Entity);
  if (p.Flags & kAlpha) {
    const int32_t alpha = int32_t(p.Alpha) + Trunc(float(p.AlphaChange) * e);
    if (alpha < 1) return false;
    p.Alpha = int16_t(alpha > 32767 ? 32767 : alpha);
    if (m) m->Alpha = float(p.Alpha);
  }
  if (m) {
    if (p.Flags & kColorCycle) KeyColor(p, m->Color);
    else m->Color[0] = m->Color[1] = m->Color[2] = 255.0f;
  }
  return true;
}

// Whether a drawn particle retires now; nothing retires in an update of no
// time, so that the main pass still sees it.
template <bool Elapsed = true, class Particle>
bool Retires(Particle& p, float e) {
  if (!Elapsed || e == 0.0f) return false;
  if (p.Flags & kSingle) return true;
  if (p.Flags & kTimeLimit) {
    p.TimeLeft -= e;
    return p.TimeLeft <= 0.0f;
  }
  return false;
}

// Steps, draws and retires one particle the whole way: every feature and
// the entity. Kept out of the list's loop so that the loop stays short.
template <bool Elapsed, class Particle, class Remove>
__attribute__((noinline)) void UpdateWhole(Particle& p, int32_t i, float e, Remove& remove) {
  if (!Step<Elapsed>(p, e)) {
    remove(i);
    return;
  }
  if (p.Entity) {
    KX_PositionEntity(p.Entity, p.Position[0], p.Position[1], p.Position[2]);
    KX_ScaleEntityAbs(p.Entity, p.Scale, p.Scale, p.Scale);
  }
  // A type that was given no draw procedure has nothing to draw.
  if (p.DrawProcedure) p.DrawProcedure(&p);
  if (Retires<Elapsed>(p, e)) remove(i);
}

// The steps of a particle without an entity that the short way takes:
// moving, falling, drag and fading (and any way of ending), the same steps
// as the whole way in the same order, with which of them known when
// compiled. Scaling, animation, its own procedure and colour keys go the
// whole way.
inline constexpr uint32_t kShortSteps = kMovement | kGravity | kAlpha | kDrag;
inline constexpr uint32_t kShortDrag = 0x8;  // kDrag's place in a short key

// A short key: kMovement, kGravity and kAlpha where they are, kDrag as
// kShortDrag.
constexpr uint32_t ShortKey(uint32_t steps) {
  return (steps & (kMovement | kGravity | kAlpha)) | (steps & kDrag ? kShortDrag : 0u);
}

template <uint32_t Key, class Particle, class Remove>
[[gnu::always_inline]] inline void UpdateShort(Particle& p, int32_t i, float e, Remove& remove) {
  // Every field is read before any is written, and each once.
  float vx = p.Velocity[0], vy = p.Velocity[1], vz = p.Velocity[2];
  float px = p.Position[0], py = p.Position[1], pz = p.Position[2];
  if constexpr ((Key & kGravity) != 0) vy += e * p.Gravity;
  if constexpr ((Key & kShortDrag) != 0) {
    const float drag = e * p.Drag;
    vx = drag * vx;
    vz = drag * vz;
  }
  int32_t alpha = 0;
  if constexpr ((Key & kAlpha) != 0) alpha = int32_t(p.Alpha) + Trunc(float(p.AlphaChange) * e);
  if constexpr ((Key & kMovement) != 0) {
    px += e * vx, py += e * vy, pz += e * vz;
    p.Position[0] = px, p.Position[1] = py, p.Position[2] = pz;
  }
  p.Velocity[0] = vx, p.Velocity[1] = vy, p.Velocity[2] = vz;
  if constexpr ((Key & kAlpha) != 0) {
    if (alpha < 1) {
      remove(i);
      return;
    }
    p.Alpha = int16_t(alpha > 32767 ? 32767 : alpha);
  }
  if (p.DrawProcedure) p.DrawProcedure(&p);
  if (Retires(p, e)) remove(i);
}

template <class Particle, class Remove>
void UpdateShortKey(uint32_t key, Particle& p, int32_t i, float e, Remove& remove) {
  switch (key) {
    case 0: return UpdateShort<0>(p, i, e, remove);
    case 1: return UpdateShort<1>(p, i, e, remove);
    case 2: return UpdateShort<2>(p, i, e, remove);
    case 3: return UpdateShort<3>(p, i, e, remove);
    case 4: return UpdateShort<4>(p, i, e, remove);
    case 5: return UpdateShort<5>(p, i, e, remove);
    case 6: return UpdateShort<6>(p, i, e, remove);
    case 7: return UpdateShort<7>(p, i, e, remove);
    case 8: return UpdateShort<8>(p, i, e, remove);
    case 9: return UpdateShort<9>(p, i, e, remove);
    case 10: return UpdateShort<10>(p, i, e, remove);
    case 11: return UpdateShort<11>(p, i, e, remove);
    case 12: return UpdateShort<12>(p, i, e, remove);
    case 13: return UpdateShort<13>(p, i, e, remove);
    case 14: return UpdateShort<14>(p, i, e, remove);
    default: return UpdateShort<15>(p, i, e, remove);
  }
}

// Steps, draws and retires every active particle of the pool, in the order
// of the active list (the next link read before the particle is stepped).
template <class Particle, class Remove>
void UpdateAll(Particle* pool, int32_t activeHead, float e, Remove remove) {
  if (!pool) return;
  // An update of no time (a reflected pass) is rare: all of it the whole way.
  if (e == 0.0f) {
    for (int32_t i = activeHead; i >= 0;) {
      const int32_t next = pool[i].Next;
      UpdateWhole<false>(pool[i], i, e, remove);
      i = next;
    }
    return;
  }
  // Most particles take a few of the steps: with the tests of their flags
  // made once when compiled, the loop runs about a third faster, and much
  // less slower when the processor is shared with another busy thread.
  for (int32_t i = activeHead; i >= 0;) {
    Particle& p = pool[i];
    const int32_t next = p.Next;
    // The steps a particle takes: its flags but for how it ends. The usual
    // spark or puff takes all four and is tested first: the choice through
    // the table costs more when the processor is shared with another busy
    // thread.
    const uint32_t steps = p.Flags & ~(kSingle | kTimeLimit | kLoop);
    if (p.Entity) UpdateWhole<true>(p, i, e, remove);
    else if (steps == kShortSteps) UpdateShort<ShortKey(kShortSteps)>(p, i, e, remove);
    else if (!(steps & ~kShortSteps)) UpdateShortKey(ShortKey(steps), p, i, e, remove);
    else UpdateWhole<true>(p, i, e, remove);
    i = next;
  }
}

}  // namespace kxpart
