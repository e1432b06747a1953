#include "Parser.h"

#include <cstring>

namespace {

// The shapes a file may hold, each a run of tokens: an opening '<', then the
// rest of a section opening, an entry's keyword, or a section closing; an
// entry's keyword is followed by its attributes in either order. After a
// shape, the next token must start one of its followers.
struct Shape {
  std::int32_t tokens[12];
  std::int32_t length;
  std::int32_t followers[5];
  std::int32_t followerCount;
};

enum : std::int32_t {
  kShapeOpen = 0,
  kShapeSection = 1,
  kShapeInt = 2,
  kShapeDouble = 3,
  kShapeStr = 4,
  kShapeClose = 5,
  kShapeNameFirst = 6,
  kShapeValueFirst = 7,
};

constexpr Shape kShapes[] = {
    {{Parser::TokOpen}, 1, {kShapeSection, kShapeInt, kShapeDouble, kShapeStr, kShapeClose}, 5},
    {{Parser::TokSection, Parser::TokName, Parser::TokEquals, Parser::TokQuote, Parser::TokData, Parser::TokQuote,
      Parser::TokClose},
     7,
     {kShapeOpen},
     1},
    {{Parser::TokInt}, 1, {kShapeNameFirst, kShapeValueFirst}, 2},
    {{Parser::TokDouble}, 1, {kShapeNameFirst, kShapeValueFirst}, 2},
    {{Parser::TokStr}, 1, {kShapeNameFirst, kShapeValueFirst}, 2},
    {{Parser::TokSlash, Parser::TokSection, Parser::TokClose}, 3, {kShapeOpen}, 1},
    {{Parser::TokName, Parser::TokEquals, Parser::TokQuote, Parser::TokData, Parser::TokQuote, Parser::TokValue,
      Parser::TokEquals, Parser::TokQuote, Parser::TokData, Parser::TokQuote, Parser::TokSlash, Parser::TokClose},
     12,
     {kShapeOpen},
     1},
    {{Parser::TokValue, Parser::TokEquals, Parser::TokQuote, Parser::TokData, Parser::TokQuote, Parser::TokName,
      Parser::TokEquals, Parser::TokQuote, Parser::TokData, Parser::TokQuote, Parser::TokSlash, Parser::TokClose},
     12,
     {kShapeOpen},
     1},
};

const char* TokenText(std::int32_t code) {
  switch (code) {
    case Parser::TokSection: return "SECTION";
    case Parser::TokInt: return "INT";
    case Parser::TokDouble: return "DOUBLE";
    case Parser::TokStr: return "STR";
    case Parser::TokName: return "NAME";
    case Parser::TokValue: return "VALUE";
    case Parser::TokData: return "data";
    case Parser::TokOpen: return "<";
    case Parser::TokClose: return ">";
    case Parser::TokSlash: return "/";
    case Parser::TokQuote: return "\"";
    case Parser::TokEquals: return "=";
    default: return "";
  }
}

// Whether the letters after a keyword's first one follow at p, in any case;
// rest is given in lower case.
bool RestOfKeyword(const char* p, const char* end, const char* rest, std::size_t length) {
  if (static_cast<std::size_t>(end - p) < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if ((p[i] | 0x20) != rest[i]) return false;
  }
  return true;
}

}  // namespace

std::int32_t Parser::Parse(std::FILE* file) {
  error_ = "Successfull";
  if (!file) {
    error_ = "File handler is null.";
    return 2;
  }
  std::int32_t result = ReadFile(file);
  if (result == 0) result = Scan(true);
  return result;
}

std::deque<ParserElement>& Parser::Elements() {
  for (; next_ < views_.size(); ++next_) {
    const ParserElementView& v = views_[next_];
    elements_.push_back({v.kind, std::string(v.name), std::string(v.value)});
  }
  return elements_;
}

// Reads the rest of the file. Elements not yet taken from an earlier parse
// are kept as copies, since their texts point into the bytes read before.
std::int32_t Parser::ReadFile(std::FILE* file) {
  Elements();
  views_.clear();
  next_ = 0;
  owned_.clear();
  textSize_ = 0;
  // The size when the file tells it, so that one read does; more or less
  // than that is read all the same. A folder opened as a file tells a size
  // near the largest offset, which is no size to allocate.
  constexpr long kLargestHint = 1L << 30;
  std::size_t capacity = 1 << 16;
  const long here = std::ftell(file);
  if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    if (end > here && end - here < kLargestHint) capacity = static_cast<std::size_t>(end - here) + 1;
    std::fseek(file, here, SEEK_SET);
  }
  text_.reset(new char[capacity]);
  for (;;) {
    if (textSize_ == capacity) {
      std::unique_ptr<char[]> larger(new char[capacity * 2]);
      std::memcpy(larger.get(), text_.get(), textSize_);
      text_ = std::move(larger);
      capacity *= 2;
    }
    const std::size_t got = std::fread(text_.get() + textSize_, 1, capacity - textSize_, file);
    textSize_ += got;
    if (got == 0) {
      if (std::ferror(file)) {
        error_ = "Read file error occured.";
        return 2;
      }
      break;
    }
  }
  // About one element in every forty bytes of a written archive.
  views_.reserve(textSize_ / 40);
  error_ = "Succcessfull";
  return 0;
}

std::int32_t Parser::ReadLines(std::FILE* file) {
  lines_.clear();
  const std::int32_t result = ReadFile(file);
  if (result != 0) return result;
  // Archives are text files: a carriage return before a line feed is
  // dropped, as a text-mode read does.
  std::string line;
  for (std::size_t i = 0; i < textSize_; ++i) {
    const char c = text_[i];
    if (c == '\r' && i + 1 < textSize_ && text_[i + 1] == '\n') continue;
    line.push_back(c);
    if (c == '\n') lines_.push_back(std::move(line)), line.clear();
  }
  if (!line.empty()) lines_.push_back(std::move(line));
  return 0;
}

std::int32_t Parser::Tokenize() { return Scan(false); }

// A quoted text as a text-mode read gives it: a carriage return before a
// line feed dropped. Such a text is copied; any other is a view of the file.
std::string_view Parser::KeepText(std::string_view text) {
  if (text.find('\r') == std::string_view::npos) return text;
  std::string& copy = owned_.emplace_back();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    copy.push_back(text[i]);
  }
  return copy;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The end of the run of blanks at p, counting its line feeds.
const char* SkipBlanks(const char* p, const char* end, std::int32_t& line) {
  while (p < end && IsBlank(*p)) line += *p++ == '\n';
  return p;
}

// The end of the keyword at p (rest of it in lower case after its first
// letter), or null when another text is there.
const char* Keyword(const char* p, const char* end, const char* lower, std::size_t length) {
  return RestOfKeyword(p, end, lower, length) ? p + length : nullptr;
}

// The quoted text at p: its end after the closing quote, or null when p is
// no opening quote or the quote is not closed.
const char* Quoted(const char* p, const char* end, std::string_view& text, std::int32_t& line) {
  if (p >= end || *p != '"') return nullptr;
  const char* const first = ++p;
  for (;;) {
    p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
    if (!p) return nullptr;
    if (p[-1] != '\\') break;
    ++p;
  }
  text = std::string_view(first, static_cast<std::size_t>(p - first));
  for (const char c : text) line += c == '\n';
  return p + 1;
}

}  // namespace

// Reads a whole tag of one of the written shapes at p ('<'), in any case and
// spacing: a section opening or closing, or an entry with its attributes in
// either order. Its element is added and the end of the tag returned, or null
// when the tag is anything else; it is then read token by token, which finds
// what is wrong with it.
const char* Parser::ReadWholeTag(const char* p, const char* end, std::int32_t& line, std::int32_t& depth) {
  std::int32_t lines = 0;
  const char* q = SkipBlanks(p + 1, end, lines);
  if (q >= end) return nullptr;
  if (*q == '/') {
    q = SkipBlanks(q + 1, end, lines);
    if (q >= end || (*q | 0x20) != 's' || !(q = Keyword(q + 1, end, "ection", 6))) return nullptr;
    q = SkipBlanks(q, end, lines);
    if (q >= end || *q != '>') return nullptr;
    views_.push_back({ParserElement::SectionClose, {}, {}});
    --depth;
    line += lines;
    return q + 1;
  }
  const char first = static_cast<char>(*q | 0x20);
  std::int32_t kind;
  const char* after = nullptr;
  if (first == 's' && (after = Keyword(q + 1, end, "ection", 6))) {
    kind = ParserElement::SectionOpen;
  } else if (first == 's' && (after = Keyword(q + 1, end, "tr", 2))) {
    kind = ParserElement::String;
  } else if (first == 'i' && (after = Keyword(q + 1, end, "nt", 2))) {
    kind = ParserElement::Int;
  } else if (first == 'd' && (after = Keyword(q + 1, end, "ouble", 5))) {
    kind = ParserElement::Double;
  } else {
    return nullptr;
  }
  q = after;
  // Attributes: name = "text", and for an entry value = "text" before or after it.
  std::string_view texts[2];
  bool nameFirst = true;
  const int count = kind == ParserElement::SectionOpen ? 1 : 2;
  for (int a = 0; a < count; ++a) {
    q = SkipBlanks(q, end, lines);
    if (q >= end) return nullptr;
    const char letter = static_cast<char>(*q | 0x20);
    const bool isName = letter == 'n' && (after = Keyword(q + 1, end, "ame", 3));
    const bool isValue = !isName && count == 2 && letter == 'v' && (after = Keyword(q + 1, end, "alue", 4));
    if (!isName && !isValue) return nullptr;
    if (a == 0) {
      nameFirst = isName;
    } else if (isName == nameFirst) {
      return nullptr;
    }
    q = SkipBlanks(after, end, lines);
    if (q >= end || *q != '=') return nullptr;
    q = SkipBlanks(q + 1, end, lines);
    if (!(q = Quoted(q, end, texts[a], lines))) return nullptr;
  }
  q = SkipBlanks(q, end, lines);
  if (count == 2) {
    if (q >= end || *q != '/') return nullptr;
    q = SkipBlanks(q + 1, end, lines);
  }
  if (q >= end || *q != '>') return nullptr;
  if (kind == ParserElement::SectionOpen) {
    views_.push_back({kind, KeepText(texts[0]), {}});
    ++depth;
  } else {
    views_.push_back({kind, KeepText(texts[nameFirst ? 0 : 1]), KeepText(texts[nameFirst ? 1 : 0])});
  }
  line += lines;
  return q + 1;
}

// Reads the tokens of text_ and, with checkOrder, matches them against the
// shapes and makes the elements. Outside quotes, blanks part tokens and every
// other character must belong to a keyword, matched without regard to case.
// A quoted text runs to the next double quote that does not follow a
// backslash. A word that is no keyword is reported before any wrong order,
// even a wrong order earlier in the file, and an open quote at the end
// likewise; so after a wrong order the tokens are still read to the end.
std::int32_t Parser::Scan(bool checkOrder) {
  const char* p = text_.get();
  const char* const end = p + textSize_;
  const std::size_t firstView = views_.size();
  std::int32_t line = 0;

  // The order check: the shape being matched and how far.
  bool anyToken = false;
  std::int32_t shape = kShapeOpen;
  std::int32_t matched = 0;
  std::int32_t depth = 0;
  std::string orderError;  // the first wrong order, when there was one
  // The element being made: its kind and its (up to two) quoted texts.
  ParserElementView element{};
  std::string_view texts[2];
  std::int32_t textCount = 0;

  auto fail = [&](std::int32_t code, const char* text) {
    views_.resize(firstView);
    error_ = text;
    return code;
  };

  // One token, with the quoted text when it is data.
  auto token = [&](std::int32_t code, std::int32_t tokenLine, std::string_view data) {
    anyToken = true;
    if (!checkOrder || !orderError.empty()) return;
    if (matched == kShapes[shape].length) {
      const Shape& done = kShapes[shape];
      std::int32_t expected = 0;
      bool found = false;
      for (std::int32_t f = 0; f < done.followerCount; ++f) {
        expected = kShapes[done.followers[f]].tokens[0];
        if (expected == code) {
          shape = done.followers[f];
          found = true;
          break;
        }
      }
      matched = 0;
      if (!found) {
        orderError = std::string("Syntax error: '") + TokenText(expected) + "' expected, but '" + TokenText(code) +
                     "' found in line " + std::to_string(tokenLine);
        return;
      }
    }
    const std::int32_t expected = kShapes[shape].tokens[matched];
    if (code != expected) {
      orderError = std::string("Syntax error: '") + TokenText(expected) + "' expected, but '" + TokenText(code) +
                   "' found in line " + std::to_string(tokenLine);
      return;
    }
    ++matched;
    if (code == TokData && textCount < 2) texts[textCount++] = data;
    if (matched < kShapes[shape].length) return;
    switch (shape) {
      case kShapeSection:
        ++depth;
        views_.push_back({ParserElement::SectionOpen, texts[0], {}});
        textCount = 0;
        break;
      case kShapeClose:
        --depth;
        views_.push_back({ParserElement::SectionClose, {}, {}});
        break;
      case kShapeInt: element.kind = ParserElement::Int; break;
      case kShapeDouble: element.kind = ParserElement::Double; break;
      case kShapeStr: element.kind = ParserElement::String; break;
      case kShapeNameFirst:
      case kShapeValueFirst: {
        const bool nameFirst = shape == kShapeNameFirst;
        element.name = texts[nameFirst ? 0 : 1];
        element.value = texts[nameFirst ? 1 : 0];
        views_.push_back(element);
        textCount = 0;
        break;
      }
      default: break;
    }
  };

  while (p < end) {
    const char c = *p;
    switch (c) {
      case '\n':
        ++line;
        [[fallthrough]];
      case ' ':
      case '\t':
      case '\r':
        ++p;
        continue;
      case '<':
        // At a tag's start a whole tag of a known shape is taken at once.
        if (checkOrder && orderError.empty() &&
            (!anyToken || (matched == kShapes[shape].length && kShapes[shape].followers[0] == kShapeOpen))) {
          if (const char* after = ReadWholeTag(p, end, line, depth)) {
            anyToken = true;
            shape = kShapeClose;
            matched = kShapes[kShapeClose].length;
            p = after;
            continue;
          }
        }
        token(TokOpen, line, {});
        ++p;
        continue;
      case '>': token(TokClose, line, {}); ++p; continue;
      case '/': token(TokSlash, line, {}); ++p; continue;
      case '=': token(TokEquals, line, {}); ++p; continue;
      case '"': {
        token(TokQuote, line, {});
        const char* const first = ++p;
        const char* quote = first;
        for (;;) {
          quote = static_cast<const char*>(std::memchr(quote, '"', static_cast<std::size_t>(end - quote)));
          if (!quote) return fail(5, "No ending quotation mark!");
          if (quote[-1] != '\\') break;
          ++quote;
        }
        std::string_view data(first, static_cast<std::size_t>(quote - first));
        const std::int32_t dataLine = line;
        bool carriageReturn = false;
        for (const char d : data) {
          line += d == '\n';
          carriageReturn |= d == '\r';
        }
        if (checkOrder && carriageReturn) data = KeepText(data);
        token(TokData, dataLine, data);
        token(TokQuote, line, {});
        p = quote + 1;
        continue;
      }
      default:
        break;
    }
    const char lower = static_cast<char>(c | 0x20);
    const char* const rest = p + 1;
    std::int32_t code = -1;
    std::size_t length = 0;
    if (lower == 's' && RestOfKeyword(rest, end, "ection", 6)) {
      code = TokSection, length = 7;
    } else if (lower == 's' && RestOfKeyword(rest, end, "tr", 2)) {
      code = TokStr, length = 3;
    } else if (lower == 'i' && RestOfKeyword(rest, end, "nt", 2)) {
      code = TokInt, length = 3;
    } else if (lower == 'd' && RestOfKeyword(rest, end, "ouble", 5)) {
      code = TokDouble, length = 6;
    } else if (lower == 'n' && RestOfKeyword(rest, end, "ame", 3)) {
      code = TokName, length = 4;
    } else if (lower == 'v' && RestOfKeyword(rest, end, "alue", 4)) {
      code = TokValue, length = 5;
    }
    if (code < 0) return fail(3, "Not expected data found");
    token(code, line, {});
    p += length;
  }

  if (!orderError.empty()) return fail(3, orderError.c_str());
  if (checkOrder && anyToken) {
    if (matched < kShapes[shape].length || kShapes[shape].followers[0] != kShapeOpen)
      return fail(1, "Unexcepted end of file!");
    if (depth > 0) return fail(5, "Too few section closing tags!");
    if (depth < 0) return fail(5, "Too few section opening tags!");
  }
  error_ = "Successfull";
  return 0;
}
