/*
 * Turns the tables of DemoContent.h into the files of a demo data folder. WriteDemoData runs the
 * writers one after another and folds their results into one flag. The text archives built here go
 * through WriteArchive, which creates the folder, writes the file and reports an error, while its
 * caller supplies a callback that fills the root; meshes, lights, movies and sounds go to the
 * writers of their formats. The functions here share no state, but their files are tied by name:
 * the level list names the mesh, the lights and pattern libraries that other calls write.
 */
#include "DemoFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DemoContent.h"
#include "DemoCreatures.h"
#include "DemoForms.h"
#include "DemoObjects.h"
#include "DemoSpells.h"
#include "DemoStory.h"
#include "Exception.h"
#include "GameConfig.h"
#include "IOArchive.h"
#include "LightsWriter.h"
#include "NaviMeshWriter.h"
#include "datawriters/MovieFile.h"
#include "datawriters/Mp3File.h"
#include "datawriters/WavFile.h"

namespace demodata {
namespace {

constexpr double kPi = 3.14159265358979323846;

namespace fs = std::filesystem;

// A text archive at path whose root `fill` builds; false when it cannot be
// written.
template <class Fill>
bool WriteArchive(const fs::path& path, Fill fill) {
  // The error code keeps a failed folder creation from throwing. It is not read, since the result
  // depends on whether the archive itself can be written.
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // Building the archive, filling it and writing it all lie inside the try, so an Exception from
  // the callback also ends in false. Other exception types pass through to the caller.
  try {
    TextFileIOArchive archive(path.string());
    fill(*archive.root);
    archive.Write();
    return true;
  } catch (const Exception& e) {
    std::fprintf(stderr, "demodata: %s: %s\n", path.c_str(), e.message.c_str());
    return false;
  }
}

// A list kept as string entries keyed "0", "1", ...
void AddList(Section& parent, const char* key, std::initializer_list<const char*> values) {
  Section* list = parent.AddSection(key);
  int i = 0;
  for (const char* v : values) list->AddString(std::to_string(i++), v);
}

}  // namespace

bool WriteLevelList(const fs::path& folder) {
  return WriteArchive(folder / "Data" / "Logic" / "Levels.desc", [](Section& root) {
    Section* level = root.AddSection("Level0");
    level->AddString("TwlFileName", std::string(kFirstLevelName) + ".twl");
    level->AddString("LevelName", kFirstLevelName);
    level->AddString("NaviMeshPath", kNaviMeshFile);
    level->AddString("LGTPath", kFirstLevelLights);
    level->AddDouble("StartPosX", kStartPos[0]);
    level->AddDouble("StartPosY", kStartPos[1]);
    level->AddDouble("StartPosZ", kStartPos[2]);
    level->AddDouble("StartYaw", kStartYaw);
    level->AddBool("IsWater", true);
    Section* packages = level->AddSection("AdditionalPackages");
    // The counters p and l become the entries' keys and serve both levels in turn, so the second
    // level has to set them back to 0.
    int p = 0;
    for (const char* package : kHeroPackages) packages->AddString(std::to_string(p++), package);
    Section* libraries = level->AddSection("BackendLibs");
    int l = 0;
    // The entries run from "0", Data\Logic\Heroes.pat, to "4", Data\Logic\Potions.pat. These are
    // texts for the game to read, so they keep their backslashes.
    for (const char* file :
         {kHeroPatternFile, kCreaturePatternFile, kObjectPatternFile, kShifterPatternFile, kBottlePatternFile})
      libraries->AddString(std::to_string(l++), std::string("Data\\Logic\\") + file);
    // Both heroes: the hero choice opens before the level.
    AddList(*level, "EnabledChars", {kHeroNames[0], kHeroNames[1]});
    Section* scenes = level->AddSection("AnimFiles");
    int scene = 0;
    for (const SceneDesc& s : DemoScenes()) scenes->AddString(std::to_string(scene++), SceneFile(s));
    AddList(*level, "Soundtracks", {kMeadowTrack});
    level->AddString("DialogFile", kFirstLevelDialogFile);

    // The hall: its building and the exit from the packages, the heroes'
    // bodies beside them (and the beast's, for a hero in that form), the
    // first level's libraries; no navigation mesh, lights, story or music.
    Section* hall = root.AddSection("Level1");
    hall->AddString("TwlFileName", std::string(kSecondLevelName) + ".twl");
    hall->AddString("LevelName", kSecondLevelName);
    hall->AddDouble("StartPosX", kHallStartPos[0]);
    hall->AddDouble("StartPosY", kHallStartPos[1]);
    hall->AddDouble("StartPosZ", kHallStartPos[2]);
    hall->AddDouble("StartYaw", kHallStartYaw);
    hall->AddBool("IsWater", false);
    Section* hallPackages = hall->AddSection("AdditionalPackages");
    // Without this reset the two packages of the hall would get the keys "2" and "3" instead of
    // "0" and "1".
    p = 0;
    for (const char* package : kHeroPackages) hallPackages->AddString(std::to_string(p++), package);
    Section* hallLibraries = hall->AddSection("BackendLibs");
    l = 0;
    for (const char* file :
         {kHeroPatternFile, kCreaturePatternFile, kObjectPatternFile, kShifterPatternFile, kBottlePatternFile})
      hallLibraries->AddString(std::to_string(l++), std::string("Data\\Logic\\") + file);
    AddList(*hall, "EnabledChars", {kSecondLevelHero});
  });
}

bool WriteNaviMeshFile(const fs::path& folder) {
  const NaviMeshDesc mesh = MeadowNaviMesh();
  // The constant is spelled as the level list stores it, with a backslash. The copy gets forward
  // slashes, because where a backslash is no separator the whole text would name one file instead
  // of a file in the Levels folder.
  std::string relative = kNaviMeshFile;
  for (char& ch : relative)
    if (ch == '\\') ch = '/';
  const fs::path path = folder / relative;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (WriteNaviMesh(path.string(), mesh)) return true;
  std::fprintf(stderr, "demodata: %s cannot be written\n", path.c_str());
  return false;
}

bool WriteHeroes(const fs::path& folder) {
  return WriteArchive(folder / "Data" / "Logic" / "Heroes.desc", [](Section& root) {
    Section* list = root.AddSection("HeroesList");
    int i = 0;
    for (const char* name : kHeroNames) {
      Section* hero = list->AddSection(std::to_string(i++));
      hero->AddString("HeroName", name);
      // The hero's name doubles as the name of its default form, so each entry of kHeroNames must
      // also be the name of a form pattern.
      hero->AddString("DefForm", name);
      Section* forms = hero->AddSection("Forms");
      // The std::string makes this a comparison of text, not of pointers. "ShapeShifter" matches
      // and lists both its forms, "ShapeShifter" and "Werebeast"; "Prince" does not match and
      // lists only itself.
      if (std::string(name) == kShifterForms[0].name) {
        int f = 0;
        for (const DemoForm& form : kShifterForms) forms->AddString(std::to_string(f++), form.name);
      } else {
        forms->AddString("0", name);
      }
    }
  });
}

bool WriteLevelLights(const fs::path& folder) {
  std::string relative = kFirstLevelLights;
  for (char& c : relative)
    if (c == '\\') c = '/';
  const fs::path path = folder / relative;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (WriteLights(path.string(), MeadowLights())) return true;
  std::fprintf(stderr, "demodata: %s cannot be written\n", path.c_str());
  return false;
}

bool WriteEmptySlotIndex(const fs::path& folder) {
  // The callback adds nothing, so the archive is written with its root as it was constructed.
  return WriteArchive(folder / "SavedGames" / "Savedata.dat", [](Section&) {});
}

bool WriteConfigIfMissing(const fs::path& folder) {
  const fs::path path = folder / "Config.ini";
  std::error_code ec;
  // An existing file counts as success and is left untouched. If the check itself fails, exists
  // gives false and the code goes on to write.
  if (fs::exists(path, ec)) return true;
  fs::create_directories(folder, ec);
  GameConfigIni config;
  config.XRes = kConfigWidth;
  config.YRes = kConfigHeight;
  config.Depth = kConfigDepth;
  config.Windowed = 1;
  // Write takes no path, so the file name has to be set before it is called.
  config.SetFileName(path.string());
  if (config.Write()) return true;
  std::fprintf(stderr, "demodata: %s cannot be written\n", path.c_str());
  return false;
}

bool WriteMovies(const fs::path& folder) {
  // One shape serves both movies: size, timing and tone level are set once, and only the colours
  // and the tone's frequency change in between. The numbers must fit together: 50 frames at 25 a
  // second last 2 seconds, which at 2 colours a second uses exactly the 4 colours.
  kxdata::MovieShape shape;
  shape.width = kMovieWidth;
  shape.height = kMovieHeight;
  shape.framesPerSecond = kMovieFramesPerSecond;
  shape.frames = kMovieFrames;
  shape.coloursPerSecond = kMovieColoursPerSecond;
  shape.sampleRate = kMovieSampleRate;
  shape.toneLevel = kMovieToneLevel;
  shape.colours.assign(std::begin(kOpeningColours), std::end(kOpeningColours));
  shape.toneHz = kOpeningToneHz;
  // The result is kept rather than returned at once, so that the closing movie is written even
  // when this one fails.
  const bool opening = kxdata::WriteMovie(folder / "Video" / "Opening.avi", shape);
  shape.colours.assign(std::begin(kClosingColours), std::end(kClosingColours));
  shape.toneHz = kClosingToneHz;
  const bool closing = kxdata::WriteMovie(folder / "Video" / "Closing.avi", shape);
  return opening && closing;
}

bool WriteSounds(const fs::path& folder) {
  bool ok = true;
  for (const DemoSound& sound : kSounds) {
    std::vector<int16_t> samples(kSoundFrames);
    // The peak is 0.5 * 32767 = 16383.5, which rounds to 16384 at most and so fits 16 bits; a
    // kSoundLevel above 1 could overflow the cast. The product starts with a double, so neither hz
    // * i nor the division by the rate is done in integers. Each file holds 11025 samples, and the
    // 196 Hz drum runs through 98 full periods in them.
    for (int i = 0; i < kSoundFrames; ++i)
      samples[size_t(i)] =
          int16_t(std::lround(kSoundLevel * 32767.0 * std::sin(2.0 * kPi * sound.hz * i / kSoundRate)));
    // The call stands left of the && so that it runs even after an earlier failure; with ok first,
    // one failed sound would skip the rest.
    ok = kxdata::WriteWav(folder / sound.folder / sound.name, samples, kSoundRate) && ok;
  }
  return ok;
}

bool WriteMusic(const fs::path& folder) {
  std::vector<kxdata::Mp3Tone> tones;
  // The order of the table is the order in the track: 2 seconds at 330 Hz, then 2 seconds at 495
  // Hz.
  for (const DemoTone& t : kMeadowTrackTones) tones.push_back({t.seconds, t.hz});
  kxdata::Mp3Shape shape;
  shape.level = kTrackLevel;
  return kxdata::WriteToneMp3(folder / "Sound" / kMeadowTrack, tones, shape);
}

bool WriteDemoData(const fs::path& folder) {
  // A new writer belongs in this chain in the same form, its call before && ok. If the lights
  // fail, for example, ok stays false to the end, yet the mesh and all later files are still
  // attempted.
  bool ok = WriteLevelList(folder);
  ok = WriteLevelLights(folder) && ok;
  ok = WriteNaviMeshFile(folder) && ok;
  ok = WriteHeroes(folder) && ok;
  ok = WriteEmptySlotIndex(folder) && ok;
  ok = WriteShifterPatterns(folder) && ok;
  ok = WriteBottlePatterns(folder) && ok;
  ok = WriteConfigIfMissing(folder) && ok;
  ok = WriteMovies(folder) && ok;
  ok = WriteSounds(folder) && ok;
  ok = WriteMusic(folder) && ok;
  ok = WriteObjectPatterns(folder) && ok;
  ok = WriteSpells(folder) && ok;
  ok = WriteStoryData(folder) && ok;
  ok = WriteOrbModel(folder) && ok;
  ok = WriteCreaturePatterns(folder) && ok;
  ok = WriteHeroPatterns(folder) && ok;
  return ok;
}

}  // namespace demodata
