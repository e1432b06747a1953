// Segment links of one load: every link, refusal and chain order as the walk
// over parents and siblings gives them, and a dropped segment leaving its
// parent's chain with its children made tops of their own trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "KX_ModelInternal.h"
#include "KX_Object.h"

namespace {

// The rules walked out: no second parent, no parent at or below the
// segment, and the segment goes after the last of the parent's chain.
bool LinkByWalking(KX_Segment* parent, KX_Segment* segment) {
  if (segment->Parent) return false;
  for (const KX_Segment* s = parent; s; s = s->Parent)
    if (s == segment) return false;
  if (!parent->Child) {
    parent->Child = segment;
  } else {
    KX_Segment* last = parent->Child;
    while (last->Sibling) last = last->Sibling;
    last->Sibling = segment;
  }
  segment->Parent = parent;
  segment->Flags |= KX_SEGMENT_CHILD;
  return true;
}

// Takes the segment out of its parent's chain by hand; its children lose
// their parent, siblings and child flag.
void DropByHand(KX_Segment& s) {
  if (KX_Segment* parent = s.Parent) {
    KX_Segment** link = &parent->Child;
    while (*link != &s) link = &(*link)->Sibling;
    *link = s.Sibling;
  }
  for (KX_Segment* child = s.Child; child;) {
    KX_Segment* next = child->Sibling;
    child->Parent = child->Sibling = nullptr;
    child->Flags &= ~uint32_t(KX_SEGMENT_CHILD);
    child = next;
  }
  s.Parent = s.Child = s.Sibling = nullptr;
  s.Flags &= ~uint32_t(KX_SEGMENT_CHILD);
}

// Each segment's parent, first child, next sibling (as numbers, -1 none)
// and child flag.
std::vector<std::array<int, 4>> LinkShape(const std::vector<KX_Segment>& segments) {
  const auto number = [&](const KX_Segment* s) { return s ? int(s - segments.data()) : -1; };
  std::vector<std::array<int, 4>> shape;
  for (const KX_Segment& s : segments)
    shape.push_back({number(s.Parent), number(s.Child), number(s.Sibling), int(s.Flags & KX_SEGMENT_CHILD)});
  return shape;
}

}  // namespace

TEST(ModelLinks, EveryLinkAndRefusalMatchesTheWalk) {
  // Rounds of random links biased towards deep trees and long chains, the
  // last segment dropped now and then as the 3D Studio reader drops it.
  std::mt19937 random(99);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const int n = 2 + int(random() % 40);
    const bool drops = round % 2 == 1;
    std::vector<KX_Segment> walked(static_cast<size_t>(n)), linked(static_cast<size_t>(n));
    KX_SegmentLinks links;
    if (drops) links.AllowDrop(&linked[size_t(n - 1)]);
    for (int op = 0; op < 6 * n; ++op) {
      SCOPED_TRACE(op);
      if (drops && random() % 8 == 0) {
        DropByHand(walked[size_t(n - 1)]);
        links.Drop(&linked[size_t(n - 1)]);
        ASSERT_EQ(LinkShape(linked), LinkShape(walked));
        continue;
      }
      const int segment = int(random() % uint32_t(n));
      const int parent = random() % 3 ? std::max(0, segment - 1 - int(random() % 3)) : int(random() % uint32_t(n));
      const bool expected = LinkByWalking(&walked[size_t(parent)], &walked[size_t(segment)]);
      EXPECT_EQ(links.Link(&linked[size_t(parent)], &linked[size_t(segment)]), expected);
      ASSERT_EQ(LinkShape(linked), LinkShape(walked));
    }
  }
}

TEST(ModelLinks, AChainOfThousandsLinksInOrder) {
  // Each segment under the one before, then all of them as children of the
  // first: a deep tree refuses the loop, a long chain keeps its order.
  constexpr int kCount = 5000;
  std::vector<KX_Segment> segments(kCount);
  KX_SegmentLinks links;
  for (int i = 1; i < kCount; ++i) ASSERT_TRUE(links.Link(&segments[size_t(i - 1)], &segments[size_t(i)]));
  EXPECT_FALSE(links.Link(&segments[kCount - 1], &segments[0]));
  std::vector<KX_Segment> flat(kCount);
  KX_SegmentLinks flatLinks;
  for (int i = 1; i < kCount; ++i) ASSERT_TRUE(flatLinks.Link(&flat[0], &flat[size_t(i)]));
  int count = 0;
  for (const KX_Segment* s = flat[0].Child; s; s = s->Sibling, ++count) ASSERT_EQ(s, &flat[size_t(count + 1)]);
  EXPECT_EQ(count, kCount - 1);
}
