// A data tool's command line checked before anything is written: each
// refusal is one line on stderr naming the tool, the argument and the
// reason, and an exception that escapes a tool ends it the same way.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace kxtool {

// The one line: `<tool>: <ARGUMENT> "<value>": <reason>`.
inline void Refuse(const char* tool, const char* argument, const std::string& value, const std::string& reason) {
  std::fprintf(stderr, "%s: %s \"%s\": %s\n", tool, argument, value.c_str(), reason.c_str());
}

// The most bytes the system takes in a path (PATH_MAX less the terminator).
constexpr size_t kPathBytes = PATH_MAX - 1;

// Makes the folder a tool writes into, with the folders above it.
// longestBelow is the length of the longest path the tool writes below it
// ("Gfx/Menus/..."): a folder that leaves too little of kPathBytes for it is
// refused before anything is made. False, after saying why, when no folder
// is named (an empty name would put the files in the current folder, or
// under "/" once a tool appends "/name"), when it is too long, or when it
// cannot be made or files cannot be made in it.
inline bool MakeOutputFolder(const char* tool, const char* argument, const std::string& folder, size_t longestBelow) {
  if (folder.empty()) {
    Refuse(tool, argument, folder, "no folder named");
    return false;
  }
  // Measured from the root, since a tool may write through the whole path
  // (bspmake does); as given when the current folder is past the system's
  // reach.
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(folder, ec);
  const size_t bytes = (ec ? std::filesystem::path(folder) : whole).native().size() + 1 + longestBelow;
  if (bytes > kPathBytes) {
    Refuse(tool, argument, folder,
           "too long: its files' paths would take up to " + std::to_string(bytes) +
               " bytes, more than the system's limit of " + std::to_string(kPathBytes));
    return false;
  }
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    Refuse(tool, argument, folder, "cannot be made: " + ec.message());
    return false;
  }
  if (!std::filesystem::is_directory(folder, ec)) {
    Refuse(tool, argument, folder, "is not a folder");
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    Refuse(tool, argument, folder, std::string("cannot be written: ") + std::strerror(errno));
    return false;
  }
  return true;
}

// Whether path names a file the tool can read; false, after saying why,
// when it is empty, missing, a folder or closed to this user. A tool that
// opens it through the engine's files layer passes the native path that
// layer finds for it as `native`; the refusal names it as given.
inline bool CheckInputFile(const char* tool, const char* argument, const std::string& path,
                           const std::string& native = {}) {
  if (path.empty()) {
    Refuse(tool, argument, path, "no file named");
    return false;
  }
  const std::string& found = native.empty() ? path : native;
  struct stat st;
  if (::stat(found.c_str(), &st) != 0 || ::access(found.c_str(), R_OK) != 0) {
    Refuse(tool, argument, path, std::string("cannot be read: ") + std::strerror(errno));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    Refuse(tool, argument, path, "is a folder, not a file");
    return false;
  }
  return true;
}

// The whole number text spells, in decimal digits with an optional minus
// and nothing else, into out. False, after saying why, when it is no such
// number or lies outside low to high.
inline bool ParseWholeNumber(const char* tool, const char* argument, const std::string& text, int32_t low,
                             int32_t high, int32_t& out) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || at != end || value < low || value > high) {
    Refuse(tool, argument, text, "wants a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return false;
  }
  out = int32_t(value);
  return true;
}

// Runs a tool's work: an exception that escapes it (a file system error
// the checks above did not foresee, memory running out) ends the tool with
// a line and exit code 1, not an abort.
template <class Work>
int GuardedMain(const char* tool, Work work) {
  try {
    return work();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: stopped: %s\n", tool, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: stopped by an unknown error\n", tool);
  }
  return 1;
}

}  // namespace kxtool
