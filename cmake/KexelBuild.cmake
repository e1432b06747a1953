# Compiler flags shared by every target.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports impossible overlaps inside std::string concatenation at -O2.
  add_compile_options(-Wno-restrict)
endif()
if(KX_SANITIZE OR KX_FUZZ)
  # float-cast-overflow is not part of GCC's "undefined", and the engine turns
  # floats into integers everywhere. float-divide-by-zero stays out: float
  # division by zero gives IEEE infinities here, which some code relies on.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(KX_PLAIN_HEAP)
  add_compile_definitions(KX_PLAIN_HEAP=1)
endif()
if(KX_SANITIZE)
  # The sanitizers' records make the shared libraries' relocation tables
  # large (hundreds of thousands of pointers); packed, they are read much
  # faster each time a test process starts.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" KX_LINKER_PACKS_RELOCS)
  if(KX_LINKER_PACKS_RELOCS)
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-z,pack-relative-relocs")
  endif()
endif()
if(KX_TSAN)
  if(KX_SANITIZE OR KX_FUZZ)
    message(FATAL_ERROR "KX_TSAN cannot share a build with AddressSanitizer: configure it in a folder of its own")
  endif()
  # Threads that meet each other's data (movie frames written while drawn,
  # the media graph's streaming threads). Unoptimised, as the other test
  # builds: its programs run in half a minute either way.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(KX_FUZZ)
  # Coverage for libFuzzer in every object; only the targets link its main.
  # Line tables are all a finding's stack trace needs; full debugging
  # records cost a fifth of the compile time and most of the link time.
  add_compile_options(-fsanitize=fuzzer-no-link -gline-tables-only)
  # Some fifty programs link the whole engine and game: lld does it in a
  # fraction of the default linker's time.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" KX_HAVE_LLD)
  if(KX_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Threads REQUIRED)

# Collects the sources of a folder tree. New files are picked up on the next
# build, so adding a file never needs an edit here.
function(kx_collect out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
