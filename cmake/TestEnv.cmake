# The environment every test program and fuzz target runs in: headless video
# and sound, the test switch, the test data and the sanitizers' options. It is
# also written to test-env.txt in the build folder (one NAME=value a line), so
# scripts that run a program directly use exactly what ctest uses.
# KX_TEST_LAUNCHER starts a test program in it, with a temporary folder of
# its own that is removed afterwards (scripts/test-launcher.sh).
set(KX_TEST_ENV
    "SDL_VIDEODRIVER=offscreen"
    "SDL_AUDIODRIVER=dummy"
    "ALSOFT_DRIVERS=null"
    "LIBGL_ALWAYS_SOFTWARE=1"
    "LP_NUM_THREADS=1"
    # No shader disk cache: its writer thread, still storing freshly compiled
    # programs at exit, crashes LeakSanitizer's exit scan.
    "MESA_SHADER_CACHE_DISABLE=true"
    "KXP_TEST=1"
    # A death test's child starts afresh instead of being forked from a
    # process that earlier tests of a whole run have changed (and whose
    # threads' blocks LeakSanitizer would then report).
    "GTEST_DEATH_TEST_STYLE=threadsafe"
    "KX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
    "KX_MENU_ART=${CMAKE_BINARY_DIR}/menuart"
    "KX_DEMO_DATA=${CMAKE_BINARY_DIR}/demodata"
    "KX_LEVEL_DATA=${CMAKE_BINARY_DIR}/levels"
    # The sanitizers' __tls_get_addr hook (GCC up to 13, LLVM up to 16) takes
    # the thread-local block of a library opened later (Mesa's driver, through
    # SDL) for an old glibc's whenever it starts 16 bytes into a page, reads a
    # bogus range from before it, and LeakSanitizer's exit scan then crashes.
    "ASAN_OPTIONS=intercept_tls_get_addr=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    # ThreadSanitizer judges our code only: the system libraries are not built
    # for it, so what it sees through their calls (Mesa's driver threads
    # ending) is their own synchronisation it cannot follow.
    "TSAN_OPTIONS=ignore_noninstrumented_modules=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:print_suppressions=1")
string(REPLACE ";" "\n" _kx_env_lines "${KX_TEST_ENV}")
file(WRITE ${CMAKE_BINARY_DIR}/test-env.txt "${_kx_env_lines}\n")
set(KX_TEST_LAUNCHER env ${KX_TEST_ENV} bash ${CMAKE_SOURCE_DIR}/scripts/test-launcher.sh)
