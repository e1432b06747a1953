// A large generated level: rows of quads under a balanced tree, textured by
// many shaders (put into the table as parsed records: a full table is more
// than the script scan may register). Its sizes are the caller's; the data
// means nothing to look at.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <d3d8.h>

#include "KX_Memory.h"
#include "BspLevels.h"

namespace bspmake {

namespace {

constexpr int32_t kFacesPerLeaf = 50;
constexpr float kLeafWidth = 64, kHeight = 128;

std::string ShaderName(int32_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "textures/gen/s%04d", int(i));
  return name;
}

// A node over leaves first .. last - 1 (laid along x), split in the middle.
int32_t Subtree(LevelBuilder& l, const std::vector<int32_t>& leaves, size_t first, size_t last) {
  if (last - first == 1) return -1 - leaves[first];
  const size_t middle = (first + last) / 2;
  const int32_t plane = l.Plane({1, 0, 0}, float(middle) * kLeafWidth);
  // The node is made before its children, so the root is node 0, where
  // every walk starts.
  const int32_t node = l.Node(plane, 0, 0, {float(first) * kLeafWidth, 0, 0}, {float(last) * kLeafWidth, kLeafWidth, kHeight});
  const int32_t front = Subtree(l, leaves, middle, last);
  const int32_t back = Subtree(l, leaves, first, middle);
  l.SetNodeChildren(node, front, back);
  return node;
}

}  // namespace

LevelBuilder GeneratedLevel(int32_t faces, int32_t shaders) {
  LevelBuilder l("gen");
  shaders = std::clamp(shaders, 1, KXBSP_MAX_SHADERS);
  for (int32_t s = 0; s < shaders; ++s) l.Texture(ShaderName(s));
  std::vector<int32_t> leaves;
  for (int32_t first = 0, leaf = 0; first < faces; first += kFacesPerLeaf, ++leaf) {
    const float x0 = float(leaf) * kLeafWidth;
    std::vector<int32_t> inLeaf;
    for (int32_t f = first; f < faces && f < first + kFacesPerLeaf; ++f) {
      const float y = float(f - first), x1 = x0 + kLeafWidth;
      inLeaf.push_back(l.Quad(KXBSP_FACE_POLYGON, f % shaders,
                              {{{x0, y, 0}, {x1, y, 0}, {x1, y, kHeight}, {x0, y, kHeight}}}));
    }
    const int32_t brush = l.BoxBrush({x0, 0, -16}, {x0 + kLeafWidth, kLeafWidth, 0}, 0);
    leaves.push_back(l.Leaf(leaf, {x0, 0, -16}, {x0 + kLeafWidth, kLeafWidth, kHeight}, inLeaf, {brush}));
  }
  // A tree needs a node, and a node two children.
  while (leaves.size() < 2) leaves.push_back(l.Leaf(-1, {0, 0, 0}, {0, 0, 0}, {}, {}));
  Subtree(l, leaves, 0, leaves.size());
  const int32_t clusters = int32_t(leaves.size());
  const int32_t rowBytes = (clusters + 7) / 8;
  std::vector<int32_t> all(static_cast<size_t>(clusters));
  for (int32_t c = 0; c < clusters; ++c) all[size_t(c)] = c;
  l.Visibility(clusters, rowBytes, std::vector<std::vector<int32_t>>(size_t(clusters), all));
  return l;
}

void FillShaderTable(int32_t shaders) {
  KXBSP_GlobalsRecord& b = KXBSP_Globals;
  auto copy = [](const std::string& text) {
    auto* out = static_cast<char*>(KX_malloc(uint32_t(text.size() + 1)));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
  };
  for (int32_t s = 0; s < shaders && s < KXBSP_MAX_SHADERS; ++s) {
    KXBSP_Shader& e = b.Shaders[s];
    const std::string name = ShaderName(s);
    e.Name = copy(name);
    e.ScriptFile = copy("generated.shader");
    e.Record = static_cast<KXBSP_ShaderRecord*>(KX_malloc(sizeof(KXBSP_ShaderRecord)));
    e.Loaded = 1;
    KXBSP_ShaderRecord& r = *e.Record;
    r.NumStages = 2;
    r.Flags = KXBSP_SHADER_ADDITIVE;
    KXBSP_Stage& picture = r.Stages[0];
    std::snprintf(picture.FrameNames[0], KXBSP_FRAME_NAME_SIZE, "%s_a", name.c_str());
    picture.NumFrames = 1;
    picture.SourceBlend = picture.DestBlend = D3DBLEND_ONE;
    picture.TcModFlags = KXBSP_TCMOD_SCROLL;
    picture.ScrollS = 0.1f;
    picture.DepthFunc = D3DCMP_LESSEQUAL;
    KXBSP_Stage& lightmap = r.Stages[1];
    lightmap.SourceBlend = D3DBLEND_DESTCOLOR;
    lightmap.DestBlend = D3DBLEND_ZERO;
    lightmap.DepthWrite = 1;
    lightmap.DepthFunc = D3DCMP_LESSEQUAL;
    b.NumShaders = s + 1;
  }
}

bool WriteGenerated(const std::filesystem::path& folder, int32_t faces, int32_t shaders) {
  shaders = std::clamp(shaders, 1, KXBSP_MAX_SHADERS);
  return WritePackage(folder, kGeneratedArchive, GeneratedLevel(faces, shaders), {},
                      [shaders] { FillShaderTable(shaders); });
}

}  // namespace bspmake
