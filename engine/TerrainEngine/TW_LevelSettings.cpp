// The first pass over the level project file: settings into LevelInfo, one
// blank instance per placed object.
#include <cstring>
#include <initializer_list>

#include "KX_Log.h"
#include "KX_LogInternal.h"
#include "OM_ObjectManager.h"
#include "TW_Engine.h"
#include "TW_LevelFileInternal.h"
#include "TW_LevelInfo.h"

namespace {

// Walks the chunks of a level's terrain.lvl once and stores their settings in LevelInfo.
// TW_LoadLevelInfo passes each id to ReadChunk, which takes the chunk's payload and gives it to a
// reader that pulls the fields out in stored order, so the order of reads is the file format.
// Entity chunks share one piece of state, Terrain_Globals.LoaderInstance: an instance chunk
// appends a blank entity and makes it current, and the entity chunks after it fill that one. Ids
// the pass does not read are skipped by the length in their header.
constexpr const char* kPass = "TW_LoadLevelInfo";
constexpr int32_t kDefaultViewRange = 20;
constexpr float kDefaultStoredFloat = 50.0f;
constexpr float kZeroStoredFloat = 5.0f;
// Both new instances and the level file's own are seen outdoors and indoors.
constexpr uint8_t kNewInstanceFlags2 = OM_VISIBLE_OUTDOORS | OM_VISIBLE_INDOORS;

// Runs before the first chunk, so a file without the wave or 2601 chunk still ends up with these
// values, and one that has them overwrites them. The wave phases are in no chunk read here; this
// is where the load zeroes them.
void SetDefaults(TW_LevelInfoRecord& li) {
  li.WaveAmplitude[0] = li.WaveAmplitude[1] = 5.0f;
  li.WaveFrequency[0] = li.WaveFrequency[1] = 0.001f;
  li.WaveSpeed[0] = li.WaveSpeed[1] = 0.01f;
  li.WavePhase[0] = li.WavePhase[1] = 0.0f;
  li.StoredFloat2601 = kDefaultStoredFloat;
}

// TW_LoadTerrain later packs the three colour bytes into FogColor and turns fog on when bit 0 of
// FogFlags is set.
void ReadFog(TW_LevelFields f, TW_LevelInfoRecord& li) {
  f.U32(li.FogFlags);
  f.F32(li.FogStart);
  f.F32(li.FogEnd);
  f.U8(li.FogRed);
  f.U8(li.FogGreen);
  f.U8(li.FogBlue);
  f.U32(li.FogStored[0]);
  f.U32(li.FogStored[1]);
}

void ReadWater(TW_LevelFields f, TW_LevelInfoRecord& li) {
  f.U32(li.BumpWaterWish);
  f.F32(li.WaterHeight);
  f.F32(li.WaterScale);
  f.F32(li.WaterOffsetU);
  f.F32(li.WaterOffsetV);
  f.F32(li.WaterScrollSpeed);
  f.F32(li.WaterStored);
  f.F32(li.WaterAlpha);
  f.Text(li.BumpWaterModel, 128);
  f.Text(li.PlainWaterModel, 128);
}

// The two offsets must be read even though they are zeroed at the end: the speeds, alpha and names
// behind them are found by position alone.
void ReadSky(TW_LevelFields f, TW_LevelInfoRecord& li) {
  f.F32(li.SkyPlaneHeight);
  f.F32(li.SkyPlaneScale);
  f.F32(li.SkyDomeScale);
  f.F32(li.SkyOffsetU);
  f.F32(li.SkyOffsetV);
  f.F32(li.SkySpeedU);
  f.F32(li.SkySpeedV);
  f.F32(li.SkyPlaneAlpha);
  f.Text(li.SkyDomeModelName, 128);
  f.Text(li.SkyPlaneModelName, 128);
  // The sky starts unscrolled whatever the file says.
  li.SkyOffsetU = li.SkyOffsetV = 0.0f;
}

// Each entry takes 1 + 32 + 32 + 4 + 4 + 8 = 81 bytes in the payload. The first read that fails
// ends the whole table, and TableWord then keeps its earlier value.
void ReadTable(TW_LevelFields f, TW_LevelInfoRecord& li) {
  for (TW_LevelTableEntry& e : li.Table) {
    // The second name and the last two words of each entry are not kept.
    if (!(f.U8(e.Byte) && f.Text(e.Name, 32) && f.Skip(32) && f.U32(e.Words[0]) && f.U32(e.Words[1]) &&
          f.Skip(8)))
      return;
  }
  f.U32(li.TableWord);
}

void ReadFlares(TW_LevelFields f, TW_LevelInfoRecord& li) {
  TW_LensFlares& flares = li.Flares;
  if (!(f.F32(flares.SunOffset[0]) && f.F32(flares.SunOffset[1]) && f.F32(flares.SunOffset[2]))) return;
  int32_t count = 0;
  // Count ends one past the last slot with a texture name, not at the number of names: names in
  // slots 0 and 2 alone give 3, with an empty slot 1 inside the range. A failed read stops the
  // loop, but the slots before it still count.
  for (int32_t i = 0; i < TW_MAX_FLARES; ++i) {
    if (!(f.Text(flares.TextureNames[i], 32) && f.F32(flares.LinePositions[i]) && f.F32(flares.Sizes[i]))) break;
    if (flares.TextureNames[i][0]) count = i + 1;
  }
  flares.Count = count;
  f.U8(flares.On);
}

void ReadWaves(TW_LevelFields f, TW_LevelInfoRecord& li) {
  f.F32(li.WaveAmplitude[0]);
  f.F32(li.WaveFrequency[0]);
  f.F32(li.WaveSpeed[0]);
  f.F32(li.WaveAmplitude[1]);
  f.F32(li.WaveFrequency[1]);
  f.F32(li.WaveSpeed[1]);
}

// Writes straight into the world camera instead of LevelInfo, so the camera has to exist before
// the level is loaded. Neither distance is changed unless both were read.
void ReadClipping(TW_LevelFields f) {
  float nearDistance = 0, farDistance = 0;
  if (!(f.F32(nearDistance) && f.F32(farDistance))) return;
  if (!EngineCamera) {
    KX_LOG("%s: terrain.lvl gives clipping distances but there is no world camera", kPass);
    return;
  }
  EngineCamera->Near = nearDistance;
  EngineCamera->Far = farDistance;
}

// Counts beyond the arrays are held at their size, so that nothing reads
// past a layer or its names.
void ReadVegetation(TW_LevelFields f, TW_LevelInfoRecord& li) {
  uint32_t layers = 0;
  if (!f.U32(layers)) return;
  if (layers > uint32_t(TW_MAX_VEGETATION_LAYERS)) {
    KX_LOG("%s: terrain.lvl names %u vegetation layers; %i are kept", kPass, layers, TW_MAX_VEGETATION_LAYERS);
    layers = TW_MAX_VEGETATION_LAYERS;
  }
  li.VegetationLayerCount = layers;
  // Goes over the whole array, not just the layers counted above: the payload has a record for
  // every slot, and the detail count, fades and map name come after the last of them.
  for (TW_VegetationLayer& layer : li.VegetationLayers) {
    int32_t names = 0;
    if (!(f.U32(layer.ColorKey) && f.I32(names))) return;
    // A count of -3 is held at 0, and one above the limit at TW_MAX_VEGETATION_NAMES. Only
    // NameCount is affected; the loop below reads every entry of the layer regardless, to stay in
    // step with the payload.
    if (names < 0 || names > TW_MAX_VEGETATION_NAMES) {
      KX_LOG("%s: terrain.lvl gives a vegetation layer %i names; held in 0-%i", kPass, names,
             TW_MAX_VEGETATION_NAMES);
      names = names < 0 ? 0 : TW_MAX_VEGETATION_NAMES;
    }
    layer.NameCount = names;
    if (!(f.U8(layer.AboveWaterOnly) && f.U8(layer.BelowWaterOnly))) return;
    for (TW_VegetationEntry& entry : layer.Entries)
      if (!f.Text(entry.Name, 32)) return;
  }
  f.I32(li.DetailCount);
  f.F32(li.FadeEnd);
  f.F32(li.FadeStart);
  f.Text(li.VegetationMap, 128);
}

// The count says how many names follow; every one is read past, the first
// TW_MAX_PACKAGES are kept.
void ReadPackages(TW_LevelFile& file, TW_LevelInfoRecord& li) {
  // This chunk's length depends on its count, so it is taken in pieces: four bytes for the count,
  // then one payload for each name.
  uint32_t count = 0;
  if (!file.Payload(4).U32(count)) return;
  if (count > uint32_t(TW_MAX_PACKAGES))
    KX_LOG("%s: terrain.lvl names %u packages; the first %i are kept", kPass, count, TW_MAX_PACKAGES);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    char name[TW_LEVEL_NAME_SIZE];
    // A name that cannot be read ends the list, and PackageCount then covers only the names really
    // stored, whatever the file's count said.
    if (!file.Payload(TW_LEVEL_NAME_SIZE).Text(name, sizeof name)) break;
    if (kept < uint32_t(TW_MAX_PACKAGES)) std::memcpy(li.Packages[kept++], name, sizeof name);
  }
  li.PackageCount = kept;
}

// DetailTexture and DetailRepeat travel in this chunk too; TW_LoadTerrain uses them to decide
// whether detail.pcx is loaded and how often it repeats.
void ReadMusic(TW_LevelFields f, TW_LevelInfoRecord& li) {
  f.U32(li.MusicType);
  f.U32(li.CDTrack);
  f.U32(li.DetailTexture);
  f.F32(li.DetailRepeat);
  f.Text(li.MusicFile, 128);
  f.Text(li.MusicStored[0], 128);
  f.Text(li.MusicStored[1], 128);
  f.Text(li.MusicStored[2], 128);
  f.Text(li.MusicStoredLong, 1024);
}

// --- Entity chunks: they fill the current instance ---

OM_Entity*& Current() { return Terrain_Globals.LoaderInstance; }

// When no entity can be appended, the current instance becomes null. The entity chunks that follow
// are then dropped instead of overwriting the instance before.
void AppendInstance() {
  OM_Entity* e = OM_AppendEntity(&Terrain_Globals.Entities);
  if (e) e->Flags2 = kNewInstanceFlags2;
  Current() = e;
}

// The caller has already taken the payload from the file, so returning early or leaving fields
// unread does not disturb the position of the next chunk.
void ReadEntityChunk(uint16_t id, TW_LevelFields f) {
  OM_Entity* e = Current();
  // Chunks before the first instance chunk have nothing to fill.
  if (!e) return;
  switch (id) {
    case TW_CHUNK_OBJECT_NAME: f.Text(e->ObjectName, sizeof e->ObjectName); break;
    case TW_CHUNK_FLAGS:
      // An instance saved while selected in the editor loads unselected.
      if (f.U16(e->Flags)) e->Flags &= uint16_t(~OM_SELECTED);
      f.F32(e->AnimSpeed);
      break;
    case TW_CHUNK_PLACEMENT:
      // Twelve floats, three for each vector, in the order position, rotation, scale, rotation
      // speed.
      for (float* v : {e->Pos, e->Rot, e->Scale, e->RotSpeed})
        for (int a = 0; a < 3; ++a) f.F32(v[a]);
      break;
    case TW_CHUNK_LOD:
      f.U8(e->LODMode);
      f.F32(e->LODBias);
      break;
    case TW_CHUNK_PHYSICS:
      f.U32(e->PhysicsMode);
      f.F32(e->HoverHeight);
      break;
    case TW_CHUNK_NUMBER: f.I32(e->Number); break;
    case TW_CHUNK_TARGET:
      f.Text(e->TargetName, 32);
      f.Text(e->TriggerName, 32);
      break;
    case TW_CHUNK_COLLISION:
      f.F32(e->CollisionRadius);
      f.F32(e->CollisionTop);
      f.F32(e->CollisionBottom);
      break;
    // The stored byte replaces the visibility bits set by AppendInstance; it is not added to them.
    // A stored 0 leaves the instance with neither bit.
    case TW_CHUNK_FLAGS2: f.U8(e->Flags2); break;
    default: break;
  }
}

// Must name the same ids as the switch in ReadEntityChunk. An id listed only here would have its
// payload taken and dropped; one handled only there would never be reached.
bool IsEntityChunk(uint16_t id) {
  switch (id) {
    case TW_CHUNK_OBJECT_NAME:
    case TW_CHUNK_FLAGS:
    case TW_CHUNK_PLACEMENT:
    case TW_CHUNK_LOD:
    case TW_CHUNK_PHYSICS:
    case TW_CHUNK_NUMBER:
    case TW_CHUNK_TARGET:
    case TW_CHUNK_COLLISION:
    case TW_CHUNK_FLAGS2:
      return true;
    default:
      return false;
  }
}

// One chunk of the first pass; false for an id this pass does not read.
bool ReadChunk(uint16_t id, TW_LevelFile& file, TW_LevelInfoRecord& li) {
  // Handled ahead of the size lookup because its length follows from the count inside it.
  if (id == TW_CHUNK_PACKAGES) {
    ReadPackages(file, li);
    return true;
  }
  if (IsEntityChunk(id)) {
    ReadEntityChunk(id, file.Payload(TW_LevelChunkSize(id)));
    return true;
  }
  const uint32_t size = TW_LevelChunkSize(id);
  switch (id) {
    case TW_CHUNK_INDOOR: {
      TW_LevelFields f = file.Payload(size);
      f.U32(li.Indoor);
      f.Text(li.IndoorName, 32);
      return true;
    }
    case TW_CHUNK_CELL_SIZE: file.Payload(size).U32(li.CellSize); return true;
    case TW_CHUNK_HEIGHT_SCALE: file.Payload(size).U32(li.HeightScale); return true;
    case TW_CHUNK_VIEW_RANGE:
      // Only a negative range is replaced, so -1 becomes 20 while 0 stays 0. Ranges too large for
      // the heightfield are refused later, in MakeTerrain.
      if (file.Payload(size).I32(li.ViewRange) && li.ViewRange < 0) li.ViewRange = kDefaultViewRange;
      return true;
    case TW_CHUNK_STORED_1004: file.Payload(size).U32(li.StoredWord1004); return true;
    case TW_CHUNK_FOG: ReadFog(file.Payload(size), li); return true;
    case TW_CHUNK_STORED_1006: file.Payload(size).U32(li.StoredWord1006); return true;
    case TW_CHUNK_WATER: ReadWater(file.Payload(size), li); return true;
    case TW_CHUNK_SKY: ReadSky(file.Payload(size), li); return true;
    case TW_CHUNK_TABLE: ReadTable(file.Payload(size), li); return true;
    case TW_CHUNK_SKY_COLOURS: {
      TW_LevelFields f = file.Payload(size);
      f.U8(li.DomeColor[0]);
      f.U8(li.DomeColor[1]);
      f.U8(li.DomeColor[2]);
      f.U8(li.PlaneColor[0]);
      f.U8(li.PlaneColor[1]);
      f.U8(li.PlaneColor[2]);
      f.U8(li.PlaneBlend);
      return true;
    }
    case TW_CHUNK_WASH: {
      TW_LevelFields f = file.Payload(size);
      f.U8(li.WashRed);
      f.U8(li.WashGreen);
      f.U8(li.WashBlue);
      return true;
    }
    case TW_CHUNK_SKY_REPEAT: file.Payload(size).F32(li.SkyTextureRepeat); return true;
    case TW_CHUNK_FLARES: ReadFlares(file.Payload(size), li); return true;
    case TW_CHUNK_WAVES: ReadWaves(file.Payload(size), li); return true;
    case TW_CHUNK_CLIPPING: ReadClipping(file.Payload(size)); return true;
    case TW_CHUNK_REFLECTIVE_WATER: {
      TW_LevelFields f = file.Payload(size);
      f.U32(li.ReflectiveWaterWish);
      f.Text(li.ReflectiveWaterModel, 128);
      return true;
    }
    case TW_CHUNK_VEGETATION: ReadVegetation(file.Payload(size), li); return true;
    // The payload is taken and ignored, which moves the file on to the next chunk.
    case TW_CHUNK_DISCARDED_2009:
    case TW_CHUNK_DISCARDED_2100: file.Payload(size); return true;
    case TW_CHUNK_MUSIC: ReadMusic(file.Payload(size), li); return true;
    case TW_CHUNK_STORED_2601: file.Payload(size).F32(li.StoredFloat2601); return true;
    case TW_CHUNK_SHADOWS_AND_WRAP: {
      TW_LevelFields f = file.Payload(size);
      f.U32(li.NoTerrainShadows);
      f.U32(li.NoWrap);
      return true;
    }
    case TW_CHUNK_INSTANCE:
      // Nothing in the payload is used; the chunk's presence alone starts a new instance.
      file.Payload(size);
      AppendInstance();
      return true;
    // No payload has been taken at this point, so the caller can skip the full length given in the
    // header.
    default: return false;
  }
}

}  // namespace

int32_t TW_LoadLevelInfo(const char* name) {
  // An instance pointer left by an earlier level must not be filled.
  Current() = nullptr;
  TW_LevelFile file;
  switch (file.Open(name)) {
    case TW_LevelFile::Opened::Yes: break;
    case TW_LevelFile::Opened::NoMember:
      KX_LOG("%s: the level archive holds no %s", kPass, name ? name : "(null)");
      return 0;
    // KX_FatalError can come back when the host's handler returns, so the load still has to leave
    // with 0.
    case TW_LevelFile::Opened::NoFile: KX_FatalError("Cannot open terrain.lvl", kPass); return 0;
  }
  TW_LevelInfoRecord& li = LevelInfo;
  bool reachedEnd = false;
  // A file that is already at its end leaves LevelInfo as it was, without even the defaults.
  if (!file.Ended()) {
    SetDefaults(li);
    uint16_t id = 0;
    uint32_t length = 0;
    // The header's length serves only for skipping unknown ids; known chunks are sized by
    // TW_LevelChunkSize or, for packages, by their count. The end chunk stops the loop before
    // another header is tried.
    while (!reachedEnd && !file.Ended() && file.NextChunk(id, length)) {
      if (id == TW_CHUNK_END)
        reachedEnd = true;
      else if (!ReadChunk(id, file, li))
        file.Skip(length);
    }
    // Without a 2601 chunk the value is still the default 50; a stored 0 becomes 5.
    if (li.StoredFloat2601 == 0.0f) li.StoredFloat2601 = kZeroStoredFloat;
  }
  // Finish is told whether the end chunk was met or the loop ran out before it.
  return file.Finish(kPass, reachedEnd);
}
