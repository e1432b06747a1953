/*
 * Fills the level list and the patterns from archive files. A shared helper opens and reads the
 * archive, then its root section goes to the loader; the archive is freed when the call ends.
 */
#include "Backend.h"

#include <memory>

#include "Exception.h"
#include "IOArchive.h"

namespace gb {

namespace {

// The archive at the path, read whole; throws when it cannot be.
std::unique_ptr<FileIOArchive> ReadArchive(const std::string& path, bool packed) {
  const std::string missing = FillMessage("%s doesn't exist!", path);
  std::unique_ptr<FileIOArchive> archive(packed ? CreateFileIOArchive(path) : CreateTextFileIOArchive(path));
  if (!archive) throw EInvalidFileRead(missing);
  archive->Read();
  if (!archive->root) throw EInvalidFileRead("Main archive section pointer is null");
  return archive;
}

}  // namespace

void Backend::LoadLevels(const std::string& path, bool packed) {
  // Kept outside the try, so an EInvalidFileRead keeps its type; errors raised while the tree is
  // loaded lose theirs below.
  std::unique_ptr<FileIOArchive> archive = ReadArchive(path, packed);
  try {
    Levels.Load(archive->root.get());
  } catch (const Exception& e) {
    throw Exception(e.message);
  }
}

std::int32_t Backend::LoadPatterns(const std::string& path, bool packed) {
  std::unique_ptr<FileIOArchive> archive = ReadArchive(path, packed);
  try {
    return Patterns.Load(archive->root.get());
  } catch (const Exception& e) {
    throw Exception(e.message);
  }
}

}  // namespace gb
