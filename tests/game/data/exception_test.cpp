/*
 * Checks that each project exception can be caught as its base class with the message whole, and
 * that the trim helpers cut only the listed characters at the ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Exception.h"
#include "StringTrim.h"

TEST(Exception, EveryClassIsCaughtAsExceptionWithItsMessage) {
  const std::function<void()> throwers[] = {
      [] { throw EInvalidFileRead("a"); },  [] { throw EInvalidFileWrite("a"); },
      [] { throw EInvalidSectionValue("a"); }, [] { throw EKeySectionExist("a"); },
      [] { throw EInvalidFileFormat("a"); }, [] { throw Exception("a"); },
  };
  for (const auto& thrower : throwers) {
    try {
      thrower();
      FAIL() << "nothing thrown";
    } catch (const Exception& e) {
      EXPECT_EQ(e.message, "a");
    }
  }
}

TEST(Exception, MessageSurvivesCopyingAndLongKeysAreKeptWhole) {
  // A key of 5000 characters would show a message cut by a fixed buffer.
  const std::string key(5000, 'k');
  EKeySectionExist original(FillMessage("%s key already exist!", key));
  // Copying into the base class drops the derived type but must keep the message.
  Exception copy = original;
  EXPECT_EQ(copy.message, key + " key already exist!");
  try {
    throw original;
  } catch (const Exception& e) {
    const Exception kept = e;
    EXPECT_EQ(kept.message, key + " key already exist!");
  }
}

TEST(ExceptionStringTrim, TrimsListedCharactersAtTheEnds) {
  const char* blanks = " \n\r\f\t";
  struct Case {
    const char* in;
    const char* left;
    const char* right;
    const char* both;
  } cases[] = {
      {"   ", "   ", "", ""},  // only listed characters: TrimLeft keeps them
      {"", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {" \t a b \r\n", "a b \r\n", " \t a b", "a b"},
      {"a \t b", "a \t b", "a \t b", "a \t b"},
  };
  for (const auto& c : cases) {
    // The helpers change their argument, so each gets its own copy.
    std::string left = c.in, right = c.in, both = c.in;
    TrimLeft(left, blanks);
    TrimRight(right, blanks);
    // Trim empties a string of nothing but blanks, which TrimLeft alone leaves whole, so Trim
    // needs the right end's rule there.
    Trim(both, blanks);
    EXPECT_EQ(left, c.left) << '"' << c.in << '"';
    EXPECT_EQ(right, c.right) << '"' << c.in << '"';
    EXPECT_EQ(both, c.both) << '"' << c.in << '"';
  }
}
