/*
 * Fills one level record from a Section: Load clears the record, reads the single values, and
 * gathers the string lists through ReadStrings.
 */
#include "LevelInfo.h"

#include "Section.h"

namespace gb {

namespace {

// The string of every entry of the sub-section, in key order; nothing when
// the key holds no section.
template <class Container>
void ReadStrings(const Section* section, const char* key, Container& out) {
  const Section* list = section->GetSection(key);
  if (!list) return;
  Section::KeyList keys;
  list->GetKeyNames(keys);
  // Appends without emptying the container, so the caller must clear it first, as Load does;
  // otherwise a second load would add to the old entries.
  for (const std::string& entry : keys) out.push_back(list->GetString(entry));
}

}  // namespace

// The constructor relies on this too: the start position, yaw and water flag have no initial
// values in the class.
void LevelInfo::Clear() {
  TwlFileName.clear();
  LevelName.clear();
  StartPosX = StartPosY = StartPosZ = 0.0f;
  StartYaw = 0.0;
  NaviMeshPath.clear();
  LGTPath.clear();
  AdditionalPackages.clear();
  BackendLibs.clear();
  EnabledChars.clear();
  AnimFiles.clear();
  DialogFile.clear();
  Soundtracks.clear();
  IsWater = false;
}

void LevelInfo::Load(Section* section) {
  Clear();
  if (!section) return;
  TwlFileName = section->GetString("TwlFileName");
  LevelName = section->GetString("LevelName");
  // "Castle.twl" gives "Castle"; without a dot rfind returns npos and substr keeps the whole name.
  // TwlFileName must be read before this.
  if (LevelName.empty()) LevelName = TwlFileName.substr(0, TwlFileName.rfind('.'));
  NaviMeshPath = section->GetString("NaviMeshPath");
  LGTPath = section->GetString("LGTPath");
  StartPosX = section->GetFloat("StartPosX");
  StartPosY = section->GetFloat("StartPosY");
  StartPosZ = section->GetFloat("StartPosZ");
  StartYaw = section->GetDouble("StartYaw");
  IsWater = section->GetBool("IsWater");
  ReadStrings(section, "AdditionalPackages", AdditionalPackages);
  ReadStrings(section, "BackendLibs", BackendLibs);
  ReadStrings(section, "EnabledChars", EnabledChars);
  ReadStrings(section, "AnimFiles", AnimFiles);
  ReadStrings(section, "Soundtracks", Soundtracks);
  DialogFile = section->GetString("DialogFile");
}

}  // namespace gb
