# One test program per folder under tests/ (the folders mirror the sources),
# each GoogleTest case run by ctest as its own process, so the engine's global
# records start fresh for every case.
find_package(GTest REQUIRED)
include(GoogleTest)

include(cmake/TestEnv.cmake)

kx_collect(TEST_SUPPORT_SOURCES tests/support)
# The state guards register themselves from static initialisers, so they go
# into the programs as objects (compiled once), not through the library; the
# engine's needs the engine and goes only into engine test programs.
# The heap count (tests/support/heap) replaces malloc, so it goes only into
# the programs that ask for it.
list(FILTER TEST_SUPPORT_SOURCES EXCLUDE REGEX "/tests/support/(engine|platform|main|heap)/")
# Test code itself goes without UndefinedBehaviorSanitizer in the sanitizer
# build, but keeps AddressSanitizer: a test that reads what the code under
# test freed (or writes past a buffer of its own) must fail there, where
# otherwise it passes or fails by the allocator's luck alone. The sanitizers
# are there above all for the code under test, which keeps them all (the
# engine's objects, the libraries, the data writers); AddressSanitizer and
# UndefinedBehaviorSanitizer both allow instrumented and plain objects in one
# program. A test file's own code is mostly GoogleTest's inline code: with
# both sanitizers in it the sanitizer build took two fifths more processor
# time than with neither, with AddressSanitizer alone an eighth. The engine's
# objects come before the test objects on the link line, so an inline
# function both compile (a std::vector member, say) is the engine's fully
# checked copy.
set(KX_TEST_CODE_OPTIONS)
if(KX_SANITIZE)
  set(KX_TEST_CODE_OPTIONS -fno-sanitize=undefined,float-cast-overflow)
endif()

# A test program compiles its files in units of several at once: a unit
# costs GoogleTest's inline code once instead of once a file, about three
# times less compile time. So names at file scope (anonymous namespaces,
# statics, fixtures, macros) must differ between the files of one folder. A
# file that cannot share a unit goes in this list (paths from tests/) and
# compiles alone; -DKX_TEST_UNITS=OFF compiles every file alone, e.g. to find
# which names collide.
option(KX_TEST_UNITS "Compile each test program's files in units of several" ON)
set(KX_TEST_UNIT_FILES 8)
set(KX_TEST_FILES_ALONE)

# The sources program `name` compiles, into `out`: units of up to
# KX_TEST_UNIT_FILES files, each a file in the build folder that includes
# them. The files keep their order, within units and from unit to unit, so
# the tests of a whole run register (and run) in the order of the files as
# they would compiled one by one. (CMake's own unity build links its units
# last first, which turned that order round.) A unit's file is rewritten only
# when its list changes; the compiler's dependency list names the included
# files, so editing one rebuilds its unit.
function(kx_test_units name out)
  if(NOT KX_TEST_UNITS)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result)
  set(batch)
  set(count 0)
  macro(kx_flush_unit)
    if(batch)
      set(unit ${CMAKE_BINARY_DIR}/test-units/${name}_${count}.cpp)
      set(text "// Generated: test files compiled as one unit (cmake/Tests.cmake).\n")
      foreach(b ${batch})
        string(APPEND text "#include \"${b}\"\n")
      endforeach()
      file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
      list(APPEND result ${unit})
      math(EXPR count "${count} + 1")
      set(batch)
    endif()
  endmacro()
  foreach(f ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${f})
    if(rel IN_LIST KX_TEST_FILES_ALONE)
      kx_flush_unit()
      list(APPEND result ${f})
      continue()
    endif()
    list(APPEND batch ${f})
    list(LENGTH batch n)
    if(n EQUAL KX_TEST_UNIT_FILES)
      kx_flush_unit()
    endif()
  endforeach()
  kx_flush_unit()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

kx_collect(PLATFORM_TEST_SUPPORT_SOURCES tests/support/platform)
kx_collect(ENGINE_TEST_SUPPORT_SOURCES tests/support/engine)
# The programs' main (tests/support/main): GoogleTest's, and the mode that
# runs each test in a process forked from one started program
# (--kx_each_alone, scripts/run-each-alone.sh).
add_library(KxTestMain OBJECT ${CMAKE_SOURCE_DIR}/tests/support/main/test_main.cpp)
target_link_libraries(KxTestMain PUBLIC GTest::gtest PRIVATE PkgConfig::SDL2 OpenGL::GL)
target_compile_options(KxTestMain PRIVATE ${KX_TEST_CODE_OPTIONS})
add_library(KxPlatformStateGuard OBJECT ${PLATFORM_TEST_SUPPORT_SOURCES})
target_link_libraries(KxPlatformStateGuard PUBLIC KxPlatform GTest::gtest)
target_compile_options(KxPlatformStateGuard PRIVATE ${KX_TEST_CODE_OPTIONS})
if(TARGET KexelObjects)
  add_library(KxEngineStateGuard OBJECT ${ENGINE_TEST_SUPPORT_SOURCES})
  target_link_libraries(KxEngineStateGuard PUBLIC KexelObjects GTest::gtest)
  target_compile_options(KxEngineStateGuard PRIVATE ${KX_TEST_CODE_OPTIONS})
endif()
# The C library's heap counted at its calls (heap_count.h). Where no
# sanitizer's runtime owns malloc, the count's own malloc family takes the
# C library's place in the program that links it; under a sanitizer, the
# sanitizer's hooks count.
add_library(KxHeapCount OBJECT ${CMAKE_SOURCE_DIR}/tests/support/heap/heap_count.cpp)
target_include_directories(KxHeapCount PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_options(KxHeapCount PRIVATE ${KX_TEST_CODE_OPTIONS})
if(NOT (KX_SANITIZE OR KX_FUZZ OR KX_TSAN))
  target_compile_definitions(KxHeapCount PRIVATE KX_HEAP_COUNT_CALLS=1)
  # The linker exports a program's function to the shared libraries only
  # when one it links names it; a library loaded later (the driver) may call
  # any of them.
  foreach(f malloc calloc realloc free memalign aligned_alloc posix_memalign valloc pvalloc malloc_usable_size)
    target_link_options(KxHeapCount INTERFACE -Wl,--export-dynamic-symbol=${f})
  endforeach()
endif()
if(TEST_SUPPORT_SOURCES)
  add_library(KxTestSupport STATIC ${TEST_SUPPORT_SOURCES})
  target_include_directories(KxTestSupport PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(KxTestSupport PUBLIC KxPlatform KxDataWriters GTest::gtest)
  target_compile_options(KxTestSupport PRIVATE ${KX_TEST_CODE_OPTIONS})
endif()

file(GLOB_RECURSE KX_TEST_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
set(KX_TEST_DIRS)
foreach(f ${KX_TEST_FILES})
  get_filename_component(d ${f} DIRECTORY)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${d})
  if(rel MATCHES "^(support|data|fuzz)(/|$)")
    continue()
  endif()
  list(APPEND KX_TEST_DIRS ${rel})
endforeach()
list(REMOVE_DUPLICATES KX_TEST_DIRS)

# The programs scripts/run-test-programs.sh runs whole, one a line.
set(KX_TEST_PROGRAMS)
foreach(rel ${KX_TEST_DIRS})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${rel}/*.cpp)
  string(REPLACE "/" "_" name "test_${rel}")
  list(APPEND KX_TEST_PROGRAMS ${name})
  list(SORT srcs)
  kx_test_units(${name} srcs ${srcs})
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE KxTestMain GTest::gtest KxPlatform KxPlatformStateGuard)
  target_compile_options(${name} PRIVATE ${KX_TEST_CODE_OPTIONS})
  if(KX_TEST_UNITS)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # Inside a unit, each test file is an included file, so GCC takes a
      # fixture built on a type of the file's anonymous namespace for a header
      # that would give each includer its own type.
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(KX_SANITIZE)
    # ctest starts every test as a process of its own, so start-up counts a
    # thousand times over. A position-dependent program needs no relocation
    # of its own data when loaded: the sanitizers' records (a pointer for
    # every checked line) fill tens of megabytes that would otherwise be
    # written over at every start.
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  if(TARGET KxTestSupport)
    target_link_libraries(${name} PRIVATE KxTestSupport)
  endif()
  if(rel MATCHES "^platform/cg")
    target_link_libraries(${name} PRIVATE KxCg)
  endif()
  if(rel MATCHES "^platform/media")
    target_link_libraries(${name} PRIVATE KxMedia)
  endif()
  if(rel STREQUAL "engine/movie")
    target_link_libraries(${name} PRIVATE KxMovieWriter)  # the movies it plays
  endif()
  if(rel MATCHES "^engine" AND TARGET KexelObjects)
    target_link_libraries(${name} PRIVATE KexelObjects KxEngineStateGuard)
    if(TARGET KxChrData)
      target_link_libraries(${name} PRIVATE KxChrData)  # the character data writers
    endif()
    if(rel MATCHES "^engine/(bsp|TerrainEngine)$")
      target_link_libraries(${name} PRIVATE KxBspMake)  # the test levels
      add_dependencies(${name} level_fixtures)
    endif()
    target_link_libraries(${name} PRIVATE KxLevelMake)
    if(rel STREQUAL "engine/lib")
      # lib3ds reads the sample files the 3D Studio reader's tests compare against.
      find_library(LIB3DS_LIBRARY 3ds REQUIRED)
      target_link_libraries(${name} PRIVATE ${LIB3DS_LIBRARY})
    endif()
  elseif(rel MATCHES "^game" AND TARGET VarnGame)
    target_link_libraries(${name} PRIVATE VarnGame)
    if(rel STREQUAL "game/shell")
      target_link_libraries(${name} PRIVATE KxHeapCount)  # level changes keep the heap flat
    endif()
    # The menu-art colours and the demo data the tests predict pixels and
    # sounds from; the whole-program tests run the game beside them.
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/menuart ${CMAKE_SOURCE_DIR}/tools/demodata)
    add_dependencies(${name} TaleOfVarn menuart_data demodata_files)
    target_link_libraries(${name} PRIVATE PNG::PNG)  # reads the whole game's captures
  elseif(rel STREQUAL "playthrough" AND TARGET VarnGame)
    # The game's own WinMain, run in the test's process on the demo data.
    if(NOT TARGET VarnGameEntry)
      add_library(VarnGameEntry OBJECT ${GAME_ENTRY})
      target_link_libraries(VarnGameEntry PUBLIC VarnGame)
    endif()
    target_link_libraries(${name} PRIVATE VarnGame VarnGameEntry)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/menuart ${CMAKE_SOURCE_DIR}/tools/demodata
                                               ${CMAKE_SOURCE_DIR}/tests/game/shell)
    add_dependencies(${name} menuart_data demodata_files)
  elseif(rel STREQUAL "tools" AND TARGET bspmake)
    # Runs the built tools as programs and reads what they write with the
    # engine's library reader and writer; the game command's tools run on
    # the demo's level scripts.
    target_link_libraries(${name} PRIVATE KexelObjects KxEngineStateGuard)
    add_dependencies(${name} ntkpack bspmake menuart demodata levelmake)
    target_compile_definitions(${name} PRIVATE KX_LEVEL_SCRIPTS="${CMAKE_SOURCE_DIR}/tools/levelmake/levels")
  elseif(rel MATCHES "^configurator" AND TARGET VarnConfiguratorObjects)
    target_link_libraries(${name} PRIVATE VarnConfiguratorObjects)
    if(rel MATCHES "/display$")
      target_link_libraries(${name} PRIVATE PkgConfig::GTK3)  # looks at the widgets drawn
    endif()
  endif()
  # The environment goes in through `env` in the tests' launcher: a list given
  # as the ENVIRONMENT property loses all but its first entry on the way
  # through gtest_discover_tests.
  set(launcher ${KX_TEST_LAUNCHER})
  set(test_properties TIMEOUT 300)
  if(name STREQUAL "test_playthrough")
    # Each case plays the whole game: it holds two of ctest's slots, so its
    # drawing gets two threads (`env` takes the last of two settings), and it
    # has the time of a long game. scripts/run-each-alone.sh gives it the same
    # and scripts/run-test-programs.sh leaves it out: the game builds its
    # globals before its entry point, so one game a process.
    set(launcher env ${KX_TEST_ENV} LP_NUM_THREADS=2 bash ${CMAKE_SOURCE_DIR}/scripts/test-launcher.sh)
    set(test_properties LABELS playthrough PROCESSORS 2 TIMEOUT 600)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  # ctest lists a program's tests before running them; the listing starts a
  # sanitizer build of the program, which on a loaded machine takes far more
  # than CMake's default of 5 s, so it gets the time of a test.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ${test_properties})
endforeach()
string(REPLACE ";" "\n" _kx_programs "${KX_TEST_PROGRAMS}")
file(WRITE ${CMAKE_BINARY_DIR}/test-programs.txt "${_kx_programs}\n")
