// The one writer of cut-scene files and story files, through the game's
// archive writer: the demo data, the tests and the fuzz seeds use it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Exception.h"
#include "IOArchive.h"

namespace demodata {

struct SceneKeyDesc {
  double x = 0, y = 0, z = 0;
  double frameLen = 0;  // seconds to the next key
  double stopTime = 0;  // seconds held at the key
};

struct SceneDesc {
  std::string name;
  std::vector<SceneKeyDesc> camera;
  std::vector<SceneKeyDesc> target;
  std::string entityName;
  std::string animName;
  bool usePlayerEntity = false;
};

struct PageDesc {
  std::string key;  // the page section's name
  std::string animName, imageFile, textFile, voiceFile;
  int textW = 0, textH = 0;
  double scrollSpeed = 0;
  double minTime = 0;
};

struct DialogDesc {
  std::string name;
  bool fullscreen = false, preFade = false, postFade = false, keepCamera = false;
  std::vector<PageDesc> pages;
};

// A text archive at the path filled by `fill`; false when it cannot be written.
template <class Fill>
inline bool WriteTextArchive(const std::filesystem::path& path, Fill fill) {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  try {
    std::unique_ptr<TextFileIOArchive> archive(CreateTextFileIOArchive(path.string()));
    if (!archive) return false;
    fill(*archive->root);
    archive->Write();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// --- Scene files ---

// Keys of a track section are named "0", "1", ...; past ten that puts "10"
// before "2", so a writer that wants file order to be play order names them
// itself: `keyNames` (when not empty) gives each key's section name.
inline void FillSceneTrack(Section& track, const std::vector<SceneKeyDesc>& keys,
                           const std::vector<std::string>& keyNames = {}) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Section* key = track.AddSection(i < keyNames.size() ? keyNames[i] : std::to_string(i));
    key->AddDouble("X", keys[i].x);
    key->AddDouble("Y", keys[i].y);
    key->AddDouble("Z", keys[i].z);
    key->AddDouble("FrameLen", keys[i].frameLen);
    key->AddDouble("StopTime", keys[i].stopTime);
  }
}

inline void FillScene(Section& root, const SceneDesc& scene) {
  root.AddString("Name", scene.name);
  FillSceneTrack(*root.AddSection("Camera"), scene.camera);
  Section* target = root.AddSection("Target");
  target->AddString("EntityName", scene.entityName);
  target->AddString("AnimName", scene.animName);
  target->AddBool("UsePlayerEntity", scene.usePlayerEntity);
  FillSceneTrack(*target, scene.target);
}

// The scene file at the path (text form); false when it cannot be written.
inline bool WriteScene(const std::filesystem::path& path, const SceneDesc& scene) {
  return WriteTextArchive(path, [&](Section& root) { FillScene(root, scene); });
}

// --- Story files ---

inline void FillStory(Section& root, const std::vector<DialogDesc>& dialogs) {
  for (const DialogDesc& dialog : dialogs) {
    Section* d = root.AddSection(dialog.name);
    d->AddBool("Fullscreen", dialog.fullscreen);
    d->AddBool("PreFade", dialog.preFade);
    d->AddBool("PostFade", dialog.postFade);
    d->AddBool("KeepCamera", dialog.keepCamera);
    for (const PageDesc& page : dialog.pages) {
      Section* p = d->AddSection(page.key);
      p->AddString("animName", page.animName);
      p->AddString("imageFile", page.imageFile);
      p->AddString("textFile", page.textFile);
      p->AddString("voiceFile", page.voiceFile);
      p->AddInt("textW", page.textW);
      p->AddInt("textH", page.textH);
      p->AddDouble("ScrollSpeed", page.scrollSpeed);
      p->AddDouble("minTime", page.minTime);
    }
  }
}

// The story file at the path (text form); false when it cannot be written.
inline bool WriteStory(const std::filesystem::path& path, const std::vector<DialogDesc>& dialogs) {
  return WriteTextArchive(path, [&](Section& root) { FillStory(root, dialogs); });
}

}  // namespace demodata
