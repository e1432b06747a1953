// Archive files: a file holding one tree of sections, in the tagged text
// form (TextFileIOArchive) or the packed form (FileIOArchive). The archive
// owns its root; children made with AddSection take the root's kind.
#pragma once

#include <memory>
#include <string>

#include "FileSection.h"

class IOArchive {
 public:
  explicit IOArchive(const std::string& fileName, Section* root) : root(root), fileName(fileName) {}
  IOArchive(const IOArchive&) = delete;
  IOArchive& operator=(const IOArchive&) = delete;
  virtual ~IOArchive() = default;

  // Read adds the file's tree to whatever the root holds; Write replaces the
  // file with the root's tree.
  virtual void Read() = 0;
  virtual void Write() = 0;
  virtual bool HasFileName() const = 0;

  std::unique_ptr<Section> root;
  std::string fileName;
};

// The packed form: little-endian, four FF bytes, then the root's block.
class FileIOArchive : public IOArchive {
 public:
  explicit FileIOArchive(const std::string& fileName) : IOArchive(fileName, new FileSection) {}

  void Read() override;
  void Write() override;
  bool HasFileName() const override { return !fileName.empty(); }

 protected:
  FileIOArchive(const std::string& fileName, Section* root) : IOArchive(fileName, root) {}
};

// The tagged text form.
class TextFileIOArchive : public FileIOArchive {
 public:
  explicit TextFileIOArchive(const std::string& fileName) : FileIOArchive(fileName, new TextFileSection) {}

  void Read() override;
  void Write() override;
};

// The program-wide archive-form switch that callers consult when they open
// an archive: every archive the game reads or writes is in the text form.
extern const bool UsePackedArchives;

// New archives for a path; null when the path is empty. No file is touched.
TextFileIOArchive* CreateTextFileIOArchive(const std::string& path);
FileIOArchive* CreateFileIOArchive(const std::string& path);
