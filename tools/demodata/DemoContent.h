// What the demo data set holds, so that tests can predict what the game
// shows and plays from it: the level and hero names and the movies' colours
// and tone.
#pragma once

#include <cstdint>

namespace demodata {

constexpr const char* kFirstLevelName = "Meadow";
constexpr const char* kHeroNames[] = {"Prince", "ShapeShifter"};
// The level's light file (LightsWriter.h's MeadowLights), beside the level.
constexpr const char* kFirstLevelLights = "Levels\\Meadow.lgt";
// Where the hero stands at the level's start, and the way it faces.
constexpr double kStartPos[3] = {2048.0, 260.0, 1000.0};
constexpr double kStartYaw = 0.0;

// The second and last level, "Hall" (Levels\Hall.twl): indoor, inside
// bspmake's building (its units are the level's: 512 x 512, the roofed half
// below x 256, a step of kHallStepHeight across that half from z
// kHallStepFrom to the wall, reached by a ramp from z kHallRampFrom). Only
// the shape-shifter plays it. The hero starts in the roofed half facing the
// ramp; the exit stands on the step.
constexpr const char* kSecondLevelName = "Hall";
constexpr const char* kSecondLevelHero = "ShapeShifter";
constexpr double kHallStartPos[3] = {128.0, 24.0, 96.0};
constexpr double kHallStartYaw = 0.0;
constexpr float kHallStepFrom = 320.0f;
constexpr float kHallStepHeight = 16.0f;
constexpr float kHallRampFrom = 128.0f;
// Where the level places its exit (the hot area "Exit" of kHotAreas).
constexpr float kHallExit[3] = {128.0f, 16.0f, 440.0f};

// The Meadow's navigation mesh (Levels\Meadow.nav), the creatures' ground:
// squares of kNaviStep units over the level's 4096 x 4096 (two cells each),
// their corners at the heights of the level's heightfield (levelmake's demo
// script: flat at kMeadowGround, a round dip kMeadowDip deep and
// kMeadowDipRadius wide around the middle), a hole where a rock stands.
constexpr const char* kNaviMeshFile = "Levels\\Meadow.nav";
constexpr float kMeadowSide = 4096.0f;
constexpr float kNaviStep = 256.0f;
constexpr float kMeadowCell = 32.0f;       // heightfield cell size
constexpr float kMeadowHeightScale = 2.0f;
constexpr int kMeadowFieldSide = 128;       // heightfield pixels a side
constexpr int kMeadowGround = 120;         // grey of the flat ground
constexpr int kMeadowDip = 100;            // grey the dip goes down at its deepest
constexpr int kMeadowDipRadius = 40;       // pixels
// Where the level's rocks stand (x, z).
constexpr float kMeadowRocks[][2] = {{1700, 1350}, {2450, 1450}, {2350, 2950}};

// Both movies: 320 x 240, 25 frames a second, 2 seconds, a colour each half
// second (0xRRGGBB), a sine tone under them.
constexpr int kMovieWidth = 320;
constexpr int kMovieHeight = 240;
constexpr int kMovieFramesPerSecond = 25;
constexpr int kMovieFrames = 50;
constexpr int kMovieColoursPerSecond = 2;
constexpr int kMovieColourCount = 4;
constexpr uint32_t kOpeningColours[kMovieColourCount] = {0xC03030, 0x30C030, 0x3030C0, 0xC0C030};
constexpr uint32_t kClosingColours[kMovieColourCount] = {0x30C0C0, 0xC030C0, 0x808080, 0xF0F0F0};
constexpr int kOpeningToneHz = 440;
constexpr int kClosingToneHz = 660;
constexpr int kMovieSampleRate = 44100;
constexpr double kMovieToneLevel = 0.25;

// The level sounds: half a second of a tone each, 16-bit mono PCM at
// kSoundRate, every file its own frequency. Folders are relative to the data
// folder: the audio folder, its English folder and that folder's animation
// voices. "Chime.wav" lies in two folders (the audio folder's is the one the
// game loads).
struct DemoSound {
  const char* folder;
  const char* name;
  int hz;
};
constexpr DemoSound kSounds[] = {
    {"Audio", "Chime.wav", 523},
    {"Audio", "Drum.WAV", 196},
    {"Audio/English", "Greeting.wav", 659},
    {"Audio/English", "Chime.wav", 784},
    {"Audio/English/AnimVoices", "Swish.wav", 880},
};
constexpr int kSoundRate = 22050;
constexpr int kSoundFrames = kSoundRate / 2;
constexpr double kSoundLevel = 0.5;

// The levels' music, Sound\<track> (the level list's Soundtracks), MP3s of
// sine tones in a row at kTrackLevel: Meadow's track 0 a 4-s loop of two.
struct DemoTone {
  double seconds;
  int hz;
};
constexpr const char* kMeadowTrack = "Meadow.mp3";
constexpr DemoTone kMeadowTrackTones[] = {{2.0, 330}, {2.0, 495}};
constexpr double kTrackLevel = 0.5;

// The spell effects of Data\Logic\Spells.desc: a sprite spark (its picture,
// Gfx\Spells\spark.png, drawn by menuart) and a model orb
// (Gfx\Spells\orb.kxo, written here). Time limits are 2 or more: below 2
// the engine makes a particle or emitter one-shot.
struct DemoSpell {
  const char* name;
  const char* texture;
  const char* mesh;
  int particleLife;  // frame-time units
  int emitterLife;
  int perSpawn;
  int delay;
  double scale;
  double gravity;
  double turn;  // degrees a step about y
  int emitterMovement = 0;  // 1: the engine moves the emitter by its velocity
};
constexpr DemoSpell kSpells[] = {
    {"Spark", "spark.png", "", 30, 60, 4, 2, 1.0, -0.05, 0.0},
    {"Orb", "", "orb.kxo", 40, 120, 1, 8, 0.5, 0.0, 15.0},
    // The arrow's trail, carried along its flight, and its burst where it ends.
    {"ArrowTrail", "spark.png", "", 10, 120, 1, 1, 0.5, 0.0, 0.0, 1},
    {"ArrowHit", "spark.png", "", 20, 4, 8, 1, 1.0, -0.1, 0.0},
};
// The orb square's colour (red, green, blue, 0-255).
constexpr float kOrbColour[3] = {64, 160, 255};

// The creatures of Data\Logic\Creatures.pat (DemoCreatures.h): a guardian
// that fights with a sword and an archer that shoots arrows with a bow, each
// with its perception and fighting behaviour (0 to 3, as the AI reads it:
// the archer's 1 always shoots, never draws back or defends; 3 would toss a
// coin at its first sight of the hero, and after a reposition never shoot).
struct DemoWeapon {
  const char* name;
  int action;  // 0 the weapon hits, 1 it launches `missile`
  double distance;
  double delay;
  double attackDuration;
  int dice, faces;
  double damageRange;
  const char* missile;
};
struct DemoCreature {
  const char* name;
  int hitPoints;
  float halfWidth, height;  // of its box
  double walkSpeed;
  double viewRange, hearRange, angleOfView, angleRange, angleSpeed;
  bool guardian;
  int behaviour;
  DemoWeapon weapon;
};
constexpr const char* kCreaturePatternFile = "Creatures.pat";
constexpr DemoCreature kCreatures[] = {
    {"Guardian", 30, 8, 40, 2.0, 400, 120, 60, 45, 0.5, true, 0, {"Sword", 0, 60, 20, 30, 2, 6, 40, ""}},
    {"Archer", 20, 6, 36, 2.5, 700, 150, 75, 30, 0.5, false, 1, {"Bow", 1, 0, 40, 20, 1, 1, 0, "Arrow"}},
};
struct DemoMissile {
  const char* name;
  int dice, faces;
  float size[3];
  double maxDistance, speed;
  const char* flyEffect;    // a spell of kSpells whose emitter moves
  const char* burstEffect;  // a spell of kSpells
};
// The arrow reaches beyond what the archer sees, so the archer shoots at
// whatever it sees.
constexpr DemoMissile kArrow = {"Arrow", 1, 8, {4, 4, 12}, 800, 12, "ArrowTrail", "ArrowHit"};
// The things of Data\Logic\Objects.pat: object types of the level's
// package whose entities become game objects (its crates).
constexpr const char* kObjectPatternFile = "Objects.pat";
constexpr const char* kThings[] = {"Crate"};
// The hot areas of Objects.pat, each an object type of the level's
// crates.lib placed in the level: when the player comes within `range` of
// one, its trigger posts its message to the game manager once (code 21 "End
// level", 31 "Morphing" with the form, 22 "Run game dialog" with the
// dialog's name).
struct DemoHotArea {
  const char* name;
  int code;
  const char* key;    // the message record's key, empty for none
  const char* value;  // its text
  double range;
  float x, y, z;      // where the level places it
};
constexpr DemoHotArea kHotAreas[] = {
    {"Exit", 21, "", "", 80.0, 2048, 240, 3300},
    {"Shrine", 31, "MorphForm", "Werebeast", 80.0, 1500, 224, 1100},  // the shape-shifter's second form
    {"Elder", 22, "DialogName", "MeadowArrival", 120.0, 2250, 200, 1100},
};
constexpr int kClassHotArea = 3;
// The weapons the first hero carries, in the order it takes them (its
// weapon list after the base attack): each shown by the object type of its
// name in the level's package. The shape-shifter carries the sword.
constexpr DemoWeapon kHeroWeapons[] = {kCreatures[0].weapon, kCreatures[1].weapon};
constexpr DemoWeapon kShifterWeapons[] = {kCreatures[0].weapon};
// The base attack as the heroes' weapon lists name it at position 0: a
// weapon pattern of Heroes.pat that only gives the HUD its icon, so that the
// HUD's icons stand at the weapons' positions (the HUD shows the position
// + 1, the key that chooses the weapon). Every weapon's icon is
// Gfx\HUD\Weapon\<name>.png, which menuart draws.
constexpr const char* kBareHands = "Fists";

// The creatures' and heroes' motion names by motion type, 0 "IDLE" to 8
// "DEFENSE" (the motions of the level's character archives).
constexpr int kCreatureMotionCount = 9;
constexpr const char* kCreatureMotions[kCreatureMotionCount] = {"IDLE", "WALK",  "ATTACK", "DAMAGE", "DIE",
                                                                "BODY", "STAND", "RUN",    "DEFENSE"};
// A hero form's motions: the creatures' and 9 "JUMP", 10 "SWIM" and 13
// "DIVE" (none for the others: stepping aside and back walks).
constexpr int kHeroMotionCount = 14;
constexpr const char* kHeroMotions[kHeroMotionCount] = {
    "IDLE", "WALK", "ATTACK", "DAMAGE", "DIE", "BODY", "STAND", "RUN", "DEFENSE", "JUMP", "SWIM", nullptr, nullptr,
    "DIVE"};

// The heroes' forms: the first hero's one body, Data\Logic\Heroes.pat, and
// the shape-shifter's two, Data\Logic\ShapeShifter.pat (the first is its
// default). Each form is an item pattern and an object type of its name in
// the level's package, whose model is a character archive the level list
// loads (kHeroPackages). A form's pack holds its bottles, then its weapons,
// which its weapon list names in that order after the base attack.
struct DemoFist {  // a form's base attack
  double distance, delay, duration;
  int dice, faces;
  double range;
};
struct DemoForm {
  const char* name;
  int hitPoints, mana;
  float halfWidth, height;  // of its box
  double walkSpeed;
  int healthBottles, manaBottles;  // in its pack at the start
  DemoFist fist;
  const DemoWeapon* weapons;
  int weaponCount;
};
constexpr const char* kHeroPatternFile = "Heroes.pat";
constexpr DemoForm kHeroForms[] = {
    {"Prince", 100, 40, 10, 50, 3.0, 0, 0, {30, 20, 20, 1, 4, 20}, kHeroWeapons, 2},
};
constexpr const char* kShifterPatternFile = "ShapeShifter.pat";
// The second body is not named "Beast": a form's name is also the object
// type its pattern's components name, so Meadow's creature type "Beast"
// would make every beast of the level a game object of this hero form.
constexpr DemoForm kShifterForms[] = {
    {"ShapeShifter", 80, 60, 8, 40, 2.5, 1, 1, {0, 20, 15, 1, 4, 32}, kShifterWeapons, 1},
    {"Werebeast", 160, 30, 12, 30, 3.5, 0, 0, {0, 20, 15, 2, 6, 48}, nullptr, 0},
};
// Air: every hero form holds kOxygen of it. Under water it loses
// kOxygenLoss at once and again every kOxygenStepMs; without air the form
// takes kDrowningDamage as often; above water the air is whole again.
constexpr int kOxygen = 100;
constexpr int kOxygenLoss = 5;
constexpr int kOxygenStepMs = 250;
constexpr int kDrowningDamage = 2;
// The character archives of the heroes' bodies, loaded beside the level.
constexpr const char* kHeroPackages[] = {"Prince.chr", "ShapeShifter.chr"};
// The potions, Data\Logic\Potions.pat (DemoForms.h): a morph carries their
// number over from one form to the next. Meadow holds one of each.
struct DemoBottle {
  const char* name;
  const char* stat;
  int amount;
};
constexpr const char* kBottlePatternFile = "Potions.pat";
constexpr DemoBottle kBottles[] = {{"HEALTH_BOTTLE", "HITPOINTS", 25}, {"MANA_BOTTLE", "MANA", 20}};
// A bottle lying in the level goes to a player within this reach, with the
// sound of kSounds' first file.
constexpr double kBottleReach = 50.0;
constexpr const char* kBottleSound = "Chime.wav";

// The settings written when the folder has none: a window of 800 x 600 at
// 32 bits per pixel.
constexpr int kConfigWidth = 800;
constexpr int kConfigHeight = 600;
constexpr int kConfigDepth = 32;

}  // namespace demodata
