// Loading a 3D Studio file of about 100,000 faces (two meshes of 158 x 158
// grid cells, written by lib3ds) with KX_Load3DS and textures off, against
// lib3ds loading the same file in the same run. The ratio is our time over
// lib3ds's: ours also builds face and vertex normals and bounding boxes,
// which lib3ds leaves to its caller; the aim is at most 2. The file is
// written before anything is timed; the two load in alternating rounds of
// two loads a side (paired_rounds.h).
#include <benchmark/benchmark.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "KXLIB.h"
#include "KX_Math.h"
#include "KX_Memory.h"
#include "KX_ModelFiles.h"
#include "KX_Object.h"
#include "paired_rounds.h"
#include "short_round.h"

namespace {

constexpr int kCells = 158;  // per side and mesh: 2 x 158^2 = 49,928 faces, points below 65,536
constexpr int kMeshes = 2;

struct Scene {
  std::filesystem::path dir;
  std::string file;

  Scene() {
    dir = std::filesystem::temp_directory_path() / ("kx_3ds_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    file = (dir / "grid.3ds").string();
    KX_InitMemoryTracking();
    KX_InitializeMath();
    KXLIB_Initialize();
    Lib3dsFile* f = lib3ds_file_new();
    const int side = kCells + 1;
    for (int m = 0; m < kMeshes; ++m) {
      Lib3dsMesh* mesh = lib3ds_mesh_new(("grid" + std::to_string(m)).c_str());
      lib3ds_mesh_new_point_list(mesh, Lib3dsDword(side * side));
      lib3ds_mesh_new_face_list(mesh, Lib3dsDword(2 * kCells * kCells));
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          Lib3dsVector& p = mesh->pointL[y * side + x].pos;
          p[0] = float(x), p[1] = float(y), p[2] = float(m + (x * y % 7) * 0.1f);
        }
      int face = 0;
      for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x) {
          const Lib3dsWord a = Lib3dsWord(y * side + x), b = Lib3dsWord(a + 1), c = Lib3dsWord(a + side),
                           d = Lib3dsWord(c + 1);
          const Lib3dsWord corners[2][3] = {{a, b, d}, {a, d, c}};
          for (const auto& t : corners) {
            std::memcpy(mesh->faceL[face].points, t, sizeof t);
            mesh->faceL[face].flags = 7;
            ++face;
          }
        }
      for (int r = 0; r < 4; ++r) mesh->matrix[r][r] = 1.0f;
      lib3ds_file_insert_mesh(f, mesh);
    }
    lib3ds_file_save(f, file.c_str());
    lib3ds_file_free(f);
  }
  ~Scene() { std::filesystem::remove_all(dir); }
};

Scene& Get() {
  static Scene scene;
  return scene;
}

void BM_Load3DS(benchmark::State& state) {
  const std::string& file = Get().file;
  constexpr int kLoadsARound = 2;
  bool failed = false;
  paired::RunRounds(
      state, "100k faces, time per load", paired::Direction::OursOverPeer,
      [&] {
        for (int k = 0; k < kLoadsARound; ++k) {
          KX_Object* o = KX_Load3DS(file.c_str(), 1.0f, KX_MODEL_NO_TEXTURES);
          if (!o || o->NumSegments != kMeshes) {
            failed = true;
            if (o) KX_FreeObject(o);
            continue;
          }
          benchmark::DoNotOptimize(o->Segments[0].Faces);
          KX_FreeObject(o);
        }
      },
      [&] {
        for (int k = 0; k < kLoadsARound; ++k) {
          Lib3dsFile* f = lib3ds_file_load(file.c_str());
          if (!f) {
            failed = true;
            continue;
          }
          benchmark::DoNotOptimize(f->meshes);
          lib3ds_file_free(f);
        }
      });
  if (failed) state.SkipWithError("a side could not read the file");
}
BENCHMARK(BM_Load3DS)->Iterations(kxbench::Rounds(21))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return paired::Main(argc, argv); }
