// Drawing one cell of the grid: the indicator column, the title cells (sort markers, pressed
// title buttons, vertical and multi-line titles with their merged header cells), the data cells
// (text, images, check boxes, edit buttons, hidden duplicates, required fields, the search text),
// the footer cells and the empty rows; and the highlight rules of titles and data cells.
#include <algorithm>

#include "controls/ToolCtrlsEh.h"
#include "framework/base/Format.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

namespace {
// Width kept free at the right of a title for its sort marker image; the sort index text is drawn
// just after it, and GetTitleTextMargins adds this width to the right margin.
constexpr int SortMarkerWidth = 16;

// Indicator images (see DBGridEhIndicators).
constexpr int ImgCurrent = 0, ImgEditing = 1, ImgInserting = 2, ImgSelected = 3, ImgCurrentSelected = 4,
              ImgSearching = 6;

}  // namespace

// ---- Highlight rules ---------------------------------------------------------------------------------
bool TCustomDBGridEh::GridOrEditorFocused() { return IsGridFocused(); }

bool TCustomDBGridEh::GetTitleHighlight(TFont* AFont, TColor& Background, bool Highlighted, int AreaHorz,
                                        int AreaVert) {
  // A style, when set, makes every title, indicator, footer and empty-cell highlight decision; it
  // gets zeros for the data and grid coordinates, so it can only go by the area numbers.
  if (FStyle) return FStyle->HighlightNoDataCellColor(this, 0, 0, 0, 0, AreaHorz, AreaVert, AFont, Background,
                                                      Highlighted);
  if (!Highlighted) return false;
  // The callers pass AreaHorz 0 from the indicator column and 1 from other columns, and AreaVert 0
  // for titles, 2 for indicator data rows and 4 for footers; a highlighted title or indicator cell
  // takes this fixed colour pair, while a highlighted footer falls to the focus test below.
  if ((AreaHorz == 0 && AreaVert != 3) || (AreaHorz == 1 && (AreaVert == 0 || AreaVert == 1))) {
    Background = 0x404040;
    AFont->SetColor(0xFFFFFF);
  } else if (GridOrEditorFocused()) {
    Background = clHighlight;
    AFont->SetColor(clHighlightText);
  } else {
    Background = clBtnFace;
  }
  return true;
}

bool TCustomDBGridEh::IsCellHighlighted(int DataCol, int DataRow, TFont* AFont, TColor& Background,
                                        TGridDrawState& AState) {
  // Grid rows count the title rows and data rows do not, so with two title rows data row 0 is grid
  // row 2.
  const int gridCol = DataToRawColumn(DataCol), gridRow = DataRow + FTitleOffset;
  if (FStyle) {
    // The style works on a copy of the state; the caller's state only gains gdSelected when the
    // style reports a highlight.
    TGridDrawState state = AState;
    const bool r = FStyle->HighlightDataCellColor(this, DataCol, DataRow, gridCol, gridRow, AFont, Background, state);
    if (r) AState << gdSelected;
    return r;
  }
  const bool currentRow = gridRow == Row();
  const bool currentCol = gridCol == Col();
  bool focusHighlight = false, highlighted = false;
  if (FDataLink->Active() && IsDataCellSelected(DataCol)) {
    highlighted = true;
  } else {
    // With dghRowHighlight and no multi-selection, the other cells of the current row are marked
    // selected here; the current cell itself is left to the focus rules.
    focusHighlight = IsGridFocused() && FOptionsEh.Contains(dghHighlightFocus);
    if (FOptionsEh.Contains(dghRowHighlight) && currentRow && SelectionType() == gstNon && !currentCol) {
      focusHighlight = true;
      AState << gdSelected;
    }
    // A cell is highlighted only if it is marked selected (or lies in the current row under
    // dgRowSelect), selection is shown always or by focus, and no update lock is held unless whole
    // rows are selected.
    highlighted = (AState.Contains(gdSelected) || (currentRow && FOptions.Contains(dgRowSelect))) &&
                  (FOptions.Contains(dgAlwaysShowSelection) || focusHighlight) &&
                  (FUpdateLock == 0 || FOptions.Contains(dgRowSelect));
  }
  if (!highlighted) return false;
  AState << gdSelected;
  // Focused grids use the system highlight colours; unfocused ones keep the current cell darker
  // than the rest of the selection.
  if (GridOrEditorFocused()) {
    Background = clHighlight;
    AFont->SetColor(clHighlightText);
  } else if (currentRow && (currentCol || FOptions.Contains(dgRowSelect)) &&
             (FOptions.Contains(dgAlwaysShowSelection) || focusHighlight)) {
    Background = clBtnShadow;
    AFont->SetColor(clHighlightText);
  } else {
    Background = clBtnFace;
  }
  return true;
}

bool TCustomDBGridEh::IsCellSelected(int ACol, int ARow) {
  const TDBGridEhSelectionType kind = SelectionType();
  // With the whole grid selected every cell, fixed ones included, counts as selected.
  if (kind == gstAll) return true;
  int dataCol = 0, dataRow = 0;
  const TCellAreaEh area = GetCellType(ACol, ARow, dataCol, dataRow);
  if (area.ColKind == cakIndicatorEh) {
    // Indicator cells below the last record, or with no active data, are never selected.
    if (area.RowKind != carDataEh || !FDataLink->Active() || dataRow >= RowRecordCount()) return false;
    // The bookmark test reads the record under this row, so the active record is moved there and
    // must be restored before returning.
    SetActiveRecordForRow(ARow);
    const bool selected = FBookmarks->CurrentRowSelected();
    RestoreActiveRecord();
    return selected;
  }
  if (area.RowKind == carDataEh) return IsDataCellSelected(dataCol);
  // The titles and footers of the selected columns.
  if ((area.RowKind == carTitleEh || area.RowKind == carFooterEh) && kind == gstColumns && dataCol >= 0 &&
      dataCol < FColumns->Count())
    return FSelection->Columns()->IndexOf(FColumns->Items(dataCol)) >= 0;
  return false;
}

// ---- Frames and buttons -----------------------------------------------------------------------------
void TCustomDBGridEh::Paint3DFrame(TCanvas* ACanvas, TRect ARect, bool Down, bool Flat) {
  // Down swaps the two colours, so a pressed cell shows its light edge at bottom right instead of
  // top left.
  if (Flat) {
    // A flat grid draws its edges as single lines in the line colour.
    TPen* pen = ACanvas->Pen();
    pen->SetWidth(1);
    pen->SetStyle(psSolid);
    pen->SetColor(Down ? clBtnShadow : clBtnHighlight);
    ACanvas->MoveTo(ARect.Left, ARect.Bottom - 1);
    ACanvas->LineTo(ARect.Left, ARect.Top);
    ACanvas->LineTo(ARect.Right, ARect.Top);
    pen->SetColor(Down ? clBtnHighlight : clBtnShadow);
    ACanvas->MoveTo(ARect.Right - 1, ARect.Top);
    ACanvas->LineTo(ARect.Right - 1, ARect.Bottom - 1);
    // LineTo stops short of its end point, so going to Left - 1 also paints the bottom-left pixel.
    ACanvas->LineTo(ARect.Left - 1, ARect.Bottom - 1);
    return;
  }
  TRect r = ARect;
  DrawEdge(ACanvas->Handle(), r, Down ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_RECT);
}

void TCustomDBGridEh::DrawEditButton(TColumnEh* Column, TCanvas* ACanvas, TRect ARect, bool Active, bool Flat,
                                     bool Pressed) {
  // Any button style other than ellipsis or up-down, and a null column, get the drop-down face.
  TButtonFaceStyleEh face = bfsDropDownEh;
  if (Column) {
    switch (Column->ButtonStyle()) {
      case cbsEllipsis:
        face = bfsEllipsisEh;
        break;
      case cbsUpDown:
        face = bfsUpDownEh;
        break;
      default:
        break;
    }
  }
  // Without a column the face is drawn against the grid's own colour.
  const TColor around = Column ? Column->Color() : Color();
  PaintButtonEh(ACanvas->Handle(), ARect, around, cbUnchecked, true, Active, Flat, Pressed ? 1 : 0, face);
}

void TCustomDBGridEh::DrawCheckBoxCell(TRect ARect, TCheckBoxState State) {
  TCanvas* c = Canvas();
  c->FillRect(ARect);
  // A cell narrower or lower than the box gives its whole width or height.
  const int w = std::min(DefaultCheckBoxWidth(), ARect.Width()), h = std::min(DefaultCheckBoxHeight(), ARect.Height());
  // The box is centred in the cell: a 13 by 13 box in a 40 by 20 cell starts 13 pixels right and 3
  // down.
  TRect r = Bounds(ARect.Left + (ARect.Width() - w) / 2, ARect.Top + (ARect.Height() - h) / 2, w, h);
  PaintButtonEh(c->Handle(), r, c->Brush()->Color(), State, true, true, FFlat, 0, bfsCheckBoxEh);
}

void TCustomDBGridEh::DrawEditButtons(TColumnEh* Column, TRect ButtonsRect) {
  if (ButtonsRect.Width() <= 0) return;
  TCanvas* c = Canvas();
  const TRect r = ButtonsRect;
  // FEditButtonHeight 0 means the full height; a set height is clamped to the rect, so 30 in a
  // 20-pixel cell gives 20.
  const int height = std::min(r.Height(), FEditButtonHeight > 0 ? FEditButtonHeight : r.Height());
  const bool active = FDataLink->Active();
  // The column's own button first, then each visible extra button in its own width and style.
  int left = r.Left;
  const int own = Column->OwnEditButtonWidth();
  if (own > 0) {
    // A button wider than what is left is clipped at the right edge of the rect.
    DrawEditButton(Column, c, Rect(left, r.Top, std::min(left + own, r.Right), r.Top + height), active, FFlat, false);
    left += own;
  }
  TEditButtonsEh* extras = Column->EditButtons();
  // The loop stops once the buttons reach the right edge; buttons with no width are skipped
  // without taking space.
  for (int i = 0; extras && i < extras->Count() && left < r.Right; ++i) {
    const int width = Column->ExtraEditButtonWidth(i);
    if (width <= 0) continue;
    const TRect face = Rect(left, r.Top, std::min(left + width, r.Right), r.Top + height);
    TEditButtonEh* button = extras->Items(i);
    if (button->Style() == ebsGlyphEh) {
      // A glyph button: a raised face with its glyph in the middle.
      c->Brush()->SetColor(clBtnFace);
      c->FillRect(face);
      TRect edge = face;
      DrawEdge(c->Handle(), edge, FFlat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
      TBitmap* glyph = button->Glyph();
      if (glyph && !glyph->Empty()) {
        // The glyph bitmap holds NumGlyphs images side by side and only the first is copied; the
        // max keeps a zero count from dividing by zero.
        const int w = glyph->Width() / std::max(1, button->NumGlyphs());
        c->CopyRect(Bounds(face.Left + (face.Width() - w) / 2, face.Top + (face.Height() - glyph->Height()) / 2, w,
                           glyph->Height()),
                    glyph->Canvas(), Rect(0, 0, w, glyph->Height()));
      }
    } else {
      PaintButtonEh(c->Handle(), face, Column->Color(), cbUnchecked, true, active, FFlat, 0,
                    ButtonFaceStyleOfEh(button->Style()));
    }
    left += width;
  }
  // Whatever the buttons leave free, to the right and under a shortened button height, is filled
  // with the column colour.
  if (left < r.Right) {
    c->Brush()->SetColor(Column->Color());
    c->FillRect(Rect(left, r.Top, r.Right, r.Top + height));
  }
  if (r.Top + height < r.Bottom) {
    c->Brush()->SetColor(Column->Color());
    c->FillRect(Rect(r.Left, r.Top + height, r.Right, r.Bottom));
  }
}

// ---- DrawCell ---------------------------------------------------------------------------------------------
void TCustomDBGridEh::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  // The shared cell parameters take this cell's position before any early return, so handlers
  // reading them see the cell now drawn.
  FColCellParams->SetCol(ACol);
  FColCellParams->SetRow(ARow);
  // A zero or negative width cell draws nothing.
  if (ARect.Right <= ARect.Left) return;
  TCanvas* c = Canvas();
  // While the grid is loading only the background is filled.
  if (ComponentState().Contains(csLoading)) {
    c->Brush()->SetColor(Color());
    c->FillRect(ARect);
    return;
  }
  int dataCol = 0, dataRow = 0;
  const TCellAreaEh area = GetCellType(ACol, ARow, dataCol, dataRow);
  const bool framed = IsCell3D(ACol, ARow, AState);
  // Text inset is 2 pixels, 1 inside a 3D frame, and one less in a flat grid, giving 0 to 2.
  int inset = framed ? 1 : 2;
  if (FFlat) --inset;
  TRect r = ARect;
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetMode(pmCopy);

  if (area.ColKind == cakIndicatorEh) {
    if (framed) InflateRect(r, -1, -1);
    DrawIndicatorCell(ARow, dataRow, area.RowKind, r, AState);
    // The frame goes on the full rect after the content has been drawn inside the rect shrunk by
    // one.
    if (framed) Paint3DFrame(c, ARect, false, FFlat);
    return;
  }
  const bool column = dataCol >= 0 && dataCol < FColumns->Count();
  if (area.RowKind == carTitleEh && column) {
    // DrawTitleCell works out its own leaf rect and frame, so nothing more is drawn here.
    DrawTitleCell(ACol, ARow, dataCol, ARect, AState, inset);
    return;
  }
  if (area.RowKind == carFilterEh) {
    DrawFilterCell(ACol, ARow, ARect, AState);
    if (framed) Paint3DFrame(c, ARect, false, FFlat);
    return;
  }
  if (framed) InflateRect(r, -1, -1);
  // A data row with no record behind it, such as the rows under the last record, falls to the
  // empty fill below.
  if (area.RowKind == carDataEh && column && FDataLink->Active() && dataRow < RowRecordCount()) {
    DrawDataRowCell(ACol, ARow, dataCol, dataRow, r, AState, inset);
  } else if (area.RowKind == carFooterEh && column) {
    DrawFooterCell(ACol, ARow, dataCol, dataRow, r, AState, inset);
  } else {
    // An empty row under the records, the gap row, or a cell without a column.
    c->Brush()->SetColor(area.RowKind == carGapEh || area.RowKind == carFooterEh ? Color() : Color());
    c->Font()->Assign(Font());
    TColor back = Color();
    // Without a style GetTitleHighlight returns at once for an unhighlighted cell, so only a style
    // can recolour an empty framed cell.
    if (framed) GetTitleHighlight(c->Font(), back, false, 1, static_cast<int>(area.RowKind));
    c->Brush()->SetColor(back);
    c->FillRect(r);
  }
  if (framed) Paint3DFrame(c, ARect, false, FFlat);
}

void TCustomDBGridEh::DrawIndicatorCell(int ARow, int DataRow, TCellAreaRowKindEh RowKind, TRect ARect,
                                        TGridDrawState /*AState*/) {
  TCanvas* c = Canvas();
  TFont* font = c->Font();
  font->Assign(FTitleFont.get());
  // Footer rows take the footer colour only when footers exist; the gap row is then forced back to
  // the fixed colour.
  TColor back = RowKind == carFooterEh || RowKind == carGapEh ? (FFooterRowCount > 0 ? FFooterColor : FixedColor())
                                                              : FixedColor();
  if (RowKind == carGapEh) back = FixedColor();
  if (!FDataLink->Active() || RowKind != carDataEh || DataRow >= RowRecordCount()) {
    // Rows without a record only highlight the title row of the indicator, and only when the whole
    // grid is selected.
    GetTitleHighlight(font, back, RowKind == carTitleEh && SelectionType() == gstAll, 0,
                      static_cast<int>(RowKind));
    c->Brush()->SetColor(back);
    c->FillRect(ARect);
    return;
  }
  // The bookmark test needs this row's record active; it is restored before anything else is read.
  SetActiveRecordForRow(ARow);
  const bool selected = (FOptions.Contains(dgMultiSelect) && FBookmarks->CurrentRowSelected()) ||
                        SelectionType() == gstAll;
  RestoreActiveRecord();
  GetTitleHighlight(font, back, selected, 0, 2);
  c->Brush()->SetColor(back);
  c->FillRect(ARect);
  const bool current = IsActiveRecordRow(ARow);
  int image = -1;
  if (current) {
    // The row of the current record is remembered here.
    FIndicatorRow = ARow;
    TDataSet* ds = FDataLink->DataSet();
    // Image order: incremental search first, then edit, then insert, then the plain current
    // marker, which has its own form when the row is also selected.
    if (FInIncSearch) {
      image = ImgSearching;
    } else if (ds->State() == dsEdit) {
      image = ImgEditing;
    } else if (ds->State() == dsInsert) {
      image = ImgInserting;
    } else {
      image = selected ? ImgCurrentSelected : ImgCurrent;
    }
  } else if (selected) {
    image = ImgSelected;
  }
  TCustomImageList* images = DBGridEhIndicators();
  // The image index must exist in the list, so a shorter list just draws no image.
  if (image >= 0 && images && image < images->Count()) {
    // The image sits one pixel from the right edge, centred in height.
    const int x = ARect.Right - images->Width() - 1;
    const int y = (ARect.Top + ARect.Bottom - images->Height()) / 2;
    images->Draw(c, x, y, image, true);
  }
}

void TCustomDBGridEh::DrawTitleCell(int ACol, int ARow, int DataCol, TRect ARect, TGridDrawState AState,
                                    int Inset) {
  TCanvas* c = Canvas();
  TColumnEh* column = FColumns->Items(DataCol);
  TColumnTitleEh* title = column->Title();
  TFont* font = c->Font();
  font->Assign(title->Font());
  TColor back = title->Color();
  THeadTreeNode* leaf = FUseMultiTitle && DataCol < static_cast<int>(FLeafFieldArr.size()) ? FLeafFieldArr[DataCol]
                                                                                             : nullptr;
  // The leaf's own part: the bottom of the cell under the merged headers.
  TRect cell = ARect;
  if (leaf) {
    int top = 0;
    // The leaf starts below the heights of all its ancestors but the root: under headers 18 and 20
    // high its top is 38 pixels down.
    for (THeadTreeNode* a = leaf->Parent; a && a->Parent; a = a->Parent) top += a->Height;
    // The clamp keeps at least one pixel row for the leaf when the headers are taller than the
    // cell.
    cell.Top = std::min(ARect.Bottom - 1, ARect.Top + top);
  }
  const bool framed = IsCell3D(ACol, ARow, AState);
  TRect r = cell;
  if (framed) InflateRect(r, -1, -1);
  const bool pressed = FPressedCol == ACol && FTitlePressedLook;
  AnsiString caption = leaf ? leaf->Text : title->Caption();
  int imageMargin = 0;
  // A title image replaces the caption and shifts the text area by the image width.
  if (FTitleImages && title->ImageIndex() != -1) {
    caption.clear();
    imageMargin = FTitleImages->Width();
  }
  TSortMarkerEh marker = title->SortMarker();
  // The button params event runs only for columns bound to a field and may change the font, colour
  // and sort marker.
  if (OnGetBtnParams && column->Field()) OnGetBtnParams(this, column, font, back, marker, pressed);
  // A plain one-line title moves its content one pixel when pressed; multi-line, multi-title or
  // sized titles move two.
  const int pressOffset = pressed ? (!FUseMultiTitle && FTitleHeight == 0 && FTitleLines == 0 ? 1 : 2) : 0;

  TRect textRect = r;
  bool drawMarker = marker != smNoneEh;
  bool drawIndex = false;
  AnsiString indexText;
  int indexWidth = 0;
  if (drawMarker) {
    // The sort index number is shown only when two or more columns are sorted; its width is
    // measured in the sort index font and the title font is then put back.
    if (FSortMarkedColumns->Count() >= 2 && title->SortIndex() > 0) {
      indexText = IntToStr(title->SortIndex());
      TFont saved;
      saved.Assign(font);
      if (TFont* f = SortIndexFont()) font->Assign(f);
      indexWidth = c->TextWidth(indexText);
      font->Assign(&saved);
      drawIndex = true;
    }
    // A narrow column gives up the index first, then the marker.
    const int room = r.Width() - imageMargin;
    // Room 20 with a marker 16 and an index 7 wide needs 25, so the index goes but the marker
    // stays and the text loses 16 pixels.
    if (drawIndex && room < SortMarkerWidth + indexWidth + 2) drawIndex = false;
    if (room < SortMarkerWidth) drawMarker = false;
    if (drawMarker) textRect.Right -= SortMarkerWidth + (drawIndex ? indexWidth + 2 : 0);
  }
  // Title highlight follows selection: whole grid or whole selected columns.
  const bool highlighted = GetTitleHighlight(font, back, IsCellSelected(ACol, ARow), 1, 0);
  c->Brush()->SetColor(back);
  c->FillRect(r);
  TRect captionRect = textRect;
  captionRect.Left += imageMargin;
  if (pressOffset) OffsetRect(captionRect, pressOffset, pressOffset);
  // Vertical titles, multi-line or sized titles centred and wrapped, and plain titles top-aligned
  // on one line.
  if (title->Orientation() == tohVertical) {
    WriteCellTextVertEh(c, captionRect, false, Inset, Inset, caption, title->Alignment(), tlCenter, false);
  } else if (FUseMultiTitle || FTitleHeight != 0 || FTitleLines != 0) {
    WriteCellText(c, captionRect, false, Inset, Inset, caption, title->Alignment(), tlCenter, true,
                  title->EndEllipsis(), 0, 0, false);
  } else {
    WriteCellText(c, captionRect, false, Inset, Inset, caption, title->Alignment(), tlTop, false,
                  title->EndEllipsis(), 0, 0, false);
  }
  // The image is placed in the text area without the image margin, at the title's alignment, moved
  // like the caption when pressed.
  if (imageMargin > 0)
    DrawImageEh(FTitleImages, nullptr, c, textRect, title->Alignment(), Inset + pressOffset, title->ImageIndex());
  if (drawMarker) {
    TCustomImageList* markers = DBGridEhSortMarkerImages();
    // The marker starts where the shrunken text area ends; down markers use image 0, every other
    // marker image 1.
    int x = textRect.Right + pressOffset;
    if (markers) {
      const int y = (r.Top + r.Bottom - markers->Height()) / 2 + pressOffset;
      markers->Draw(c, x, y, marker == smDownEh ? 0 : 1, true);
    }
    if (drawIndex) {
      if (TFont* f = SortIndexFont()) {
        const TColor color = font->Color();
        font->Assign(f);
        // The sort index font keeps the highlighted text colour so the number stays readable on
        // the highlight.
        if (highlighted) font->SetColor(color);
      }
      c->Brush()->SetStyle(bsClear);
      const int y = (r.Top + r.Bottom - c->TextHeight(indexText)) / 2 + pressOffset;
      c->TextOut(x + SortMarkerWidth, y, indexText);
      c->Brush()->SetStyle(bsSolid);
    }
  }
  // Under the themed fixed look the theme draws the edges, so no frame is added; a pressed title
  // gets a sunken frame.
  if (framed && !ThemedFixedLook()) Paint3DFrame(c, cell, pressed, FFlat);
  // Merged header cells are drawn only when the leaf has a parent other than the root.
  if (leaf && leaf->Parent && leaf->Parent->Parent) DrawTitleNode(leaf, ACol, cell, AState);
}

void TCustomDBGridEh::DrawTitleNode(THeadTreeNode* Node, int /*ACol*/, TRect LeafRect, TGridDrawState /*AState*/) {
  TCanvas* c = Canvas();
  const int line = FOptions.Contains(dgColLines) ? 1 : 0;
  TRect below = LeafRect;  // the node drawn last, whose parent comes next
  // The walk goes from the leaf up to the root's children, placing each header on top of the one
  // placed before.
  for (THeadTreeNode* child = Node; child->Parent && child->Parent->Parent; child = child->Parent) {
    THeadTreeNode* node = child->Parent;
    // The parent begins at its first child: left of this child by the siblings before it.
    int left = below.Left;
    // With the child at left 200 after siblings 80 and 60 wide and column lines on, the parent
    // starts at 200 - 81 - 61 = 58.
    for (THeadTreeNode* s = node->FirstChild; s != child; s = s->NextSibling)
      left -= (s->Width > 0 ? s->Width : 0) + line;
    // Header height comes from the node; its width is the node's full width across its children.
    TRect r = Rect(left, below.Top - node->Height, left + node->Width, below.Top);
    below = r;
    // A header shared by several columns is painted once per pass; the placement above still runs
    // so higher headers line up.
    if (node->Drawn) continue;
    node->Drawn = true;
    TFont* font = c->Font();
    font->Assign(FTitleFont.get());
    TColor back = FColumnDefValues->Title()->Color();
    c->Brush()->SetColor(back);
    TRect fill = r;
    // With row lines the header's last pixel row becomes the line under it.
    if (FOptions.Contains(dgRowLines)) --fill.Bottom;
    c->FillRect(fill);
    if (FOptions.Contains(dgRowLines)) {
      c->Brush()->SetColor(FFlat ? clGray : clBlack);
      c->FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
    }
    TRect text = fill;
    const bool framed = FOptionsEh.Contains(dghFixed3D);
    if (framed) InflateRect(text, -1, -1);
    WriteCellText(c, text, false, framed ? 1 : 2, framed ? 1 : 2, node->Text, taCenter, tlCenter, true, false, 0, 0,
                  false);
    if (framed && !ThemedFixedLook()) Paint3DFrame(c, fill, false, FFlat);
  }
}

AnsiString TCustomDBGridEh::CellTextFor(TColumnEh* Column, int ARow, int DataCol, TGridDrawState AState,
                                        TFont* Font, TColor& Background, TAlignment& Alignment, int& ImageIndex,
                                        TCheckBoxState& CheckboxState) {
  // The shared cell parameters are filled with the column's defaults, then the grid's
  // GetCellParams and the column's own handler may change them, and the results are copied back
  // out.
  TColCellParamsEh* p = FColCellParams.get();
  p->SetCol(DataToRawColumn(DataCol));
  p->SetRow(ARow);
  p->SetState(AState);
  p->SetFont(Font);
  p->SetAlignment(Column->Alignment());
  p->SetBackground(Background);
  p->SetText(Column->DisplayText());
  p->SetImageIndex(Column->GetImageIndex());
  p->SetCheckboxState(Column->CheckboxState());
  p->SetReadOnly(Column->ReadOnly());
  TColor back = p->Background();
  GetCellParams(Column, p->Font(), back, AState);
  p->SetBackground(back);
  Column->GetCellParams(false, p);
  // The caller's font takes whatever the handlers set, so the cell is drawn in it.
  Font->Assign(p->Font());
  Background = p->Background();
  Alignment = p->Alignment();
  ImageIndex = p->ImageIndex();
  CheckboxState = p->CheckboxState();
  return p->Text();
}

void TCustomDBGridEh::DrawDataRowCell(int /*ACol*/, int ARow, int DataCol, int DataRow, TRect ARect,
                                      TGridDrawState AState, int Inset) {
  TCanvas* c = Canvas();
  TColumnEh* column = FColumns->Items(DataCol);
  TDataSet* ds = FDataLink->DataSet();
  // The current-record test is made before the active record is moved.
  const bool currentRow = IsActiveRecordRow(ARow);
  // The record under this row is made active for reading its values; the guard restores the active
  // record on every way out.
  SetActiveRecordForRow(ARow);
  struct TRestore {
    TCustomDBGridEh* G;
    ~TRestore() { G->RestoreActiveRecord(); }
  } restore{this};

  TColor back = column->Color();
  // Alternating row colours apply only to columns left at the grid colour and only when the sum
  // list is sequenced; record number 3 takes the odd colour, 4 the even one.
  if (back == Color() && ds && FSumList->IsSequenced()) {
    // In virtual records mode the number is the data row plus one; otherwise the sum list gives
    // it, and numbers below 1 keep the column colour.
    const int recNo = VirtualRecordsMode() ? DataRow + 1 : FSumList->GetRecNo();
    if (recNo > 0) back = recNo % 2 == 1 ? OddRowColor() : EvenRowColor();
  }
  TRect textRect = ARect;
  TRect buttons;
  if (column->AlwaysShowEditButton()) {
    const int w = column->EditButtonsWidth();
    // Buttons shown always take the right part of the cell, never more than the whole cell.
    buttons = Rect(std::max(textRect.Left, textRect.Right - w), textRect.Top, textRect.Right, textRect.Bottom);
    textRect.Right = buttons.Left;
  }
  TFont* font = c->Font();
  font->Assign(column->Font());
  TAlignment alignment = taLeftJustify;
  int imageIndex = -1;
  TCheckBoxState check = cbUnchecked;
  TGridDrawState state = AState;
  AnsiString text = CellTextFor(column, ARow, DataCol, state, font, back, alignment, imageIndex, check);
  // Highlighting runs after the cell handlers, so a highlight overrides the colours they chose.
  IsCellHighlighted(DataCol, DataRow, font, back, state);

  // Equal texts in a row of records show once, in the first of them.
  bool duplicateHidden = false;
  // The record above is read with throwaway font and colours so the cell's own values stay
  // untouched, then the active record goes back to this row.
  if (column->HideDuplicates() && DataRow > 0) {
    FDataLink->SetActiveRecord(DataRow - 1);
    TFont probeFont;
    TColor probeBack = back;
    TAlignment probeAlign = alignment;
    int probeImage = -1;
    TCheckBoxState probeCheck = check;
    const AnsiString above =
        CellTextFor(column, ARow - 1, DataCol, AState, &probeFont, probeBack, probeAlign, probeImage, probeCheck);
    FDataLink->SetActiveRecord(DataRow);
    // A match blanks both text and image; the check box, if any, is still drawn.
    if (above == text) {
      text.clear();
      imageIndex = -1;
      duplicateHidden = true;
    }
  }

  c->Brush()->SetColor(back);
  const TColumnCellKindEh kind = column->GetColumnType();
  if (DefaultDrawing() && textRect.Width() > 0) {
    TRect t = textRect;
    if (IsRowCheckColumn(column)) {
      // The record's check box first, then one pixel before what the cell shows.
      DrawRowCheckBox(c, t, back);
      // The record check box takes its width plus one pixel, and the gap between its box and the
      // content is filled with the cell colour.
      t.Left = std::min(t.Right, t.Left + FRowCheckBoxWidth + 1);
      c->Brush()->SetColor(back);
      c->FillRect(Rect(RowCheckRect(textRect).Right, t.Top, t.Left, t.Bottom));
    }
    if (column->ImageList() && column->ShowImageAndText()) {
      // The image box is the image width plus 4 pixels, filled with the column colour unless the
      // image is transparent.
      TRect box = Rect(t.Left, t.Top, std::min(t.Right, t.Left + column->ImageList()->Width() + 4), t.Bottom);
      if (!column->TranparanceImage()) {
        c->Brush()->SetColor(column->Color());
        c->FillRect(box);
        c->Brush()->SetColor(back);
      }
      if (imageIndex >= 0) DrawImageEh(column->ImageList(), nullptr, c, box, taCenter, 0, imageIndex);
      t.Left = box.Right + 1;
    }
    // The tree area is drawn only in virtual records mode, in the first visible column.
    const int tree = VirtualRecordsMode() && FVisibleColumns->Count() > 0 && FVisibleColumns->Items(0) == column
                         ? TreeIndent()
                         : 0;
    if (tree > 0) {
      TRect treeRect = Rect(t.Left, t.Top, std::min(t.Right, t.Left + tree), t.Bottom);
      DrawTreeArea(c, treeRect);
      c->Brush()->SetColor(back);
      t.Left = treeRect.Right;
    }
    switch (kind) {
      case cckImages:
        c->FillRect(t);
        if (column->ImageList() && imageIndex >= 0)
          DrawImageEh(column->ImageList(), nullptr, c, t, taCenter, 0, imageIndex);
        break;
      case cckCheckBox:
        DrawCheckBoxCell(t, check);
        break;
      default:
        WriteCellText(c, t, true, Inset, Inset, text, alignment, column->Layout(),
                      column->WordWrap() && FAllowWordWrap, column->EndEllipsis(), 0, 0, false);
        break;
    }
  }
  // Edit buttons are drawn only when the reserved part has a width.
  if (DefaultDrawing() && buttons.Width() > 0) DrawEditButtons(column, buttons);

  // A required field left empty in a record being edited: a red dotted line under the cell.
  TField* field = column->Field();
  if (column->HighlightRequired() && currentRow && field && field->Required() && field->IsNull() &&
      ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
    bool draw = true;
    // The column event can cancel the required-field line for this text.
    if (column->OnCheckDrawRequiredState) column->OnCheckDrawRequiredState(column, text, draw);
    if (draw) {
      TPen* pen = c->Pen();
      // The pen colour and style are restored so later drawing on the shared canvas is unchanged.
      const TColor savedColor = pen->Color();
      const TPenStyle savedStyle = pen->Style();
      pen->SetColor(static_cast<TColor>(255));
      pen->SetStyle(psDot);
      c->MoveTo(ARect.Left + 2, ARect.Bottom - 1);
      c->LineTo(ARect.Right - 3, ARect.Bottom - 1);
      pen->SetColor(savedColor);
      pen->SetStyle(savedStyle);
    }
  }
  // DrawDataCell is called only for default columns; DrawColumnCell always runs, after the default
  // painting, so its handlers draw on top.
  if (!FColumns->IsCustomized()) DrawDataCell(ARect, field, state);
  DrawColumnCell(ARect, DataCol, column, state);

  // The matched beginning of the search text, painted over in the search colours.
  if (FInIncSearch && state.Contains(gdSelected) && currentRow && DataToRawColumn(DataCol) == Col() &&
      !FIncSearchText.empty() &&
      (FOptions.Contains(dgAlwaysShowSelection) ||
       (Focused() && !ComponentState().Contains(csDesigning) && FLayoutLock == 0 && IsGridActiveControl()))) {
    // The painted part is the start of the cell text, as long as the search text but no longer
    // than the cell text.
    const AnsiString shown = text.substr(0, std::min(text.size(), FIncSearchText.size()));
    TRect t = textRect;
    InflateRect(t, -Inset, -Inset);
    const int width = c->TextWidth(shown);
    // The painted part starts where aligned text starts: centred 40-pixel text in 0..100 starts at
    // 30, and a 12-pixel match spans 30..42.
    if (alignment == taRightJustify)
      t.Left = std::max(t.Left, t.Right - c->TextWidth(text) - 1);
    else if (alignment == taCenter)
      t.Left = std::max(t.Left, (t.Left + t.Right - c->TextWidth(text)) / 2);
    t.Right = std::min(t.Right, t.Left + width);
    c->Brush()->SetColor(DBGridEhIncSearchBackColor());
    c->Font()->SetColor(DBGridEhIncSearchFontColor());
    c->FillRect(t);
    c->Brush()->SetStyle(bsClear);
    c->TextRect(t, t.Left, t.Top, shown);
    c->Brush()->SetStyle(bsSolid);
  }
  // Hidden duplicates run together: the line under the cell takes the cell's colour.
  if (duplicateHidden && FOptions.Contains(dgRowLines)) {
    c->Brush()->SetColor(column->Color());
    c->FillRect(Rect(ARect.Left, ARect.Top - GridLineWidth(), ARect.Right, ARect.Top));
  }
}

void TCustomDBGridEh::DrawFooterCell(int ACol, int ARow, int DataCol, int FooterRow, TRect ARect,
                                     TGridDrawState AState, int Inset) {
  TCanvas* c = Canvas();
  TColumnEh* column = FColumns->Items(DataCol);
  // Footer row numbers start at 1 here, so FooterRow - 1 is the footer index; a column without
  // that footer uses the grid's footer font and colour.
  TColumnFooterEh* footer = column->UsedFooter(FooterRow - 1);
  TFont* font = c->Font();
  font->Assign(footer ? footer->Font() : FFooterFont.get());
  TColor back = footer ? footer->Color() : FFooterColor;
  TAlignment alignment = footer ? footer->Alignment() : taLeftJustify;
  const bool wrap = footer && footer->WordWrap() && FAllowWordWrap;
  if (DefaultDrawing()) {
    AnsiString text = FooterValueText(FooterRow - 1, DataCol);
    // Footer params may change the text, font, colour and alignment before the highlight is
    // applied.
    GetFooterParams(DataCol, FooterRow - 1, column, font, back, alignment, AState, text);
    GetTitleHighlight(font, back, IsCellSelected(ACol, ARow), 1, 4);
    c->Brush()->SetColor(back);
    WriteCellText(c, ARect, true, Inset, Inset, text, alignment, tlCenter, wrap, false, 0, 0, false);
  } else {
    c->Brush()->SetColor(back);
  }
  if (OnDrawFooterCell) OnDrawFooterCell(this, DataCol, FooterRow - 1, column, ARect, AState);
  // The focus rect appears only on the focused footer cell of an active, focused grid outside
  // design time and not in row-select mode.
  if (DefaultDrawing() && AState.Contains(gdFocused) && Focused() && !ComponentState().Contains(csDesigning) &&
      FLayoutLock == 0 && !FOptions.Contains(dgRowSelect) && IsGridActiveControl() && FDataLink->Active())
    c->DrawFocusRect(ARect);
}

void TCustomDBGridEh::WriteCellText(TCanvas* ACanvas, TRect ARect, bool FillRect, int DX, int DY,
                                    const AnsiString& Text, TAlignment Alignment, TTextLayout Layout, bool MultyL,
                                    bool EndEllipsis, int LeftMarg, int RightMarg, bool RightToLeft) {
  WriteCellTextEh(ACanvas, ARect, FillRect, DX, DY, Text, Alignment, Layout, MultyL, EndEllipsis, LeftMarg,
                  RightMarg, RightToLeft);
}

TSize TCustomDBGridEh::VerticalTextSize(TCanvas* ACanvas, const AnsiString& Text) {
  const TSize s = ACanvas->TextExtent(Text);
  // Width and height swap for text turned on its side: text 50 wide and 13 high takes 13 by 50.
  return TSize{s.cy, s.cx};
}

void TCustomDBGridEh::GetTitleTextMargins(int ACol, int /*ARow*/, int& LeftMargin, int& RightMargin,
                                          int& ImageWidth) {
  // Both margins start at 2 pixels; columns outside the column list keep them and no image width.
  LeftMargin = 2;
  RightMargin = 2;
  ImageWidth = 0;
  const int dataCol = RawToDataColumn(ACol);
  if (dataCol < 0 || dataCol >= FColumns->Count()) return;
  TColumnTitleEh* title = FColumns->Items(dataCol)->Title();
  if (FTitleImages && title->ImageIndex() >= 0) ImageWidth = FTitleImages->Width();
  // A sort marker widens the right margin to 18.
  if (title->SortMarker() != smNoneEh) RightMargin += SortMarkerWidth;
}
