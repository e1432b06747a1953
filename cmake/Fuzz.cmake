# libFuzzer targets, one per file reader (see docs/fuzzing.md).
# tests/fuzz/<name>_fuzz.cpp becomes fuzz_<name>. An optional
# tests/fuzz/<name>_seeds.cpp becomes fuzz_<name>_seeds, which the build runs
# to write the target's seeds, with our own writers, into fuzz-seeds/<name>/.
# The whole tree is compiled with -fsanitize=fuzzer-no-link (KexelBuild.cmake)
# so the engine's and the game's code report coverage.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KX_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

add_library(KxFuzzSupport STATIC ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_input.cpp)
target_include_directories(KxFuzzSupport PUBLIC ${CMAKE_SOURCE_DIR}/tests/fuzz)
target_link_libraries(KxFuzzSupport PUBLIC KxPlatform KxMedia)
# The seed makers' one main(), compiled once for all of them.
add_library(KxFuzzSeedsMain OBJECT ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds_main.cpp)
target_link_libraries(KxFuzzSeedsMain PRIVATE KxFuzzSupport)

# The engine as objects (readers are internal functions) and the game's
# objects without the game's own link to libKexel, as the benchmarks do.
function(kx_fuzz_link target)
  target_link_libraries(${target} PRIVATE KxFuzzSupport KxPlatform)
  if(TARGET KexelObjects)
    target_link_libraries(${target} PRIVATE KexelObjects)
    target_link_libraries(KxFuzzSupport PUBLIC KexelObjects)
  endif()
  if(TARGET KxChrData)
    target_link_libraries(${target} PRIVATE KxChrData)  # the character data writers
  endif()
  if(TARGET VarnGame)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:VarnGame>)
    target_include_directories(${target} PRIVATE ${GAME_INCLUDE_DIRS})
  endif()
endfunction()

file(GLOB KX_FUZZ_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
set(KX_FUZZ_TARGETS)
foreach(f ${KX_FUZZ_FILES})
  get_filename_component(stem ${f} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${stem})
  add_executable(fuzz_${name} ${f})
  kx_fuzz_link(fuzz_${name})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  list(APPEND KX_FUZZ_TARGETS fuzz_${name})

  set(seeds ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_seeds.cpp)
  set(folder ${CMAKE_BINARY_DIR}/fuzz-seeds/${name})
  if(EXISTS ${seeds})
    add_executable(fuzz_${name}_seeds ${seeds})
    kx_fuzz_link(fuzz_${name}_seeds)
    target_link_libraries(fuzz_${name}_seeds PRIVATE KxFuzzSeedsMain KxDataWriters)
    if(name MATCHES "^bsp_")
      target_link_libraries(fuzz_${name}_seeds PRIVATE KxBspMake)  # seeds written by bspmake
    endif()
    if(TARGET KxLevelMake)
      target_link_libraries(fuzz_${name}_seeds PRIVATE KxLevelMake)
    endif()
    add_custom_command(OUTPUT ${folder}.made
      COMMAND env ${KX_TEST_ENV} $<TARGET_FILE:fuzz_${name}_seeds> ${folder}
      COMMAND ${CMAKE_COMMAND} -E touch ${folder}.made
      DEPENDS fuzz_${name}_seeds
      COMMENT "Writing the seeds of fuzz_${name}")
  else()
    add_custom_command(OUTPUT ${folder}.made
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E touch ${folder}.made)
  endif()
  add_custom_target(fuzz_${name}_seedfiles DEPENDS ${folder}.made)
  add_dependencies(fuzz_${name} fuzz_${name}_seedfiles)
endforeach()
# The Cg compiler's front end, which the runtime starts as a program: one
# target runs it in a child process as the runtime does, the other inside
# the fuzzing process, which exports its symbols so that a crash can be told
# to be glslang's by name (docs/fuzzing.md).
target_link_libraries(fuzz_cg_front_end PRIVATE KxCgFrontEnd)
target_link_libraries(fuzz_cg_front_end_inprocess PRIVATE KxCgFrontEnd)
target_link_options(fuzz_cg_front_end_inprocess PRIVATE -rdynamic)
# The saved-game target writes the level its saves are read over, the
# level-load target the packages its levels stand on.
target_link_libraries(fuzz_game_saved PRIVATE KxLevelMake)
target_link_libraries(fuzz_world_level_load PRIVATE KxLevelMake)
add_custom_target(fuzz_all DEPENDS ${KX_FUZZ_TARGETS})
# The targets scripts/run-fuzz.sh runs, one name (without fuzz_) a line.
string(REGEX REPLACE "(^|;)fuzz_" "\\1" _kx_fuzz_names "${KX_FUZZ_TARGETS}")
string(REPLACE ";" "\n" _kx_fuzz_names "${_kx_fuzz_names}")
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${_kx_fuzz_names}\n")
