#include "Parser.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

constexpr std::string_view kBlanks("\t \r\n", 4);

}  // namespace

Parser::Parser() {
  keywords_ = {
      {"SECTION", TokSection}, {"INT", TokInt},     {"DOUBLE", TokDouble}, {"STR", TokStr},
      {"NAME", TokName},       {"VALUE", TokValue}, {"<", TokOpen},        {">", TokClose},
      {"/", TokSlash},         {"\"", TokQuote},    {"=", TokEquals},
  };
  for (auto it = keywords_.cbegin(); it != keywords_.cend(); ++it) {
    if (keywordsByLength_.size() <= it->first.size()) keywordsByLength_.resize(it->first.size() + 1);
    keywordsByLength_[it->first.size()].push_back(it);
  }
  rules_ = {
      {{TokOpen}, {1, 2, 3, 4, 5}},
      {{TokSection, TokName, TokEquals, TokQuote, TokData, TokQuote, TokClose}, {0}},
      {{TokInt}, {6, 7}},
      {{TokDouble}, {6, 7}},
      {{TokStr}, {6, 7}},
      {{TokSlash, TokSection, TokClose}, {0}},
      {{TokName, TokEquals, TokQuote, TokData, TokQuote, TokValue, TokEquals, TokQuote, TokData, TokQuote,
        TokSlash, TokClose},
       {0}},
      {{TokValue, TokEquals, TokQuote, TokData, TokQuote, TokName, TokEquals, TokQuote, TokData, TokQuote,
        TokSlash, TokClose},
       {0}},
  };
}

std::int32_t Parser::Parse(std::FILE* file) {
  error_ = "Successfull";
  if (!file) {
    error_ = "File handler is null.";
    return 2;
  }
  std::int32_t result = ReadLines(file);
  if (result == 0) result = Tokenize();
  if (result == 0) result = CheckSyntax();
  if (result == 0) result = BuildElements();
  return result;
}

// Reads the whole file into lines, each kept with its line feed (the last
// one without when the file does not end in one). Archives are text files:
// a carriage return before a line feed is dropped, as a text-mode read does.
std::int32_t Parser::ReadLines(std::FILE* file) {
  lines_.clear();
  std::string pending;
  bool crPending = false;
  char buffer[4096];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (got == 0) {
      if (std::ferror(file)) {
        error_ = "Read file error occured.";
        return 2;
      }
      break;
    }
    for (std::size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (crPending) {
        crPending = false;
        if (c != '\n') pending.push_back('\r');
      }
      if (c == '\r') {
        crPending = true;
        continue;
      }
      pending.push_back(c);
      if (c == '\n') {
        lines_.push_back(std::move(pending));
        pending.clear();
      }
    }
  }
  if (crPending) pending.push_back('\r');
  if (!pending.empty()) lines_.push_back(std::move(pending));
  error_ = "Succcessfull";
  return 0;
}

std::int32_t Parser::Tokenize() {
  tokens_.clear();
  inQuote_ = false;
  for (std::size_t index = 0; index < lines_.size(); ++index) {
    const auto line = static_cast<std::int32_t>(index);
    std::string_view rest(lines_[index]);
    while (!rest.empty()) {
      std::string_view word;
      if (!inQuote_) {
        const std::size_t first = rest.find_first_not_of(kBlanks);
        if (first == std::string_view::npos) break;
        rest.remove_prefix(first);
        word = rest.substr(0, rest.find_first_of(kBlanks));
      } else {
        const std::size_t quote = rest.find('"');
        word = quote == std::string_view::npos ? rest : rest.substr(0, quote + 1);
      }
      rest.remove_prefix(word.size());
      const std::int32_t result = AddWord(word, line);
      if (result != 0) return result;
    }
  }
  if (inQuote_) {
    error_ = "No ending quotation mark!";
    return 5;
  }
  error_ = "Successfull";
  return 0;
}

// Cuts one word into tokens. Inside quotes the text runs to the next double
// quote that is not preceded by a backslash; outside quotes every character
// must belong to a keyword, matched without regard to case.
std::int32_t Parser::AddWord(std::string_view rest, std::int32_t line) {
  for (;;) {
    if (inQuote_ && !tokens_.empty()) {
      std::string& data = tokens_.back().text;
      for (;;) {
        const std::size_t quote = rest.find('"');
        if (quote != std::string_view::npos && quote > 0 && rest[quote - 1] == '\\') {
          data.append(rest.substr(0, quote + 1));
          rest.remove_prefix(quote + 1);
          continue;
        }
        if (quote == std::string_view::npos) {
          data.append(rest);
          rest = {};
          break;
        }
        data.append(rest.substr(0, quote));
        rest.remove_prefix(quote + 1);
        tokens_.push_back({"\"", line, TokQuote});
        inQuote_ = false;
        break;
      }
    }

    // No keyword is longer than this: an accumulator that grows past it can
    // never match again, and the word is already known to be bad.
    char accumulator[16];
    const std::size_t kLongestKeyword = std::min(keywordsByLength_.size() - 1, sizeof accumulator);
    std::size_t length = 0;
    std::size_t consumed = 0;
    bool quoteOpened = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (length == kLongestKeyword) break;
      accumulator[length++] = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[i])));
      std::int32_t code;
      const std::string* keyword = FindKeyword(std::string_view(accumulator, length), code);
      if (!keyword) continue;
      tokens_.push_back({*keyword, line, code});
      length = 0;
      consumed = i + 1;
      if (code == TokQuote) {
        inQuote_ = true;
        tokens_.push_back({"", line, TokData});
        rest.remove_prefix(consumed);
        quoteOpened = true;
        break;
      }
    }
    if (quoteOpened) continue;  // the rest of the word starts inside quotes
    if (consumed < rest.size()) {
      error_ = "Not expected data found";
      return 3;
    }
    return 0;
  }
}

const std::string* Parser::FindKeyword(std::string_view text, std::int32_t& code) const {
  if (text.size() >= keywordsByLength_.size()) return nullptr;
  for (const auto& entry : keywordsByLength_[text.size()]) {
    if (entry->first == text) {
      code = entry->second;
      return &entry->first;
    }
  }
  return nullptr;
}

std::int32_t Parser::CheckSyntax() {
  if (rules_.empty()) {
    error_ = "Syntax table without initialization!";
    return 1;
  }
  if (tokens_.empty()) {
    error_ = "Successfull";
    return 0;
  }
  std::int32_t depth = 0;
  std::int32_t previous = TokData;
  std::size_t rule = 0;
  // Tokens that survive are moved down to `kept`; the rest are dropped when
  // the pass ends.
  std::size_t next = 0;
  std::size_t kept = 0;
  for (;;) {
    const SyntaxRule& current = rules_[rule];
    std::size_t matched = 0;
    for (; matched < current.pattern.size() && next < tokens_.size(); ++matched) {
      ParserToken& token = tokens_[next++];
      const std::int32_t code = current.pattern[matched];
      if (token.type != code) {
        error_ = FormatSyntaxError(token, code);
        return 3;
      }
      const std::int32_t before = token.type;
      if (token.type == TokSection) {
        if (previous == TokSlash) {
          --depth;
          token.type = TokSectionClose;
          token.text = "/SECTION";
        } else {
          ++depth;
        }
      }
      previous = before;
      // Only the keywords and texts that make elements survive this pass.
      if (before == TokSection || (before >= TokInt && before <= TokData)) {
        if (kept != next - 1) tokens_[kept] = std::move(token);
        ++kept;
      }
    }
    if (next == tokens_.size()) {
      if (matched < current.pattern.size() || current.followers.empty() || current.followers.front() != 0) {
        error_ = "Unexcepted end of file!";
        return 1;
      }
      break;
    }
    bool found = false;
    std::int32_t expected = 0;
    for (const std::int32_t follower : current.followers) {
      expected = rules_[follower].pattern.front();
      if (tokens_[next].type == expected) {
        rule = static_cast<std::size_t>(follower);
        found = true;
        break;
      }
    }
    if (!found) {
      error_ = FormatSyntaxError(tokens_[next], expected);
      return 3;
    }
  }
  if (depth > 0) {
    error_ = "Too few section closing tags!";
    return 5;
  }
  if (depth < 0) {
    error_ = "Too few section opening tags!";
    return 5;
  }
  tokens_.resize(kept);
  error_ = "Successfull";
  return 0;
}

std::string Parser::KeywordText(std::int32_t code) const {
  if (code == TokData) return "data";
  for (const auto& [text, keyword] : keywords_)
    if (keyword == code) return text;
  return "";
}

std::string Parser::FormatSyntaxError(const ParserToken& token, std::int32_t expected) const {
  return "Syntax error: '" + KeywordText(expected) + "' expected, but '" + KeywordText(token.type) +
         "' found in line " + std::to_string(token.line);
}

std::int32_t Parser::BuildElements() {
  // After the syntax pass the tokens come in exactly the shapes read here;
  // a missing token reads as an empty one rather than past the list.
  std::size_t next = 0;
  auto take = [&]() {
    if (next >= tokens_.size()) return ParserToken{"", 0, -1};
    return std::move(tokens_[next++]);
  };
  while (next < tokens_.size()) {
    const ParserToken token = take();
    switch (token.type) {
      case TokSection: {
        take();  // the name attribute
        elements_.push_back({ParserElement::SectionOpen, take().text, ""});
        break;
      }
      case TokSectionClose:
        elements_.push_back({ParserElement::SectionClose, "", ""});
        break;
      case TokInt:
      case TokDouble:
      case TokStr: {
        ParserElement element;
        element.kind = token.type == TokInt      ? ParserElement::Int
                       : token.type == TokDouble ? ParserElement::Double
                                                 : ParserElement::String;
        const bool nameFirst = take().type == TokName;
        std::string first = take().text;
        take();
        std::string second = take().text;
        element.name = nameFirst ? std::move(first) : std::move(second);
        element.value = nameFirst ? std::move(second) : std::move(first);
        elements_.push_back(std::move(element));
        break;
      }
      default:
        break;
    }
  }
  tokens_.clear();
  return 0;
}
