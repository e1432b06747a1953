// The LightWave scene reader: every object line of a scene file becomes one
// segment of a combined object, with its motion keys, pivot and parent, and
// the scene's camera an engine camera with its keys.
#include <direct.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KX_Camera.h"
#include "KX_Globals.h"
#include "KX_Log.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_ModelFiles.h"
#include "KX_SceneFiles.h"
#include "KX_ModelInternal.h"
#include "KX_Object.h"
#include "KX_TnL.h"
#include "KX_Transform.h"

namespace {

constexpr char kCaption[] = "KX_LoadLWS";
constexpr char kAllocError[] = "An error has occurred when allocating the combined object.\n";
constexpr char kOpenError[] = "Cannot open LWS file.\n";
constexpr char kMissingObject[] = "Cannot find %s.\n";
constexpr int32_t kExitCode = 1;
constexpr int kLineSize = 127;  // lines of at most 126 characters
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kDefaultFOV = 1.0471976f;  // 60 degrees
constexpr int32_t kLoopBehaviour = 2;
constexpr int32_t kNoParent = -1;

// What one call keeps; the frames stay from the call before when a scene
// names none.
struct SceneState {
  int32_t firstFrame;
  int32_t lastFrame;
};
SceneState& LWSReader() {
  static SceneState state;
  return state;
}

bool StartsWith(const char* line, const char* keyword) {
  return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}
bool IsObjectLine(const char* line) { return StartsWith(line, "LoadObject") || StartsWith(line, "AddNullObject"); }

// The operand after a keyword and its blank: leading blanks and quotes,
// trailing blanks, control characters and quotes removed.
std::string Operand(const char* line, const char* keyword) {
  const size_t skip = std::strlen(keyword) + 1;
  if (std::strlen(line) < skip) return {};
  const char* start = line + skip;
  while (*start == ' ' || *start == '\t' || *start == '"') ++start;
  std::string text(start);
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    if (c > ' ' && c != '"' && c != 0x7F) break;
    text.pop_back();
  }
  return text;
}

struct Loader {
  FILE* file;
  float scale;
  int32_t flags;
  long fileSize;
  KX_Object* object = nullptr;
  std::vector<int32_t> parents;  // per segment: parent index, or -1
  KX_Camera* sceneCamera = nullptr;  // the camera this scene made last
  int32_t next = 0;              // the segment the next object line fills
  char line[kLineSize] = {};
  bool pending = false;          // line holds one the main loop must still handle
  bool failed = false;

  bool ReadLine() {
    if (!std::fgets(line, kLineSize, file)) {
      line[0] = 0;
      return false;
    }
    return true;
  }
  bool SkipTo(const char* keyword) {
    while (ReadLine())
      if (StartsWith(line, keyword)) return true;
    return false;
  }
  // A key count: negative is none, and no count can exceed the lines left
  // (two per key, each at least its line end).
  int32_t ReadCount() {
    int32_t n = 0;
    if (ReadLine()) std::sscanf(line, "%i", &n);
    const long left = (fileSize - std::ftell(file)) / 2;
    if (n < 0) n = 0;
    if (n > left) n = int32_t(left > 0 ? left : 0);
    return n;
  }

  // --- First pass ---

  int32_t CountObjects() {
    SceneState& state = LWSReader();
    bool first = false, last = false;
    int32_t count = 0;
    while (ReadLine()) {
      // Every object line counts, wherever it stands, so none can fill a
      // segment past the array.
      if (IsObjectLine(line)) ++count;
      char word[kLineSize];
      if (!first && StartsWith(line, "FirstFrame")) {
        std::sscanf(line, "%126s %i", word, &state.firstFrame);
        first = true;
      } else if (first && !last && StartsWith(line, "LastFrame")) {
        std::sscanf(line, "%126s %i", word, &state.lastFrame);
        last = true;
      }
    }
    return count;
  }

  // --- Objects ---

  // An object of one segment with no faces and one vertex at the origin.
  static KX_Object* NullObject() {
    KX_Object* o = KX_AllocObject();
    if (!o) return nullptr;
    o->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
    if (o->Segments) {
      o->NumSegments = 1;
      KX_Segment& s = o->Segments[0];
      s.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex)));
      s.Transformed = static_cast<KX_TransformedVertex*>(KX_malloc(sizeof(KX_TransformedVertex)));
      if (s.Vertices && s.Transformed) {
        s.NumVertices = 1;
        KX_LinkSegmentVertices(&s);
        return o;
      }
    }
    KX_FreeObject(o);
    return nullptr;
  }

  void ReadObject() {
    const bool load = StartsWith(line, "LoadObject");
    const std::string name = Operand(line, load ? "LoadObject" : "AddNullObject");
    KX_Object* loaded = nullptr;
    if (load) {
      loaded = KX_LoadLWO(name.c_str(), scale, flags);
      if (!loaded) {
        std::printf(kMissingObject, name.c_str());
        std::fflush(stdout);
        KX_ModelExit(kExitCode);
        failed = true;
        return;
      }
      KX_InitializeFaceNormals(loaded);
      KX_InitializeVertexNormals(loaded);
    } else {
      loaded = NullObject();
    }
    if (!loaded || next >= object->NumSegments || loaded->NumSegments < 1) {
      KX_FreeObject(loaded);
      return;
    }
    const int32_t index = next++;
    KX_Segment& seg = object->Segments[index];
    // The segment takes over the arrays of the loaded object's first segment;
    // the rest of that object is freed.
    seg = loaded->Segments[0];
    std::memset(&loaded->Segments[0], 0, sizeof(KX_Segment));
    KX_FreeObject(loaded);
    if (seg.Name) KX_free(seg.Name);
    seg.Name = KX_CopyModelString(name.c_str());
    seg.Number = index;
    seg.Child = seg.Sibling = seg.Parent = nullptr;
    if (!load) seg.Flags = 0;
    ReadMotion(seg, index);
  }

  template <typename Key>
  static Key* NewKeys(Key*& array, int32_t& count, int32_t n) {
    if (array) KX_free(array);
    array = static_cast<Key*>(KX_malloc(sizeof(Key) * size_t(n)));
    count = array ? n : 0;
    return array;
  }

  void ReadMotion(KX_Segment& seg, int32_t index) {
    if (!SkipTo("ObjectMotion")) return;
    ReadLine();
    const int32_t n = ReadCount();
    parents[size_t(index)] = kNoParent;
    seg.Pivot[0] = seg.Pivot[1] = seg.Pivot[2] = 0.0f;
    if (!NewKeys(seg.RotKeys, seg.NumRotKeys, n) || !NewKeys(seg.PosKeys, seg.NumPosKeys, n) ||
        !NewKeys(seg.ScaleKeys, seg.NumScaleKeys, n)) {
      seg.NumRotKeys = seg.NumPosKeys = seg.NumScaleKeys = 0;
    }
    float pitchAxis[3] = {1, 0, 0}, bankAxis[3] = {0, 0, 1};
    float previous[3] = {0, 0, 0};  // heading, pitch, bank
    for (int32_t k = 0; k < seg.NumPosKeys; ++k) {
      float v[9] = {};
      ReadLine();
      std::sscanf(line, "%f %f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
      KX_VectorKey& pos = seg.PosKeys[k];
      KX_VectorKey& scaleKey = seg.ScaleKeys[k];
      KX_RotKey& rot = seg.RotKeys[k];
      for (int a = 0; a < 3; ++a) {
        pos.Value[a] = v[a] * scale;
        scaleKey.Value[a] = v[6 + a];
      }
      const float dh = v[3] - previous[0], dp = v[4] - previous[1], db = v[5] - previous[2];
      previous[0] = v[3], previous[1] = v[4], previous[2] = v[5];
      RelativeRotation(dh, dp, db, pitchAxis, bankAxis, rot.Relative);
      ReadTiming(pos);
      CopyTiming(scaleKey, pos);
      CopyTiming(rot, pos);
    }
    const float* first = seg.NumPosKeys > 0 ? seg.PosKeys[0].Value : nullptr;
    KX_MatrixTranslate(seg.Matrix, first ? first[0] : 0, first ? first[1] : 0, first ? first[2] : 0);
    ReadObjectOptions(seg, index, first);
  }

  // A key's second line: frame, linear switch, tension, continuity, bias.
  template <typename Key>
  void ReadTiming(Key& key) {
    int32_t frame = 0, linear = 0;
    float tcb[3] = {};
    ReadLine();
    std::sscanf(line, "%i %i %f %f %f", &frame, &linear, &tcb[0], &tcb[1], &tcb[2]);
    key.Frame = frame;
    key.Flags = linear ? KX_KEY_LINEAR : 0;
    key.Tension = tcb[0];
    key.Continuity = tcb[1];
    key.Bias = tcb[2];
  }

  template <typename Key>
  static void CopyTiming(Key& out, const KX_VectorKey& in) {
    out.Frame = in.Frame;
    out.Flags = in.Flags;
    out.Tension = in.Tension;
    out.Continuity = in.Continuity;
    out.Bias = in.Bias;
    out.Unused[0] = in.Unused[0];
    out.Unused[1] = in.Unused[1];
  }

  // The rotation from the previous key's angles to this key's: the pitch and
  // bank axes follow the heading, the bank axis the pitch too; then
  // (heading x pitch) x bank, each by its negated change in radians.
  static void RelativeRotation(float dh, float dp, float db, float* pitchAxis, float* bankAxis, float* out) {
    float m[16];
    KX_MatrixRotate(m, 0.0f, dh, 0.0f);
    Turn(m, pitchAxis);
    Turn(m, bankAxis);
    KX_MatrixRotate(m, dp, 0.0f, 0.0f);
    Turn(m, bankAxis);
    const float up[3] = {0, 1, 0};
    float heading[4], pitch[4], bank[4], hp[4];
    KX_QuaternionFromVector(heading, up, -dh * kDegreesToRadians);
    KX_QuaternionFromVector(pitch, pitchAxis, -dp * kDegreesToRadians);
    KX_QuaternionFromVector(bank, bankAxis, -db * kDegreesToRadians);
    KXVIRT_QuaternionMultiply(hp, heading, pitch);
    KXVIRT_QuaternionMultiply(out, hp, bank);
  }
  static void Turn(const float* m, float* v) {
    const float x = v[0], y = v[1], z = v[2];
    for (int a = 0; a < 3; ++a) v[a] = x * m[a] + y * m[4 + a] + z * m[8 + a];
  }

  void ReadObjectOptions(KX_Segment& seg, int32_t index, const float* first) {
    while (ReadLine()) {
      if (StartsWith(line, "ShadowOptions")) return;
      if (IsObjectLine(line)) {
        pending = true;
        return;
      }
      char word[kLineSize];
      if (StartsWith(line, "PivotPoint")) {
        float p[3] = {};
        std::sscanf(line, "%126s %f %f %f", word, &p[0], &p[1], &p[2]);
        for (int a = 0; a < 3; ++a) seg.Pivot[a] = p[a] * scale;
        KX_MatrixTranslate(seg.Matrix, (first ? first[0] : 0) - seg.Pivot[0], (first ? first[1] : 0) - seg.Pivot[1],
                           (first ? first[2] : 0) - seg.Pivot[2]);
      } else if (StartsWith(line, "ParentObject")) {
        int32_t n = 0;
        std::sscanf(line, "%126s %i", word, &n);
        parents[size_t(index)] = n >= 1 ? n - 1 : kNoParent;  // 0 and below name no object
      } else if (StartsWith(line, "EndBehavior")) {
        int32_t behaviour = 0;
        std::sscanf(line, "%126s %i", word, &behaviour);
        if (behaviour == kLoopBehaviour) seg.Flags |= KX_SEGMENT_LOOP;
      }
    }
  }

  // --- Camera ---

  void ReadCamera() {
    // The scene's camera becomes the list's only one. A camera an earlier
    // "ShowCamera" of this scene made is freed (nothing else holds it); the
    // cameras that were listed before the load are dropped from the list,
    // not freed: whoever made them may still hold them.
    if (sceneCamera) KX_DeleteCamera(sceneCamera);
    sceneCamera = nullptr;
    KX_Globals.CameraList = nullptr;
    KX_Camera* camera = KX_AllocCamera();
    if (!camera) return;
    KX_InitializeCamera(camera);
    if (SkipTo("CameraMotion")) {
      ReadLine();
      const int32_t n = ReadCount();
      camera->Keys = static_cast<KX_CameraKey*>(KX_malloc(sizeof(KX_CameraKey) * size_t(n)));
      camera->NumKeys = camera->Keys ? n : 0;
      for (int32_t k = 0; k < camera->NumKeys; ++k) {
        KX_CameraKey& key = camera->Keys[k];
        float p[3] = {};
        ReadLine();
        std::sscanf(line, "%f %f %f", &p[0], &p[1], &p[2]);
        for (int a = 0; a < 3; ++a) key.Source[a] = p[a] * scale;
        key.FOV = kDefaultFOV;
        ReadTiming(key);
      }
    }
    char word[kLineSize];
    while (ReadLine()) {
      if (StartsWith(line, "TargetObject")) {
        int32_t n = 0;
        std::sscanf(line, "%126s %i", word, &n);
        // A number naming no object of the scene aims at nothing.
        if (n >= 1 && n <= object->NumSegments) {
          camera->TargetSegment = n - 1;
          camera->Mode |= KX_CAMERA_TARGET | KX_CAMERA_ENTITYTARGET;
        }
        break;
      }
      if (StartsWith(line, "EndBehavior")) {
        int32_t behaviour = 0;
        std::sscanf(line, "%126s %i", word, &behaviour);
        if (behaviour == kLoopBehaviour) camera->Mode |= KX_CAMERA_LOOP;
      }
    }
    KX_AddCamera(camera);
    sceneCamera = camera;
  }

  // --- Hierarchy ---

  void LinkParents() {
    KX_SegmentLinks links;
    for (int32_t i = 0; i < object->NumSegments; ++i) {
      const int32_t p = parents[size_t(i)];
      if (p < 0 || p >= object->NumSegments) continue;
      // A parent that is the segment itself or below it would close a loop.
      links.Link(&object->Segments[p], &object->Segments[i]);
    }
  }

  KX_Object* Run(const char* name) {
    const int32_t count = CountObjects();
    object = KX_AllocObject();
    if (object) {
      object->Name = KX_CopyModelString(name);
      object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment) * size_t(count)));
    }
    if (!object || !object->Name || !object->Segments) {
      KX_FreeObject(object);
      KX_FatalError(kAllocError, kCaption);
      return nullptr;
    }
    object->NumSegments = count;
    object->LastFrame = LWSReader().lastFrame;
    parents.assign(size_t(count), kNoParent);
    std::rewind(file);
    while (!failed && (pending || ReadLine())) {
      pending = false;
      if (IsObjectLine(line)) ReadObject();
      else if (StartsWith(line, "ShowCamera")) ReadCamera();
    }
    if (failed) {
      KX_FreeObject(object);
      return nullptr;
    }
    // Segments the second pass did not reach (the file changed) stay empty.
    object->NumSegments = next;
    LinkParents();
    return object;
  }
};

}  // namespace

KX_Object* KX_LoadLWS(const char* name, float scale, int32_t flags) {
  if (!name || !KX_FileExists(name)) return nullptr;
  const int32_t pipeline = KX_Globals.D3DPipeline;
  KX_SetD3DPipeline(0);
  FILE* file = kxp::fopen(name, "r");
  if (!file) {
    std::fputs(kOpenError, stdout);
    std::fflush(stdout);
    KX_ModelExit(kExitCode);
    KX_SetD3DPipeline(pipeline);
    return nullptr;
  }
  std::fseek(file, 0, SEEK_END);
  Loader loader{file, scale, flags, std::ftell(file)};
  std::rewind(file);
  KX_Object* object = loader.Run(name);
  std::fclose(file);
  if (object && pipeline) KX_ConvertObjectToTnL(object);
  KX_SetD3DPipeline(pipeline);
  return object;
}
