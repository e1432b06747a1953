// The demo's cut-scenes and story dialogs (written by StoryWriter.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "DemoContent.h"
#include "StoryWriter.h"

namespace demodata {

// The first level's story file and the folder of the scene files, as the
// level list names them (relative to the game's folder).
constexpr const char* kFirstLevelDialogFile = "Data\\Dialogs\\meadow.ddf";
constexpr const char* kSceneFolder = "Data\\Scenes\\";

// The demo's scenes (Data\Scenes\<name>.csf) and story files
// (Data\Dialogs\story.ddf, the first level's).
inline std::vector<SceneDesc> DemoScenes() {
  SceneDesc flyover;
  flyover.name = "MeadowFlyover";
  flyover.camera = {{0, 400, -800, 2, 0}, {600, 300, -200, 2, 1}, {0, 250, 600, 2, 0}, {-600, 300, 0, 0, 0}};
  flyover.target = {{0, 0, 0, 6, 0}, {0, 0, 0, 0, 0}};
  SceneDesc walk;
  walk.name = "HeroWalk";
  walk.usePlayerEntity = true;
  walk.animName = "Walk";
  walk.camera = {{0, 200, -400, 3, 0}, {0, 200, -200, 0, 0}};
  walk.target = {{0, 0, 0, 3, 0}, {0, 0, 200, 0, 0}};
  return {flyover, walk};
}

// The story's voices, Dialogs\<language>\Voices\<page's voice file>: a tone
// a page, each language its own pitch, shorter than the page's minTime so a
// voice never holds its page.
constexpr const char* kStoryLanguages[] = {"English", "German"};
struct DemoVoice {
  const char* file;
  int hz[2];  // by kStoryLanguages
};
constexpr DemoVoice kStoryVoices[] = {{"preMeadow1.mp3", {587, 392}}, {"preMeadow2.mp3", {698, 466}}};
constexpr double kVoiceSeconds = 0.75;
constexpr double kVoiceLevel = 0.5;

inline std::vector<DialogDesc> DemoStory() {
  DialogDesc pre;
  pre.name = std::string("pre") + kFirstLevelName;
  pre.fullscreen = false;
  pre.preFade = true;
  pre.postFade = true;
  pre.pages = {{"1", "", "Elder.png", "preMeadow1.png", kStoryVoices[0].file, 448, 256, 40, 2},
               {"2", "MeadowFlyover", "Elder.png", "preMeadow2.png", kStoryVoices[1].file, 448, 192, 40, 2}};
  return {pre};
}

inline std::vector<DialogDesc> DemoLevelDialogs() {
  DialogDesc arrival;
  arrival.name = "MeadowArrival";
  arrival.keepCamera = true;
  arrival.pages = {{"1", "HeroWalk", "Elder.png", "arrival1.png", "", 448, 128, 30, 1}};
  return {arrival};
}

// A scene's file as the level list names it.
inline std::string SceneFile(const SceneDesc& scene) { return kSceneFolder + scene.name + ".csf"; }

bool WriteStoryData(const std::filesystem::path& folder);

}  // namespace demodata
