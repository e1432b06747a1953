// The exceptions of the game's data layer (archives, sections, rule and
// pattern files). The derived classes carry nothing of their own: their type
// tells what kind of failure happened, the message tells where.
#pragma once

#include <string>

class Exception {
 public:
  explicit Exception(const char* message) : message(message ? message : "") {}
  explicit Exception(const std::string& message) : message(message) {}
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  virtual ~Exception() = default;

  std::string message;
};

// A file that cannot be opened or read, or whose content is not a valid
// archive or rule file.
class EInvalidFileRead : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be created or written.
class EInvalidFileWrite : public Exception {
 public:
  using Exception::Exception;
};

// A section value that cannot be created, is missing, or has an unknown type.
class EInvalidSectionValue : public Exception {
 public:
  using Exception::Exception;
};

// A key added twice to one section.
class EKeySectionExist : public Exception {
 public:
  using Exception::Exception;
};

// A pattern file in neither of the known formats.
class EInvalidFileFormat : public Exception {
 public:
  using Exception::Exception;
};

// Replaces the first %s of format by arg, in full however long it is.
std::string FillMessage(const char* format, const std::string& arg);
