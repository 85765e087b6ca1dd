// Tolerant orderings by sorting. Values that are more than the tolerance apart keep the order of
// their values whatever the order of arrival, so after one sort only runs of mutually close values
// (chains) can still depend on arrival; a chain whose values are all equal keeps the order of
// arrival, and any other chain is placed one arrival at a time as the original insertion does.
// Such chains need values within 2^-52 of each other but not equal, which happens only below 2 in
// magnitude and almost never in real coordinates; every non-finite value takes that path too.
#include "sweep_order.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "clip_alloc.h"
#include "polygon_records.h"

namespace geomclip::sweep {

namespace {

bool exceeds(double a, double b) { return a - b > kTolerance; }
bool equals(double a, double b) { return std::fabs(a - b) <= kTolerance; }

bool allFinite(const std::vector<double>& values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

struct Arrival {
  double value;
  std::uint32_t index;
};

// Arrivals ascending by value, equal values in order of arrival.
std::vector<Arrival> sortedArrivals(const std::vector<double>& values) {
  std::vector<Arrival> sorted;
  allocating("sbt creation", [&] { sorted.resize(values.size()); });
  for (std::size_t i = 0; i < values.size(); ++i) sorted[i] = Arrival{values[i], static_cast<std::uint32_t>(i)};
  std::sort(sorted.begin(), sorted.end(), [](const Arrival& a, const Arrival& b) {
    return a.value < b.value || (a.value == b.value && a.index < b.index);
  });
  return sorted;
}

// The beam tree kept literally: a value is dropped when a node on its way down is level with it.
// Used where values are not finite; an explicit walk, since the tree is unbalanced.
std::vector<double> literalBeamTree(const std::vector<double>& arrivals) {
  struct Node {
    double y;
    std::int64_t less;
    std::int64_t more;
  };
  std::vector<Node> nodes;
  for (double y : arrivals) {
    std::int64_t parent = -1;
    bool toLess = false;
    bool dropped = false;
    for (std::int64_t at = nodes.empty() ? -1 : 0; at >= 0;) {
      const Node& node = nodes[static_cast<std::size_t>(at)];
      parent = at;
      if (exceeds(node.y, y)) {
        toLess = true;
        at = node.less;
      } else if (exceeds(y, node.y)) {
        toLess = false;
        at = node.more;
      } else {
        dropped = true;
        break;
      }
    }
    if (dropped) continue;
    const std::int64_t index = static_cast<std::int64_t>(nodes.size());
    allocating("scanbeam tree insertion", [&] { nodes.push_back(Node{y, -1, -1}); });
    if (parent >= 0) {
      Node& p = nodes[static_cast<std::size_t>(parent)];
      (toLess ? p.less : p.more) = index;
    }
  }
  std::vector<double> table;
  allocating("sbt creation", [&] { table.reserve(nodes.size()); });
  std::vector<std::int64_t> pending;
  std::int64_t at = nodes.empty() ? -1 : 0;
  while (at >= 0 || !pending.empty()) {
    while (at >= 0) {
      pending.push_back(at);
      at = nodes[static_cast<std::size_t>(at)].less;
    }
    at = pending.back();
    pending.pop_back();
    table.push_back(nodes[static_cast<std::size_t>(at)].y);
    at = nodes[static_cast<std::size_t>(at)].more;
  }
  return table;
}

// The minima list kept literally: walked from its lowest level for every arrival.
void literalMinimaList(const std::vector<double>& arrivals, const std::vector<std::uint32_t>& members,
                       std::vector<double>& levels, std::vector<std::uint32_t>& levelOf) {
  std::vector<std::uint32_t> list;  // level numbers, in list order
  std::vector<double> made;         // value of each level, by number
  std::vector<std::uint32_t> numberOf(members.size());
  for (std::size_t m = 0; m < members.size(); ++m) {
    const double y = arrivals[members[m]];
    std::size_t at = 0;
    bool found = false;
    for (; at < list.size(); ++at) {
      const double nodeY = made[list[at]];
      if (equals(nodeY, y)) {
        numberOf[m] = list[at];
        found = true;
        break;
      }
      if (exceeds(nodeY, y)) break;
    }
    if (found) continue;
    const std::uint32_t number = static_cast<std::uint32_t>(made.size());
    allocating("LMT insertion", [&] {
      made.push_back(y);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), number);
    });
    numberOf[m] = number;
  }
  std::vector<std::uint32_t> rank(made.size());
  const std::uint32_t first = static_cast<std::uint32_t>(levels.size());
  for (std::size_t at = 0; at < list.size(); ++at) rank[list[at]] = first + static_cast<std::uint32_t>(at);
  allocating("LMT insertion", [&] {
    for (std::uint32_t number : list) levels.push_back(made[number]);
  });
  for (std::size_t m = 0; m < members.size(); ++m) levelOf[members[m]] = rank[numberOf[m]];
}

bool goesBefore(const TolerantKey& placed, const TolerantKey& arriving) {
  return exceeds(placed.primary, arriving.primary) ||
         (equals(placed.primary, arriving.primary) && exceeds(placed.secondary, arriving.secondary));
}

// Inserts the given arrivals (ascending indices) one at a time; appends their order to out.
void literalInsertion(const std::vector<TolerantKey>& keys, const std::vector<std::uint32_t>& members,
                      std::vector<std::uint32_t>& out) {
  std::vector<std::uint32_t> placed;
  allocating("IT insertion", [&] { placed.reserve(members.size()); });
  for (std::uint32_t i : members) {
    std::size_t at = 0;
    while (at < placed.size() && !goesBefore(keys[placed[at]], keys[i])) ++at;
    placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), i);
  }
  allocating("IT insertion", [&] { out.insert(out.end(), placed.begin(), placed.end()); });
}

}  // namespace

bool level(double a, double b) { return !exceeds(a, b) && !exceeds(b, a); }

// Sorts by merging the ascending (and reversed strictly descending) runs the values arrive in:
// outlines give long y-monotone runs, so this is a few passes where a general sort makes twenty.
void sortByRuns(std::vector<double>& values) {
  const std::size_t n = values.size();
  std::vector<std::size_t> runEnds;
  for (std::size_t begin = 0; begin < n;) {
    std::size_t end = begin + 1;
    if (end < n && values[end] < values[begin]) {
      while (end < n && values[end] < values[end - 1]) ++end;
      std::reverse(values.begin() + static_cast<std::ptrdiff_t>(begin), values.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      while (end < n && !(values[end] < values[end - 1])) ++end;
    }
    allocating("sbt creation", [&] { runEnds.push_back(end); });
    begin = end;
  }
  if (runEnds.size() < 2) return;
  std::vector<double> buffer;
  allocating("sbt creation", [&] { buffer.resize(n); });
  std::vector<std::size_t> merged;
  while (runEnds.size() > 1) {
    merged.clear();
    std::size_t begin = 0;
    for (std::size_t r = 0; r < runEnds.size(); r += 2) {
      const std::size_t middle = runEnds[r];
      const std::size_t end = r + 1 < runEnds.size() ? runEnds[r + 1] : middle;
      std::merge(values.begin() + static_cast<std::ptrdiff_t>(begin), values.begin() + static_cast<std::ptrdiff_t>(middle),
                 values.begin() + static_cast<std::ptrdiff_t>(middle), values.begin() + static_cast<std::ptrdiff_t>(end),
                 buffer.begin() + static_cast<std::ptrdiff_t>(begin));
      merged.push_back(end);
      begin = end;
    }
    values.swap(buffer);
    runEnds.swap(merged);
  }
}

std::vector<double> beamLevels(const std::vector<double>& arrivals, bool& nearTies) {
  nearTies = false;
  if (!allFinite(arrivals)) {
    nearTies = true;
    return literalBeamTree(arrivals);
  }
  // Where no two values are level without being the same number, the levels are simply the
  // distinct values; only otherwise does the order of arrival count.
  {
    std::vector<double> sorted;
    allocating("sbt creation", [&] { sorted = arrivals; });
    sortByRuns(sorted);
    bool plain = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sorted.size() && plain; ++i) {
      if (kept > 0 && sorted[kept - 1] == sorted[i]) {
        // 0 and -0 are equal but not the same number: which one arrived first decides.
        plain = std::signbit(sorted[kept - 1]) == std::signbit(sorted[i]);
        continue;
      }
      if (kept > 0 && level(sorted[kept - 1], sorted[i])) plain = false;
      sorted[kept++] = sorted[i];
    }
    if (plain) {
      sorted.resize(kept);
      return sorted;
    }
  }
  const std::vector<Arrival> sorted = sortedArrivals(arrivals);
  std::vector<double> table;
  allocating("sbt creation", [&] { table.reserve(sorted.size()); });
  std::vector<std::uint32_t> chain;
  std::vector<double> kept;
  for (std::size_t begin = 0, end = 0; begin < sorted.size(); begin = end) {
    end = begin + 1;
    while (end < sorted.size() && level(sorted[end - 1].value, sorted[end].value)) ++end;
    if (sorted[begin].value == sorted[end - 1].value) {
      table.push_back(sorted[begin].value);  // the earliest arrival of equal values
      continue;
    }
    // A value is dropped when any value kept so far is level with it: in the tree, the kept values
    // nearest to it on either side lie on its way down.
    nearTies = true;
    chain.clear();
    for (std::size_t k = begin; k < end; ++k) chain.push_back(sorted[k].index);
    std::sort(chain.begin(), chain.end());
    kept.clear();
    for (std::uint32_t i : chain) {
      const double y = arrivals[i];
      if (std::none_of(kept.begin(), kept.end(), [&](double k) { return level(k, y); })) kept.push_back(y);
    }
    std::sort(kept.begin(), kept.end());
    table.insert(table.end(), kept.begin(), kept.end());
  }
  return table;
}

void minimaLevels(const std::vector<double>& arrivals, std::vector<double>& levels,
                  std::vector<std::uint32_t>& levelOf) {
  levels.clear();
  allocating("LMT insertion", [&] { levelOf.assign(arrivals.size(), 0); });
  if (!allFinite(arrivals)) {
    std::vector<std::uint32_t> all(arrivals.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
    literalMinimaList(arrivals, all, levels, levelOf);
    return;
  }
  const std::vector<Arrival> sorted = sortedArrivals(arrivals);
  std::vector<std::uint32_t> chain;
  for (std::size_t begin = 0, end = 0; begin < sorted.size(); begin = end) {
    end = begin + 1;
    while (end < sorted.size() && level(sorted[end - 1].value, sorted[end].value)) ++end;
    if (sorted[begin].value == sorted[end - 1].value) {
      const std::uint32_t number = static_cast<std::uint32_t>(levels.size());
      allocating("LMT insertion", [&] { levels.push_back(sorted[begin].value); });
      for (std::size_t k = begin; k < end; ++k) levelOf[sorted[k].index] = number;
      continue;
    }
    chain.clear();
    for (std::size_t k = begin; k < end; ++k) chain.push_back(sorted[k].index);
    std::sort(chain.begin(), chain.end());
    literalMinimaList(arrivals, chain, levels, levelOf);
  }
}

void tolerantInsertionOrder(const std::vector<TolerantKey>& keys, std::vector<std::uint32_t>& order) {
  order.clear();
  const std::size_t n = keys.size();
  if (n == 0) return;
  allocating("IT insertion", [&] { order.reserve(n); });
  if (n == 1) {
    order.push_back(0);
    return;
  }
  bool finite = true;
  for (const TolerantKey& k : keys) finite = finite && std::isfinite(k.primary) && std::isfinite(k.secondary);
  std::vector<std::uint32_t> all;
  allocating("IT insertion", [&] { all.resize(n); });
  for (std::size_t i = 0; i < n; ++i) all[i] = static_cast<std::uint32_t>(i);
  if (!finite) {
    literalInsertion(keys, all, order);
    return;
  }
  std::sort(all.begin(), all.end(), [&](std::uint32_t a, std::uint32_t b) {
    const TolerantKey& ka = keys[a];
    const TolerantKey& kb = keys[b];
    if (ka.primary != kb.primary) return ka.primary < kb.primary;
    if (ka.secondary != kb.secondary) return ka.secondary < kb.secondary;
    return a < b;
  });

  std::vector<std::uint32_t> chain;
  const auto placeLiterally = [&](std::size_t begin, std::size_t end) {
    chain.assign(all.begin() + static_cast<std::ptrdiff_t>(begin), all.begin() + static_cast<std::ptrdiff_t>(end));
    std::sort(chain.begin(), chain.end());
    literalInsertion(keys, chain, order);
  };
  for (std::size_t begin = 0, end = 0; begin < n; begin = end) {
    end = begin + 1;
    while (end < n && equals(keys[all[end - 1]].primary, keys[all[end]].primary)) ++end;
    if (keys[all[begin]].primary != keys[all[end - 1]].primary) {
      placeLiterally(begin, end);
      continue;
    }
    // Equal primaries: the secondaries decide, chained the same way.
    for (std::size_t b2 = begin, e2 = begin; b2 < end; b2 = e2) {
      e2 = b2 + 1;
      while (e2 < end && equals(keys[all[e2 - 1]].secondary, keys[all[e2]].secondary)) ++e2;
      if (keys[all[b2]].secondary != keys[all[e2 - 1]].secondary) {
        placeLiterally(b2, e2);
      } else {
        order.insert(order.end(), all.begin() + static_cast<std::ptrdiff_t>(b2),
                     all.begin() + static_cast<std::ptrdiff_t>(e2));
      }
    }
  }
}

}  // namespace geomclip::sweep
