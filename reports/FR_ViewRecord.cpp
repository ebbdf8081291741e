// The common part of a view record, and the frame-width encoding. The stream's version
// (frVersion) says which fields the record holds; writers always write version 24.
#include <algorithm>
#include <cmath>

#include "framework/base/Format.h"
#include "reports/FR_Utils.h"
#include "reports/FR_ViewBase.h"

namespace {

// A whole width below 11 is stored as itself; any other width as thousandths (so a stored value
// of 11 or more reads back divided by 1000). A fraction too small for thousandths to tell it from
// a whole width is stored as 0.011.
int EncodeFrameWidth(float w) {
  const double d = w;
  if (!std::isfinite(d)) return 1;
  if (d == std::floor(d) && d < 11) return static_cast<int>(std::max(d, -2147483648.0));
  if (d < 0.011) return 11;
  return static_cast<int>(std::min<Int64>(Round(d * 1000), 2147483647));
}

float DecodeFrameWidth(int stored) {
  const double thousandths = stored < 11 ? stored * 1000.0 : stored;
  return static_cast<float>(thousandths / 1000.0);
}

}  // namespace

void TfrView::LoadCommon(TStream& Stream) {
  const int v = frVersion;
  if (v == 24 || (v == 23 && !Prepared))
    Name = frReadString(Stream);
  else
    MakeUniqueName();
  if (v == 24) {
    VersionMajor = frReadByte(Stream);
    VersionMinor = frReadByte(Stream);
  } else {
    VersionMajor = VersionMinor = 0;
  }
  Left = frReadInt(Stream);
  Top = frReadInt(Stream);
  Width = frReadInt(Stream);
  Height = frReadInt(Stream);
  Flags = frReadWord(Stream);
  FrameTyp = frReadWord(Stream);
  FrameWidth = DecodeFrameWidth(frReadInt(Stream));
  FrameColor = frReadInt(Stream);
  FrameStyle = frReadWord(Stream);
  FillColor = frReadInt(Stream);
  if (!Prepared) {
    Format = frReadInt(Stream);
    FormatPattern = frReadString(Stream);
  }
  frReadMemo(Stream, Memo);
  if (!Prepared && v >= 23) {
    frReadMemo(Stream, Script);
    Visible = frReadWord(Stream);
  }
  if (v == 24) {
    Restrictions = frReadWord(Stream);
    Tag = frReadString(Stream);
    GapX = frReadInt(Stream);
    GapY = frReadInt(Stream);
  }
  if (VersionMajor > 1) BandAlign = frReadByte(Stream);
}

void TfrView::SaveCommon(TStream& Stream) {
  VersionMajor = 2;
  VersionMinor = IsBand() ? 1 : 0;
  frWriteString(Stream, Name);
  frWriteByte(Stream, VersionMajor);
  frWriteByte(Stream, VersionMinor);
  frWriteInt(Stream, Left);
  frWriteInt(Stream, Top);
  frWriteInt(Stream, Width);
  frWriteInt(Stream, Height);
  frWriteWord(Stream, Flags);
  frWriteWord(Stream, FrameTyp);
  frWriteInt(Stream, EncodeFrameWidth(FrameWidth));
  frWriteInt(Stream, FrameColor);
  frWriteWord(Stream, FrameStyle);
  frWriteInt(Stream, FillColor);
  if (!Prepared) {
    frWriteInt(Stream, Format);
    frWriteString(Stream, FormatPattern);
  }
  frWriteMemo(Stream, Prepared ? ExpandedMemo : Memo);
  if (!Prepared) {
    frWriteMemo(Stream, Script);
    frWriteWord(Stream, Visible);
  }
  frWriteWord(Stream, Restrictions);
  frWriteString(Stream, Tag);
  frWriteInt(Stream, GapX);
  frWriteInt(Stream, GapY);
  frWriteByte(Stream, BandAlign);
}

void TfrView::LoadFromStream(TStream& Stream) { LoadCommon(Stream); }

void TfrView::SaveToStream(TStream& Stream) { SaveCommon(Stream); }
