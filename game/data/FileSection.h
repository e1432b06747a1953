// The two file-backed kinds of section: FileSection writes and reads its
// entries in the packed form, TextFileSection in the tagged text form. The
// archive (IOArchive.h) hands the root its open file or parser; each section
// hands its own to the child it recurses into.
#pragma once

#include <cstdint>
#include <cstdio>

#include "Section.h"

class Parser;

class FileSection : public Section {
 public:
  // Deeper nesting than this in a file is refused as damage: the tree is
  // walked recursively and must not exhaust the stack.
  static constexpr int kMaxDepth = 256;

  void Read() override;
  void Write() override;
  Section* CreateSection() override { return new FileSection; }

  std::FILE* file = nullptr;  // the open file during Read or Write; not owned
  int depth = 0;              // nesting level below the root of the file
};

class TextFileSection : public FileSection {
 public:
  void Read() override;
  void Write() override;
  Section* CreateSection() override { return new TextFileSection; }

  std::int32_t indent = 0;     // blanks written in front of each entry
  Parser* parser = nullptr;    // the parser whose elements Read consumes; not owned
};
