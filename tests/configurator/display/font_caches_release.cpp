// Releases the font caches GTK fills while the dialogs are measured and
// drawn (pango's default font map, fontconfig's configuration) when the test
// program ends, so LeakSanitizer sees only what the program itself keeps.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

namespace {

class FontCachesRelease : public ::testing::Environment {
 public:
  void TearDown() override {
    pango_cairo_font_map_set_default(nullptr);
    // fontconfig comes in with pango, not as a library of this program.
    if (auto fini = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "FcFini"))) fini();
  }
};

const auto* const g_release = ::testing::AddGlobalTestEnvironment(new FontCachesRelease);

}  // namespace
