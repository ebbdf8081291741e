// Shared by the report engine's object-model tests: byte strings, a measurer with fixed widths,
// a captured message box, and a report with pages made in code.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "framework/base/Services.h"
#include "reports/FR_Class.h"
#include "reports/FR_Utils.h"

namespace frtest {

inline AnsiString Bytes(std::initializer_list<int> b) {
  AnsiString s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

inline AnsiString Int32(int v) {
  const auto u = static_cast<unsigned>(v);
  return Bytes({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                static_cast<int>((u >> 16) & 0xFF), static_cast<int>(u >> 24)});
}

inline AnsiString Word16(int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF}); }

// A string in its current stream form.
inline AnsiString Str(const AnsiString& s) { return Word16(static_cast<int>(s.size())) + s + Bytes({0}); }

// A small dBase table file (a register of one column and one record), made byte by byte: a file
// of another kind that an operator may pick where a report file is asked for.
inline AnsiString DbaseFileBytes() {
  return Bytes({3, 108, 3, 15}) + Int32(1) + Word16(32 + 32 + 1) + Word16(1 + 40) + AnsiString(20, '\0') +
         AnsiString("LNAME") + AnsiString(6, '\0') + "C" + Int32(0) + Bytes({40, 0}) + AnsiString(14, '\0') +
         Bytes({13}) + " " + AnsiString(40, 'A') + Bytes({26});
}

// Every character is Width pixels wide (plus the extra), every line Height pixels high.
class FixedMeasurer : public TfrTextMeasurer {
 public:
  explicit FixedMeasurer(int width = 7, int height = 14) : FWidth(width), FHeight(height) {
    FPrevious = frSetMeasurer(this);
  }
  ~FixedMeasurer() override { frSetMeasurer(FPrevious); }
  void SetFont(const TFont& Font, int CharExtra) override {
    FExtra = CharExtra;
    LastFontHeight = Font.Height();
  }
  int TextWidth(std::string_view Text) override { return (FWidth + FExtra) * static_cast<int>(Text.size()); }
  int FontHeight() override { return FHeight; }
  int LastFontHeight = 0;

 private:
  int FWidth, FHeight, FExtra = 0;
  TfrTextMeasurer* FPrevious;
};

// Resets the engine's context around a test.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    frVariables().Clear();
  }
  static void Reset() {
    // The engine's printer lists the machine's printers from its start; these tests lay pages
    // out on the virtual printer alone, so that no machine changes their figures.
    frPrinter().DetachPrinter();
    CurReport = MasterReport = nullptr;
    CurPage = nullptr;
    CurBand = nullptr;
    CurView = nullptr;
    frDocMode = dmDesigning;
    frNoFormatting = false;
    frErrorFlag = false;
    frErrorText.clear();
    frVersion = frCurrentVersion;
  }
  TScriptedMessageBoxes boxes;
};

// The bytes a template or prepared report writes.
inline AnsiString Saved(TfrReport& r) {
  TStringStream s;
  r.SaveToStream(s);
  return s.DataString();
}

inline void Load(TfrReport& r, const AnsiString& bytes) {
  TStringStream s(bytes);
  r.LoadFromStream(s);
}

}  // namespace frtest

namespace frtest {

// An icon file of one 2 x 2 image, 32 bits per pixel, all blue and opaque.
inline std::string IconBytes() {
  AnsiString s = Word16(0) + Word16(1) + Word16(1);                                    // icon directory
  s += Bytes({2, 2, 0, 0}) + Word16(1) + Word16(32) + Int32(40 + 16 + 8) + Int32(22);  // its entry
  s += Int32(40) + Int32(2) + Int32(4) + Word16(1) + Word16(32) + Int32(0) + Int32(0) + Int32(0) + Int32(0) +
       Int32(0) + Int32(0);                                  // image header
  for (int i = 0; i < 4; ++i) s += Bytes({255, 0, 0, 255});  // BGRA pixels
  s += AnsiString(8, '\0');                                  // mask: opaque
  return s;
}

// An enhanced metafile recorded with one line of text.
inline std::string MetafileBytes(const AnsiString& text, int width = 200, int height = 100) {
  TMetafile mf;
  mf.SetWidth(width);
  mf.SetHeight(height);
  {
    TMetafileCanvas c(&mf, nullptr);
    c.TextOut(10, 10, text);
  }
  return mf.SaveToBytes();
}

}  // namespace frtest
