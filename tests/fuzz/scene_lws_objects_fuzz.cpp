// LightWave scenes whose objects exist: "box.lwo" and "ring.lwo" lie beside
// the input, so every LoadObject line the scene keeps loads a real object,
// whose first segment the combined object takes over; everything read back.
#include <fstream>

#include "../support/model_lwo_bytes.h"
#include "KX_SceneFiles.h"
#include "model_fuzz.h"

KXFUZZ_MAX_LEN(16 * 1024)

namespace {

void WriteObjects() {
  using namespace kxtest::byteslwo;
  const Bytes box = Form("LWO2", {Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}}),
                                  Polygons({{0, 1, 2, 3}, {0, 1, 5, 4}, {3, 2, 5}})});
  const Bytes ring = Form("LWO2", {Tags({"Ring"}), Points({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}),
                                   Polygons({{0, 1, 2, 3, 4}}), PolygonTags({{0, 0}}), Points({{2, 2, 2}}),
                                   Polygons({{0, 1, 2}})});
  for (const auto& [name, bytes] : {std::pair{"box.lwo", box}, std::pair{"ring.lwo", ring}}) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool written = (kxfuzz::InputFile(nullptr, 0, "in.none"), WriteObjects(), true);
  (void)written;
  kxfuzz::ReadModel(data, size, "in.lws", KX_LoadLWS);
  return 0;
}
