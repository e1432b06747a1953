// Libraries the media layer opens on first use instead of at program start.
//
// FFmpeg, FluidSynth and libcdio pull in over a hundred libraries between
// them; loading them in every program that links the media layer, most of
// which never play a movie, a song or a disc, costs the loader more than the
// rest of a short program's start. A `*_calls.h` header includes a library's
// own headers and then turns each function the layer calls into a call
// through a pointer looked up on first use (KXP_LAZY). A library that is
// missing when first needed ends the program with a message naming it, as
// the loader would have at start.
#pragma once

namespace kxp::lazy {

// The library groups, each opened whole on first use.
enum class Group { kFFmpeg, kFluidSynth, kCdio };

// The address of `name` in one of the group's libraries, opening them on the
// first call. Never null: a missing library or symbol ends the program.
void* FindSymbol(Group group, const char* name);

}  // namespace kxp::lazy

// A pointer to `name`, typed as declared by the library's own header, looked
// up once per call site. A name defined as KXP_LAZY(group, name) is not
// expanded again inside its own definition, so `name` here is the library's.
#define KXP_LAZY(group, name)                                                           \
  ([]() {                                                                               \
    static const auto found =                                                           \
        reinterpret_cast<decltype(&::name)>(::kxp::lazy::FindSymbol(group, #name));     \
    return found;                                                                       \
  }())
