// The characters the tests, the fuzz seeds, the benchmark and the demo data
// play: each as the members of its archive, with the numbers a test needs to
// work out where things must be.
//
// - FIGURE: a skinned figure (ANB) with a sword attached to its hand; a
//   three-bone skeleton Hips (at the origin), Arm (its joint at kShoulder,
//   pointing along +x) and Hand (kArm further along the arm), an arm band of
//   six vertices skinned to Arm and Hand, and the sword along the hand.
// - RIGID: a rigid figure (ANM): a base square and a blade whose key track
//   turns it; a box override on the blade.
// - BLOB: a square morphing between key shapes (MRP) under a vs.1.1 vertex
//   shader record that weights the two key streams.
// All of them lie in the plane z = 0 with their faces towards -z, and each
// animated layer reads a particle file without pictures ("plain.prt").
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ChrArchive.h"
#include "ChrMotionFiles.h"

namespace kxchr {

// --- FIGURE ---

namespace figure {
inline constexpr float kShoulder[3] = {0, 20, 0};  // the arm's joint in the figure's space
inline constexpr float kArm = 20;                  // from the arm's joint to the hand's, along +x
inline constexpr float kBand = 2;                  // the band's half width, along y
inline constexpr float kSword = 12;                // the sword's length along the hand's +x
inline constexpr float kSwordHalfWidth = 1;
inline constexpr int kBones = 3;                   // Hips 0, Arm 1, Hand 2
// The band's vertices: columns at arm x = 0, kArm / 2 and kArm, each with a
// lower (y - kBand) and an upper vertex; the first column follows Arm alone,
// the middle one both bones by half, the last Hand alone.
inline constexpr int kBandVertices = 6;
// Motions, by number: IDLE (frames 0-10, the rest pose); SWING (0-20, the arm
// turning from the rest pose to kSwingDegrees about z, raising the hand);
// GUARD (SWING's keys, block frame 5); GROW (0-10, the arm scaled by
// kGrowScale); LIFT (SWING's rotation keys and no scale keys at all).
enum Motion { kIdle, kSwing, kGuard, kGrow, kLift };
inline constexpr int kSwingFrames = 20;
inline constexpr float kSwingDegrees = 90;
inline constexpr int kGuardBlockFrame = 5;
inline constexpr float kGrowScale = 2;
}  // namespace figure

struct FigureOptions {
  bool omitNormals = true;
  float scale = 1;  // the type's SCALE on every axis
};
Archive SkinnedFigure(const FigureOptions& options = {});

// The figure's skeleton takes, in motion order (tests and benchmarks build
// other files from them).
std::vector<Take> FigureTakes();

// --- RIGID ---

namespace rigid {
inline constexpr float kBase = 5;           // the base square's half size
inline constexpr float kBladeAt[3] = {0, 10, 0};
inline constexpr float kBlade = 15;         // the blade's length along +x
// Motions: IDLE (0-10), SPIN (0-10: the blade turns by kSpinDegrees about z,
// +x towards +y, linearly).
enum Motion { kIdle, kSpin };
inline constexpr int kSpinFrames = 10;
inline constexpr float kSpinDegrees = 90;
inline constexpr float kBox = 50;           // the blade's box override: -kBox..kBox on every axis
}  // namespace rigid

Archive RigidFigure();

// --- BLOB ---

namespace blob {
// Key shapes: squares of half size kSizes[k] at frame kFrames[k]; the last
// equals the first, so PULSE (0-20) loops; GROW plays 0-10.
inline constexpr int kKeys = 3;
inline constexpr int kFrames[kKeys] = {0, 10, 20};
inline constexpr float kSizes[kKeys] = {5, 10, 5};
enum Motion { kPulse, kGrow };
inline constexpr int kShaderRegister = 9;  // the weights (t, 1 - t, 0, 0)
inline constexpr char kShader[] = "blobmorph";
}  // namespace blob

Archive MorphBlob();

// --- All of them ---

// FIGURE.chr, RIGID.chr and BLOB.chr in the folder; false when one cannot be
// written.
bool WriteFixtures(const std::filesystem::path& folder);

// --- Demo characters ---

// A hero (the figure's kind, with its sword), a creature (the rigid kind)
// and a creature drawn through the device morph (the blob's kind), each
// with the given motions, in that order, over the fixtures' data. The name
// is the type's (at most 15 characters). Every layer that fires motion
// events (each active one that is not attached) has a particle file
// ("sparks.prt": one spark type, one emitter type, the spark's picture).
// The hero's every other motion (a swing) fires one event of each kind: a
// sound ("swish.wav", which the host loads), a trail, sparks from the hand
// and from before the body, a speed and a hit.
// The archive with the demo characters' particle file ("sparks.prt": one
// spark type, one emitter type) and the spark's picture added.
Archive WithSparks(Archive archive);

Archive DemoHero(const std::string& name, const std::vector<std::string>& motions);
Archive DemoCreature(const std::string& name, const std::vector<std::string>& motions);
Archive DemoMorphCreature(const std::string& name, const std::vector<std::string>& motions);

}  // namespace kxchr
