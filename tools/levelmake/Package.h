// Packages: library archives of object descriptions (".TW" texts) and the
// meshes, icons, octrees and sounds they name, in the engine's own library
// format.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "levelmake/LevelFile.h"

namespace levelmake {

// A description's text: the lines as given, each ended by a carriage return
// and a line feed, then the closing "[END]" line, which the reader never
// interprets (without it the last given line would go unread).
std::string DescriptionText(const std::vector<std::string>& lines, bool closing = true);
Bytes DescriptionBytes(const std::vector<std::string>& lines, bool closing = true);

// The members in the order given; empty when a name does not fit.
Bytes PackageBytes(const std::vector<Member>& members);
bool WritePackage(const std::filesystem::path& path, const std::vector<Member>& members);

}  // namespace levelmake
