// The address sanitizer's settings for the play-through's process; an
// ASAN_OPTIONS in the environment still sets what it names. Memory freed into
// the sanitizer's allocator stays with the process instead of going back to
// the system: each hand-back flushes the address caches of every core the
// drawing threads run on, which took a third of a play-through's time while
// checking nothing.
extern "C" const char* __asan_default_options() { return "allocator_release_to_os_interval_ms=-1"; }
