// Turns a text archive file into a flat list of elements: section openings
// and closings and integer, string and double entries. One pass over the
// file's bytes reads the tags and checks their order together; the elements
// are views into those bytes. Failures are reported by a result code and an
// error text; nothing is thrown.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ParserElement {
  enum : std::int32_t { SectionOpen = 0, SectionClose = 1, Int = 2, String = 3, Double = 4 };
  std::int32_t kind;
  std::string name;
  std::string value;
};

// An element as the parser keeps it: its texts point into the parser's copy
// of the file and live as long as the parser and its last Parse.
struct ParserElementView {
  std::int32_t kind;  // a ParserElement kind
  std::string_view name;
  std::string_view value;
};

class Parser {
 public:
  // Token codes.
  enum : std::int32_t {
    TokSection = 0,
    TokSectionClose = 1,
    TokInt = 2,
    TokDouble = 3,
    TokStr = 4,
    TokName = 5,
    TokValue = 6,
    TokData = 7,
    TokOpen = 8,
    TokClose = 9,
    TokSlash = 10,
    TokQuote = 11,
    TokEquals = 12,
  };

  Parser() = default;
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  virtual ~Parser() = default;

  // Parses a file opened for reading; 0 on success, else 1 (the file ends
  // inside a tag), 2 (the file cannot be read), 3 (a word that is no tag
  // part, or tags in a wrong order) or 5 (an open quote, or sections that do
  // not pair up), with the reason in ErrorText(). The elements of a
  // successful parse are added to those already held.
  std::int32_t Parse(std::FILE* file);

  const std::string& ErrorText() const { return error_; }

  // The elements not yet taken, in file order.
  bool HasElement() const { return next_ < views_.size(); }
  const ParserElementView& PeekElement() const { return views_[next_]; }
  const ParserElementView& TakeElement() { return views_[next_++]; }
  // The same as owned copies, for callers that keep them; the elements are
  // handed over and no longer taken one by one.
  std::deque<ParserElement>& Elements();

  // The first steps of Parse on their own: reading the file into its lines,
  // each kept with its line feed (the last one without when the file does
  // not end in one), and reading the tags of those lines without checking
  // their order.
  std::int32_t ReadLines(std::FILE* file);
  std::int32_t Tokenize();
  std::vector<std::string>& Lines() { return lines_; }

 private:
  std::int32_t ReadFile(std::FILE* file);
  std::int32_t Scan(bool checkOrder);
  const char* ReadWholeTag(const char* p, const char* end, std::int32_t& line, std::int32_t& depth);
  std::string_view KeepText(std::string_view text);

  std::string error_;
  std::unique_ptr<char[]> text_;  // the file's bytes as read
  std::size_t textSize_ = 0;
  std::deque<std::string> owned_;  // texts that are not a plain run of text_
  std::vector<ParserElementView> views_;
  std::size_t next_ = 0;  // the first element not yet taken
  std::deque<ParserElement> elements_;
  std::vector<std::string> lines_;
};
