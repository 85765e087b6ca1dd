// The sorted orderings of the sweep against the one-at-a-time insertions they stand for, on values
// crowded within the tolerance of each other, where the order of arrival matters.
#include "sweep_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "polygon_records.h"

namespace geomclip::sweep {
namespace {

// Both give false for two infinities of the same sign, whose difference is NaN. So the tree below
// drops a repeated infinity, while the list in the second test keeps it as a new level.
bool exceeds(double a, double b) { return a - b > kTolerance; }
bool equals(double a, double b) { return std::fabs(a - b) <= kTolerance; }

// Values 0 to 10^-15 apart around 0 and 1, both zeros, a few far ones and now and then an infinity.
double crowded(std::mt19937& random, bool allowInfinite) {
  // Of the 20 kinds, 8 give multiples of 1e-16 within 6e-16 of zero and 5 give steps of 2^-53
  // around 1. One each gives -0.0 and 0.0, and one gives an infinity when allowed. The rest,
  // including kind 15 otherwise, give multiples of 10 up to 60 either way.
  std::uniform_int_distribution<int> kind(0, 19), step(-6, 6);
  const int k = kind(random);
  if (k < 8) return step(random) * 1e-16;
  if (k < 13) return 1.0 + step(random) * std::ldexp(1.0, -53);
  if (k == 13) return -0.0;
  if (k == 14) return 0.0;
  if (k == 15 && allowInfinite) return std::numeric_limits<double>::infinity();
  return step(random) * 10.0;
}

// The beam tree as written: descend, drop a value level with a node on the way, else a new leaf.
std::vector<double> treeLevels(const std::vector<double>& arrivals) {
  // Children are indices into nodes, -1 for none; nodes[0] is the root once any value is kept.
  struct Node {
    double y;
    int less = -1, more = -1;
  };
  std::vector<Node> nodes;
  for (double y : arrivals) {
    int at = nodes.empty() ? -1 : 0;
    bool dropped = false;
    std::vector<std::pair<int, bool>> path;
    while (at >= 0) {
      if (exceeds(nodes[at].y, y)) {
        path.push_back({at, true});
        at = nodes[at].less;
      } else if (exceeds(y, nodes[at].y)) {
        path.push_back({at, false});
        at = nodes[at].more;
      } else {
        dropped = true;
        break;
      }
    }
    if (dropped) continue;
    nodes.push_back(Node{y});
    // Hang the new leaf on the last node passed, on the side the descent took from it; the first
    // kept value becomes the root with nothing to link.
    if (!path.empty()) (path.back().second ? nodes[path.back().first].less : nodes[path.back().first].more) = int(nodes.size()) - 1;
  }
  std::vector<double> out;
  std::vector<int> stack;
  // Iterative in-order walk, so out comes out ascending in the tree's tolerant order.
  for (int at = nodes.empty() ? -1 : 0; at >= 0 || !stack.empty();) {
    while (at >= 0) {
      stack.push_back(at);
      at = nodes[at].less;
    }
    at = stack.back();
    stack.pop_back();
    out.push_back(nodes[at].y);
    at = nodes[at].more;
  }
  return out;
}

// Bit-level sameness: 0.0 and -0.0 differ by sign, so which zero arrived first must match, and NaN
// counts as equal to NaN.
bool sameBits(double a, double b) { return std::signbit(a) == std::signbit(b) && (a == b || (a != a && b != b)); }

TEST(SweepOrder, BeamLevelsAreWhatTheTreeKeeps) {
  std::mt19937 random(99);
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<double> arrivals(1 + random() % 40);
    // One trial in five allows infinities; each trial has 1 to 40 arrivals.
    for (double& v : arrivals) v = crowded(random, trial % 5 == 0);
    bool nearTies = false;
    const std::vector<double> got = beamLevels(arrivals, nearTies);
    const std::vector<double> want = treeLevels(arrivals);
    ASSERT_EQ(got.size(), want.size()) << "trial " << trial;
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(sameBits(got[i], want[i])) << "trial " << trial << " level " << i;
  }
}

TEST(SweepOrder, MinimaLevelsAreWhatTheSortedListMakes) {
  std::mt19937 random(100);
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<double> arrivals(1 + random() % 40);
    for (double& v : arrivals) v = crowded(random, trial % 5 == 0);
    // The list as written: walk from the lowest level, join the first level one equals, else go in
    // before the first that exceeds it.
    std::vector<double> list;
    std::vector<int> made;  // list position -> creation number
    // joined[i] is the creation number (the arrival index) of the level that arrival i joined or
    // made.
    std::vector<int> joined(arrivals.size());
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
      std::size_t at = 0;
      for (; at < list.size(); ++at) {
        // Stop at the first level the arrival equals or lies below.
        if (equals(list[at], arrivals[i]) || exceeds(list[at], arrivals[i])) break;
      }
      if (at < list.size() && equals(list[at], arrivals[i])) {
        joined[i] = made[at];
        continue;
      }
      list.insert(list.begin() + long(at), arrivals[i]);
      made.insert(made.begin() + long(at), int(i));
      joined[i] = int(i);
    }
    std::vector<double> levels;
    std::vector<std::uint32_t> levelOf;
    minimaLevels(arrivals, levels, levelOf);
    ASSERT_EQ(levels.size(), list.size()) << "trial " << trial;
    for (std::size_t l = 0; l < list.size(); ++l) ASSERT_TRUE(sameBits(levels[l], list[l])) << "trial " << trial;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
      // Later insertions shift positions, so the expected level is where the creation number
      // stands now, not the number itself.
      const std::size_t position = std::size_t(std::find(made.begin(), made.end(), joined[i]) - made.begin());
      ASSERT_EQ(levelOf[i], position) << "trial " << trial << " arrival " << i;
    }
  }
}

TEST(SweepOrder, TolerantInsertionOrderIsTheOneAtATimeOrder) {
  std::mt19937 random(101);
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<TolerantKey> keys(1 + random() % 40);
    // Secondaries never take infinities; only primaries do.
    for (TolerantKey& k : keys) k = TolerantKey{crowded(random, trial % 5 == 0), crowded(random, false)};
    std::vector<std::uint32_t> want;
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
      std::size_t at = 0;
      while (at < want.size()) {
        // Walk past every placed key that does not come after keys[i], so keys that tie keep
        // arrival order and keys[i] goes after them.
        const TolerantKey& placed = keys[want[at]];
        if (exceeds(placed.primary, keys[i].primary) ||
            (equals(placed.primary, keys[i].primary) && exceeds(placed.secondary, keys[i].secondary))) {
          break;
        }
        ++at;
      }
      want.insert(want.begin() + long(at), i);
    }
    std::vector<std::uint32_t> got;
    tolerantInsertionOrder(keys, got);
    ASSERT_EQ(got, want) << "trial " << trial;
  }
}

}  // namespace
}  // namespace geomclip::sweep
