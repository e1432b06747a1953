/*
 * Writes the story file, the first level's dialogs, the scenes and the voice tones below one
 * folder, combining their results into a single flag.
 */
#include "DemoStory.h"

#include "datawriters/Mp3File.h"

#include <iterator>

namespace demodata {

namespace fs = std::filesystem;

namespace {

// A game path ("a\\b") under the folder.
fs::path Under(const fs::path& folder, std::string gamePath) {
  // A backslash is an ordinary character in POSIX paths, so "Data\\Scenes\\" would otherwise not
  // name nested folders there.
  for (char& c : gamePath)
    if (c == '\\') c = '/';
  return folder / gamePath;
}

}  // namespace

bool WriteStoryData(const fs::path& folder) {
  bool ok = WriteStory(folder / "Data" / "Dialogs" / "story.ddf", DemoStory());
  // The call stands before && ok, so every remaining file is still attempted after a failure.
  ok = WriteStory(Under(folder, kFirstLevelDialogFile), DemoLevelDialogs()) && ok;
  for (const SceneDesc& scene : DemoScenes()) ok = WriteScene(Under(folder, SceneFile(scene)), scene) && ok;
  kxdata::Mp3Shape shape;
  shape.level = kVoiceLevel;
  // The index picks both folder and pitch: preMeadow1.mp3 is 587 Hz under English, 392 Hz under
  // German.
  for (int lang = 0; lang < int(std::size(kStoryLanguages)); ++lang)
    for (const DemoVoice& voice : kStoryVoices)
      ok = kxdata::WriteToneMp3(folder / "Dialogs" / kStoryLanguages[lang] / "Voices" / voice.file,
                                {{kVoiceSeconds, voice.hz[lang]}}, shape) &&
           ok;
  return ok;
}

}  // namespace demodata
