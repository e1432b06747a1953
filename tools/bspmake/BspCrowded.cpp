// A level whose texture records name no shader, beside a folder crowded with
// pictures: every tenth record finds its picture, the others none. The shape
// of a level that finds its pictures by searching the folder, at the
// caller's sizes; a map whose records take turns between a picture the
// conversion copies into "leveltex" and a search of that folder; and a map
// whose records each name a shader of one long script.
#include <cstdio>

#include "BspLevels.h"
#include "BspQuakeMap.h"

namespace bspmake {

namespace {

constexpr float kSide = 256, kHeight = 128;
constexpr char kCrowdedFolder[] = "textures/crowded/";
constexpr char kShadedPicture[] = "textures/shaded/base.tga";

std::string Numbered(const char* stem, int32_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04d", stem, int(i));
  return name;
}

// One picture a found record: record r names picture r / 10.
std::string RecordName(int32_t r) {
  return kCrowdedFolder + (r % kCrowdedFoundEvery == 0 ? Numbered("pic", r / kCrowdedFoundEvery) : Numbered("none", r));
}

// Record 2p names picture p of the source tree, record 2p + 1 a name that no
// picture in "leveltex" agrees with.
std::string AlternatingName(int32_t r) {
  return r % 2 == 0 ? kCrowdedFolder + Numbered("pic", r / 2) : std::string(kLevelTextures) + "/" + Numbered("none", r);
}

std::string ShaderName(int32_t r) { return "textures/shaded/" + Numbered("s", r); }

// Shader r: body lines the parser passes over, a stage of the one picture,
// then the lightmap laid over it.
std::string ShaderText(int32_t r, int32_t bodyLines) {
  std::string text = ShaderName(r) + "\n{\n";
  for (int32_t i = 0; i < bodyLines; ++i) text += "\tsurfaceparm nodraw\n";
  return text + "\t{\n\t\tmap " + kShadedPicture + "\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n}\n";
}

std::vector<Picture> PicturesIn(const std::string& folder, int32_t pictures) {
  std::vector<Picture> out;
  for (int32_t p = 0; p < pictures; ++p)
    out.push_back(Plain(folder + Numbered("pic", p) + ".tga", 1, 1, 0xFF000000u | uint32_t(p * 0x010203)));
  return out;
}

// One room whose floor takes the first of the records.
template <class Name>
LevelBuilder OneRoom(int32_t records, Name name) {
  LevelBuilder l(kCrowdedId);
  for (int32_t r = 0; r < records; ++r) l.Texture(name(r));
  // One room: a floor of the first record over a solid box.
  const int32_t floor = l.Quad(KXBSP_FACE_POLYGON, 0, {{{0, 0, 0}, {kSide, 0, 0}, {kSide, kSide, 0}, {0, kSide, 0}}});
  const int32_t brush = l.BoxBrush({0, 0, -16}, {kSide, kSide, 0}, 0);
  const int32_t room = l.Leaf(0, {0, 0, -16}, {kSide, kSide, kHeight}, {floor}, {brush});
  const int32_t outside = l.Leaf(-1, {0, 0, 0}, {0, 0, 0}, {}, {});
  l.Node(l.Plane({1, 0, 0}, kSide), -1 - outside, -1 - room, {0, 0, -16}, {kSide, kSide, kHeight});
  l.Visibility(1, 1, {{0}});
  return l;
}

}  // namespace

LevelBuilder CrowdedLevel(int32_t records) { return OneRoom(records, RecordName); }

std::vector<Picture> CrowdedPictures(int32_t pictures) { return PicturesIn("", pictures); }

bool WriteCrowded(const std::filesystem::path& folder, int32_t records, int32_t pictures) {
  return WritePackage(folder, kCrowdedArchive, CrowdedLevel(records), {}) &&
         WritePictures(folder, CrowdedPictures(pictures));
}

bool WriteCrowdedSource(const std::filesystem::path& folder, int32_t records, int32_t pictures) {
  return WriteQuakeSource(folder, "crowded", CrowdedLevel(records), {}, PicturesIn(kCrowdedFolder, pictures));
}

bool WriteAlternatingSource(const std::filesystem::path& folder, int32_t pairs) {
  return WriteQuakeSource(folder, kAlternatingMap, OneRoom(2 * pairs, AlternatingName), {},
                          PicturesIn(kCrowdedFolder, pairs));
}

bool WriteShadedSource(const std::filesystem::path& folder, int32_t records, int32_t bodyLines) {
  std::string script;
  for (int32_t r = 0; r < records; ++r) script += ShaderText(r, bodyLines);
  return WriteQuakeSource(folder, kShadedMap, OneRoom(records, ShaderName), {{"shaded.shader", script}},
                          {Plain(kShadedPicture, 1, 1, 0xFF406080u)});
}

}  // namespace bspmake
