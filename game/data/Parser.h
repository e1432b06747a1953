// Turns a text archive file into a flat list of elements: section openings
// and closings and integer, string and double entries. Four passes: lines,
// tokens, syntax check (which drops the punctuation) and elements. Failures
// are reported by a result code and an error text; nothing is thrown.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct ParserToken {
  std::string text;
  std::int32_t line;  // index of the line the token begins in, from 0
  std::int32_t type;  // token code
};

struct ParserElement {
  enum : std::int32_t { SectionOpen = 0, SectionClose = 1, Int = 2, String = 3, Double = 4 };
  std::int32_t kind;
  std::string name;
  std::string value;
};

struct SyntaxRule {
  std::vector<std::int32_t> pattern;    // token codes that must follow one another
  std::vector<std::int32_t> followers;  // rule indices, tried in this order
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

  Parser();
  virtual ~Parser() = default;

  // Parses a file opened for reading; 0 on success, else the code of the
  // first pass that failed, with the reason in ErrorText().
  std::int32_t Parse(std::FILE* file);

  const std::string& ErrorText() const { return error_; }
  std::deque<ParserElement>& Elements() { return elements_; }

  // The passes, public so that each can be driven on its own.
  std::int32_t ReadLines(std::FILE* file);
  std::int32_t Tokenize();
  std::int32_t CheckSyntax();
  std::int32_t BuildElements();
  std::string FormatSyntaxError(const ParserToken& token, std::int32_t expected) const;

  std::vector<std::string>& Lines() { return lines_; }
  std::deque<ParserToken>& Tokens() { return tokens_; }

 private:
  std::int32_t AddWord(std::string_view word, std::int32_t line);
  std::string KeywordText(std::int32_t code) const;
  const std::string* FindKeyword(std::string_view text, std::int32_t& code) const;

  std::string error_;
  std::deque<ParserElement> elements_;
  std::vector<std::string> lines_;
  std::deque<ParserToken> tokens_;
  std::map<std::string, std::int32_t> keywords_;
  // The keyword map's entries by text length, for the tokenizer's inner loop.
  std::vector<std::vector<std::map<std::string, std::int32_t>::const_iterator>> keywordsByLength_;
  std::vector<SyntaxRule> rules_;
  bool inQuote_ = false;
};
