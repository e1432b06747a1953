// The world layer started on a real window: Terrain_Globals filled as the
// game fills it, the terrain engine and the characters started, and both
// tables and the sound layer freed again afterwards.
#pragma once

#include "../lib/method_fixture.h"
#include "CHR_Character.h"
#include "KX_Material.h"
#include "KX_Texture.h"
#include "SND_Sound.h"
#include "SND_SoundInternal.h"
#include "TW_Engine.h"

class WorldTest : public MethodTest {
 protected:
  static constexpr int32_t kTables = 128;
  static constexpr int32_t kCharacterTypes = 64;
  static constexpr int32_t kParticles = 5000;
  static constexpr int32_t kEmitters = 500;
  static constexpr int32_t kWavs = 256;
  static constexpr int32_t kSounds = 256;

  void TearDown() override {
    if (charactersStarted_) TW_CloseCharacters();
    SND_Sound() = SND_SoundState{};
    Use3DSound = 1;
    StopWorld();
    MethodTest::TearDown();
  }

  // Frees the tables, shuts the engine down and closes its window.
  void StopWorld() {
    KX_DeleteAllMaterials();
    KX_DeleteAllTextures();
    if (started_) KX_ShutDown();
    started_ = false;
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    ClearMethods();
  }

  // The game's start-up values (screen size asked for, tables, lists,
  // folders, the quadtree boxes' extent), as the shell writes them.
  static void FillAsTheGame(int32_t width, int32_t height, int32_t stencilWish) {
    TW_GlobalsRecord& g = Terrain_Globals;
    g.ScreenWidth = width;
    g.ScreenHeight = height;
    g.MaxVertices = 5000;
    g.TextureTableSize = kTables;
    g.MaterialTableSize = kTables;
    g.CharacterTypeCount = kCharacterTypes;
    g.ParticleCount = kParticles;
    g.EmitterCount = kEmitters;
    g.WAVListSize = kWavs;
    g.SoundListSize = kSounds;
    g.StencilWish = stencilWish;
    g.QuadBoxMinY = 0.0f;
    g.QuadBoxMaxY = 60000.0f;
  }

  // A windowed engine on a window of windowWidth x windowHeight, the world
  // asked for width x height.
  void StartWorld(int windowWidth, int windowHeight, int32_t width, int32_t height, int32_t stencilWish = 1) {
    KX_Settings.Windowed = 1;
    ASSERT_NO_FATAL_FAILURE(Start(windowWidth, windowHeight));
    FillAsTheGame(width, height, stencilWish);
    EXPECT_EQ(TW_InitializeTerrainEngine(), 1);
  }

  void StartCharacters() {
    TW_InitializeCharacters();
    charactersStarted_ = true;
  }

  void CloseCharacters() {
    TW_CloseCharacters();
    charactersStarted_ = false;
  }

  bool charactersStarted_ = false;
};
