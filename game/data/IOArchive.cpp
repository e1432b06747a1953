#include "IOArchive.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Exception.h"
#include "Parser.h"

namespace {

// The file an archive is read from, closed whatever way the read ends.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
  ~OpenFile() {
    if (file_) std::fclose(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

// An archive is written to a new file beside the old one, which is replaced
// only once the new one is complete: a failed or interrupted write leaves
// the old file as it was.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& path) : path_(path), temp_(path + ".new") {
    file_ = std::fopen(temp_.c_str(), "wb");
  }
  ~ReplacementFile() {
    if (file_) std::fclose(file_);
    if (!committed_) {
      std::error_code ignored;
      std::filesystem::remove(temp_, ignored);
    }
  }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  std::FILE* get() const { return file_; }

  bool Commit() {
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) return false;
    std::error_code error;
    std::filesystem::rename(temp_, path_, error);
    committed_ = !error;
    return committed_;
  }

 private:
  std::string path_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
};

// Hands the root its open file (and parser) for one call, and takes them back
// when the call ends, since both are gone afterwards.
class FileBinding {
 public:
  FileBinding(FileSection* section, std::FILE* file, Parser* parser = nullptr) : section_(section) {
    section_->file = file;
    section_->depth = 0;
    if (auto* text = dynamic_cast<TextFileSection*>(section_)) text->parser = parser;
  }
  ~FileBinding() {
    section_->file = nullptr;
    if (auto* text = dynamic_cast<TextFileSection*>(section_)) text->parser = nullptr;
  }
  FileBinding(const FileBinding&) = delete;
  FileBinding& operator=(const FileBinding&) = delete;

 private:
  FileSection* section_;
};

const unsigned char kPackedMark[4] = {0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

const bool UsePackedArchives = false;

TextFileIOArchive* CreateTextFileIOArchive(const std::string& path) {
  return path.empty() ? nullptr : new TextFileIOArchive(path);
}

FileIOArchive* CreateFileIOArchive(const std::string& path) {
  return path.empty() ? nullptr : new FileIOArchive(path);
}

void FileIOArchive::Write() {
  const std::string message = FillMessage("Error writing file %s!", fileName);
  ReplacementFile out(kxp::ResolvePath(fileName.c_str()));
  if (!out.get()) throw EInvalidFileWrite(message);
  if (std::fwrite(kPackedMark, 1, 4, out.get()) != 4) throw EInvalidFileWrite(message);
  auto* section = static_cast<FileSection*>(root.get());
  FileBinding bind(section, out.get());
  section->Write();
  if (!out.Commit()) throw EInvalidFileWrite(message);
}

void FileIOArchive::Read() {
  OpenFile in(kxp::ResolvePath(fileName.c_str()));
  if (!in.get()) throw EInvalidFileRead(FillMessage("Error reading file %s!", fileName));
  unsigned char mark[4] = {0, 0, 0, 0};
  if (std::fread(mark, 1, 4, in.get()) != 4 || std::memcmp(mark, kPackedMark, 4) != 0)
    throw EInvalidFileRead(FillMessage("Invalid file format %s!", fileName));
  auto* section = static_cast<FileSection*>(root.get());
  FileBinding bind(section, in.get());
  try {
    section->Read();
  } catch (const EInvalidFileRead&) {
    // A cut or damaged file: its entries run past its end or nest too deep.
    throw EInvalidFileRead(FillMessage("Error reading file %s!", fileName));
  }
}

void TextFileIOArchive::Write() {
  const std::string message = FillMessage("Writing file %s error!", fileName);
  ReplacementFile out(kxp::ResolvePath(fileName.c_str()));
  if (!out.get()) throw EInvalidFileWrite(message);
  auto* section = static_cast<TextFileSection*>(root.get());
  FileBinding bind(section, out.get());
  section->indent = 4;
  static const char kFirst[] = "<SECTION name = \"Main\" >\r\n";
  static const char kLast[] = "</SECTION>\r\n";
  if (std::fwrite(kFirst, 1, sizeof kFirst - 1, out.get()) != sizeof kFirst - 1) throw EInvalidFileWrite(message);
  section->Write();
  if (std::fwrite(kLast, 1, sizeof kLast - 1, out.get()) != sizeof kLast - 1) throw EInvalidFileWrite(message);
  if (!out.Commit()) throw EInvalidFileWrite(message);
}

void TextFileIOArchive::Read() {
  OpenFile in(kxp::ResolvePath(fileName.c_str()));
  if (!in.get()) throw EInvalidFileRead(FillMessage("Reading file %s error!", fileName));
  Parser parser;
  if (parser.Parse(in.get()) != 0) throw EInvalidFileRead(parser.ErrorText());
  // The outermost section's opening: its name is of no interest.
  if (parser.HasElement()) parser.TakeElement();
  auto* section = static_cast<TextFileSection*>(root.get());
  FileBinding bind(section, in.get(), &parser);
  section->Read();
  // The closing element of the outermost section and anything after it are
  // ignored.
}
