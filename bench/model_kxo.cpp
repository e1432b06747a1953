// Loading a 100k-face KXO model: is our reader close to the floor of reading
// the same file through the file layer and copying its vertex and face
// records into arrays? The peer walks the chunks only as far as those two
// records need and copies each field; the two load in alternating rounds.
// The ratio is our time over the peer's (the target is at most 1.5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <kxp/byte_order.h>

#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_KXO.h"
#include "KX_Material.h"
#include "KX_Memory.h"
#include "KX_Object.h"
#include "KX_Transform.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kCells = 224;  // 2 x 224^2 = 100,352 faces

struct Model {
  std::filesystem::path dir;
  std::string file;
  int64_t faces = 0;

  Model() {
    dir = std::filesystem::temp_directory_path() / ("kx_kxo_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    file = (dir / "grid.kxo").string();
    KX_InitMemoryTracking();  // without it the engine's KX_free keeps every block
    KXLIB_Initialize();
    KX_AllocMaterials(1);
    std::strcpy(KX_Globals.MaterialTable[0].Name, "ground");
    KX_Object* object = KX_AllocObject();
    object->NumSegments = 1;
    object->Segments = static_cast<KX_Segment*>(KX_malloc(sizeof(KX_Segment)));
    KX_Segment& s = object->Segments[0];
    const int side = kCells + 1;
    s.NumVertices = side * side;
    s.NumFaces = 2 * kCells * kCells;
    s.Vertices = static_cast<KX_Vertex*>(KX_malloc(sizeof(KX_Vertex) * size_t(s.NumVertices)));
    s.Faces = static_cast<KX_Face*>(KX_malloc(sizeof(KX_Face) * size_t(s.NumFaces)));
    for (int z = 0; z < side; ++z)
      for (int x = 0; x < side; ++x) {
        KX_Vertex& v = s.Vertices[z * side + x];
        v.Position[0] = float(x);
        v.Position[1] = float((x * 7 + z * 3) % 5);
        v.Position[2] = float(z);
        v.Normal[1] = 1024;
      }
    int32_t f = 0;
    for (int z = 0; z < kCells; ++z)
      for (int x = 0; x < kCells; ++x) {
        const int32_t a = z * side + x, quad[2][3] = {{a, a + side, a + side + 1}, {a, a + side + 1, a + 1}};
        for (const auto& corners : quad) {
          KX_Face& face = s.Faces[f++];
          for (int c = 0; c < 3; ++c) {
            face.CornerIndex[c] = corners[c];
            face.Corners[c] = &s.Vertices[corners[c]];
            face.U[c] = float(c);
            face.V[c] = float(x);
          }
        }
      }
    faces = s.NumFaces;
    KX_SaveKXO(file.c_str(), object, 0);
    KX_FreeObject(object);
  }
  ~Model() {
    KX_DeleteAllMaterials();
    std::filesystem::remove_all(dir);
  }
};

Model& Get() {
  static Model model;
  return model;
}

// The peer: the file through the file layer, the segment block found by its
// chunk headers, and the vertex and face records copied field by field.
void ReadRecords(const std::string& name, std::vector<KX_Vertex>& vertices, std::vector<KX_Face>& faces) {
  KXLIB_File* f = KXLIB_fopen(name.c_str());
  if (!f) return;
  const uint8_t* b = f->Buffer;
  const uint32_t end = kxp::LE32(b + 2);
  for (uint32_t p = 6; p + 6 <= end; p += kxp::LE32(b + p + 2)) {
    if (kxp::LE16(b + p) != 0x1000) continue;
    const uint32_t blockEnd = p + kxp::LE32(b + p + 2);
    for (uint32_t q = p + 10; q + 6 <= blockEnd; q += kxp::LE32(b + q + 2)) {
      const uint16_t id = kxp::LE16(b + q);
      const uint8_t* r = b + q + 6;
      const uint32_t n = kxp::LE32(r);
      r += 4;
      if (id == 0x1030) {
        vertices.resize(n);
        for (uint32_t i = 0; i < n; ++i, r += 18) {
          std::memcpy(vertices[i].Position, r, 12);
          std::memcpy(vertices[i].Normal, r + 12, 6);
        }
      } else if (id == 0x1040) {
        faces.resize(n);
        for (uint32_t i = 0; i < n; ++i, r += 61) {
          KX_Face& face = faces[i];
          std::memcpy(&face.Material, r, 2);
          std::memcpy(&face.Material2, r + 2, 2);
          std::memcpy(face.CornerIndex, r + 4, 12);
          std::memcpy(face.U, r + 16, 12);
          std::memcpy(face.V, r + 28, 12);
          std::memcpy(face.Shade, r + 40, 12);
          std::memcpy(face.Normal, r + 52, 6);
          face.FaceFlags = r[58];
          std::memcpy(&face.SourceFlags, r + 59, 2);
          for (int c = 0; c < 3; ++c) face.Corners[c] = &vertices[size_t(face.CornerIndex[c])];
        }
      }
    }
  }
  KXLIB_fclose(f);
}

// Ours against the peer in alternating rounds of ten loads each.
void BM_Load(benchmark::State& state) {
  Model& m = Get();
  constexpr int kLoadsARound = 10;
  bool complete = true;
  paired::RunRounds(
      state, "KX_LoadKXO of 100,352 faces", paired::Direction::OursOverPeer,
      [&] {
        for (int k = 0; k < kLoadsARound; ++k) {
          KX_Object* object = KX_LoadKXO(m.file.c_str(), 0);
          complete &= object && object->Segments[0].NumFaces == m.faces;
          KX_FreeObject(object);
        }
      },
      [&] {
        for (int k = 0; k < kLoadsARound; ++k) {
          std::vector<KX_Vertex> vertices;
          std::vector<KX_Face> faces;
          ReadRecords(m.file, vertices, faces);
          complete &= faces.size() == size_t(m.faces);
          benchmark::DoNotOptimize(faces.data());
        }
      });
  if (!complete) state.SkipWithError("faces missing");
  state.SetItemsProcessed(state.iterations() * kLoadsARound * m.faces);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(kxbench::Rounds(31));

}  // namespace

int main(int argc, char** argv) {
  paired::KeepHeapAsTheDevice();  // models are loaded once a device exists
  return paired::Main(argc, argv);
}
