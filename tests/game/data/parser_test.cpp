/*
 * Checks how Parser turns a text file into a flat, ordered list of elements, and which code and
 * message it gives for input it cannot accept. One helper puts a string into a temporary file,
 * parses it and copies out the code, message and elements; another flattens the elements into one
 * string, so a whole parse is compared at once. Two tests call the passes directly, where
 * ReadLines fills the lines and Tokenize, when used, comes after it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Parser.h"

namespace {

// Holds copies of what the parser found, so it stays usable after ParseText has destroyed its
// parser and closed the file.
struct Result {
  int code;
  std::string error;
  std::deque<ParserElement> elements;
};

Result ParseText(const std::string& text) {
  std::FILE* file = std::tmpfile();
  // The length is passed on its own and the temporary file is binary, so carriage returns reach
  // the parser unchanged. Without the rewind, reading would start behind the text.
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  Parser parser;
  Result r;
  r.code = parser.Parse(file);
  r.error = parser.ErrorText();
  r.elements = parser.Elements();
  std::fclose(file);
  return r;
}

// Writes an element as kind[name|value]: 0 opens a section, 1 closes one, 2 is INT, 3 is STR and 4
// is DOUBLE. An INT named i with value 5 gives "2[i|5]"; a closing tag has neither name nor value
// and gives "1[|]".
std::string Describe(const std::deque<ParserElement>& elements) {
  std::string out;
  for (const auto& e : elements) out += std::to_string(e.kind) + "[" + e.name + "|" + e.value + "]";
  return out;
}

}  // namespace

TEST(Parser, NullFile) {
  Parser parser;
  EXPECT_EQ(parser.Parse(nullptr), 2);
  EXPECT_EQ(parser.ErrorText(), "File handler is null.");
}

TEST(Parser, ReadErrorOfTheFile) {
  const std::string path = ::testing::TempDir() + "parser_write_only.txt";
  std::FILE* file = std::fopen(path.c_str(), "w");  // cannot be read from
  ASSERT_NE(file, nullptr);
  Parser parser;
  // A failed read must not pass for an end of file: an empty but readable file gives 0, this one
  // 2, the code a null file gives too.
  EXPECT_EQ(parser.Parse(file), 2);
  EXPECT_EQ(parser.ErrorText(), "Read file error occured.");
  std::fclose(file);
  std::remove(path.c_str());
}

TEST(Parser, SuccessTextsOfThePasses) {
  std::FILE* file = std::tmpfile();
  Parser parser;
  EXPECT_EQ(parser.ReadLines(file), 0);
  // The two passes word their success differently, so the text also tells which of them ran last.
  EXPECT_EQ(parser.ErrorText(), "Succcessfull");
  EXPECT_EQ(parser.Tokenize(), 0);
  EXPECT_EQ(parser.ErrorText(), "Successfull");
  std::fclose(file);
}

TEST(Parser, ReadsLinesWholeWithTheirLineFeeds) {
  const std::string longLine(1000, 'x');
  std::FILE* file = std::tmpfile();
  const std::string text = "a\r\n" + longLine + "\n\rb\r\nlast";
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  Parser parser;
  ASSERT_EQ(parser.ReadLines(file), 0);
  // A carriage return goes only when a line feed follows it directly: "a\r\n" becomes "a\n", but
  // "\rb" keeps its own. The last line gets no line feed added, and 1000 characters are not split.
  EXPECT_EQ(parser.Lines(), (std::vector<std::string>{"a\n", longLine + "\n", "\rb\n", "last"}));
  std::fclose(file);
}

TEST(Parser, WellFormedFilesInEveryAcceptedSpelling) {
  const std::string expected = "0[Main|]2[i|5]3[s|Hi There]4[d|1.5]0[Sub|]1[|]1[|]";
  const char* spellings[] = {
      // the writer's own layout
      "<SECTION name = \"Main\" >\r\n    <INT name = \"i\" value = \"5\" />\r\n"
      "    <STR name = \"s\" value = \"Hi There\" />\r\n    <DOUBLE name = \"d\" value = \"1.5\" />\r\n"
      "    <SECTION name = \"Sub\">\r\n    </SECTION>\r\n</SECTION>\r\n",
      // no blanks between the tokens, keywords in any case
      "<section name=\"Main\"><Int NAME=\"i\" Value=\"5\"/><str name=\"s\" value=\"Hi There\"/>"
      "<dOuBlE name=\"d\" value=\"1.5\"/><SECTION name=\"Sub\"></Section></SECTION>",
      // attributes in either order, tabs and line breaks between tokens
      "<SECTION\tname\n=\n\"Main\"\n>\n<INT value = \"5\" name = \"i\" />"
      "<STR value=\"Hi There\" name=\"s\"/>\t<DOUBLE value = \"1.5\"\r\n name = \"d\" />\n"
      "< SECTION name = \"Sub\" > < / SECTION > < / SECTION >",
  };
  // One expected string serves the three layouts, so spacing, keyword case and attribute order
  // must leave no trace in the elements.
  for (const char* text : spellings) {
    const Result r = ParseText(text);
    EXPECT_EQ(r.code, 0) << r.error << "\n" << text;
    EXPECT_EQ(Describe(r.elements), expected) << text;
  }
}

TEST(Parser, QuotedTextsKeepCaseBlanksLineBreaksAndEscapedQuotes) {
  const Result r = ParseText(
      "<SECTION name = \"Main\" >\n"
      "<STR name = \"MiXeD\" value = \" two\twords \" />\n"
      "<STR name = \"multi\" value = \"first\n   second\" />\n"
      "<STR name = \"esc\" value = \"say \\\"hi\\\" now\" />\n"
      "<STR name = \"\" value = \"\" />\n"
      "</SECTION>\n");
  ASSERT_EQ(r.code, 0) << r.error;
  // An escaped quote does not end the text, and its backslash stays in the value. Empty names and
  // values are accepted, giving "3[|]".
  EXPECT_EQ(Describe(r.elements),
            "0[Main|]3[MiXeD| two\twords ]3[multi|first\n   second]3[esc|say \\\"hi\\\" now]3[|]1[|]");
}

TEST(Parser, EmptyAndBlankFilesHaveNoElements) {
  for (const char* text : {"", "  \t\r\n\n   \n"}) {
    const Result r = ParseText(text);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.error, "Successfull");
    EXPECT_TRUE(r.elements.empty());
  }
}

TEST(Parser, BrokenFilesGiveTheirMessages) {
  struct Case {
    const char* text;
    int code;
    const char* error;
  } cases[] = {
      {"<SECTION name = \"Main\" >\nx\n</SECTION>", 3, "Not expected data found"},
      {"<SECTIONS name = \"Main\" >", 3, "Not expected data found"},
      {"<INTEGER", 3, "Not expected data found"},
      {"<SECTION name = \"Main\" >\n<STR name = \"a\" value = \"open />\n</SECTION>\n", 5,
       "No ending quotation mark!"},
      {"<SECTION name = \"Main\" >\n<SECTION name = \"a\">\n</SECTION>\n", 5, "Too few section closing tags!"},
      {"<SECTION name = \"Main\" >\n</SECTION>\n</SECTION>\n", 5, "Too few section opening tags!"},
      {"<SECTION name \"Main\" >", 3, "Syntax error: '=' expected, but '\"' found in line 0"},
      {"<SECTION name = \"Main\" >\n\n  <INT name = \"a\" = \"1\" />", 3,
       "Syntax error: 'VALUE' expected, but '=' found in line 2"},
      {"<SECTION name = \"Main\" >\n<STR name = \"a\" value = \"1\" >", 3,
       "Syntax error: '/' expected, but '>' found in line 1"},
      {"SECTION", 3, "Syntax error: '<' expected, but 'SECTION' found in line 0"},
      {"<SECTION name = \"Main\" >\n=", 3, "Syntax error: '<' expected, but '=' found in line 1"},
      {"<SECTION name = \"Main\" >\n<name", 3, "Syntax error: '/' expected, but 'NAME' found in line 1"},
      {"<STR \"a\"", 3, "Syntax error: 'VALUE' expected, but '\"' found in line 0"},
      {"<", 1, "Unexcepted end of file!"},
      {"<SECTION name = \"Main\" >\n<", 1, "Unexcepted end of file!"},
      {"<SECTION name = \"Main\" >\n<INT", 1, "Unexcepted end of file!"},
      {"<SECTION name = \"Main\" >\n<DOUBLE", 1, "Unexcepted end of file!"},
      {"<SECTION name = \"Main\" >\n<STR", 1, "Unexcepted end of file!"},
      {"<SECTION name = \"Main\" >\n<STR name = \"a\"", 1, "Unexcepted end of file!"},
      {"<SECTION name = \"Main\"", 1, "Unexcepted end of file!"},
  };
  for (const auto& c : cases) {
    const Result r = ParseText(c.text);
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

TEST(Parser, ErrorsAfterAMultiLineTextNameTheirOwnLine) {
  const Result r = ParseText("<SECTION name = \"Main\" >\n<STR name = \"a\" value = \"x\ny\" / SECTION");
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.error, "Syntax error: '>' expected, but 'SECTION' found in line 2");
}

TEST(Parser, LongRunsOfQuotesInOneWordDoNotRecurse) {
  // One word of many quoted texts: <STR name="a"value="b"/> repeated without blanks.
  std::string text = "<SECTION name=\"Main\">";
  // Two quoted texts a round make 200000 in all; handling them by recursion would need a stack
  // about that deep.
  for (int i = 0; i < 100000; ++i) text += "<STR name=\"k" + std::to_string(i) + "\"value=\"v\"/>";
  text += "</SECTION>";
  const Result r = ParseText(text);
  EXPECT_EQ(r.code, 0) << r.error;
  // 100000 STR elements plus the opening and the closing of Main.
  EXPECT_EQ(r.elements.size(), 100002u);
}
