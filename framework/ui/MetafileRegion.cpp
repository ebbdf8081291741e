// Regions of whole pixels kept as bands of spans, and the boolean operations on them. Every
// operation walks both regions' bands once; it gives up, leaving nothing made, when its result
// would hold more rectangles than the caller allows or when it would take more steps than the
// caller has left, so that no picture can make one cost more than the caller decides.
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/ui/MetafileDc.h"

namespace qtui::mf {

namespace {

bool Inside(RectRegion::Op op, bool a, bool b) {
  switch (op) {
    case RectRegion::kAnd:
      return a && b;
    case RectRegion::kOr:
      return a || b;
    case RectRegion::kXor:
      return a != b;
    default:
      return a && !b;
  }
}

// The spans of one row combined: a and b are ascending edges (x0, x1, x0, x1 ...); the result's
// edges are appended to out.
void MergeRow(const int* a, std::size_t na, const int* b, std::size_t nb, RectRegion::Op op,
              std::vector<int>& out) {
  std::size_t i = 0, j = 0;
  bool inA = false, inB = false, in = false;
  while (i < na || j < nb) {
    const int x = j >= nb || (i < na && a[i] <= b[j]) ? a[i] : b[j];
    if (i < na && a[i] == x) {
      inA = !inA;
      ++i;
    }
    if (j < nb && b[j] == x) {
      inB = !inB;
      ++j;
    }
    const bool now = Inside(op, inA, inB);
    if (now != in) {
      out.push_back(x);
      in = now;
    }
  }
}

}  // namespace

RectRegion::RectRegion(const QRect& r) {
  if (r.isEmpty()) return;
  Bands.push_back({r.top(), r.top() + r.height(), 0, 2});
  Edges = {r.left(), r.left() + r.width()};
}

QRect RectRegion::Bounds() const {
  if (Bands.empty()) return {};
  int left = INT_MAX, right = INT_MIN;
  for (const Band& b : Bands) {
    left = std::min(left, Edges[b.First]);
    right = std::max(right, Edges[b.First + b.Count - 1]);
  }
  return QRect(left, Bands.front().Top, right - left, Bands.back().Bottom - Bands.front().Top);
}

std::vector<QRect> RectRegion::Rects() const {
  std::vector<QRect> out;
  out.reserve(RectCount());
  for (const Band& b : Bands)
    for (std::uint32_t k = 0; k < b.Count; k += 2)
      out.emplace_back(Edges[b.First + k], b.Top, Edges[b.First + k + 1] - Edges[b.First + k],
                       b.Bottom - b.Top);
  return out;
}

QRegion RectRegion::ToQRegion() const {
  const std::vector<QRect> rects = Rects();
  QRegion out;
  if (!rects.empty()) out.setRects(rects.data(), static_cast<int>(rects.size()));
  return out;
}

RectRegion RectRegion::FromQRegion(const QRegion& region) {
  // The region's rectangles come in bands of one top and height, ordered by x.
  RectRegion out;
  std::vector<int> row;
  int top = 0, bottom = 0;
  auto flush = [&] {
    if (!row.empty()) out.AddBand(top, bottom, row);
    row.clear();
  };
  for (const QRect& r : region) {
    if (r.isEmpty()) continue;
    if (row.empty() || r.top() != top) {
      flush();
      top = r.top();
      bottom = r.top() + r.height();
    }
    if (!row.empty() && row.back() == r.left())
      row.back() = r.left() + r.width();
    else
      row.insert(row.end(), {r.left(), r.left() + r.width()});
  }
  flush();
  return out;
}

void RectRegion::AddBand(int top, int bottom, const std::vector<int>& edges) {
  AddBand(top, bottom, edges.data(), edges.size());
}

void RectRegion::AddBand(int top, int bottom, const int* edges, std::size_t count) {
  if (count == 0 || bottom <= top) return;
  if (!Bands.empty()) {
    Band& last = Bands.back();
    if (last.Bottom == top && last.Count == count &&
        std::equal(edges, edges + count, Edges.begin() + last.First)) {
      last.Bottom = bottom;
      return;
    }
  }
  Bands.push_back({top, bottom, static_cast<std::uint32_t>(Edges.size()), static_cast<std::uint32_t>(count)});
  Edges.insert(Edges.end(), edges, edges + count);
}

RectRegion RectRegion::Translated(int dx, int dy) const {
  RectRegion out = *this;
  for (Band& b : out.Bands) {
    b.Top += dy;
    b.Bottom += dy;
  }
  for (int& x : out.Edges) x += dx;
  return out;
}

std::optional<RectRegion> RectRegion::Combine(const RectRegion& a, const RectRegion& b, Op op,
                                              std::size_t most, long long& work) {
  RectRegion out;
  std::vector<int> row;
  const std::size_t na = a.Bands.size(), nb = b.Bands.size();
  std::size_t i = 0, j = 0;
  long long y = LLONG_MIN;
  for (;;) {
    while (i < na && a.Bands[i].Bottom <= y) ++i;
    while (j < nb && b.Bands[j].Bottom <= y) ++j;
    const bool moreA = i < na, moreB = j < nb;
    if (!moreA && !moreB) break;
    if (op == kAnd && !(moreA && moreB)) break;
    if (op == kDiff && !moreA) break;
    long long top = LLONG_MAX;
    if (moreA) top = std::min<long long>(top, std::max<long long>(y, a.Bands[i].Top));
    if (moreB) top = std::min<long long>(top, std::max<long long>(y, b.Bands[j].Top));
    const bool inA = moreA && a.Bands[i].Top <= top, inB = moreB && b.Bands[j].Top <= top;
    long long bottom = LLONG_MAX;
    if (moreA) bottom = std::min<long long>(bottom, inA ? a.Bands[i].Bottom : a.Bands[i].Top);
    if (moreB) bottom = std::min<long long>(bottom, inB ? b.Bands[j].Bottom : b.Bands[j].Top);
    const std::size_t ca = inA ? a.Bands[i].Count : 0, cb = inB ? b.Bands[j].Count : 0;
    work -= static_cast<long long>(1 + ca + cb);
    if (work < 0) return std::nullopt;
    row.clear();
    MergeRow(inA ? a.Edges.data() + a.Bands[i].First : nullptr, ca,
             inB ? b.Edges.data() + b.Bands[j].First : nullptr, cb, op, row);
    out.AddBand(static_cast<int>(top), static_cast<int>(bottom), row);
    if (out.Edges.size() / 2 > most) return std::nullopt;
    y = bottom;
  }
  return out;
}

// The union of many rectangles over a narrow width: a sweep down their top and bottom edges,
// keeping per column how many rectangles cover it. Each band between two edges is read off the
// counts, so the cost is the rectangles' sorting plus the bands times the width. Nothing when
// the result would hold more than `most` rectangles or the work runs out.
std::optional<RectRegion> RectRegion::Swept(const std::vector<QRect>& rects, const QRect& bounds,
                                            std::size_t most, long long& work) {
  RectRegion out;
  struct Event {
    int Y, X0, X1, Step;
  };
  std::vector<Event> events;
  events.reserve(2 * rects.size());
  for (const QRect& r : rects) {
    if (r.isEmpty()) continue;
    const int x0 = r.left() - bounds.left(), x1 = r.left() + r.width() - bounds.left();
    events.push_back({r.top(), x0, x1, 1});
    events.push_back({r.top() + r.height(), x0, x1, -1});
  }
  work -= static_cast<long long>(events.size()) * 4;
  if (work < 0) return std::nullopt;
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.Y < b.Y; });
  const int width = bounds.width();
  std::vector<int> change(static_cast<std::size_t>(width) + 1, 0);
  std::vector<int> row;
  std::size_t e = 0;
  while (e < events.size()) {
    const int y = events[e].Y;
    for (; e < events.size() && events[e].Y == y; ++e) {
      change[static_cast<std::size_t>(events[e].X0)] += events[e].Step;
      change[static_cast<std::size_t>(events[e].X1)] -= events[e].Step;
    }
    if (e == events.size()) break;
    work -= width / 16 + 1;
    if (work < 0) return std::nullopt;
    row.clear();
    int depth = 0;
    for (int x = 0; x <= width; ++x) {
      const bool was = depth > 0;
      depth += change[static_cast<std::size_t>(x)];
      if ((depth > 0) != was) row.push_back(bounds.left() + x);
    }
    out.AddBand(y, events[e].Y, row);
    if (out.RectCount() > most) return std::nullopt;
  }
  return out;
}

std::optional<RectRegion> RectRegion::Union(const std::vector<QRect>& rects, std::size_t most,
                                            long long& work) {
  if (rects.empty()) return RectRegion();
  // Many rectangles over a narrow width (a page's pixels) are swept; else, and where the
  // sweep's union is too large, halves are united and then joined, so that each rectangle takes
  // part in about log2(n) joins. Where a join would be too large, or the work runs out, the
  // earlier rectangles' union is kept and the later ones are left out.
  QRect bounds;
  for (const QRect& r : rects) bounds |= r;
  const double n = static_cast<double>(rects.size());
  const double sweep = std::min(2 * n, static_cast<double>(bounds.height())) * (bounds.width() / 16.0 + 1);
  const double joins = 4 * n * (std::log2(n) + 1);
  if (bounds.width() <= (1 << 16) && sweep <= joins) {
    std::optional<RectRegion> swept = Swept(rects, bounds, most, work);
    if (swept) return swept;
  }
  struct Part {
    static std::optional<RectRegion> Of(const std::vector<QRect>& r, std::size_t lo, std::size_t hi,
                                        std::size_t most, long long& work) {
      if (hi - lo == 1) {
        work -= 1;
        if (work < 0) return std::nullopt;
        return RectRegion(r[lo]);
      }
      const std::size_t mid = lo + (hi - lo) / 2;
      std::optional<RectRegion> left = Of(r, lo, mid, most, work);
      if (!left) return std::nullopt;
      std::optional<RectRegion> right = Of(r, mid, hi, most, work);
      if (!right) return left;
      std::optional<RectRegion> both = Combine(*left, *right, kOr, most, work);
      return both ? both : left;
    }
  };
  return Part::Of(rects, 0, rects.size(), most, work);
}

std::optional<RectRegion> RectRegion::FromPath(const QPainterPath& path, const QRect& within,
                                               std::size_t most, long long& work) {
  // Filled into a mask of the pixels it may reach, without smoothing, as the painter fills.
  const QRect box =
      path.controlPointRect().adjusted(-1, -1, 1, 1).intersected(QRectF(within)).toAlignedRect();
  if (box.isEmpty()) return RectRegion();
  const long long area = static_cast<long long>(box.width()) * box.height();
  work -= area / 32 + 1;
  if (work < 0 || area > (1LL << 26)) return std::nullopt;
  QImage mask(box.size(), QImage::Format_Grayscale8);
  if (mask.isNull()) return std::nullopt;
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-box.left(), -box.top());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
  }
  RectRegion out;
  std::vector<int> row;
  for (int y = 0; y < box.height(); ++y) {
    const uchar* line = mask.constScanLine(y);
    row.clear();
    bool in = false;
    for (int x = 0; x < box.width(); ++x)
      if ((line[x] != 0) != in) {
        in = !in;
        row.push_back(box.left() + x);
      }
    if (in) row.push_back(box.left() + box.width());
    work -= static_cast<long long>(row.size());
    if (work < 0) return std::nullopt;
    out.AddBand(box.top() + y, box.top() + y + 1, row);
    if (out.Edges.size() / 2 > most) return std::nullopt;
  }
  return out;
}

}  // namespace qtui::mf
