// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/scene/polygon_triangulation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

namespace {

using Flat = std::array<double, 2>;

// Past this many corners the corners that may lie in an ear's triangle are
// found by place rather than by walking the whole ring.
constexpr size_t SMALL_POLYGON = 32;
constexpr size_t LEAF_CORNERS = 8;

// Twice the signed area of the triangle in the plane, positive counter-clockwise.
double area2(const Flat& a, const Flat& b, const Flat& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

inline bool insideTriangle(const Flat& p, const Flat& a, const Flat& b, const Flat& c) {
  return area2(a, b, p) >= 0 && area2(b, c, p) >= 0 && area2(c, a, p) >= 0;
}

// Whether every corner turns the polygon's way by more than rounding could
// undo and the edges go round once: then no corner ever lies in another's
// triangle, and every corner stays an ear to the end.
bool clearlyConvex(const std::vector<Flat>& flat) {
  const size_t n = flat.size();
  std::array<int, 2> changes{};
  std::array<int, 2> lastSign{};
  for (size_t i = 0; i < n; ++i) {
    const Flat& a = flat[(i + n - 1) % n];
    const Flat& b = flat[i];
    const Flat& c = flat[(i + 1) % n];
    const double in = std::fabs(b[0] - a[0]) + std::fabs(b[1] - a[1]);
    const double out = std::fabs(c[0] - b[0]) + std::fabs(c[1] - b[1]);
    if (!(area2(a, b, c) > 1e-9 * in * out))
      return false;
    for (size_t k = 0; k < 2; ++k) {
      const int sign = c[k] > b[k] ? 1 : c[k] < b[k] ? -1 : 0;
      if (sign != 0 && lastSign[k] != 0 && sign != lastSign[k])
        ++changes[k];
      if (sign != 0)
        lastSign[k] = sign;
    }
  }
  // Round once, the last edge's way meeting the first's counts too.
  for (size_t k = 0; k < 2; ++k)
    for (size_t i = 0; i < n; ++i) {
      const int sign = flat[(i + 1) % n][k] > flat[i][k]   ? 1
                       : flat[(i + 1) % n][k] < flat[i][k] ? -1
                                                           : 0;
      if (sign != 0) {
        if (sign != lastSign[k])
          ++changes[k];
        break;
      }
    }
  return changes[0] == 2 && changes[1] == 2;
}

// The corners of a large polygon in a k-d tree, each node counting the
// corners looked for in it, so that an ear's triangle is searched only where
// they can be. The tree only narrows the search: a corner is in the triangle
// by insideTriangle alone, and the margins keep rounding from hiding one.
class CornerTree {
public:
  explicit CornerTree(const std::vector<Flat>& flat)
      : flat_(flat), order_(flat.size()), placeOf_(flat.size()), counted_(flat.size(), 1) {
    double largest = 0;
    for (const Flat& p : flat)
      largest = std::max({largest, std::fabs(p[0]), std::fabs(p[1])});
    margin_ = largest * 1e-9;
    for (size_t i = 0; i < order_.size(); ++i)
      order_[i] = static_cast<int>(i);
    nodes_.resize(4 * (flat.size() / LEAF_CORNERS + 1));
    build(1, 0, order_.size());
    points_.reserve(order_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
      placeOf_[static_cast<size_t>(order_[i])] = i;
      points_.push_back(flat[static_cast<size_t>(order_[i])]);
    }
  }

  // A corner cut from the ring, no longer looked for.
  void remove(int corner) {
    const size_t place = placeOf_[static_cast<size_t>(corner)];
    if (!counted_[place])
      return;
    counted_[place] = 0;
    const int change = -1;
    size_t node = 1, lo = 0, hi = order_.size();
    for (;;) {
      nodes_[node].counted += change;
      if (hi - lo <= LEAF_CORNERS)
        return;
      const size_t mid = lo + (hi - lo) / 2;
      if (place < mid) {
        node = 2 * node;
        hi = mid;
      } else {
        node = 2 * node + 1;
        lo = mid;
      }
    }
  }

  // A corner looked for, other than a, b and c, in the triangle abc, which
  // runs counter-clockwise; -1 when there is none.
  int findInside(int a, int b, int c, uint64_t& work) const {
    Query q{a,
            b,
            c,
            flat_[static_cast<size_t>(a)],
            flat_[static_cast<size_t>(b)],
            flat_[static_cast<size_t>(c)],
            {},
            {}};
    for (size_t k = 0; k < 2; ++k) {
      q.low[k] = std::min({q.pa[k], q.pb[k], q.pc[k]}) - margin_;
      q.high[k] = std::max({q.pa[k], q.pb[k], q.pc[k]}) + margin_;
    }
    return search(1, 0, order_.size(), q, work);
  }

private:
  struct Node {
    Flat low{};
    Flat high{};
    int counted = 0;
  };
  struct Query {
    int a, b, c;
    Flat pa, pb, pc;
    Flat low, high; // the triangle's bounds, with the margin
  };

  void build(size_t node, size_t lo, size_t hi) {
    Node& n = nodes_[node];
    constexpr double FAR = std::numeric_limits<double>::infinity();
    n.low = {FAR, FAR};
    n.high = {-FAR, -FAR};
    for (size_t i = lo; i < hi; ++i)
      for (size_t k = 0; k < 2; ++k) {
        n.low[k] = std::min(n.low[k], flat_[static_cast<size_t>(order_[i])][k]);
        n.high[k] = std::max(n.high[k], flat_[static_cast<size_t>(order_[i])][k]);
      }
    n.counted = static_cast<int>(hi - lo);
    if (hi - lo <= LEAF_CORNERS)
      return;
    // Split across the wider side at the median.
    const size_t axis = n.high[0] - n.low[0] >= n.high[1] - n.low[1] ? 0 : 1;
    const size_t mid = lo + (hi - lo) / 2;
    std::nth_element(order_.begin() + static_cast<std::ptrdiff_t>(lo),
                     order_.begin() + static_cast<std::ptrdiff_t>(mid),
                     order_.begin() + static_cast<std::ptrdiff_t>(hi), [&](int x, int y) {
                       return flat_[static_cast<size_t>(x)][axis] <
                              flat_[static_cast<size_t>(y)][axis];
                     });
    build(2 * node, lo, mid);
    build(2 * node + 1, mid, hi);
  }

  // Whether the box lies wholly on the outer side of the edge p -> q.
  bool outside(const Node& n, const Flat& p, const Flat& q) const {
    const double dx = q[0] - p[0], dy = q[1] - p[1];
    // area2(p, q, w) = dx (wy - py) - dy (wx - px), largest at this corner.
    const double wx = dy < 0 ? n.high[0] : n.low[0];
    const double wy = dx > 0 ? n.high[1] : n.low[1];
    const double most = dx * (wy - p[1]) - dy * (wx - p[0]);
    return most < -2 * margin_ * (std::fabs(dx) + std::fabs(dy));
  }

  int search(size_t node, size_t lo, size_t hi, const Query& q, uint64_t& work) const {
    const Node& n = nodes_[node];
    if (n.counted == 0)
      return -1;
    ++work;
    if (n.high[0] < q.low[0] || n.low[0] > q.high[0] || n.high[1] < q.low[1] ||
        n.low[1] > q.high[1])
      return -1;
    if (outside(n, q.pa, q.pb) || outside(n, q.pb, q.pc) || outside(n, q.pc, q.pa))
      return -1;
    if (hi - lo <= LEAF_CORNERS) {
      for (size_t i = lo; i < hi; ++i) {
        if (!counted_[i])
          continue;
        const int w = order_[i];
        if (w == q.a || w == q.b || w == q.c)
          continue;
        ++work;
        if (insideTriangle(points_[i], q.pa, q.pb, q.pc))
          return w;
      }
      return -1;
    }
    const size_t mid = lo + (hi - lo) / 2;
    const int found = search(2 * node, lo, mid, q, work);
    return found >= 0 ? found : search(2 * node + 1, mid, hi, q, work);
  }

  const std::vector<Flat>& flat_;
  std::vector<int> order_;      // the corners, in the tree's order
  std::vector<size_t> placeOf_; // corner -> its place in order_
  std::vector<Flat> points_;    // the corners' points, in the tree's order
  std::vector<char> counted_;   // by place in the tree
  std::vector<Node> nodes_;     // node k has children 2k and 2k + 1
  double margin_ = 0;
};

// The ears, by corner number, and the first from a corner on, round to the
// lowest: the ring keeps the corners' own order, so that is the first in the
// ring from that corner.
class EarSet {
public:
  explicit EarSet(size_t corners) : words_(corners / 64 + 1, 0), summary_(words_.size() / 64 + 1) {}

  void set(size_t corner, bool ear) {
    const size_t w = corner / 64;
    const uint64_t bit = uint64_t{1} << (corner % 64);
    words_[w] = ear ? words_[w] | bit : words_[w] & ~bit;
    const uint64_t wordBit = uint64_t{1} << (w % 64);
    summary_[w / 64] = words_[w] ? summary_[w / 64] | wordBit : summary_[w / 64] & ~wordBit;
  }

  int firstFrom(size_t corner) const {
    const int found = firstAtOrAfter(corner);
    return found >= 0 ? found : firstAtOrAfter(0);
  }

private:
  int firstAtOrAfter(size_t corner) const {
    size_t w = corner / 64;
    const uint64_t here = words_[w] & (~uint64_t{0} << (corner % 64));
    if (here)
      return static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(here)));
    ++w;
    for (size_t s = w / 64; s < summary_.size(); ++s) {
      uint64_t words = summary_[s];
      if (s == w / 64)
        words &= w % 64 ? ~uint64_t{0} << (w % 64) : ~uint64_t{0};
      if (words) {
        const size_t at = s * 64 + static_cast<size_t>(std::countr_zero(words));
        return static_cast<int>(at * 64 + static_cast<size_t>(std::countr_zero(words_[at])));
      }
    }
    return -1;
  }

  std::vector<uint64_t> words_;
  std::vector<uint64_t> summary_; // a bit for each word that holds an ear
};

} // namespace

std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Point3>& corners,
                                                   uint64_t* workLeft) {
  const int n = static_cast<int>(corners.size());
  std::vector<std::array<int, 3>> out;
  if (n < 3)
    return out;
  if (n == 3) {
    out.push_back({0, 1, 2});
    return out;
  }
  // Newell's normal, then the plane of its two smaller axes.
  Point3 normal{0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const Point3& p = corners[static_cast<size_t>(i)];
    const Point3& q = corners[static_cast<size_t>((i + 1) % n)];
    normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
    normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
    normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
  size_t drop = 0;
  for (size_t k = 1; k < 3; ++k)
    if (std::fabs(normal[k]) > std::fabs(normal[drop]))
      drop = k;
  const size_t u = (drop + 1) % 3, v = (drop + 2) % 3;
  // Seen from the side the normal points to, the polygon runs counter-clockwise.
  const double sign = normal[drop] >= 0 ? 1.0 : -1.0;
  std::vector<Flat> flat;
  flat.reserve(corners.size());
  for (const Point3& p : corners)
    flat.push_back({p[u], p[v] * sign});

  // Convex: each cut takes the head, so the triangles fan from the last
  // corner, the last three corners closing it.
  if (clearlyConvex(flat)) {
    for (int k = 0; k + 3 < n; ++k)
      out.push_back({n - 1, k, k + 1});
    out.push_back({n - 3, n - 2, n - 1});
    return out;
  }

  // The ring of corners still to cut, as links; head is its lowest corner.
  // An ear is a corner turning the polygon's way with no other corner in its
  // triangle. Cutting one changes only its neighbours' triangles, and frees
  // the corners whose triangle it alone lay in: each corner that is no ear
  // keeps the corner that blocks it, on that corner's list, so that only
  // those are looked at again. The ear cut is always the first in the ring's
  // order from its head.
  const auto count = static_cast<size_t>(n);
  const bool large = count > SMALL_POLYGON;
  std::vector<int> prev(count), next(count), blocker(count, -1);
  // The corners each corner blocks, as lists through the corners.
  std::vector<int> firstBlocked(count, -1), nextBlocked(count, -1), prevBlocked(count, -1);
  EarSet ears(count);
  std::unique_ptr<CornerTree> tree;
  if (large)
    tree = std::make_unique<CornerTree>(flat);
  uint64_t work = 0;
  for (int i = 0; i < n; ++i) {
    prev[static_cast<size_t>(i)] = (i + n - 1) % n;
    next[static_cast<size_t>(i)] = (i + 1) % n;
  }
  auto unblock = [&](size_t w) {
    const int by = blocker[w];
    if (by < 0)
      return;
    if (prevBlocked[w] >= 0)
      nextBlocked[static_cast<size_t>(prevBlocked[w])] = nextBlocked[w];
    else
      firstBlocked[static_cast<size_t>(by)] = nextBlocked[w];
    if (nextBlocked[w] >= 0)
      prevBlocked[static_cast<size_t>(nextBlocked[w])] = prevBlocked[w];
    blocker[w] = -1;
  };
  auto block = [&](size_t w, int by) {
    blocker[w] = by;
    prevBlocked[w] = -1;
    nextBlocked[w] = firstBlocked[static_cast<size_t>(by)];
    if (nextBlocked[w] >= 0)
      prevBlocked[static_cast<size_t>(nextBlocked[w])] = static_cast<int>(w);
    firstBlocked[static_cast<size_t>(by)] = static_cast<int>(w);
  };
  auto judge = [&](int b) {
    const auto bi = static_cast<size_t>(b);
    ears.set(bi, false);
    unblock(bi);
    const int a = prev[bi], c = next[bi];
    const auto& pa = flat[static_cast<size_t>(a)];
    const auto& pb = flat[bi];
    const auto& pc = flat[static_cast<size_t>(c)];
    if (area2(pa, pb, pc) <= 0)
      return; // a reflex or straight corner is no ear
    int inside = -1;
    if (large) {
      inside = tree->findInside(a, b, c, work);
    } else {
      for (int other = next[static_cast<size_t>(c)]; other != a && inside < 0;
           other = next[static_cast<size_t>(other)])
        if (insideTriangle(flat[static_cast<size_t>(other)], pa, pb, pc))
          inside = other;
    }
    if (inside >= 0)
      block(bi, inside);
    else
      ears.set(bi, true);
  };
  // Looks again at the corners a cut corner blocked.
  std::vector<int> blocked;
  auto judgeBlockedBy = [&](int x) {
    blocked.clear();
    for (int w = firstBlocked[static_cast<size_t>(x)]; w >= 0;
         w = nextBlocked[static_cast<size_t>(w)])
      blocked.push_back(w);
    for (const int w : blocked)
      judge(w);
  };
  auto spent = [&] { return workLeft && work > *workLeft; };
  for (int i = 0; i < n && !spent(); ++i)
    judge(i);
  int head = 0;
  size_t left = count;
  while (left > 3 && !spent()) {
    const int b = ears.firstFrom(static_cast<size_t>(head));
    if (b < 0) {
      // Self-intersecting or degenerate: give up on ears and fan the rest.
      for (int at = next[static_cast<size_t>(head)]; next[static_cast<size_t>(at)] != head;
           at = next[static_cast<size_t>(at)])
        out.push_back({head, at, next[static_cast<size_t>(at)]});
      if (workLeft)
        *workLeft -= work;
      return out;
    }
    const auto bi = static_cast<size_t>(b);
    const int a = prev[bi], c = next[bi];
    out.push_back({a, b, c});
    next[static_cast<size_t>(a)] = c;
    prev[static_cast<size_t>(c)] = a;
    if (head == b)
      head = c;
    --left;
    ears.set(bi, false);
    if (large)
      tree->remove(b);
    if (left == 3)
      break;
    judge(a);
    judge(c);
    judgeBlockedBy(b);
  }
  if (workLeft) {
    if (spent())
      return {};
    *workLeft -= work;
  }
  const int second = next[static_cast<size_t>(head)];
  out.push_back({head, second, next[static_cast<size_t>(second)]});
  return out;
}
