# The engine library, the game and the configurator.

# --- Kexel -------------------------------------------------------------------
# The engine is compiled once into an object library: the shared library is
# made from it, and the tests link the same objects so they can reach the
# engine's internal functions, which the shared library keeps hidden.
kx_collect(KEXEL_SOURCES engine)
# engine/lib keeps a topic that grows past about ten files in a sub-folder
# (docs/engine.md); every folder is on the include path, so an include names
# the header alone.
set(KEXEL_INCLUDE_DIRS
    ${CMAKE_SOURCE_DIR}/engine/lib
    ${CMAKE_SOURCE_DIR}/engine/lib/core
    ${CMAKE_SOURCE_DIR}/engine/lib/device
    ${CMAKE_SOURCE_DIR}/engine/lib/frame
    ${CMAKE_SOURCE_DIR}/engine/lib/gfx
    ${CMAKE_SOURCE_DIR}/engine/lib/images
    ${CMAKE_SOURCE_DIR}/engine/lib/methods
    ${CMAKE_SOURCE_DIR}/engine/lib/models
    ${CMAKE_SOURCE_DIR}/engine/lib/scene
    ${CMAKE_SOURCE_DIR}/engine/lib/shaders
    ${CMAKE_SOURCE_DIR}/engine/lib/tnl
    ${CMAKE_SOURCE_DIR}/engine
    ${CMAKE_SOURCE_DIR}/engine/ShadowEngine
    ${CMAKE_SOURCE_DIR}/engine/TerrainEngine
    ${CMAKE_SOURCE_DIR}/engine/bsp
    ${CMAKE_SOURCE_DIR}/engine/collidelib
    ${CMAKE_SOURCE_DIR}/engine/chars
    ${CMAKE_SOURCE_DIR}/engine/chars/sound/sound3d
    ${CMAKE_SOURCE_DIR}/engine/movie
    ${CMAKE_SOURCE_DIR}/engine/music)
set(KEXEL_LIBS KxPlatform KxMedia KxCg PkgConfig::MINIZIP ZLIB::ZLIB PNG::PNG JPEG::JPEG Threads::Threads)

if(KEXEL_SOURCES)
  add_library(KexelObjects OBJECT ${KEXEL_SOURCES})
  target_include_directories(KexelObjects PUBLIC ${KEXEL_INCLUDE_DIRS})
  target_compile_definitions(KexelObjects PUBLIC KEXEL_BUILD)
  set_target_properties(KexelObjects PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(KexelObjects PUBLIC ${KEXEL_LIBS})

  add_library(Kexel SHARED $<TARGET_OBJECTS:KexelObjects>)
  target_include_directories(Kexel PUBLIC ${KEXEL_INCLUDE_DIRS})
  target_link_libraries(Kexel PUBLIC ${KEXEL_LIBS})
  set(KX_HAVE_KEXEL ON)
else()
  set(KX_HAVE_KEXEL OFF)
endif()

# --- TaleOfVarn --------------------------------------------------------------
# The game's classes form an object library (so the global objects built before
# WinMain are never dropped by the linker); WinMain.cpp alone makes the program.
set(GAME_ENTRY ${CMAKE_SOURCE_DIR}/game/shell/WinMain.cpp)
kx_collect(GAME_SOURCES game)
list(REMOVE_ITEM GAME_SOURCES ${GAME_ENTRY})
set(GAME_INCLUDE_DIRS
    ${CMAKE_SOURCE_DIR}/game
    ${CMAKE_SOURCE_DIR}/game/data
    ${CMAKE_SOURCE_DIR}/game/shell
    ${CMAKE_SOURCE_DIR}/game/world)
set(GAME_LIBS KxPlatform)
if(KX_HAVE_KEXEL)
  list(APPEND GAME_LIBS Kexel)
endif()

if(GAME_SOURCES)
  add_library(VarnGame OBJECT ${GAME_SOURCES})
  target_include_directories(VarnGame PUBLIC ${GAME_INCLUDE_DIRS})
  target_link_libraries(VarnGame PUBLIC ${GAME_LIBS})
endif()

add_executable(TaleOfVarn ${GAME_ENTRY})
target_include_directories(TaleOfVarn PRIVATE ${GAME_INCLUDE_DIRS})
target_link_libraries(TaleOfVarn PRIVATE KxPlatformMain ${GAME_LIBS})
if(TARGET VarnGame)
  target_link_libraries(TaleOfVarn PRIVATE VarnGame)
endif()

# --- VarnConfigurator --------------------------------------------------------
# Shares no code with the game at run time; only the settings record's source
# is compiled in. The classes form an object library (the tests link it);
# ConfigMain.cpp alone makes the program.
set(CONFIGURATOR_ENTRY ${CMAKE_SOURCE_DIR}/configurator/ConfigMain.cpp)
kx_collect(CONFIGURATOR_SOURCES configurator)
list(REMOVE_ITEM CONFIGURATOR_SOURCES ${CONFIGURATOR_ENTRY})
set(SHARED_SETTINGS_SOURCES)
foreach(f game/shell/GameConfig.cpp game/shell/GameConfigIni.cpp)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${f})
    list(APPEND SHARED_SETTINGS_SOURCES ${CMAKE_SOURCE_DIR}/${f})
  endif()
endforeach()
if(CONFIGURATOR_SOURCES)
  add_library(VarnConfiguratorObjects OBJECT ${CONFIGURATOR_SOURCES} ${SHARED_SETTINGS_SOURCES})
  target_include_directories(VarnConfiguratorObjects PUBLIC ${CMAKE_SOURCE_DIR}/configurator
                             ${CMAKE_SOURCE_DIR}/game/shell)
  target_link_libraries(VarnConfiguratorObjects PUBLIC KxPlatform KxDialogs)
  add_executable(VarnConfigurator ${CONFIGURATOR_ENTRY})
  target_link_libraries(VarnConfigurator PRIVATE KxPlatformMain VarnConfiguratorObjects)
  # The support page ships beside the program ("Support" opens it).
  configure_file(${CMAKE_SOURCE_DIR}/configurator/Support.html ${CMAKE_BINARY_DIR}/bin/Support.html COPYONLY)
endif()
