// The search of an inventory's grid for the first free region of a size,
// and what the searches remember while the grid only fills.
#include <algorithm>
#include <iterator>

#include "Inventory.h"

namespace gb {

namespace {

// Sizes found lately that a search compares with its own.
constexpr std::size_t kRecentSearches = 16;

// Columns at least this tall get their longest free run noted for the
// searches; in lower ones a column is read as fast as its note.
constexpr std::int64_t kNotedHeight = 8;
// A longest run noted as this may be longer.
constexpr std::uint16_t kLongRun = 0xffff;

// Whether column x has no free run of h cells, by the note of its longest
// (taken when the grid held no more occupied cells than now); false when
// there is no note or it cannot tell.
bool TooShort(const std::uint16_t* longest, std::int64_t x, std::int64_t h) {
  return longest && longest[x] < std::min<std::int64_t>(h, kLongRun);
}

// The longest free run of each column of a column-major grid, up to kLongRun.
std::vector<std::uint16_t> LongestFreeRuns(const std::uint8_t* grid, std::int64_t width, std::int64_t height) {
  std::vector<std::uint16_t> longest(static_cast<std::size_t>(width));
  for (std::int64_t x = 0; x < width; ++x) {
    std::int64_t run = 0, most = 0;
    for (std::int64_t y = 0; y < height; ++y) {
      run = grid[x * height + y] ? 0 : run + 1;
      most = std::max(most, run);
    }
    longest[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(std::min<std::int64_t>(most, kLongRun));
  }
  return longest;
}

// The first free w by h region of a column-major grid at or after cell
// index `from`, or -1. The windows of w columns are walked from left to
// right; counts[y] holds how many free cells of row y end at the window's
// right column (up to w), so each column is read once however large the
// region is, and a column too short for the region is not read at all.
template <class Count>
std::int64_t FindInWindows(const std::uint8_t* grid, const std::uint16_t* longest, std::int64_t width,
                           std::int64_t height, std::int64_t w, std::int64_t h, std::int64_t from) {
  const std::int64_t x0 = from / height;
  const std::int64_t y0 = from % height;
  const auto full = static_cast<Count>(w);
  std::vector<Count> counts(static_cast<std::size_t>(height), 0);
  std::int64_t counted = 0;  // the columns in counts, up to w
  for (std::int64_t c = x0; c < width; ++c) {
    if (TooShort(longest, c, h)) {
      // No window over this column holds the region: the next one starts past it.
      if (counted) std::fill(counts.begin(), counts.end(), Count(0));
      counted = 0;
      continue;
    }
    const std::uint8_t* column = grid + c * height;
    counted = std::min(counted + 1, w);
    const std::int64_t x = c - w + 1;  // the window ending at this column
    const std::int64_t top = counted < w ? height : x == x0 ? y0 : 0;
    std::int64_t rows = 0;  // rows free across the window, ending at y
    for (std::int64_t y = 0; y < height; ++y) {
      Count& count = counts[static_cast<std::size_t>(y)];
      count = column[y] ? Count(0) : count < full ? static_cast<Count>(count + 1) : full;
      rows = count == full && y >= top ? rows + 1 : 0;
      if (rows == h) return x * height + y - h + 1;
    }
  }
  return -1;
}

// The same for regions one column wide: the free runs of each column.
std::int64_t FindInColumns(const std::uint8_t* grid, const std::uint16_t* longest, std::int64_t width,
                           std::int64_t height, std::int64_t h, std::int64_t from) {
  const std::int64_t x0 = from / height;
  for (std::int64_t x = x0; x < width; ++x) {
    if (TooShort(longest, x, h)) continue;
    const std::uint8_t* column = grid + x * height;
    std::int64_t rows = 0;
    for (std::int64_t y = x == x0 ? from % height : 0; y < height; ++y) {
      rows = column[y] ? 0 : rows + 1;
      if (rows == h) return x * height + y - h + 1;
    }
  }
  return -1;
}

}  // namespace

std::int64_t Inventory::FindFreeRegion(std::int64_t w, std::int64_t h) const {
  const auto cells = static_cast<std::int64_t>(grid_.size());
  if (w > Width || h > Height || cells - occupied_ < w * h) return -1;
  Searches& known = searches_;
  const auto nowhere = known.nowhere.upper_bound(w);
  if (nowhere != known.nowhere.begin() && std::prev(nowhere)->second <= h) return -1;

  // A region starts at a free cell, and no earlier than a region it covers.
  std::int64_t from = known.firstFree;
  while (from < cells && grid_[static_cast<std::size_t>(from)]) ++from;
  known.firstFree = from;
  if (const auto same = known.found.find({w, h}); same != known.found.end()) from = std::max(from, same->second);
  for (const Found& earlier : known.recent)
    if (earlier.w <= w && earlier.h <= h) from = std::max(from, earlier.at);

  const std::uint8_t* grid = grid_.data();
  if (Height >= kNotedHeight && known.longest.empty() && from < cells)
    known.longest = LongestFreeRuns(grid, Width, Height);
  const std::uint16_t* longest = known.longest.empty() ? nullptr : known.longest.data();
  std::int64_t at = -1;
  if (from >= cells)
    at = -1;
  else if (w == 1)
    at = FindInColumns(grid, longest, Width, Height, h, from);
  else if (w <= 0xff)
    at = FindInWindows<std::uint8_t>(grid, longest, Width, Height, w, h, from);
  else
    at = FindInWindows<std::uint32_t>(grid, longest, Width, Height, w, h, from);

  if (at < 0) {
    // Sizes as large both ways are nowhere too: their entries go. No entry
    // is as small both ways as this one, or the search would not have run.
    auto covered = known.nowhere.lower_bound(w);
    while (covered != known.nowhere.end() && covered->second >= h) covered = known.nowhere.erase(covered);
    known.nowhere[w] = h;
  } else {
    known.found[{w, h}] = at;
    known.recent.push_front({w, h, at});
    if (known.recent.size() > kRecentSearches) known.recent.pop_back();
  }
  return at;
}

void Inventory::ForgetSearches() { searches_ = Searches(); }

}  // namespace gb
