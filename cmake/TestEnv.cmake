# The environment every test program and fuzz target runs in: headless video
# and sound, the test switch, the test data and the sanitizers' options. It is
# also written to test-env.txt in the build folder (one NAME=value a line), so
# scripts that run a program directly use exactly what ctest uses.
set(KX_TEST_ENV
    "SDL_VIDEODRIVER=offscreen"
    "SDL_AUDIODRIVER=dummy"
    "ALSOFT_DRIVERS=null"
    "LIBGL_ALWAYS_SOFTWARE=1"
    "LP_NUM_THREADS=1"
    "KXP_TEST=1"
    "KX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
string(REPLACE ";" "\n" _kx_env_lines "${KX_TEST_ENV}")
file(WRITE ${CMAKE_BINARY_DIR}/test-env.txt "${_kx_env_lines}\n")
