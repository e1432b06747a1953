# One benchmark program per file under bench/.
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "Google Benchmark not found: benchmarks are not built")
  return()
endif()
# KX_BENCH_COMPILE_ONLY compiles them without making programs (for a quick
# check that they compile; scripts/run-tests.sh passes it through). CI builds
# them in the game command's release tree and runs each for one short round
# (scripts/run-bench.sh).
option(KX_BENCH_COMPILE_ONLY "Compile the benchmarks without linking them" OFF)
file(GLOB KX_BENCH_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
# `benchmarks` builds every benchmark and the data they read beside bin/
# (scripts/run-bench.sh builds it in the game command's release tree).
add_custom_target(benchmarks)
foreach(data menuart_data demodata_files level_fixtures)
  if(TARGET ${data})
    add_dependencies(benchmarks ${data})
  endif()
endforeach()
foreach(f ${KX_BENCH_FILES})
  get_filename_component(stem ${f} NAME_WE)
  add_dependencies(benchmarks bench_${stem})
  if(KX_BENCH_COMPILE_ONLY)
    add_library(bench_${stem} OBJECT ${f})
    # Only compiled, never run: no instrumentation and no debugging records.
    target_compile_options(bench_${stem} PRIVATE -fno-sanitize=all -g0)
  else()
    add_executable(bench_${stem} ${f})
    if(KX_SANITIZE)
      # As test code: the benchmark's own code goes uninstrumented, the code
      # it measures keeps the sanitizers.
      target_compile_options(bench_${stem} PRIVATE -fno-sanitize=all)
    endif()
  endif()
  target_link_libraries(bench_${stem} PRIVATE benchmark::benchmark_main KxPlatform KxDataWriters PkgConfig::OPENAL)
  # The configurator's benchmark takes its objects (which hold the settings
  # record) instead of the engine's and the game's, and its own Xvfb.
  if(stem MATCHES "^config_")
    find_package(GTest QUIET)
    if(TARGET VarnConfiguratorObjects AND TARGET GTest::gtest)
      target_sources(bench_${stem} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/xvfb.cpp
                                           ${CMAKE_SOURCE_DIR}/tests/support/fresh_process.cpp)
      target_include_directories(bench_${stem} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
      target_link_libraries(bench_${stem} PRIVATE VarnConfiguratorObjects GTest::gtest PkgConfig::GTK3)
    endif()
    continue()
  endif()
  # The engine comes in as objects (so internal functions can be measured);
  # the game's objects are added without the game's own link to libKexel, so
  # no engine global exists twice.
  if(TARGET KexelObjects)
    target_link_libraries(bench_${stem} PRIVATE KexelObjects)
    if(TARGET KxChrData)
      target_link_libraries(bench_${stem} PRIVATE KxChrData)
    endif()
  endif()
  if(stem MATCHES "^bsp_")
    target_link_libraries(bench_${stem} PRIVATE KxBspMake)  # the generated level
  endif()
  if(stem MATCHES "^cg_")
    target_link_libraries(bench_${stem} PRIVATE KxCgFrontEnd)  # the compiler's own passes
  endif()
  if(stem STREQUAL "world_lists" AND TARGET KxLevelMake)
    target_link_libraries(bench_${stem} PRIVATE KxLevelMake)  # the level and package writers
  endif()
  if(stem STREQUAL "model_3ds")
    find_library(LIB3DS_LIBRARY 3ds REQUIRED)  # the peer loader
    target_link_libraries(bench_${stem} PRIVATE ${LIB3DS_LIBRARY})
  endif()
  # The text archive benchmark reads the same file with pugixml as its peer.
  if(stem STREQUAL "text_archive")
    find_package(pugixml REQUIRED)
    target_link_libraries(bench_${stem} PRIVATE pugixml::pugixml)
  endif()
  # The movie benchmark runs FFmpeg alone as its peer.
  if(stem MATCHES "^movie")
    target_link_libraries(bench_${stem} PRIVATE PkgConfig::FFMPEG)
  endif()
  if(TARGET VarnGame)
    if(NOT KX_BENCH_COMPILE_ONLY)
      target_sources(bench_${stem} PRIVATE $<TARGET_OBJECTS:VarnGame>)
    endif()
    target_include_directories(bench_${stem} PRIVATE ${GAME_INCLUDE_DIRS} ${CMAKE_SOURCE_DIR}/tests/support)
  endif()
endforeach()
