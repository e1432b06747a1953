// Navigation mesh files ("NMDF"): loaded, then every cell located, and paths,
// sight lines and moves between cells worked out over the mesh.
#include <algorithm>

#include "NaviMesh.h"
#include "fuzz_input.h"

namespace {

// Path queries per input: enough to cross every cell of a small mesh, few
// enough that a large one stays quick.
constexpr size_t kQueries = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = kxfuzz::InputFile(data, size, "in.nmd");
  NaviMesh mesh;
  if (!mesh.Load(file.c_str()) || mesh.CellCount() == 0) return 0;
  const size_t count = mesh.CellCount();
  const size_t step = std::max<size_t>(1, count / kQueries);
  for (size_t i = 0; i < count; i += step) {
    NaviCell* from = mesh.CellAt(int(i));
    NaviCell* to = mesh.CellAt(int(count - 1 - i));
    const NaviVector3 start = from->Centre(), end = to->Centre();
    bool inside = false;
    mesh.FindCell(end, &inside);
    NaviRoute route;
    mesh.FindPath(route, from, start, to, end);
    mesh.CanSee(from, start, to, end);
    NaviVector3 reached = end;
    NaviCell* cell = nullptr;
    mesh.MoveAlong(start, from, reached, cell);
    mesh.SnapToCell(from, end);
  }
  return 0;
}
