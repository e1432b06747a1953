/*
 * Checks the contract of the section tree: keys are unique whatever the value's type, getters give
 * a zero, empty or null result instead of converting, and listings come out in byte order. The
 * tests build their trees in memory through the adders and read them back through getters,
 * FindValue, key lists or Values. Refusals are compared by exception text through one helper, and
 * two Section subclasses count live or created children to show ownership and the order of steps
 * inside AddSection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <memory>

#include "Exception.h"
#include "FileSection.h"
#include "Section.h"

namespace {

// E is named by the caller, since it can't be deduced from f. Each outcome becomes a string, so a
// missing exception or one of another type fails the caller's comparison with a telling text
// instead of ending the test.
template <class E>
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.message;
  } catch (...) {
    return "<other exception>";
  }
  return "<nothing thrown>";
}

}  // namespace

TEST(Section, AddersNeverReplaceWhateverTheType) {
  Section s;
  s.AddString("Name", "Prince");
  s.AddSection("Child")->AddInt("x", 1);
  EXPECT_EQ(MessageOf<EKeySectionExist>([&] { s.AddInt("Name", 5); }), "Name key already exist!");
  EXPECT_EQ(MessageOf<EKeySectionExist>([&] { s.AddDouble("Name", 5); }), "Name key already exist!");
  EXPECT_EQ(MessageOf<EKeySectionExist>([&] { s.AddString("Child", "x"); }), "Child key already exist!");
  // The wording follows the adder called, not the value already there: "Name" holds a string, yet
  // AddSection says "section", while AddString on the section "Child" says "key".
  EXPECT_EQ(MessageOf<EKeySectionExist>([&] { s.AddSection("Name"); }), "Name section already exist!");
  EXPECT_EQ(MessageOf<EKeySectionExist>([&] { s.AddSection("Child"); }), "Child section already exist!");
  EXPECT_EQ(s.GetString("Name"), "Prince");
  ASSERT_NE(s.GetSection("Child"), nullptr);
  EXPECT_EQ(s.GetSection("Child")->GetInt("x"), 1);
}

TEST(Section, GettersNeverConvert) {
  Section s;
  s.AddDouble("d", 2.5);
  s.AddInt("i", 7);
  s.AddInt("five", 5);
  s.AddInt("minus", -1);
  s.AddString("s", "12");
  s.AddSection("sec");
  EXPECT_EQ(s.GetInt("d"), 0);
  EXPECT_EQ(s.GetDouble("i"), 0.0);
  EXPECT_EQ(s.GetInt("s"), 0);
  EXPECT_EQ(s.GetString("sec"), "");
  EXPECT_EQ(s.GetString("i"), "");
  EXPECT_EQ(s.GetSection("s"), nullptr);
  EXPECT_EQ(s.GetSection("absent"), nullptr);
  // For an int, any nonzero value is true, -1 included. A double gives false even at 2.5, as an
  // absent key does.
  EXPECT_TRUE(s.GetBool("five"));
  EXPECT_TRUE(s.GetBool("minus"));
  EXPECT_FALSE(s.GetBool("absent"));
  EXPECT_FALSE(s.GetBool("d"));
  // Absent and wrong type are told apart only by HasKey / FindValue.
  EXPECT_TRUE(s.HasKey("d"));
  EXPECT_FALSE(s.HasKey("absent"));
  ASSERT_NE(s.FindValue("d"), nullptr);
  EXPECT_EQ(s.FindValue("d")->type, Section::TypeDouble);
  EXPECT_EQ(s.FindValue("absent"), nullptr);
}

TEST(Section, FloatsAndBoolsRoundTrip) {
  Section s;
  const float f = 0.1f;
  s.AddFloat("f", f);
  s.AddBool("t", true);
  s.AddBool("n", false);
  const float back = s.GetFloat("f");
  // Widening a float to double is exact, so narrowing it again must give the same bits; memcmp
  // asks for that rather than for a near value.
  EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
  // The stored double is the widened 0.1f, about 0.1000000015, so comparing with the literal 0.1
  // would fail.
  EXPECT_EQ(s.GetDouble("f"), static_cast<double>(f));
  EXPECT_EQ(s.FindValue("f")->type, Section::TypeDouble);
  EXPECT_EQ(s.GetInt("t"), 1);
  EXPECT_EQ(s.GetInt("n"), 0);
  EXPECT_EQ(s.FindValue("n")->type, Section::TypeInt);
}

TEST(Section, KeysListInByteOrderAndAppend) {
  Section s;
  for (const char* k : {"Level2", "Level10", "level1", "A", "", "\xC3\xA9"}) s.AddInt(k, 1);
  s.AddSection("Sub");
  s.AddString("Str", "x");
  Section::KeyList names = {"already"};
  s.GetKeyNames(names);
  // "already" stays in front because the names are appended, not merged. "Level10" precedes
  // "Level2" since '1' is below '2', capitals precede small letters, and byte C3 comes last only
  // if bytes compare as unsigned. The empty string is a key like the others.
  EXPECT_EQ(names, (Section::KeyList{"already", "", "A", "Level10", "Level2", "Str", "Sub", "level1", "\xC3\xA9"}));
  Section::KeyList sections;
  s.GetKeyNamesOfType(sections, Section::TypeSection);
  EXPECT_EQ(sections, Section::KeyList{"Sub"});
  Section::KeyList strings = {"x"};
  s.GetKeyNamesOfType(strings, Section::TypeString);
  EXPECT_EQ(strings, (Section::KeyList{"x", "Str"}));
}

// A section kind that counts its live objects, so a subtree that is not
// freed shows.
class CountedSection : public Section {
 public:
  CountedSection() { ++live; }
  ~CountedSection() override { --live; }
  // Children must be of this kind too, or the nested sections would escape the count.
  Section* CreateSection() override { return new CountedSection; }
  static inline int live = 0;
};

TEST(Section, RemoveAndClear) {
  CountedSection s;
  Section* child = s.AddSection("child");
  child->AddSection("grand")->AddString("deep", "value");
  s.AddInt("i", 3);
  s.RemoveKey("absent");
  EXPECT_EQ(s.Values().size(), 2u);
  // The root counts itself: s, "child" and "grand" make 3, so 1 is left once the subtree is freed.
  EXPECT_EQ(CountedSection::live, 3);
  s.RemoveKey("child");  // the subtree goes with it
  EXPECT_EQ(CountedSection::live, 1);
  EXPECT_FALSE(s.HasKey("child"));
  s.AddString("child", "again");  // the key is free again
  s.Clear();
  EXPECT_TRUE(s.Values().empty());
}

TEST(Section, ChildrenTakeTheParentsKind) {
  Section plain;
  TextFileSection text;
  FileSection packed;
  Section* a = plain.AddSection("a");
  Section* b = text.AddSection("b");
  Section* c = packed.AddSection("c");
  EXPECT_EQ(typeid(*a), typeid(Section));
  EXPECT_EQ(typeid(*b), typeid(TextFileSection));
  // A grandchild shows that the kind passes down from each parent, not just from the root.
  Section* bb = b->AddSection("bb");
  EXPECT_EQ(typeid(*bb), typeid(TextFileSection));
  EXPECT_EQ(typeid(*c), typeid(FileSection));
}

// A section kind that counts the children it is asked to make.
class MakingSection : public Section {
 public:
  Section* CreateSection() override {
    ++made;
    return new Section;
  }
  int made = 0;
};

TEST(Section, ADuplicateSectionIsRefusedBeforeAChildIsMade) {
  MakingSection s;
  s.AddString("name", "Prince");
  s.AddSection("child");
  ASSERT_EQ(s.made, 1);
  for (const char* key : {"name", "child"}) {
    EXPECT_EQ(MessageOf<EKeySectionExist>([&] { s.AddSection(key); }), std::string(key) + " section already exist!");
    // Still 1 from the first AddSection: the key is checked before CreateSection is called, so a
    // refusal leaves no new child to free.
    EXPECT_EQ(s.made, 1) << key;
  }
}

// Keys added in key order, in reverse, and interleaved, in sections small
// and large (a large section keeps a tree of its keys beside the list):
// listed in byte order, each found, duplicates refused, removals and
// additions after a listing seen by the next one.
TEST(Section, AnyOrderOfAddingListsInKeyOrder) {
  struct Case {
    const char* what;
    int count;
    std::function<int(int, int)> nth;  // the number of the i-th key added
  };
  const Case cases[] = {
      {"small, in order", 20, [](int i, int) { return i; }},
      {"small, reversed", 20, [](int i, int n) { return n - 1 - i; }},
      {"large, in order", 10000, [](int i, int) { return i; }},
      {"large, reversed", 10000, [](int i, int n) { return n - 1 - i; }},
      {"large, interleaved", 10000, [](int i, int n) { return i % 2 ? i / 2 : n - 1 - i / 2; }},
  };
  const auto key = [](int k) {
    char text[16];
    // Zero padding makes byte order equal number order up to 9999: "k0009" sorts before "k0010",
    // where "k9" would sort after "k10".
    std::snprintf(text, sizeof text, "k%04d", k);
    return std::string(text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Section s;
    for (int i = 0; i < c.count; ++i) {
      const int k = c.nth(i, c.count);
      // Each value carries its own number, directly or in a child section, so a lookup that lands
      // on the wrong entry shows.
      if (k % 3 == 0)
        s.AddInt(key(k), k);
      else
        s.AddSection(key(k))->AddInt("k", k);
    }
    EXPECT_EQ(MessageOf<EKeySectionExist>([&] { s.AddString(key(c.count / 2), "again"); }),
              key(c.count / 2) + " key already exist!");
    // Remove every fifth key, list, then add one more in the middle.
    for (int k = 0; k < c.count; k += 5) s.RemoveKey(key(k));
    int expected = 0;
    for (const auto& [name, value] : s.Values()) {
      // Multiples of 5 were removed, so the count steps over them: 0 becomes 1, and after 4 comes
      // 5, then 6. The last key, such as 19 of 20, is kept, so the loop ends exactly at count.
      if (expected % 5 == 0) ++expected;
      ASSERT_EQ(std::string(name), key(expected));
      const Section* child = value.AsSection();
      EXPECT_EQ(child ? child->GetInt("k") : *value.AsInt(), expected);
      ++expected;
    }
    EXPECT_EQ(expected, c.count);
    s.AddString(key(10), "back");
    Section::KeyList names;
    s.GetKeyNames(names);
    // The removed keys are count / 5 rounded up, and one came back: 20 - 4 + 1 = 17, or 10000 -
    // 2000 + 1 = 8001.
    ASSERT_EQ(names.size(), static_cast<size_t>(c.count - (c.count + 4) / 5 + 1));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(s.GetString(key(10)), "back");
    EXPECT_EQ(s.GetInt(key(3)), 3);
    EXPECT_FALSE(s.HasKey(key(5)));
  }
}
