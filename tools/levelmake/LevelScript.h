// Level archives and packages from a text description (the syntax is in
// docs/formats.md), the same bytes every run. The engine's own writers make
// the models, pictures and octrees, so the caller links the engine's objects
// and, for the PCX pictures, has a device in KX_Globals.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace levelmake {

// Writes every level archive and package the script describes into folder.
// False, with the line number and what is wrong in error, when a line cannot
// be read or a file cannot be written; files written before stay.
bool MakeFromScript(const std::string& script, const std::filesystem::path& folder, std::string* error);

// The length of the longest path MakeFromScript writes below its folder for
// the script: a name its level and package lines give, or its work file's.
size_t LongestPathBelow(const std::string& script);

}  // namespace levelmake
