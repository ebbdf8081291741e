/*
 * Searches a grid's displayed cells for a text and hosts the single reused dialog that drives that
 * search. TDBGridEhFindSearchEh walks the data set cell by cell, through the columns of one record
 * and then to the next or prior record, and keeps its place between presses through FColumnIndex
 * and FFirstSearch. The form reads its controls into a TDBGridEhFindSettingsEh, rebuilds the
 * search columns when the column choice changes and calls Restart when the text, column or
 * direction changes. ExecuteDBGridEhFindDialog creates the dialog once in GFindDlg, loads it for a
 * grid and shows it modally or on top.
 */
#include "grid/DBGridEhFindDlgs.h"

#include <algorithm>

#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/WinApi.h"

namespace {
// The one dialog shared by every grid; the dialog's destructor clears it so that the next call
// makes a new one.
TDBGridEhFindDlg* GFindDlg = nullptr;

// The last item of cbFindIn; it has no column object, so cbFindInChange reads picking it as
// searching every listed column.
const char* const kAllColumns = "<All>";
}  // namespace

// ---- The search -------------------------------------------------------------------------------------

TDBGridEhFindSearchEh::TDBGridEhFindSearchEh() : FFindColumns(std::make_unique<TColumnsEhList>()) {}
TDBGridEhFindSearchEh::~TDBGridEhFindSearchEh() = default;

void TDBGridEhFindSearchEh::Restart(TDBGridEhFindDirectionEh Direction) {
  // The next Find tests the cell it starts on instead of stepping past it.
  FFirstSearch = true;
  // Going up, the walk starts at the record's last search column, because Advance goes backward
  // through the columns.
  FColumnIndex = Direction == fdUpEh ? FFindColumns->Count() - 1 : 0;
}

AnsiString TDBGridEhFindSearchEh::CellText(TColumnEh* Column, bool UseFormat) {
  if (!Column) return {};
  if (UseFormat) return Column->DisplayText();
  TField* field = Column->Field();
  return field ? field->AsString() : AnsiString();
}

bool TDBGridEhFindSearchEh::DecimalMarksAlike(TColumnEh* Column) {
  TField* field = Column ? Column->Field() : nullptr;
  // True only for TFloatField and TBCDField columns; a null column or any other field gives false.
  return dynamic_cast<TFloatField*>(field) || dynamic_cast<TBCDField*>(field);
}

bool TDBGridEhFindSearchEh::TextMatches(const AnsiString& Cell, const TDBGridEhFindSettingsEh& Settings,
                                        bool DecimalMarksAlike) {
  AnsiString cell = Cell, text = Settings.Text;
  if (DecimalMarksAlike) {
    // Both sides are changed, so "12,5" typed against a cell showing "12.5" compares "12.5" with
    // "12.5".
    for (AnsiString* s : {&cell, &text})
      std::replace(s->begin(), s->end(), ',', '.');
  }
  if (!Settings.CaseSensitive) {
    cell = AnsiUpperCase(cell);
    text = AnsiUpperCase(text);
  }
  switch (Settings.Match) {
    case fmAnyPartEh:
      return Pos(text, cell) > 0;
    case fmWholeCellEh:
      return cell == text;
    case fmCellStartEh:
      // A text longer than the cell compares the whole cell against the longer text, which never
      // matches.
      return cell.compare(0, text.size(), text) == 0;
  }
  return false;
}

bool TDBGridEhFindSearchEh::Advance(TDataSet* DataSet, bool Forward) {
  const int last = FFindColumns->Count() - 1;
  if (Forward) {
    // Past the last search column the record moves on. Next on the last record sets Eof, which
    // ends the walk.
    if (FColumnIndex >= last) {
      DataSet->Next();
      FColumnIndex = 0;
      return DataSet->Eof();
    }
    ++FColumnIndex;
    return false;
  }
  // Mirrors the forward case: Prior on the first record sets Bof, and the column index wraps to
  // the last search column.
  if (FColumnIndex < 1) {
    DataSet->Prior();
    FColumnIndex = last;
    return DataSet->Bof();
  }
  --FColumnIndex;
  return false;
}

TDBGridEhFindResultEh TDBGridEhFindSearchEh::Find(const TDBGridEhFindSettingsEh& Settings, bool Reverse) {
  // An empty text would match every cell from its start and no cell anywhere else: nothing.
  if (Settings.Text.empty()) return frNothingEh;
  // Reverse flips the direction the settings give, and "Все" counts as downward. Up with Ctrl held
  // walks forward; down with Ctrl held walks backward.
  const bool forward = (Settings.Direction != fdUpEh) != Reverse;
  TDataSource* source = FGrid ? FGrid->DataSource() : nullptr;
  TDataSet* ds = source ? source->DataSet() : nullptr;
  if (!ds || !ds->Active() || ds->IsEmpty() || FFindColumns->Count() == 0) return frNothingEh;
  // Covers the -1 that ExecuteDBGridEhFindDialog stores when Restart has not run since.
  if (FColumnIndex < 0 || FColumnIndex >= FFindColumns->Count())
    FColumnIndex = forward ? 0 : FFindColumns->Count() - 1;

  bool found = false;
  // The walk moves the record many times, and disabling controls stops the grid from following
  // each move. The catch block turns them back on before it rethrows.
  ds->DisableControls();
  try {
    FGrid->SaveBookmark();
    // Only the first "Все" search begins at the top. Later presses go on from the last match.
    if (Settings.Direction == fdAllEh && FFirstSearch) ds->First();
    // The stop test follows each record move: a first search tests the cell it starts on.
    bool pastEnd = false;
    // A search after a match steps one cell on first, so the same cell is not found again.
    if (!FFirstSearch) pastEnd = Advance(ds, forward);
    while (!pastEnd) {
      TColumnEh* column = FFindColumns->Items(FColumnIndex);
      if (TextMatches(CellText(column, Settings.UseFormat), Settings, DecimalMarksAlike(column))) {
        // The matching cell becomes current whatever the case setting, so that it shows.
        if (column && column->Grid() == FGrid) FGrid->SetSelectedIndex(column->Index());
        FFirstSearch = false;
        found = true;
        break;
      }
      pastEnd = Advance(ds, forward);
    }
    // With no match the grid returns to the record it stood on when the search began.
    if (!found) FGrid->RestoreBookmark();
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  return found ? frFoundEh : frNotFoundEh;
}

// ---- The form -----------------------------------------------------------------------------------------

namespace {
// These helpers build the form's controls at fixed sizes, with the form as both owner and parent.
TLabel* NewLabel(TForm* form, const char* name, const AnsiString& caption, int left, int top) {
  auto* l = new TLabel(form);
  l->SetName(name);
  l->SetParent(form);
  l->SetBounds(left, top, 80, 13);
  l->SetCaption(caption);
  return l;
}

TDBComboBoxEh* NewCombo(TForm* form, const char* name, int left, int top, int width) {
  auto* c = new TDBComboBoxEh(form);
  c->SetName(name);
  c->SetParent(form);
  c->SetBounds(left, top, width, 21);
  return c;
}

TDBCheckBoxEh* NewCheck(TForm* form, const char* name, const AnsiString& caption, int left, int top,
                        bool checked) {
  auto* c = new TDBCheckBoxEh(form);
  c->SetName(name);
  c->SetParent(form);
  c->SetBounds(left, top, 160, 17);
  c->SetCaption(caption);
  c->SetState(checked ? cbChecked : cbUnchecked);
  return c;
}

TButton* NewButton(TForm* form, const char* name, const AnsiString& caption, int left, int top) {
  auto* b = new TButton(form);
  b->SetName(name);
  b->SetParent(form);
  b->SetBounds(left, top, 90, 25);
  b->SetCaption(caption);
  return b;
}
}  // namespace

TDBGridEhFindDlg::TDBGridEhFindDlg(TComponent* AOwner) : TForm(AOwner) {
  SetName("DBGridEhFindDlg");
  SetCaption("Поиск"_a);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // Key preview lets FormKeyDown see Enter and Escape before the focused control does.
  SetKeyPreview(true);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(372, 152);
  OnKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };

  cbText = NewCombo(this, "cbText", 80, 8, 186);
  cbText->DropDownBox()->SetRows(17);
  cbText->DropDownBox()->SetSizable(true);
  cbText->OnChange = [this](TObject* Sender) { cbTextChange(Sender); };
  bFind = NewButton(this, "bFind", "На&йти далее"_a, 274, 6);
  bFind->OnClick = [this](TObject* Sender) { bFindClick(Sender); };
  bCancel = NewButton(this, "bCancel", "Закрыть"_a, 274, 36);
  bCancel->SetCancel(true);
  bCancel->SetModalResult(mrCancel);
  bCancel->OnClick = [this](TObject* Sender) { bCancelClick(Sender); };
  Label1 = NewLabel(this, "Label1", "&Образец:"_a, 8, 12);
  Label1->SetFocusControl(cbText);
  cbFindIn = NewCombo(this, "cbFindIn", 80, 36, 186);
  cbFindIn->DropDownBox()->SetRows(17);
  cbFindIn->DropDownBox()->SetSizable(true);
  cbFindIn->OnChange = [this](TObject* Sender) { cbFindInChange(Sender); };
  Label2 = NewLabel(this, "Label2", "&Поиск в:"_a, 8, 40);
  Label2->SetFocusControl(cbFindIn);
  cbMatchinType = NewCombo(this, "cbMatchinType", 80, 64, 186);
  cbMatchinType->Items()->Add("С любой части поля"_a);
  cbMatchinType->Items()->Add("Поля целиком"_a);
  cbMatchinType->Items()->Add("С начала поля"_a);
  cbMatchinType->SetText("С любой части поля"_a);
  cbMatchType = NewLabel(this, "cbMatchType", "&Совпадение:"_a, 8, 68);
  cbMatchType->SetFocusControl(cbMatchinType);
  cbFindDirection = NewCombo(this, "cbFindDirection", 80, 92, 186);
  cbFindDirection->Items()->Add("Вверх"_a);
  cbFindDirection->Items()->Add("Вниз"_a);
  cbFindDirection->Items()->Add("Все"_a);
  cbFindDirection->SetText("Все"_a);
  // The direction combo also restarts the search. Match type and the two check boxes are read at
  // each press without a restart.
  cbFindDirection->OnChange = [this](TObject* Sender) { cbTextChange(Sender); };
  Label3 = NewLabel(this, "Label3", "Прос&мотр:"_a, 8, 96);
  Label3->SetFocusControl(cbFindDirection);
  cbCharCase = NewCheck(this, "cbCharCase", "С учетом ре&гистра"_a, 8, 126, false);
  cbUseFormat = NewCheck(this, "cbUseFormat", "С у&четом формата"_a, 176, 126, true);
  SetActiveControl(cbText);
}

TDBGridEhFindDlg::~TDBGridEhFindDlg() {
  // Clears the shared pointer only if it still points at this dialog.
  if (GFindDlg == this) GFindDlg = nullptr;
}

TDBGridEhFindSettingsEh TDBGridEhFindDlg::Settings() const {
  TDBGridEhFindSettingsEh s;
  s.Text = cbText->Text();
  const int match = cbMatchinType->Items()->IndexOf(cbMatchinType->Text());
  // An item index of -1, from text that matches no item, falls to the last branch: any part of the
  // cell, and "Все" for the direction.
  s.Match = match == 1 ? fmWholeCellEh : match == 2 ? fmCellStartEh : fmAnyPartEh;
  const int direction = cbFindDirection->Items()->IndexOf(cbFindDirection->Text());
  s.Direction = direction == 0 ? fdUpEh : direction == 1 ? fdDownEh : fdAllEh;
  s.CaseSensitive = cbCharCase->Checked();
  s.UseFormat = cbUseFormat->Checked();
  return s;
}

void TDBGridEhFindDlg::FillColumnList(TColumnsEhList* Columns) {
  // While the list is rebuilt, FFillingList keeps cbFindInChange from rebuilding the search
  // columns from a half-filled list.
  FFillingList = true;
  try {
    TStrings* items = cbFindIn->Items();
    items->BeginUpdate();
    items->Clear();
    if (Columns) {
      for (int i = 0; i < Columns->Count(); ++i)
        if (TColumnEh* c = Columns->Items(i)) items->AddObject(c->Title()->Caption(), c);
    } else if (TCustomDBGridEh* grid = Grid()) {
      for (int i = 0; i < grid->VisibleColumns()->Count(); ++i) {
        TColumnEh* c = grid->VisibleColumns()->Items(i);
        items->AddObject(c->Title()->Caption(), c);
      }
    }
    items->Add(kAllColumns);
    items->EndUpdate();
    // The key items get the same entries, the columns as objects and "<All>" last.
    cbFindIn->KeyItems()->Assign(items);
  } catch (...) {
    FFillingList = false;
    throw;
  }
  FFillingList = false;
}

void TDBGridEhFindDlg::cbTextChange(TObject*) { FSearch.Restart(Settings().Direction); }

void TDBGridEhFindDlg::cbFindInChange(TObject* Sender) {
  if (FFillingList) return;
  TColumnsEhList* columns = FSearch.FindColumns();
  columns->Clear();
  TStrings* items = cbFindIn->Items();
  const int index = cbFindIn->ItemIndex();
  auto* chosen =
      index >= 0 && index < items->Count() ? dynamic_cast<TColumnEh*>(items->Objects(index)) : nullptr;
  if (chosen) {
    columns->Add(chosen);
  } else {
    // Setting the index here would fire this handler again. The flag stops that inner call.
    if (index < 0 && items->Count() > 0) {
      // Nothing chosen stands for "<All>".
      FFillingList = true;
      cbFindIn->SetItemIndex(items->Count() - 1);
      FFillingList = false;
    }
    for (int i = 0; i < items->Count(); ++i)
      if (auto* c = dynamic_cast<TColumnEh*>(items->Objects(i))) columns->Add(c);
  }
  // Any change of columns restarts the search from the first search column.
  cbTextChange(Sender);
}

void TDBGridEhFindDlg::bFindClick(TObject*) {
  // GetKeyState sets the high bit, which makes the value negative, while Ctrl is held down.
  const bool reverse = GetKeyState(VK_CONTROL) < 0;
  const TDBGridEhFindSettingsEh settings = Settings();
  if (settings.Text.empty()) return;
  // A new text joins the combo's history; a repeated one is not added twice.
  if (cbText->Items()->IndexOf(settings.Text) < 0) cbText->Items()->Add(settings.Text);
  // The message appears only for frNotFoundEh. An empty text or a missing data set gives
  // frNothingEh and shows nothing.
  if (FSearch.Find(settings, reverse) == frNotFoundEh)
    ShowMessage(Format("Строка \"%s\" не найдена."_a, settings.Text));
}

void TDBGridEhFindDlg::bCancelClick(TObject*) { Close(); }

void TDBGridEhFindDlg::FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  if (Key != VK_RETURN && Key != VK_ESCAPE) return;
  // A control that wants the key, such as a combo whose list is dropped down, keeps Enter or
  // Escape for itself.
  if (TWinControl* active = ActiveControl(); active && active->Perform(CM_WANTSPECIALKEY, Key, 0) != 0)
    return;
  (void)Shift;
  if (Key == VK_ESCAPE) {
    // A modal dialog leaves Escape to its Cancel button.
    if (FormState().Contains(fsModal)) return;
    Close();
  } else {
    bFindClick(Sender);
  }
  // Setting Key to 0 consumes the key so the focused control does not act on it again.
  cbText->SetModified(false);
  Key = 0;
}

// ---- Entry ---------------------------------------------------------------------------------------------

void ExecuteDBGridEhFindDialog(TCustomDBGridEh* Grid, const AnsiString& Text, TColumnsEhList* Columns,
                               bool Modal) {
  // The application owns the dialog, so it lives on after the grid that first opened it.
  if (!GFindDlg) GFindDlg = new TDBGridEhFindDlg(Application);
  TDBGridEhFindDlg* dlg = GFindDlg;
  dlg->FSearch.SetGrid(Grid);
  dlg->FSearch.SetColumnIndex(-1);
  dlg->cbText->SetText(Text);
  dlg->FillColumnList(Columns);
  // Choosing the column would fire cbFindInChange against a half-set dialog. The explicit call
  // further down builds the search columns once instead.
  dlg->FFillingList = true;
  TColumnEh* current = Grid ? Grid->CurrentColumn() : nullptr;
  const int index = current ? dlg->cbFindIn->Items()->IndexOfObject(current) : -1;
  // With no current column, or one that is not listed, "<All>" is chosen.
  dlg->cbFindIn->SetItemIndex(index >= 0 ? index : dlg->cbFindIn->Items()->Count() - 1);
  dlg->FFillingList = false;
  dlg->FSearch.SetFirstSearch(true);
  // A dialog that is already showing is closed first, so it can be shown again in the mode asked
  // for.
  if (dlg->Visible()) dlg->Close();
  dlg->SetActiveControl(dlg->cbText);
  dlg->cbFindInChange(dlg->cbFindIn);
  if (Modal) {
    dlg->SetFormStyle(fsNormal);
    dlg->ShowModal();
  } else {
    dlg->SetFormStyle(fsStayOnTop);
    dlg->Show();
  }
}

TDBGridEhFindDlg* DBGridEhFindDlg() { return GFindDlg; }
