// Shared by the tests of the grid control: a register-shaped table (the allowance register's
// fields), a grid set up like the register windows' list, a grid whose font metrics are fixed
// (so that layout numbers do not depend on the fonts installed), and a picture of a grid taken
// without a screen.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/UiInput.h"
#include "grid/tests/GridFixture.h"

namespace gridtest {

// The allowance register's fields the list shows.
struct TRegisterTable : TTable {
  TRegisterTable() {
    AddField<TIntegerField>(M, "RNUM");
    AddField<TStringField>(M, "FIO", 60);
    AddField<TStringField>(M, "ADDRESS", 80);
    AddField<TDateField>(M, "DBEG");
    AddField<TDateField>(M, "DEND");
    AddField<TFloatField>(M, "RCOEF");
    AddField<TFloatField>(M, "SUM");
    AddField<TFloatField>(M, "RSUM");
    M->Open();
  }
  // Records n: FIO "Иванов 1", ..., SUM 100 * i + 0.5, RSUM 10 * i.
  void Fill(int n) {
    static const char* names[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов"};
    for (int i = 1; i <= n; ++i) {
      const std::string name = std::string(names[(i - 1) % 5]) + " " + std::to_string(i);
      Add({{"RNUM", Variant(1 + i % 2)},
           {"FIO", Variant(Utf8ToAnsi(name))},
           {"ADDRESS", Variant(AnsiString("ул. Ленина, "_a) + IntToStr(i))},
           {"DBEG", Variant(EncodeDate(2008, 1, 1))},
           {"DEND", Variant(EncodeDate(2008, 12, 31))},
           {"RCOEF", Variant(1.15)},
           {"SUM", Variant(100.0 * i + 0.5)},
           {"RSUM", Variant(10.0 * i)}});
    }
    M->First();
  }
};

// The register windows' list: flat, read-only, multi-line titles with a margin of 2, the current
// row framed.
inline void SetRegisterListOptions(TDBGridEh* g) {
  g->SetFlat(true);
  g->SetOptions({dgTitles, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgCancelOnExit});
  g->SetOptionsEh({dghFixed3D, dghHighlightFocus, dghClearSelection, dghRowHighlight, dghDialogFind});
  g->SetAllowedOperations({});
  g->SetUseMultiTitle(true);
  g->SetVTitleMargin(2);
}

// A column of a list: its field, its title ("|" between the levels, UTF-8), its width; Sum: a
// footer of the column's sum, right-aligned.
struct TListColumn {
  const char* Field;
  const char* Title;
  int Width;
  bool Sum = false;
};

// Adds the columns; with titleButtons their titles are buttons.
inline void AddListColumns(TDBGridEh* g, std::initializer_list<TListColumn> columns, bool titleButtons = false) {
  for (const TListColumn& c : columns) {
    TColumnEh* column = g->Columns()->Add();
    column->SetFieldName(c.Field);
    column->Title()->SetCaption(Utf8ToAnsi(c.Title));
    if (titleButtons) column->Title()->SetTitleButton(true);
    column->SetWidth(c.Width);
    if (c.Sum) {
      column->Footer()->SetValueType(fvtSum);
      column->Footer()->SetAlignment(taRightJustify);
    }
  }
}

// The list's one footer row: money green, in the grid's font made bold.
inline void SetRegisterFooter(TDBGridEh* g) {
  g->SetFooterRowCount(1);
  g->SetFooterColor(clMoneyGreen);
  TFont bold;
  bold.Assign(g->Font());
  bold.SetStyle({fsBold});
  g->SetFooterFont(&bold);
}

// Adds plain columns (field, width).
inline void AddColumns(TDBGridEh* g, std::initializer_list<std::pair<const char*, int>> columns) {
  for (const auto& [field, width] : columns) {
    TColumnEh* c = g->Columns()->Add();
    c->SetFieldName(field);
    c->SetWidth(width);
  }
}

// A grid whose layout measures with fixed metrics: text height 13, external leading 3, internal
// leading 2, and 13 pixels for every title text.
class TMetricsGrid : public TDBGridEh {
 public:
  using TDBGridEh::TDBGridEh;
  int TextHeight = 13;
  int ExternalLeading = 3;
  void LayoutFontMetrics(TFont*, TTextMetric& m) override {
    m = TTextMetric{};
    m.tmHeight = TextHeight;
    m.tmExternalLeading = ExternalLeading;
    m.tmInternalLeading = 2;
  }
  int LayoutTextHeight(TFont*, const AnsiString&) override { return TextHeight; }
  using TCustomDBGridEh::ColWidthsChanged;
  using TCustomDBGridEh::DoExit;
  using TCustomGrid::MoveColumn;
  using TCustomDBGridEh::TimerScroll;
};

// A form with a grid of type G over a table, shown.
template <typename G = TDBGridEh>
struct TShownGrid {
  std::unique_ptr<TForm> Form;
  G* Grid;
  TShownGrid(TDataSource* source, int width, int height, bool border = false) {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(40, 40, width + 20, height + 20);
    Grid = new G(Form.get());
    Grid->SetParent(Form.get());
    if (!border) Grid->SetBorderStyle(bsNone);
    Grid->SetBounds(0, 0, width, height);
    Grid->SetDataSource(source);
  }
  void Show() {
    Form->Show();
    Application->ProcessMessages();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
};

// The register table and a shown grid of fixed metrics over it, made by the test.
class ShownRegisterGridTest : public GridTest {
 protected:
  TRegisterTable T;
  std::unique_ptr<TShownGrid<TMetricsGrid>> S;
  TMetricsGrid* G = nullptr;
  // Makes the grid, not yet shown.
  void MakeGrid(int width, int height) {
    S = std::make_unique<TShownGrid<TMetricsGrid>>(T.Source, width, height);
    G = S->Grid;
  }
  void TearDown() override {
    S.reset();
    GridTest::TearDown();
  }
};

// A shown grid of fixed metrics over the register table, driven by keys and clicks as a user
// drives it; message boxes (an error shown by the application among them) are recorded.
class DrivenGridTest : public ShownRegisterGridTest {
 protected:
  TScriptedMessageBoxes Boxes;
  // The grid over records filled first, with the columns given, shown and focused.
  void Make(int records, std::initializer_list<std::pair<const char*, int>> columns, int width = 500,
            int height = 220) {
    T.Fill(records);
    MakeGrid(width, height);
    AddColumns(G, columns);
    S->Show();
  }
  // The middle of a cell (raw column and row).
  TPoint CellPoint(int col, int row) {
    const TRect r = G->CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // The middle of the cell of a data column and a record shown (1 for the first row of records).
  TPoint RecordPoint(int dataCol, int record) {
    return CellPoint(G->DataToRawColumn(dataCol), G->TitleOffset() + record - 1);
  }
  void Press(Word key, TShiftState shift = {}, std::string_view text = {}) {
    KeyClick(key, shift, text);
    Application->ProcessMessages();
  }
  void ClickAt(TPoint p, TShiftState shift = {}) {
    MouseClick(G, p, mbLeft, shift);
    Application->ProcessMessages();
  }
  // The texts of the message boxes shown so far.
  std::string Shown() {
    std::string all;
    for (const auto& call : Boxes.Calls()) all += call.Text + AnsiString("\n");
    return all;
  }
};

// The grid as it paints itself (its window included), read back by pixels.
struct TGridPicture {
  TBitmap Bitmap;
  explicit TGridPicture(TWinControl* control) {
    Bitmap.SetSize(control->Width(), control->Height());
    control->PaintTo(Bitmap.Canvas(), 0, 0);
  }
  TColor At(int x, int y) { return ColorToRGB(Bitmap.Canvas()->Pixels(x, y)); }
  // Pixels of colour c in the rectangle.
  int Count(const TRect& r, TColor c) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += At(x, y) == ColorToRGB(c);
    return n;
  }
  // Dark pixels (text, black lines) in the rectangle.
  int Dark(const TRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        const TColor c = At(x, y);
        n += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
      }
    return n;
  }
  void Save(const char* path) {
    const std::string bytes = Bitmap.SaveToBytes();
    if (FILE* f = std::fopen(path, "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
};

}  // namespace gridtest
