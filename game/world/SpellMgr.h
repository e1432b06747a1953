// Least stand-in for the spell manager: it keeps its effect folder and
// draws nothing. Spells and their effects come with "Game world: follow
// camera and collision moves, spells and spell effects, game objects", which
// replaces this class.
#pragma once

#include <string>

class SpellMgr {
 public:
  void InitParticles() { ++particleStarts; }
  void SetEffectFolder(const std::string& folder) { effectFolder = folder; }
  void RenderEffects(float frameTime) { (void)frameTime; }

  std::string effectFolder;
  int particleStarts = 0;
};

// The program's spell manager, built before WinMain (GameGlobals.cpp).
extern SpellMgr SpellManager;
