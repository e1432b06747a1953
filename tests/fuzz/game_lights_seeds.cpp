// Seeds for the light file target, written by the data tools' light writer:
// the demo level's lights, the same with the count as the last light's
// index, and a file of one light that is off.
#include "../../tools/demodata/LightsWriter.h"
#include "fuzz_input.h"

namespace {

kxfuzz::Bytes Bytes(const std::vector<demodata::LightRecord>& lights, std::optional<std::int32_t> count = {}) {
  const std::vector<unsigned char> bytes = demodata::EncodeLights(lights, count);
  return kxfuzz::Bytes(bytes.begin(), bytes.end());
}

}  // namespace

void KxFuzzMakeSeeds() {
  const std::vector<demodata::LightRecord>& meadow = demodata::MeadowLights();
  kxfuzz::SaveSeed("meadow.lgt", Bytes(meadow));
  kxfuzz::SaveSeed("last_index.lgt", Bytes(meadow, static_cast<std::int32_t>(meadow.size()) - 1));
  kxfuzz::SaveSeed("one_off.lgt", Bytes({{0, 1, 2, 3, 10, 20, 30, 40, 50}}));
}
