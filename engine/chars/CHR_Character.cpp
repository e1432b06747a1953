// The character type table: loading a type from its character archive (the
// script, then per layer its motion script, models, motion data, weights and
// particle file), finding types by name, and freeing them.
#include "CHR_Character.h"

#include <cctype>
#include <cstring>
#include <string>

#include "CHR_CharacterInternal.h"
#include "CHR_MotionData.h"
#include "CHR_Particle.h"
#include "CHR_Script.h"
#include "KXLIB.h"
#include "KX_Bounds.h"
#include "KX_KXO.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Texture.h"

CHR_CharacterType* CharacterTypes;
int32_t MaxCharacterTypes;
int32_t NumCharacterTypes;
KX_CharacterGlobalsRecord KX_CharacterGlobals;

KX_CharacterGlobalsRecord* KX_GetCharacterGlobals(void) { return &KX_CharacterGlobals; }
CHR_CharacterType** KX_GetCharacterTypes(void) { return &CharacterTypes; }

namespace {

constexpr int32_t kBlendFrames = 5;

void UpperCase(char* text) {
  for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

// The keys a model file gave its segments make way for the motion data's.
void FreeSegmentKeys(KX_Object* model) {
  for (int32_t s = 0; s < model->NumSegments; ++s) {
    KX_Segment& seg = model->Segments[s];
    if (seg.RotKeys) KX_free(seg.RotKeys);
    if (seg.PosKeys) KX_free(seg.PosKeys);
    if (seg.ScaleKeys) KX_free(seg.ScaleKeys);
    seg.RotKeys = nullptr;
    seg.PosKeys = seg.ScaleKeys = nullptr;
    seg.NumRotKeys = seg.NumPosKeys = seg.NumScaleKeys = 0;
  }
}

// Takes lent to the mesh are not the mesh's to free.
void ForgetSegmentKeys(KX_Object* model) {
  for (int32_t s = 0; s < model->NumSegments; ++s) {
    KX_Segment& seg = model->Segments[s];
    seg.RotKeys = nullptr;
    seg.PosKeys = seg.ScaleKeys = nullptr;
    seg.NumRotKeys = seg.NumPosKeys = seg.NumScaleKeys = 0;
  }
}

void OverrideBoxes(CHR_CharacterLayer& layer) {
  KX_Object* mesh = layer.Mesh;
  const int32_t count = mesh->NumSegments < CHR_MAX_SEGMENT_BOXES ? mesh->NumSegments : CHR_MAX_SEGMENT_BOXES;
  for (int32_t s = 0; s < count; ++s) {
    const CHR_SegmentBox& b = layer.Boxes[s];
    if (b.Override != 1) continue;
    KX_BoundingBox& box = mesh->Segments[s].Box;
    const float lo[3] = {b.MinX, b.MinY, b.MinZ}, hi[3] = {b.MaxX, b.MaxY, b.MaxZ};
    for (int a = 0; a < 3; ++a) {
      box.Extents[a][0] = lo[a];
      box.Extents[a][1] = hi[a];
      box.Centre[a] = (lo[a] + hi[a]) * 0.5f;  // the box is replaced whole, its centre too
    }
    // (min x, min y, min z), (max x, min y, min z), (max x, max y, min z), (min x, max y, min z), then at max z.
    static const int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int c = 0; c < 8; ++c)
      for (int a = 0; a < 3; ++a) box.Corners[c][a] = kCorner[c][a] ? hi[a] : lo[a];
    box.Radius = KX_CalcBoundingBoxRadius(&box);
  }
}

// The bones model of an ANB layer: its own key arrays, sized for the largest
// counts of the layer's file (at least one key each, so a bone's first scale
// slot always holds scale 1 until a take writes it).
void PrepareBones(CHR_CharacterLayer& layer) {
  KX_Object* bones = layer.Bones;
  FreeSegmentKeys(bones);
  bones->LastFrame = -1;
  layer.BoneKeyRoom[0] = CHR_MaxRotKeys > 1 ? CHR_MaxRotKeys : 1;
  layer.BoneKeyRoom[1] = CHR_MaxPosKeys > 1 ? CHR_MaxPosKeys : 1;
  layer.BoneKeyRoom[2] = CHR_MaxScaleKeys > 1 ? CHR_MaxScaleKeys : 1;
  for (int32_t s = 0; s < bones->NumSegments; ++s) {
    KX_Segment& seg = bones->Segments[s];
    seg.RotKeys = static_cast<KX_RotKey*>(KX_malloc(sizeof(KX_RotKey) * size_t(layer.BoneKeyRoom[0])));
    seg.PosKeys = static_cast<KX_VectorKey*>(KX_malloc(sizeof(KX_VectorKey) * size_t(layer.BoneKeyRoom[1])));
    seg.ScaleKeys = static_cast<KX_VectorKey*>(KX_malloc(sizeof(KX_VectorKey) * size_t(layer.BoneKeyRoom[2])));
    if (!seg.RotKeys || !seg.PosKeys || !seg.ScaleKeys) {
      KX_LOG("Character bones %s: no memory for the keys", layer.BonesFile);
      FreeSegmentKeys(bones);
      layer.BoneKeyRoom[0] = layer.BoneKeyRoom[1] = layer.BoneKeyRoom[2] = 0;
      return;
    }
    for (float& v : seg.ScaleKeys[0].Value) v = 1.0f;
  }
}

// Weights that name segments or bones the models lack cannot skin them.
void CheckWeights(CHR_CharacterLayer& layer) {
  const CHR_WeightData* w = layer.Weights;
  if (!w) return;
  const char* why = nullptr;
  if (w->NumSegments > layer.Mesh->NumSegments) why = "more segments than the mesh";
  for (int32_t s = 0; !why && s < w->NumSegments; ++s)
    for (int32_t v = 0; !why && v < w->Segments[s].NumVertices; ++v) {
      const CHR_WeightVertex& vertex = w->Segments[s].Vertices[v];
      for (int32_t i = 0; !why && i < vertex.NumInfluences; ++i) {
        const int32_t bone = vertex.Influences[i].Bone;
        if (!layer.Bones || bone < 0 || bone >= layer.Bones->NumSegments) why = "a bone the skeleton lacks";
      }
    }
  if (!why) return;
  KX_LOG("Weight file %s not used: %s", layer.WeightFile, why);
  CHR_FreeWeights(layer.Weights);
  layer.Weights = nullptr;
}

void LoadSkeleton(CHR_CharacterLayer& layer) {
  for (int32_t s = 0; s < layer.Mesh->NumSegments; ++s) KX_MatrixIdentity(layer.Mesh->Segments[s].Matrix);
  layer.Bones = KX_LoadKXO(layer.BonesFile, 0);
  if (!layer.Bones) {
    KX_LOG("Character bones %s not loaded", layer.BonesFile);
    CHR_FreeMotionData(layer.Takes);
    layer.Takes = nullptr;
    return;
  }
  layer.Weights = CHR_ReadWeights(layer.WeightFile);
  CheckWeights(layer);
  // Track i drives bone i.
  CHR_CheckTakes(layer, layer.Bones->NumSegments, layer.BonesFile);
  PrepareBones(layer);
}

void LoadLayer(CHR_CharacterType& type, int32_t index) {
  CHR_CharacterLayer& layer = type.Layers[index];
  layer.Motions = static_cast<CHR_MotionTable*>(KX_malloc(sizeof(CHR_MotionTable)));
  const bool attached = layer.AnimationType == CHR_ANIM_ATTACHED;
  if (!attached) CHR_ReadMotionScript(layer.MotFile, type.Index, index);
  KX_SetTextureFormat(0);
  KX_SetTextureStage(0);
  layer.Mesh = KX_LoadKXO(layer.MeshFile, 0);
  type.LoadedTake = -1;
  layer.LoadedTake = -1;
  if (!layer.Mesh) {
    KX_LOG("Character %s: mesh %s not loaded", type.Name, layer.MeshFile);
    return;  // creating an entity of the type is the fatal error
  }
  OverrideBoxes(layer);
  if (!attached) CHR_LoadMotionData(&layer, layer.AnimFile, type.Index, index);
  if (layer.AnimationType == CHR_ANIM_ANM) FreeSegmentKeys(layer.Mesh);
  if (layer.AnimationType == CHR_ANIM_ANB) LoadSkeleton(layer);
  if (!attached) CHR_ReadParticleTypes(type.Index, index, layer.PartFile);
}

// Why the type breaks the limits its entities rely on, or null: ANB and
// ATTACHED layers need an ANB first layer, and no skeleton may have more
// bones than the first layer's (the entity's blend buffers and user matrices
// are sized for that one).
const char* BrokenLimit(const CHR_CharacterType& type, bool modelsLoaded) {
  const bool firstAnb = type.Layers[0].AnimationType == CHR_ANIM_ANB;
  for (int32_t i = 1; i < type.NumLayers; ++i) {
    const CHR_CharacterLayer& layer = type.Layers[i];
    if ((layer.AnimationType == CHR_ANIM_ANB || layer.AnimationType == CHR_ANIM_ATTACHED) && !firstAnb)
      return "an ANB or ATTACHED layer without an ANB first layer";
    if (modelsLoaded && layer.AnimationType == CHR_ANIM_ANB && layer.Bones &&
        (!type.Layers[0].Bones || layer.Bones->NumSegments > type.Layers[0].Bones->NumSegments))
      return "a skeleton with more bones than the first layer's";
  }
  if (type.Layers[0].AnimationType == CHR_ANIM_ATTACHED) return "an ATTACHED first layer";
  return nullptr;
}

}  // namespace

void CHR_AllocateCharacterTypes(int32_t count) {
  if (CharacterTypes) CHR_FreeCharacterTypes();
  const int32_t n = count > 0 ? count : 0;
  CharacterTypes = static_cast<CHR_CharacterType*>(KX_malloc(sizeof(CHR_CharacterType) * size_t(n)));
  MaxCharacterTypes = CharacterTypes ? n : 0;
  NumCharacterTypes = 0;
  KX_CharacterGlobals.BlendingOn = 1;
  KX_CharacterGlobals.BlendFrames = kBlendFrames;
}

int32_t CHR_FindCharacterType(char* name) {
  if (!name) return -1;
  UpperCase(name);
  for (int32_t i = 0; i < MaxCharacterTypes && CharacterTypes; ++i) {
    char entry[CHR_TYPE_NAME_SIZE];
    std::memcpy(entry, CharacterTypes[i].Name, sizeof entry);
    entry[CHR_TYPE_NAME_SIZE - 1] = 0;
    UpperCase(entry);
    if (std::strcmp(entry, name) == 0) return i;
  }
  return -1;
}

int32_t CHR_LoadCharacterType(const char* name) {
  if (!name) return -1;
  if (std::strlen(name) >= size_t(CHR_TYPE_NAME_SIZE)) {
    KX_LOG("Character type %s not loaded: the name is longer than %i characters", name, CHR_TYPE_NAME_SIZE - 1);
    return -1;
  }
  char upper[CHR_TYPE_NAME_SIZE];
  std::strcpy(upper, name);
  const int32_t found = CHR_FindCharacterType(upper);
  if (found >= 0) return found;

  const std::string archive = std::string(upper) + ".chr";
  const std::string script = std::string(upper) + ".scr";
  KXLIB_OpenLibrary(archive.c_str());
  const int32_t size = KXLIB_GetFileSize(script.c_str());
  KXLIB_File* file = KXLIB_fopen(script.c_str());
  if (!file) return 0;  // nothing loaded; the archive stays the current library
  const int32_t index = CHR_ReadCharacterScript(file, upper, size > 0 ? size : file->Size);
  if (index < 0) {
    KXLIB_CloseLibrary();
    return -1;
  }
  CHR_CharacterType& type = CharacterTypes[index];
  const char* broken = type.NumLayers > 0 ? BrokenLimit(type, false) : nullptr;
  for (int32_t i = 0; !broken && i < type.NumLayers; ++i) LoadLayer(type, i);
  if (!broken && type.NumLayers > 0) broken = BrokenLimit(type, true);
  if (broken) {
    // Refused whole: the entry keeps its name, and no entity can be made of it.
    KX_LOG("Character type %s refused: %s", type.Name, broken);
    CHR_FreeCharacterType(index);
  }
  KXLIB_CloseLibrary();
  return index;
}

void CHR_FreeCharacterType(int32_t index) {
  if (!CharacterTypes || index < 0 || index >= MaxCharacterTypes) return;
  CHR_CharacterType& type = CharacterTypes[index];
  for (int32_t i = 0; i < type.NumLayers && type.Layers; ++i) {
    CHR_CharacterLayer& layer = type.Layers[i];
    switch (layer.AnimationType) {
      case CHR_ANIM_ANM:
        CHR_FreeMotionData(layer.Takes);
        if (layer.Mesh) ForgetSegmentKeys(layer.Mesh);
        break;
      case CHR_ANIM_ANB:
        // The bones model's key arrays are its own and go with it; the mesh's
        // keys were never replaced.
        CHR_FreeMotionData(layer.Takes);
        break;
      case CHR_ANIM_MRP:
        CHR_FreeMorphTracks(layer.MorphTracks, layer.NumMorphTracks, layer.Mesh);
        break;
      default:
        break;
    }
    layer.Takes = nullptr;
    CHR_FreeParticleSystem(layer.ParticleSystem);
    KX_FreeObject(layer.Mesh);
    KX_FreeObject(layer.Bones);
    CHR_FreeWeights(layer.Weights);
    if (layer.Motions) {
      for (CHR_Motion& m : layer.Motions->Motions)
        if (m.Events) KX_free(m.Events);
      KX_free(layer.Motions);
    }
  }
  if (type.Layers) KX_free(type.Layers);
  type.Layers = nullptr;
  type.NumLayers = 0;
}

void CHR_FreeCharacterTypes(void) {
  for (int32_t i = 0; i < MaxCharacterTypes && CharacterTypes; ++i) CHR_FreeCharacterType(i);
  if (CharacterTypes) KX_free(CharacterTypes);
  CharacterTypes = nullptr;
  NumCharacterTypes = 0;
  MaxCharacterTypes = 0;
}
