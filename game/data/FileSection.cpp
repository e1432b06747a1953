#include "FileSection.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <kxp/byte_order.h>

#include "Exception.h"
#include "Parser.h"

namespace {

// --- packed form ------------------------------------------------------------

// A failed write leaves the file's error flag set; the archive checks it
// before it puts the file in place.
void WriteBytes(std::FILE* file, const void* data, std::size_t size) {
  if (size != 0) std::fwrite(data, 1, size, file);
}

void WriteU32(std::FILE* file, std::uint32_t value) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  WriteBytes(file, bytes, 4);
}

void WriteText(std::FILE* file, std::string_view text) {
  WriteU32(file, static_cast<std::uint32_t>(text.size()));
  WriteBytes(file, text.data(), text.size());
}

// The packed entries are read from the file's bytes in memory: taken from
// the file in one pass, they cost a copy each instead of a call of the C
// library per field.
class PackedBytes {
 public:
  // The rest of file, read in slices, so memory grows only with bytes that
  // are really there.
  explicit PackedBytes(std::FILE* file) : file_(file), start_(std::ftell(file)) {
    constexpr std::size_t kSlice = 65536;
    for (;;) {
      const std::size_t old = bytes_.size();
      bytes_.resize(old + kSlice);
      const std::size_t got = std::fread(bytes_.data() + old, 1, kSlice, file);
      bytes_.resize(old + got);
      if (got < kSlice) break;
    }
  }
  PackedBytes(const PackedBytes&) = delete;
  PackedBytes& operator=(const PackedBytes&) = delete;

  // The file is left just after what was read, as a read field by field
  // would leave it.
  void Finish() {
    if (start_ >= 0) std::fseek(file_, start_ + static_cast<long>(at_), SEEK_SET);
  }

  // A read that runs past the end of the file means the file is cut or damaged.
  void Read(void* data, std::size_t size) {
    if (size > bytes_.size() - at_) throw EInvalidFileRead("Unexpected end of file!");
    std::memcpy(data, bytes_.data() + at_, size);
    at_ += size;
  }

  std::uint32_t ReadU32() {
    unsigned char bytes[4];
    Read(bytes, 4);
    return kxp::LE32(bytes);
  }

  // A stored string: it ends at its first zero byte.
  std::string ReadText() {
    const std::uint32_t length = ReadU32();
    if (length > bytes_.size() - at_) throw EInvalidFileRead("Unexpected end of file!");
    const char* text = bytes_.data() + at_;
    at_ += length;
    const void* zero = std::memchr(text, 0, length);
    return std::string(text, zero ? static_cast<const char*>(zero) - text : length);
  }

 private:
  std::FILE* file_;
  long start_;
  std::vector<char> bytes_;
  std::size_t at_ = 0;
};

// --- text form --------------------------------------------------------------

// Text archives are written as a text-mode file would store them: every
// line feed, also one inside a value, becomes carriage return and line feed.
void AppendText(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
}

// Nothing is escaped in the text form: a double quote, a zero byte, or a
// backslash right before the closing quote would make a file that cannot be
// read back, so such texts are refused.
void CheckQuotable(std::string_view text, std::string_view key) {
  if (text.find('"') != std::string_view::npos || text.find('\0') != std::string_view::npos ||
      (!text.empty() && text.back() == '\\'))
    throw EInvalidFileWrite(FillMessage("%s cannot be written to a text archive!", std::string(key)));
}

// A number's text as strtoll reads it, held to the 32-bit range: blanks,
// a sign, then decimal digits up to the first other character.
std::int32_t TextToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  constexpr std::int64_t kBeyond = std::int64_t(INT32_MAX) + 2;  // past either end once signed
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kBeyond) value = kBeyond;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// A double's text as strtod reads it, which needs it terminated.
double TextToDouble(std::string_view text) {
  char small[64];
  if (text.size() < sizeof small) {
    std::memcpy(small, text.data(), text.size());
    small[text.size()] = 0;
    return std::strtod(small, nullptr);
  }
  return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace

void FileSection::Write() {
  if (!file) throw EInvalidFileWrite("File pointer is null!");
  WriteU32(file, static_cast<std::uint32_t>(Values().size()));
  constexpr std::size_t kAhead = 4;  // entries asked for before they are written
  std::size_t next = 0;
  for (std::size_t i = 0; i < kAhead; ++i) Values().Prefetch(i);
  for (const auto& [key, value] : Values()) {
    Values().Prefetch(kAhead + next++);
    if (value.type > TypeDouble) throw EInvalidSectionValue("Data type is unknown!");
    WriteText(file, key);
    WriteU32(file, value.type);
    switch (value.type) {
      case TypeString:
        WriteText(file, *value.AsString());
        break;
      case TypeInt:
        WriteU32(file, static_cast<std::uint32_t>(*value.AsInt()));
        break;
      case TypeDouble: {
        std::uint64_t bits;
        std::memcpy(&bits, value.AsDouble(), 8);
        WriteU32(file, static_cast<std::uint32_t>(bits));
        WriteU32(file, static_cast<std::uint32_t>(bits >> 32));
        break;
      }
      case TypeSection: {
        Section* child = value.AsSection();
        if (!child) throw EInvalidSectionValue("Key or section data pointer is null!");
        if (auto* fileChild = dynamic_cast<FileSection*>(child)) fileChild->file = file;
        child->Write();
        break;
      }
    }
  }
}

namespace {

// The entries of section from bytes, children depth first.
void ReadPacked(FileSection& section, PackedBytes& bytes) {
  const auto count = static_cast<std::int32_t>(bytes.ReadU32());
  // Every entry takes at least twelve bytes, so a count larger than the file
  // ends at its end; nothing is allocated from the count.
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string key = bytes.ReadText();
    switch (bytes.ReadU32()) {
      case Section::TypeString:
        section.AddString(key, bytes.ReadText());
        break;
      case Section::TypeInt:
        section.AddInt(key, static_cast<std::int32_t>(bytes.ReadU32()));
        break;
      case Section::TypeSection: {
        if (section.depth >= FileSection::kMaxDepth) throw EInvalidFileRead("Sections nested too deeply!");
        auto* child = dynamic_cast<FileSection*>(section.AddSection(key));
        if (!child) throw EInvalidSectionValue("New section pointer is null!");
        child->file = section.file;
        child->depth = section.depth + 1;
        ReadPacked(*child, bytes);
        break;
      }
      case Section::TypeDouble: {
        const std::uint64_t low = bytes.ReadU32();
        const std::uint64_t bits = low | std::uint64_t(bytes.ReadU32()) << 32;
        double value;
        std::memcpy(&value, &bits, 8);
        section.AddDouble(key, value);
        break;
      }
      default:
        throw EInvalidSectionValue("Data type is unknown!");
    }
  }
}

}  // namespace

void FileSection::Read() {
  if (!file) throw EInvalidFileRead("File pointer is null!");
  PackedBytes bytes(file);
  ReadPacked(*this, bytes);
  bytes.Finish();
}

void TextFileSection::Write() {
  if (!file) throw EInvalidFileWrite("File pointer is null!");
  const std::string pad(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
  std::string line;
  std::size_t next = 0;
  Values().PrefetchFirst();
  for (const auto& [key, value] : Values()) {
    Values().PrefetchAhead(next++);
    if (value.type > TypeDouble) throw EInvalidSectionValue("Data type is unknown!");
    CheckQuotable(key, key);
    line = pad;
    if (value.type == TypeSection) {
      Section* child = value.AsSection();
      if (!child) throw EInvalidSectionValue("Key or section data pointer is null!");
      line += "<SECTION name = \"";
      AppendText(line, key);
      line += "\">\r\n";
      WriteBytes(file, line.data(), line.size());
      if (auto* textChild = dynamic_cast<TextFileSection*>(child)) {
        textChild->file = file;
        textChild->indent = indent + 4;
      }
      child->Write();
      line = pad + "</SECTION>\r\n";
      WriteBytes(file, line.data(), line.size());
      continue;
    }
    std::string text;
    const char* tag = "<STR";
    if (value.type == TypeString) {
      text = *value.AsString();
      CheckQuotable(text, key);
    } else if (value.type == TypeInt) {
      tag = "<INT";
      text = std::to_string(*value.AsInt());
    } else {
      tag = "<DOUBLE";
      char buffer[400];  // "%f" of the largest double takes 316 characters
      std::snprintf(buffer, sizeof buffer, "%f", *value.AsDouble());
      text = buffer;
    }
    line += tag;
    line += " name = \"";
    AppendText(line, key);
    line += "\" value = \"";
    AppendText(line, text);
    line += "\" />\r\n";
    WriteBytes(file, line.data(), line.size());
  }
}

void TextFileSection::Read() {
  if (!parser) throw EInvalidFileRead("Parser pointer is null!");
  while (parser->HasElement() && parser->PeekElement().kind != ParserElement::SectionClose) {
    const ParserElementView& element = parser->TakeElement();
    switch (element.kind) {
      case ParserElement::SectionOpen: {
        if (depth >= kMaxDepth) throw EInvalidFileRead("Sections nested too deeply!");
        auto* child = dynamic_cast<TextFileSection*>(AddSection(element.name));
        if (!child) throw EInvalidSectionValue("New section pointer is null!");
        child->parser = parser;
        child->depth = depth + 1;
        child->Read();
        if (parser->HasElement()) parser->TakeElement();
        break;
      }
      case ParserElement::Int:
        AddInt(element.name, TextToInt(element.value));
        break;
      case ParserElement::String:
        AddString(element.name, element.value);
        break;
      case ParserElement::Double:
        AddDouble(element.name, TextToDouble(element.value));
        break;
      default:
        throw EInvalidSectionValue("Data type is unknown!");
    }
  }
}
