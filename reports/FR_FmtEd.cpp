/*
 * Implements the format dialog and the packing it writes back. Activate fills the category list,
 * selects the category and kind stored in Format, and ShowFields enables either the decimals and
 * separator fields or the pattern field. Clicking a category refills the kinds through FillKinds,
 * whose FKinds maps each listed row to its kind number. On OK, DoClose packs the choice into
 * Format through frPackFormat.
 */
#include "reports/FR_FmtEd.h"

#include <algorithm>

#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "reports/FR_Locale.h"
#include "reports/FR_Utils.h"

namespace {

// These match fcNumber and the custom kind of FR_Format.h; ShowFields compares the category row
// and the row's FKinds entry with them.
constexpr int kNumber = 1;
constexpr int kCustom = 4;

// The table's text when it has one, else the designed one.
AnsiString TextOr(int id, const char* designed) {
  const AnsiString s = frLoadStr(id);
  return s.empty() ? AnsiString(designed) : s;
}

}  // namespace

int frPackFormat(int Category, int Kind, const AnsiString& Decimals, const AnsiString& Separator) {
  // A typed "300" becomes 255 and a negative number 0, so the value stays in its byte; text that
  // is no number counts as 0. Example: category 1, kind 1, "2", "." gives
  // (1<<24)+(1<<16)+(2<<8)+46 = 16843310.
  const int decimals = std::clamp(StrToIntDef(Trim(Decimals), 0), 0, 255);
  // Going through unsigned char keeps a character above 127 in the low byte instead of spreading a
  // sign into the higher bits.
  const int separator = static_cast<unsigned char>(Separator.empty() ? ',' : Separator[0]);
  return ((Category & 0xFF) << 24) + ((Kind & 0xFF) << 16) + (decimals << 8) + separator;
}

TfrFmtForm::TfrFmtForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("frFmtForm");
  SetBorderStyle(bsDialog);
  SetBorderIcons({biSystemMenu, biHelp});
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(352, 210);
  CatLB = new TListBox(this);
  CatLB->SetName("CatLB");
  CatLB->SetParent(this);
  CatLB->SetBounds(8, 8, 105, 121);
  CatLB->OnClick = [this](TObject*) { CategoryChosen(); };
  TypeLB = new TListBox(this);
  TypeLB->SetName("TypeLB");
  TypeLB->SetParent(this);
  TypeLB->SetBounds(120, 8, 225, 121);
  TypeLB->OnClick = [this](TObject*) { ShowFields(); };
  auto label = [this](const char* name, int x, int y) {
    auto* l = new TLabel(this);
    l->SetName(name);
    l->SetParent(this);
    l->SetLeft(x);
    l->SetTop(y);
    return l;
  };
  auto edit = [this](const char* name, int x, int y, int w) {
    auto* e = new TEdit(this);
    e->SetName(name);
    e->SetParent(this);
    e->SetBounds(x, y, w, 21);
    return e;
  };
  Label1 = label("Label1", 8, 140);
  DecEdit = edit("DecEdit", 96, 136, 33);
  DecEdit->SetText("0");
  Label2 = label("Label2", 144, 140);
  SplEdit = edit("SplEdit", 232, 136, 21);
  SplEdit->SetMaxLength(1);
  SplEdit->OnEnter = [this](TObject*) { SplEdit->SelectAll(); };
  Label3 = label("Label3", 8, 140);
  FormatEdit = edit("FormatEdit", 96, 136, 249);
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetBounds(188, 176, 75, 25);
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  Button2 = new TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetBounds(270, 176, 75, 25);
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  // The designed captions stay where the engine's table has no text for them.
  SetCaption(TextOr(frRes_FmtCaption, "Variable formatting"));
  Label1->SetCaption(TextOr(frRes_FmtCaption + 2, "Decimal digits"));
  Label2->SetCaption(TextOr(frRes_FmtCaption + 3, "Frac delimiter"));
  Label3->SetCaption(TextOr(frRes_FmtCaption + 4, "Format"));
  Button1->SetCaption(frLoadStr(frRes_OK));
  Button2->SetCaption(frLoadStr(frRes_Cancel));
}

// Each category owns five consecutive table entries from frRes_FmtKinds + Category*5. A kind with
// empty text gets no row, so a row index can differ from its kind number, and FKinds records the
// kind of each row in order.
void TfrFmtForm::FillKinds(int Category) {
  TypeLB->Items()->Clear();
  FKinds.clear();
  for (int k = 0; k < 5; ++k) {
    const AnsiString text = frLoadStr(frRes_FmtKinds + Category * 5 + k);
    if (text.empty()) continue;
    TypeLB->Items()->Add(text);
    FKinds.push_back(k);
  }
}

void TfrFmtForm::Activate() {
  TForm::Activate();
  CatLB->Items()->Clear();
  for (int c = 0; c < 5; ++c) CatLB->Items()->Add(frLoadStr(frRes_FmtCategories + c));
  // Only four bits are read and kept within 0 to 4, so any stored category selects one of the five
  // listed rows.
  const int category = std::clamp((Format >> 24) & 0x0F, 0, 4);
  CatLB->SetItemIndex(category);
  FillKinds(category);
  const int kind = (Format >> 16) & 0xFF;
  const auto it = std::find(FKinds.begin(), FKinds.end(), kind);
  // A stored kind that has no listed row falls back to the first row.
  TypeLB->SetItemIndex(it == FKinds.end() ? 0 : static_cast<int>(it - FKinds.begin()));
  ShowFields();
}

void TfrFmtForm::CategoryChosen() {
  // ItemIndex is -1 when nothing is selected; max turns that into category 0.
  FillKinds(std::max(0, CatLB->ItemIndex()));
  TypeLB->SetItemIndex(0);
  ShowFields();
}

void TfrFmtForm::ShowFields() {
  const bool number = CatLB->ItemIndex() == kNumber;
  SetControlsEnabled({Label1, DecEdit, Label2, SplEdit}, number);
  if (number) {
    // The fields are filled from Format on every call. A separator byte of 0 shows as an empty
    // field, which frPackFormat later reads as ",".
    DecEdit->SetText(IntToStr((Format >> 8) & 0xFF));
    const char separator = static_cast<char>(Format & 0xFF);
    SplEdit->SetText(separator ? AnsiString(1, separator) : AnsiString());
  } else {
    DecEdit->SetText("");
    SplEdit->SetText("");
  }
  const int row = TypeLB->ItemIndex();
  // The row is checked against FKinds because TypeLB can have no selection (-1) or, for a category
  // without kind texts, no rows at all.
  const bool custom = row >= 0 && row < static_cast<int>(FKinds.size()) && FKinds[static_cast<std::size_t>(row)] == kCustom;
  SetControlsEnabled({Label3, FormatEdit}, custom);
  FormatEdit->SetText(custom ? FormatPattern : AnsiString());
  // The decimals and the pattern share their place: the one in use shows.
  Label1->SetVisible(!custom);
  DecEdit->SetVisible(!custom);
  Label2->SetVisible(!custom);
  SplEdit->SetVisible(!custom);
  Label3->SetVisible(custom);
  FormatEdit->SetVisible(custom);
}

void TfrFmtForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // A dialog closed any other way leaves Format and FormatPattern as the caller set them.
  if (ModalResult() != mrOk) return;
  const int category = std::max(0, CatLB->ItemIndex());
  const int row = TypeLB->ItemIndex();
  const int kind = row >= 0 && row < static_cast<int>(FKinds.size()) ? FKinds[static_cast<std::size_t>(row)] : 0;
  Format = frPackFormat(category, kind, DecEdit->Text(), SplEdit->Text());
  // FormatEdit is enabled only for a custom kind, so with another kind the earlier pattern text is
  // kept while Format changes.
  if (FormatEdit->Enabled()) FormatPattern = FormatEdit->Text();
}
