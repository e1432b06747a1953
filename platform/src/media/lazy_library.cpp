// Opens the media layer's libraries on first use (lazy_library.h).
#include "lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kxp::lazy {
namespace {

// Each group's libraries by the names the loader knows them by (their
// sonames, found by the build), most callers' library first.
constexpr const char* kFFmpegNames[] = {KXP_SONAME_AVFORMAT, KXP_SONAME_AVCODEC, KXP_SONAME_AVUTIL,
                                        KXP_SONAME_SWSCALE, KXP_SONAME_SWRESAMPLE};
constexpr const char* kFluidSynthNames[] = {KXP_SONAME_FLUIDSYNTH};
constexpr const char* kCdioNames[] = {KXP_SONAME_CDIO};
constexpr int kMostLibraries = 5;

struct GroupState {
  std::once_flag opened;            // set by the first FindSymbol of the group
  void* handles[kMostLibraries]{};  // dlopen handles, never closed
  int count = 0;
};

GroupState g_groups[3];

[[noreturn]] void Fail(const char* what, const char* name, const char* why) {
  std::fprintf(stderr, "kxp: cannot load %s %s: %s\n", what, name, why ? why : "not found");
  std::abort();
}

template <int N>
void OpenAll(GroupState& state, const char* const (&names)[N]) {
  static_assert(N <= kMostLibraries);
  for (const char* name : names) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) Fail("library", name, dlerror());
    state.handles[state.count++] = handle;
  }
}

}  // namespace

void* FindSymbol(Group group, const char* name) {
  GroupState& state = g_groups[static_cast<int>(group)];
  std::call_once(state.opened, [&] {
    switch (group) {
      case Group::kFFmpeg: OpenAll(state, kFFmpegNames); break;
      case Group::kFluidSynth: OpenAll(state, kFluidSynthNames); break;
      case Group::kCdio: OpenAll(state, kCdioNames); break;
    }
  });
  for (int i = 0; i < state.count; ++i) {
    if (void* found = dlsym(state.handles[i], name)) return found;
  }
  Fail("symbol", name, dlerror());
}

}  // namespace kxp::lazy
