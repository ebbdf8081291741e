#include "framework/ui/FontText.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/ui/QtBackend.h"

namespace {

// ---- The face's own substitution and positioning rules --------------------------------------------
// The shaper applies some features of the face's glyph substitution (GSUB) and positioning (GPOS)
// tables to every line. Rules that swap one glyph for another whatever its neighbours show in
// the glyph table already; any other rule that can act on a run of plain glyphs (a ligature of
// them, a contextual form, a mark attached to them, a pair adjustment) would make a line differ
// from its characters, so such a face keeps the shaper's way. The check is conservative: where a
// rule's reach is not worked out exactly it counts as acting.

class TOpenTypeTable {
 public:
  explicit TOpenTypeTable(QByteArray data) : FData(std::move(data)) {}
  bool Empty() const { return FData.size() < 10; }
  unsigned U16(qsizetype at) const {
    if (at < 0 || at + 2 > FData.size()) {
      FBroken = true;
      return 0;
    }
    auto* p = reinterpret_cast<const unsigned char*>(FData.constData()) + at;
    return (unsigned(p[0]) << 8) | p[1];
  }
  QByteArray Bytes(qsizetype at, qsizetype n) const { return FData.mid(at, n); }
  qsizetype U32(qsizetype at) const { return (qsizetype(U16(at)) << 16) | U16(at + 2); }
  bool Broken() const { return FBroken; }

 private:
  QByteArray FData;
  mutable bool FBroken = false;
};

using TGlyphSet = std::vector<bool>;  // by glyph index

bool InSet(const TGlyphSet& set, unsigned glyph) { return glyph < set.size() && set[glyph]; }

// Whether the coverage table at `at` lists a glyph of set.
bool CoverageMeets(const TOpenTypeTable& t, qsizetype at, const TGlyphSet& set) {
  unsigned format = t.U16(at), count = t.U16(at + 2);
  if (format == 1) {
    for (unsigned i = 0; i < count; ++i)
      if (InSet(set, t.U16(at + 4 + 2 * i))) return true;
    return false;
  }
  if (format == 2) {
    for (unsigned i = 0; i < count; ++i) {
      unsigned from = t.U16(at + 4 + 6 * i), to = t.U16(at + 6 + 6 * i);
      for (unsigned g = from; g <= to && g < set.size(); ++g)
        if (set[g]) return true;
    }
    return false;
  }
  return true;  // unknown: counts as meeting
}

// A contextual rule (GSUB types 5, 6 and 8, GPOS types 7 and 8) at `at`. In the formats that list
// a coverage for every glyph of the sequence (and for the reverse chained rule) it can match plain
// glyphs only when each of those coverages lists one; other formats count as matching when their
// first coverage does.
bool ContextMeets(const TOpenTypeTable& t, qsizetype at, bool chained, bool reverse, const TGlyphSet& set) {
  unsigned format = t.U16(at);
  auto listMeets = [&](qsizetype& p) {
    unsigned n = t.U16(p);
    bool all = true;
    for (unsigned i = 0; i < n && all; ++i) all = CoverageMeets(t, at + t.U16(p + 2 + 2 * i), set);
    p += 2 + 2 * qsizetype(n);
    return all;
  };
  if (reverse) {  // coverage, backtrack list, lookahead list
    qsizetype p = at + 4;
    return CoverageMeets(t, at + t.U16(at + 2), set) && listMeets(p) && listMeets(p);
  }
  if (format == 3 && chained) {  // backtrack, input and lookahead lists
    qsizetype p = at + 2;
    return listMeets(p) && listMeets(p) && listMeets(p);
  }
  if (format == 3) {  // glyph count, rule count, coverages
    unsigned n = t.U16(at + 2);
    for (unsigned i = 0; i < n; ++i)
      if (!CoverageMeets(t, at + t.U16(at + 6 + 2 * i), set)) return false;
    return true;
  }
  return CoverageMeets(t, at + t.U16(at + 2), set);
}

// A ligature substitution (GSUB type 4) whose glyphs are all plain.
bool LigatureMeets(const TOpenTypeTable& t, qsizetype at, const TGlyphSet& set) {
  qsizetype coverage = at + t.U16(at + 2);
  unsigned sets = t.U16(at + 4);
  // The coverage lists the first glyphs in the order of the ligature sets.
  unsigned format = t.U16(coverage);
  std::vector<unsigned> firsts;
  if (format == 1) {
    for (unsigned i = 0, n = t.U16(coverage + 2); i < n; ++i) firsts.push_back(t.U16(coverage + 4 + 2 * i));
  } else if (format == 2) {
    for (unsigned i = 0, n = t.U16(coverage + 2); i < n; ++i)
      for (unsigned g = t.U16(coverage + 4 + 6 * i);
           g <= t.U16(coverage + 6 + 6 * i) && firsts.size() < 65536; ++g)
        firsts.push_back(g);
  } else {
    return true;
  }
  for (unsigned s = 0; s < sets && s < firsts.size(); ++s) {
    if (!InSet(set, firsts[s])) continue;
    qsizetype ligSet = at + t.U16(at + 6 + 2 * s);
    for (unsigned l = 0, n = t.U16(ligSet); l < n; ++l) {
      qsizetype lig = ligSet + t.U16(ligSet + 2 + 2 * l);
      unsigned components = t.U16(lig + 2);
      bool all = true;
      for (unsigned c = 1; c < components && all; ++c) all = InSet(set, t.U16(lig + 4 + 2 * (c - 1)));
      if (all) return true;
    }
  }
  return false;
}

bool SubtableMeets(const TOpenTypeTable& t, bool gsub, unsigned type, qsizetype at, const TGlyphSet& set) {
  if (gsub) {
    switch (type) {
      case 1:
        return false;  // one glyph for another, whatever the neighbours
      case 4:
        return LigatureMeets(t, at, set);
      case 5:
        return ContextMeets(t, at, false, false, set);
      case 6:
        return ContextMeets(t, at, true, false, set);
      case 8:
        return ContextMeets(t, at, true, true, set);
      default:  // multiple and alternate substitutions
        return CoverageMeets(t, at + t.U16(at + 2), set);
    }
  }
  switch (type) {
    case 7:
      return ContextMeets(t, at, false, false, set);
    case 8:
      return ContextMeets(t, at, true, false, set);
    default:  // adjustments, cursive and mark attachment: their first coverage
      return CoverageMeets(t, at + t.U16(at + 2), set);
  }
}

// Whether a lookup of a feature the shaper applies by default may act on plain glyphs.
bool TableMayJoin(const TOpenTypeTable& t, bool gsub, const TGlyphSet& set) {
  if (t.Empty()) return false;
  static const char* const kGsubFeatures[] = {"ccmp", "locl", "rlig", "liga", "clig", "calt",
                                              "rclt", "rvrn", "ltra", "ltrm", "rand"};
  // Kerning is off for the program's fonts; the other positioning features stay on.
  static const char* const kGposFeatures[] = {"abvm", "blwm", "curs", "dist", "mark", "mkmk"};
  auto watched = [&](const QByteArray& tag) {
    if (gsub)
      return std::any_of(std::begin(kGsubFeatures), std::end(kGsubFeatures),
                         [&](const char* f) { return tag == f; });
    return std::any_of(std::begin(kGposFeatures), std::end(kGposFeatures),
                       [&](const char* f) { return tag == f; });
  };
  qsizetype features = t.U16(6), lookups = t.U16(8);
  std::vector<unsigned> indexes;
  for (unsigned i = 0, n = t.U16(features); i < n; ++i) {
    qsizetype record = features + 2 + 6 * i;
    QByteArray tag = t.Bytes(record, 4);
    if (!watched(tag)) continue;
    qsizetype feature = features + t.U16(record + 4);
    for (unsigned k = 0, m = t.U16(feature + 2); k < m; ++k) indexes.push_back(t.U16(feature + 4 + 2 * k));
  }
  unsigned extension = gsub ? 7 : 9;
  for (unsigned index : indexes) {
    qsizetype lookup = lookups + t.U16(lookups + 2 + 2 * index);
    unsigned type = t.U16(lookup);
    for (unsigned s = 0, n = t.U16(lookup + 4); s < n; ++s) {
      qsizetype sub = lookup + t.U16(lookup + 6 + 2 * s);
      unsigned subType = type;
      if (type == extension) {
        subType = t.U16(sub + 2);
        sub += t.U32(sub + 4);
      }
      if (SubtableMeets(t, gsub, subType, sub, set)) return true;
      if (t.Broken()) return true;
    }
  }
  return t.Broken();
}

// ---- The glyph table --------------------------------------------------------------------------------

// Lays out the characters (1251) followed by a blank and keeps their glyphs and their advances
// (the steps between glyph positions); false unless the shaper makes one glyph of one face of
// each character, on the base line.
bool TakeGlyphs(TFontText& t, const std::string& bytes) {
  QString line = qtui::ToQ(bytes) + QChar(' ');
  QTextLayout layout(line, t.Font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine l = layout.createLine();
  if (!l.isValid()) return false;
  l.setLineWidth(1 << 24);
  layout.endLayout();
  QList<QGlyphRun> runs = l.glyphRuns();
  if (runs.size() != 1) return false;
  const QGlyphRun& run = runs.front();
  QList<quint32> glyphs = run.glyphIndexes();
  QList<QPointF> positions = run.positions();
  if (glyphs.size() != line.size() || positions.size() != line.size()) return false;
  if (t.Raw.isValid() && !(run.rawFont() == t.Raw)) return false;
  t.Raw = run.rawFont();
  for (size_t i = 0; i < bytes.size(); ++i) {
    qint64 from = qRound64(positions[i].x() * 64), to = qRound64(positions[i + 1].x() * 64);
    if (to < from || positions[i].y() != positions[0].y()) return false;
    auto c = static_cast<unsigned char>(bytes[i]);
    t.Glyph[c] = glyphs[i];
    t.Advance[c] = static_cast<qint32>(to - from);
  }
  return true;
}

void BuildGlyphTable(TFontText& t) {
  const QFont& f = t.Font;
  // Underlined and struck-out lines keep the shaper's way. Large glyphs (a printer's) get the
  // table too; the screen draws them through the shaper still (see RasterDirect).
  if (f.underline() || f.strikeOut() || f.pixelSize() <= 0) return;
  // The printable characters, leaving out the soft hyphen (the shaper may hide it) and the byte
  // the code page leaves unassigned.
  std::string bytes;
  for (int c = 0x20; c <= 0xFF; ++c)
    if (c != 0x7F && c != 0x98 && c != 0xAD) bytes += static_cast<char>(c);
  if (TakeGlyphs(t, bytes)) {
    for (unsigned char c : bytes) t.Plain.set(c);
  } else {
    // Some character comes from another face or shapes otherwise: find those one by one.
    t.Raw = QRawFont();
    for (char c : bytes) {
      std::string one(1, c);
      auto u = static_cast<unsigned char>(c);
      if (TakeGlyphs(t, one) && t.Metrics.horizontalAdvance(qtui::ToQ(one)) == TFontText::Round(t.Advance[u]))
        t.Plain.set(u);
    }
  }
  if (t.Plain.none() || !t.Raw.isValid()) return;
  std::string plain;
  qint64 sum = 0;
  TGlyphSet glyphs;
  for (unsigned char c : bytes) {
    if (!t.Plain.test(c)) continue;
    plain += static_cast<char>(c);
    sum += t.Advance[c];
    if (glyphs.size() <= t.Glyph[c]) glyphs.resize(t.Glyph[c] + 1);
    glyphs[t.Glyph[c]] = true;
  }
  // The whole repertoire measures as the shaper measures it, and no rule of the face joins or
  // moves plain glyphs.
  if (TFontText::Round(sum) != t.Metrics.horizontalAdvance(qtui::ToQ(plain))) return;
  if (TableMayJoin(TOpenTypeTable(t.Raw.fontTable("GSUB")), true, glyphs) ||
      TableMayJoin(TOpenTypeTable(t.Raw.fontTable("GPOS")), false, glyphs))
    return;
  for (unsigned char c : plain) {
    QRectF box = t.Raw.boundingRect(t.Glyph[c]);
    // A pixel more each way: rasterising may darken the pixel next to an outline's edge.
    t.InkLeft[c] = static_cast<qint16>(std::floor(box.left()) - 1);
    t.InkRight[c] = static_cast<qint16>(std::ceil(box.right()) + 1);
    t.InkTop[c] = static_cast<qint16>(std::floor(box.top()) - 1);
    t.InkBottom[c] = static_cast<qint16>(std::ceil(box.bottom()) + 1);
  }
  t.Direct = true;
}

}  // namespace

TFontText::TFontText(const QFont& font) : Font(font), Metrics(font) {}

const TFontText& FontText(HFONT font, int extra) {
  auto& slot = font->Text[extra];
  if (!slot) {
    QFont f = font->Font;
    if (extra != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, extra);
    auto t = std::make_shared<TFontText>(f);
    t->Ascent = t->Metrics.ascent();
    t->Height = t->Metrics.height();
    t->BlankWidth = t->Metrics.horizontalAdvance(QChar(' '));
    if (extra == 0) {
      BuildGlyphTable(*t);
    } else {
      // The shaper adds the spacing to every glyph's advance: the plain font's table serves.
      const TFontText& plain = FontText(font, 0);
      t->Direct = plain.Direct;
      t->Plain = plain.Plain;
      t->Raw = plain.Raw;
      t->Glyph = plain.Glyph;
      t->InkLeft = plain.InkLeft;
      t->InkRight = plain.InkRight;
      t->InkTop = plain.InkTop;
      t->InkBottom = plain.InkBottom;
      for (int c = 0; c < 256; ++c) t->Advance[c] = plain.Advance[c] + 64 * extra;
    }
    slot = std::move(t);
  }
  return *slot;
}
