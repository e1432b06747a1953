// Forms of Cg source that glslang's HLSL front end crashes on instead of
// refusing, found in the preprocessed text before the front end parses it.
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../listing.h"
#include "compiler.h"

namespace kxp::cg {
namespace {

constexpr char kEntry[] = "main";

// An identifier, a number or one punctuation character, with its line; its
// text lies in the screened source.
struct Token {
  std::string_view text;
  int line = 0;
  bool identifier = false;
};

bool IsWordStart(char ch) { return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_'; }
bool IsWordPart(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }

// The preprocessor leaves no comments and no macros, keeps the source's line
// breaks, and writes "#line n" where lines jump; its other directives
// (pragmas) carry no code.
std::vector<Token> Tokenize(const std::string& text) {
  std::vector<Token> tokens;
  int line = 1;
  bool lineStart = true;
  for (size_t i = 0; i < text.size();) {
    const char ch = text[i];
    if (ch == '\n') {
      ++line, ++i;
      lineStart = true;
    } else if (std::isspace(static_cast<unsigned char>(ch))) {
      ++i;
    } else if (lineStart && ch == '#') {
      size_t end = text.find('\n', i);
      if (end == std::string::npos) end = text.size();
      int number = 0;
      if (std::sscanf(text.substr(i, end - i).c_str(), "#line %d", &number) == 1) line = number - 1;
      i = end;
    } else {
      lineStart = false;
      Token t{std::string_view(), line, IsWordStart(ch)};
      const size_t start = i;
      if (t.identifier || std::isdigit(static_cast<unsigned char>(ch))) {
        while (i < text.size() && (IsWordPart(text[i]) || text[i] == '.')) ++i;
      } else {
        ++i;
      }
      t.text = std::string_view(text).substr(start, i - start);
      tokens.push_back(std::move(t));
    }
  }
  return tokens;
}

// Words that qualify a declaration without being its type or its name.
bool IsQualifier(std::string_view word) {
  static const std::set<std::string, std::less<>> kQualifiers = {
      "in",     "out",   "inout",   "uniform", "const",     "static",       "extern",          "volatile",
      "shared", "groupshared", "precise", "inline", "row_major", "column_major", "nointerpolation", "noperspective",
      "linear", "centroid", "sample", "unsigned", "snorm",    "unorm"};
  return kQualifiers.count(word) != 0;
}

bool IsOpener(std::string_view s) { return s == "(" || s == "[" || s == "{"; }
bool IsCloser(std::string_view s) { return s == ")" || s == "]" || s == "}"; }

// The token's text for a listing, quoted.
std::string Quoted(const Token& t) { return "'" + std::string(t.text) + "'"; }

// Every bracket closed by its own kind, in order.
bool CheckBrackets(const std::vector<Token>& tokens, const std::string& name, std::string& listing) {
  std::vector<const Token*> open;
  for (const Token& t : tokens) {
    if (IsOpener(t.text)) {
      open.push_back(&t);
    } else if (IsCloser(t.text)) {
      static const std::string kPairs = "()[]{}";
      if (open.empty()) {
        listing = ListingLine(name, t.line, Quoted(t) + " closes nothing");
        return false;
      }
      if (kPairs[kPairs.find(open.back()->text) + 1] != t.text[0]) {
        listing = ListingLine(name, open.back()->line, Quoted(*open.back()) + " is not closed");
        return false;
      }
      open.pop_back();
    }
  }
  if (!open.empty()) {
    listing = ListingLine(name, open.back()->line, Quoted(*open.back()) + " is not closed");
    return false;
  }
  return true;
}

// Each parameter of the entry function has a type and a name: the front end
// crashes on a parameter of the entry function that has no name. A list of
// nothing or of "void" alone has no parameters.
bool CheckEntryParameters(const std::vector<Token>& tokens, const std::string& name, std::string& listing) {
  int depth = 0;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (IsOpener(tokens[i].text)) ++depth;
    if (IsCloser(tokens[i].text)) --depth;
    if (depth != 0 || tokens[i].text != kEntry || tokens[i + 1].text != "(") continue;
    // Each parameter's words before its semantic, array size or default
    // value, leaving out qualifiers and a template type's arguments.
    std::vector<std::vector<std::string_view>> parameters(1);
    bool declaring = true;
    int nested = 0, angle = 0;
    size_t j = i + 2;
    for (; j < tokens.size(); ++j) {
      const std::string_view s = tokens[j].text;
      // The list's own closing bracket ends it even inside an unclosed '<':
      // scanning on past it would cost the rest of the source at every
      // entry of that shape.
      if (nested == 0 && s == ")") break;
      if (IsOpener(s)) ++nested;
      if (IsCloser(s)) --nested;
      if (nested == 0 && angle == 0 && s == ",") {
        parameters.emplace_back();
        declaring = true;
        continue;
      }
      if (!declaring) continue;
      if (s == "<" && j > 0 && tokens[j - 1].identifier) {
        ++angle;
      } else if (s == ">" && angle > 0) {
        --angle;
      } else if (angle == 0 && (s == ":" || s == "=" || s == "[")) {
        declaring = false;
      } else if (angle == 0 && tokens[j].identifier && !IsQualifier(s)) {
        parameters.back().push_back(s);
      }
    }
    const bool none = j == i + 2 || (j == i + 3 && tokens[i + 2].text == "void");
    if (none) continue;
    for (size_t p = 0; p < parameters.size(); ++p) {
      if (parameters[p].size() < 2) {
        listing = ListingLine(name, tokens[i].line,
                              "parameter " + std::to_string(p + 1) + " of " + kEntry + " has no name");
        return false;
      }
    }
  }
  return true;
}

// No global variable takes a struct's name: the front end crashes when it
// gathers the globals into their block.
bool CheckGlobalNames(const std::vector<Token>& tokens, const std::string& name, std::string& listing) {
  std::set<std::string_view> structs;
  for (size_t i = 0; i + 1 < tokens.size(); ++i)
    if (tokens[i].text == "struct" && tokens[i + 1].identifier) structs.insert(tokens[i + 1].text);
  int depth = 0;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const Token& before = tokens[i - 1];
    if (IsOpener(t.text)) ++depth;
    if (IsCloser(t.text)) --depth;
    if (depth != 0 || !t.identifier || structs.count(t.text) == 0) continue;
    const bool declared = before.text == "," || (before.identifier && before.text != "struct" && !IsQualifier(before.text));
    if (declared) {
      listing = ListingLine(name, t.line, Quoted(t) + " names a struct and a global");
      return false;
    }
  }
  return true;
}

// In, out and inout qualify parameters only: each begins one (past other
// qualifiers) just inside a function's parameter list or after a comma in
// it. The front end refuses them elsewhere, but on a declaration with no
// name (a global, a local, one in an annotation's angle brackets) it
// crashes before it can.
bool CheckDirections(const std::vector<Token>& tokens, const std::string& name, std::string& listing) {
  static const std::set<std::string, std::less<>> kStatements = {"for", "while", "if", "switch"};
  std::vector<size_t> open;  // the open brackets' tokens
  // The first of the qualifiers just before the current token (the token
  // itself when none are), carried forward so that a long run of them is
  // not walked back over at each of its words.
  size_t before = 0;
  bool afterQualifier = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (IsOpener(t.text)) open.push_back(i);
    if (IsCloser(t.text) && !open.empty()) open.pop_back();
    const bool qualifier = t.identifier && IsQualifier(t.text);
    if (!afterQualifier) before = i;
    afterQualifier = qualifier;
    if (t.text != "in" && t.text != "out" && t.text != "inout") continue;
    const bool listed = !open.empty() && tokens[open.back()].text == "(" && open.back() > 0 &&
                        tokens[open.back() - 1].identifier && kStatements.count(tokens[open.back() - 1].text) == 0;
    const bool begins = before > 0 && (tokens[before - 1].text == "(" || tokens[before - 1].text == ",");
    if (!listed || !begins) {
      listing = ListingLine(name, t.line, Quoted(t) + " qualifies parameters only");
      return false;
    }
  }
  return true;
}

}  // namespace

bool ScreenSource(const std::string& preprocessed, const std::string& name, std::string& listing) {
  const std::vector<Token> tokens = Tokenize(preprocessed);
  return CheckBrackets(tokens, name, listing) && CheckEntryParameters(tokens, name, listing) &&
         CheckGlobalNames(tokens, name, listing) && CheckDirections(tokens, name, listing);
}

}  // namespace kxp::cg
