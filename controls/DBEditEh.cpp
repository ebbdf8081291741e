/*
 * A data-aware masked edit that shows and writes one field of a data set through a field data
 * link, or, when data independent, a value of its own. The link's events drive it: a data change
 * runs DataChanged, which loads the field's text into the window inside SetTextInternally so that
 * Change does not count it as typing. Before a key, paste, cut or undo can change the text, the
 * edit asks the link to edit. The link's update event then runs UpdateData to write the text back.
 * Text or Value set from code goes through WriteFromCodeEh, which puts the data set into edit,
 * sets the text and writes it at once. An in-place holder, when set, sees messages and keys first
 * and can veto editing.
 */
#include "controls/DBEditEh.h"

#include <cmath>

#include "controls/ToolCtrlsEh.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/DBCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

namespace {
// True only for a non-null field of one of the three string types; DataChanged and ResetMaxLength
// use it to tie MaxLength to the field's size.
bool IsStringField(const TField* f) {
  return f && (f->DataType() == ftString || f->DataType() == ftWideString || f->DataType() == ftFixedChar);
}
}  // namespace

TCustomDBEditEh::TCustomDBEditEh(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  FControlStyle << csReplicatable;
  FControlStyle >> csCaptureMouse;
  // The edit paints over its window: an unfocused right-aligned or centred text, the marker.
  FControlState << csCustomPaint;
  // The link is created and wired before UpdateEditReadOnly at the end, which reads the link's
  // editing state.
  FDataLink.reset(CreateDataLink());
  FDataLink->SetControl(this);
  SetLinkEvents(FDataLink.get());
  FEditButton = CreateEditButton();
  // The single button and the button collection both report their changes to EditButtonsChanged.
  FEditButton->OnInternalChange = [this](TObject*) { EditButtonsChanged(); };
  FEditButtons = CreateEditButtons();
  FEditButtons->OnChanged = [this](TObject*) { EditButtonsChanged(); };
  FEditImage.reset(CreateEditImage());
  FMRUList = std::make_unique<TMRUListEh>(this);
  // The recently-used list shows and hides its drop-down through this callback; a hide closes the
  // list without taking a row.
  FMRUList->OnSetDropDown = [this](bool show) {
    if (show)
      MRUDropDown();
    else
      MRUCloseUp(FMRUList.get(), false);
  };
  UpdateEditReadOnly();
  UpdateImageIndex();
}

TCustomDBEditEh::~TCustomDBEditEh() {
  // The link would call back into a half-destroyed edit while it lets go of its data source.
  SetLinkEvents(nullptr);
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnEditingChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
  FDataLink->OnActiveChange = nullptr;
  FDataLink.reset();
  FMRUList->OnSetDropDown = nullptr;
  FEditButtons->OnChanged = nullptr;
  FEditButton->OnInternalChange = nullptr;
  // The buttons are deleted only after their change events were cleared, so nothing raised while
  // they go reaches EditButtonsChanged.
  delete FEditButtons;
  delete FEditButton;
  // The button controls are the edit's components; their events must not reach it any more.
  for (auto& entry : FButtonControls) {
    entry.Control->OnClick = nullptr;
    entry.Control->OnDown = nullptr;
    entry.Control->OnMouseMove = nullptr;
    entry.Control->OnMouseUp = nullptr;
  }
}

void TCustomDBEditEh::SetLinkEvents(TFieldDataLinkEh* link) {
  if (!link) return;
  // A data change first reloads the text, then refreshes the button controls, which may depend on
  // the new value.
  link->OnDataChange = [this](TObject*) {
    DataChanged();
    UpdateEditButtonControls();
  };
  link->OnEditingChange = [this](TObject*) { EditingChanged(); };
  link->OnUpdateData = [this](TObject*) { UpdateData(); };
  link->OnActiveChange = [this](TObject*) { UpdateButtonsState(); };
}

// The old link's events are cleared before the link is replaced, so it cannot call into the edit
// while it is destroyed; the new link is wired as in the constructor.
void TCustomDBEditEh::RecreateDataLink() {
  if (FDataLink) {
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    FDataLink->OnActiveChange = nullptr;
  }
  FDataLink.reset(CreateDataLink());
  FDataLink->SetControl(this);
  SetLinkEvents(FDataLink.get());
}

// ---- Virtual operations: factories and defaults -------------------------------------------------------

TFieldDataLinkEh* TCustomDBEditEh::CreateDataLink() { return new TFieldDataLinkEh(); }
TEditButtonEh* TCustomDBEditEh::CreateEditButton() { return new TEditButtonEh(this); }

TEditButtonControlEh* TCustomDBEditEh::CreateEditButtonControl() {
  auto* control = new TEditButtonControlEh(this);
  // Replicatable, so the button also shows in copies painted for a grid's rows; the control is a
  // child of the edit.
  control->SetControlStyle(control->ControlStyle() + TControlStyle{csReplicatable});
  control->SetBounds(0, 0, 10, 17);
  control->SetVisible(true);
  control->SetParent(this);
  return control;
}

TEditButtonsEh* TCustomDBEditEh::CreateEditButtons() {
  return new TEditButtonsEh(this, ItemClassOf<TVisibleEditButtonEh>());
}

TEditImageEh* TCustomDBEditEh::CreateEditImage() { return new TEditImageEh(this); }

TMRUListboxEh* TCustomDBEditEh::CreateMRUListbox() {
  auto* list = new TMRUListboxEh(this);
  list->SetCtl3D(false);
  // Sorted, so the recently-used texts appear in order whatever order they were added in.
  list->SetSorted(true);
  list->SetParent(this);
  // A release of the left button closes the list, taking the row when it lies inside.
  list->OnMouseUp = [this, list](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button == mbLeft) MRUCloseUp(list, PtInRect(list->ClientRect(), Point(X, Y)));
  };
  return list;
}

// Ready only when the edit is enabled and the link has data to show.
bool TCustomDBEditEh::DataLinkReady() { return Enabled() && FDataLink->DataAvailable(); }

TAlignment TCustomDBEditEh::DefaultAlignment() const {
  TField* f = Field();
  return f ? f->Alignment() : taLeftJustify;
}

AnsiString TCustomDBEditEh::DefaultEditMask() const {
  TField* f = Field();
  return f ? f->EditMask() : AnsiString();
}

// Chooses the text to paint: the control's name at design time without a field, the field's
// display text with the edit's case for a painted copy, otherwise the window's edit text.
AnsiString TCustomDBEditEh::GetDisplayText() {
  TField* f = Field();
  // At design time without data the control shows its name.
  if (ComponentState().Contains(csDesigning) && !f) return Name();
  // A copy painted for a grid's row shows that row's field, not its own text.
  if (ControlState().Contains(csPaintCopy) && f) {
    AnsiString text = f->DisplayText();
    if (CharCase() == ecUpperCase) text = AnsiUpperCase(text);
    else if (CharCase() == ecLowerCase) text = AnsiLowerCase(text);
    return text;
  }
  return EditText();
}

// The value is the text as a Variant; UpdateImageIndex takes an image index from it when it is a
// number.
Variant TCustomDBEditEh::GetVariantValue() { return Variant(Text()); }

// Without a field, every character is accepted.
bool TCustomDBEditEh::IsValidChar(char Key) {
  TField* f = Field();
  return !f || f->IsValidChar(Key);
}

void TCustomDBEditEh::UpdateButtonsState() {
  ResetMaxLength();
  UpdateEditButtonControls();
}

// ---- Properties ----------------------------------------------------------------------------------

void TCustomDBEditEh::SetDataField(const AnsiString& Value) {
  // A MaxLength taken from the old field's size is dropped before switching, so DataChanged can
  // take the new field's size.
  if (!ComponentState().Contains(csDesigning)) ResetMaxLength();
  FDataLink->SetFieldName(Value);
  UpdateEditButtonControls();
  Invalidate();
}

void TCustomDBEditEh::SetDataSource(TDataSource* Value) {
  // While loading, a fixed data source is kept. The free notification lets Notification clear the
  // source if it is destroyed.
  if (!(FDataLink->DataSourceFixed() && ComponentState().Contains(csLoading)))
    FDataLink->SetDataSource(Value);
  if (Value) FreeNotification(Value);
  DataChanged();
  UpdateEditButtonControls();
  Invalidate();
}

void TCustomDBEditEh::SetReadOnly(bool Value) {
  FReadOnly = Value;
  FDataLink->SetReadOnly(Value);
  UpdateEditReadOnly();
}

// Until SetAlignment is called, the alignment follows the field's (left-justified without a
// field).
TAlignment TCustomDBEditEh::Alignment() const { return FAlignmentExplicit ? FAlignment : DefaultAlignment(); }

void TCustomDBEditEh::SetAlignment(TAlignment Value) {
  if (FAlignmentExplicit && Value == FAlignment) return;
  FAlignment = Value;
  FAlignmentExplicit = true;
  // The window is recreated because CreateParams chooses the ES alignment styles from Alignment().
  RecreateWnd();
}

void TCustomDBEditEh::SetEditMask(const AnsiString& Value) {
  // Once set explicitly, the mask is no longer replaced by the field's mask in DataChanged.
  if (FEditMaskExplicit && Value == EditMask()) return;
  SetTextInternally([&] { TCustomMaskEdit::SetEditMask(Value); });
  FEditMaskExplicit = true;
  // A data-independent edit writes its text to the link under the new mask; a bound edit reloads
  // the field through the new mask.
  if (IsDataIndependent())
    UpdateLinkData();
  else
    DataChanged();
}

void TCustomDBEditEh::SetAlwaysShowBorder(bool Value) {
  if (Value == FAlwaysShowBorder) return;
  FAlwaysShowBorder = Value;
  UpdateBorderState();
}

void TCustomDBEditEh::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  RecreateWnd();
  // Flat changes the border allowance in ComputedHeight, so a fixed height is recomputed.
  UpdateFixedHeight();
}

void TCustomDBEditEh::SetHighlightRequired(bool Value) {
  if (Value == FHighlightRequired) return;
  FHighlightRequired = Value;
  Invalidate();
}

void TCustomDBEditEh::SetImages(TCustomImageList* Value) {
  FEditImage->SetImages(Value);
  // Setting a list shows the image; setting none leaves Visible as it was.
  if (Value) FEditImage->SetVisible(true);
}

void TCustomDBEditEh::SetPasswordChar(char Value) {
  if (Value == PasswordChar()) return;
  TCustomMaskEdit::SetPasswordChar(Value);
  // Recreated because CreateParams makes the window multiline only without a password char.
  RecreateWnd();
}

void TCustomDBEditEh::SetCharCase(TEditCharCase Value) {
  // The case change rewrites the text; inside SetTextInternally it is not taken as typing.
  SetTextInternally([&] { TCustomMaskEdit::SetCharCase(Value); });
}

void TCustomDBEditEh::SetShowHint(bool Value) {
  FShowHint = Value;
  UpdateHintState();
}

void TCustomDBEditEh::SetTooltips(bool Value) {
  FTooltips = Value;
  UpdateHintState();
}

// The hint shows when either the tooltip flag or the edit's own ShowHint is on.
void TCustomDBEditEh::UpdateHintState() { TControl::SetShowHint(FTooltips || FShowHint); }

void TCustomDBEditEh::SetWantReturns(bool Value) {
  if (Value == FWantReturns) return;
  FWantReturns = Value;
  RecreateWnd();
}

void TCustomDBEditEh::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  RecreateWnd();
}

void TCustomDBEditEh::SetAutoSize(bool Value) {
  TCustomMaskEdit::SetAutoSize(Value);
  UpdateFixedHeight();
}

// Text is streamed only for a data-independent edit with some text; a bound edit takes its text
// from the field.
bool TCustomDBEditEh::IsTextStored() { return IsDataIndependent() && !Text().empty(); }

// ---- Reading the value --------------------------------------------------------------------------------

void TCustomDBEditEh::SetTextInternally(const std::function<void()>& action) {
  ++FInternalSetting;
  try {
    action();
  } catch (...) {
    --FInternalSetting;
    throw;
  }
  --FInternalSetting;
}

void TCustomDBEditEh::InternalSetText(const AnsiString& AText) {
  SetTextInternally([&] { TCustomMaskEdit::SetTextImpl(AText); });
}

void TCustomDBEditEh::InternalSetValue(const Variant& AValue) { InternalSetText(VarToStrEh(AValue)); }

// Loads the field into the window. A focused edit whose link can modify shows the field's edit
// text (a memo's whole string). Otherwise it shows the display text. With no field, it shows the
// link's value when data independent, or an empty string, and drops a mask it took from a field.
// Every path ends unmodified.
void TCustomDBEditEh::DataChanged() {
  TField* f = Field();
  AnsiString s;
  if (f) {
    // PaintText places unfocused text by the field's alignment, so a difference from the stored
    // alignment calls for a repaint.
    if (f->Alignment() != FAlignment) Invalidate();
    if (!FEditMaskExplicit && TCustomMaskEdit::EditMask() != f->EditMask())
      SetTextInternally([&] { TCustomMaskEdit::SetEditMask(f->EditMask()); });
    // MaxLength follows the field's size only when it is 0. For example, a string field of size 20
    // gives MaxLength 20; ResetMaxLength turns it back to 0 before another field is taken.
    if (!ComponentState().Contains(csDesigning) && IsStringField(f) && MaxLength() == 0)
      SetMaxLength(f->Size());
    // While the user edits, the window holds the field's edit form rather than its display form.
    if (FFocused && FDataLink->CanModify()) {
      InternalSetText(dynamic_cast<TMemoField*>(f) ? f->AsString() : f->Text());
      UpdateEditReadOnly();
      SetModified(false);
      return;
    }
    s = dynamic_cast<TMemoField*>(f) ? f->AsString() : f->DisplayText();
  } else {
    if (!FEditMaskExplicit && IsMasked()) SetTextInternally([&] { TCustomMaskEdit::SetEditMask(""); });
    if (IsDataIndependent()) s = VarToStrEh(FDataLink->Value());
  }
  SetTextInternally([&] { SetEditText(s); });
  UpdateEditReadOnly();
  SetModified(false);
}

// Undoes the MaxLength that DataChanged took from a field. A string field of size 20 with
// MaxLength 20 gives 0; MaxLength 15 is kept, as is any value when there is no data set or no such
// field.
void TCustomDBEditEh::ResetMaxLength() {
  if (MaxLength() <= 0) return;
  TDataSource* source = DataSource();
  TDataSet* ds = source ? source->DataSet() : nullptr;
  if (!ds) return;
  TField* f = ds->FindField(DataField());
  if (IsStringField(f) && f->Size() == MaxLength()) SetMaxLength(0);
}

// ---- Writing -----------------------------------------------------------------------------------------

bool RunUpdateDataEventEh(const TUpdateDataEventEh& Event, TObject* Sender, bool& InEvent) {
  bool handled = false;
  if (Event) {
    InEvent = true;
    try {
      Event(Sender, handled);
    } catch (...) {
      InEvent = false;
      throw;
    }
    InEvent = false;
  }
  return handled;
}

// At design time a bound control ignores values set from code. Otherwise the data set goes into
// edit before the text is set, and the text is written at once.
void WriteFromCodeEh(TComponent* Control, bool DataIndependent, TDataSource* Source, TFieldDataLinkEh* Link,
                     const std::function<void()>& Set, const std::function<void()>& Write) {
  if (Control->ComponentState().Contains(csDesigning) && !DataIndependent) return;
  if (!DataIndependent) {
    TDataSet* ds = Source ? Source->DataSet() : nullptr;
    if (!ds) {
      // Nothing could take the value: the control would show what no field holds.
      DatabaseError("Cannot write the value: no data set to write it to", Control);
    }
    ds->Edit();
  }
  Set();
  try {
    Write();
  } catch (...) {
    // A failed write resets the link and passes the error on.
    Link->Reset();
    throw;
  }
}

// A data-independent edit hands the link the window's edit text; a bound one hands it Text.
void TCustomDBEditEh::UpdateLinkData() {
  if (IsDataIndependent())
    FDataLink->SetText(EditText());
  else
    FDataLink->SetText(Text());
}

void TCustomDBEditEh::UpdateData() {
  // A focused edit validates its mask first, so bad input raises before anything is written.
  if (FFocused) ValidateEdit();
  // A handler that reports the write as handled replaces the write to the link.
  if (!RunUpdateDataEventEh(OnUpdateData, this, FInUpdateData)) UpdateLinkData();
  SetModified(false);
  // The written text joins the recently-used list only when it adds automatically, is active and
  // the edit is showing.
  if (FMRUList->AutoAdd() && FMRUList->Active() && Showing()) FMRUList->Add(Text());
}

void TCustomDBEditEh::SetTextImpl(const AnsiString& Value) {
  // Internal sets go straight to the window; Text set from outside goes through WriteFromCode so
  // that it reaches the field.
  if (FInternalSetting) {
    TCustomMaskEdit::SetTextImpl(Value);
    return;
  }
  WriteFromCode([&] { InternalSetText(Value); });
}

void TCustomDBEditEh::SetValueImpl(const Variant& Value) {
  WriteFromCode([&] { InternalSetValue(Value); });
}

void TCustomDBEditEh::WriteFromCode(const std::function<void()>& Set) {
  WriteFromCodeEh(this, IsDataIndependent(), DataSource(), FDataLink.get(), Set, [this] {
    // Inside an OnUpdateData handler, UpdateData is already running, so the write step is skipped.
    if (!FInUpdateData) UpdateData();
  });
}

// ---- State --------------------------------------------------------------------------------------------

void TCustomDBEditEh::EditingChanged() { UpdateEditReadOnly(); }

// The window is writable only when ReadOnly is off and either the link is editing or an
// OnUpdateData handler exists while the data set is in dsEdit. For example, a link that is not
// editing, with a handler and the data set in dsEdit, gives a writable window. An in-place holder
// can still veto.
void TCustomDBEditEh::UpdateEditReadOnly() {
  TDataSet* ds = FDataLink->DataSet();
  bool readOnly = FReadOnly || (!FDataLink->Editing() && !(OnUpdateData && ds && ds->State() == dsEdit));
  if (!readOnly && FInplaceEditHolderIntf && !FInplaceEditHolderIntf->InplaceEditCanModify(this))
    readOnly = true;
  if (TCustomMaskEdit::ReadOnly() != readOnly) TCustomMaskEdit::SetReadOnly(readOnly);
}

// Records focus. Unfocused non-left, unmasked text is painted by PaintText, so a focus change
// repaints it. The link reset reloads the field, so DataChanged picks the edit form or the display
// form for the new state.
void TCustomDBEditEh::SetLinkOption(bool Value) {
  if (Value == FFocused) return;
  FFocused = Value;
  if (Alignment() != taLeftJustify && !IsMasked()) Invalidate();
  FDataLink->Reset();
}

// Starts from the default index. A numeric value replaces it, rounded: 2.6 gives 3.
// OnGetImageIndex has the last word. Nothing happens without a visible image and a list.
void TCustomDBEditEh::UpdateImageIndex() {
  if (!FEditImage->Visible() || !FEditImage->Images()) return;
  int index = DefaultImageIndex();
  Variant v = GetVariantValue();
  if (VarIsNumberEh(v)) index = static_cast<int>(Round(v.ToDouble()));
  if (OnGetImageIndex) OnGetImageIndex(this, index);
  FEditImage->SetImageIndex(index);
}

// Data-independent: marked when the value is null or the text is empty. Bound: marked only in
// dsEdit or dsInsert when a required field is null. OnCheckDrawRequiredState can override either
// result.
bool TCustomDBEditEh::RequiredStateDrawn() {
  bool draw = false;
  if (FHighlightRequired && FDataLink->DataAvailable()) {
    if (IsDataIndependent()) {
      draw = VarIsNull(FDataLink->Value()) || Text().empty();
    } else {
      TDataSet* ds = FDataLink->DataSet();
      TField* f = Field();
      if (ds && (ds->State() == dsEdit || ds->State() == dsInsert) && f && f->Required()) draw = f->IsNull();
    }
  }
  if (OnCheckDrawRequiredState) OnCheckDrawRequiredState(this, draw);
  return draw;
}

void TCustomDBEditEh::DrawRequiredState(TCanvas* ACanvas) {
  if (!ACanvas || !RequiredStateDrawn()) return;
  DrawRequiredLineEh(ACanvas, GetEditRect(), ClientHeight());
}

// A red dotted line on the client's last pixel row, inset 2 at the left and 3 at the right of the
// edit rectangle; the pen is left solid afterwards.
void DrawRequiredLineEh(TCanvas* Canvas, const TRect& EditRect, int ClientHeight) {
  const int y = ClientHeight - 1;
  Canvas->Pen()->SetColor(clRed);
  Canvas->Pen()->SetStyle(psDot);
  Canvas->MoveTo(EditRect.Left + 2, y);
  Canvas->LineTo(EditRect.Right - 3, y);
  Canvas->Pen()->SetStyle(psSolid);
}

void TCustomDBEditEh::UpdateBorderState() {
  // Skipped while loading; Loaded runs it once loading is done.
  if (ComponentState().Contains(csLoading)) return;
  // The edit's own focus flag: the window's focus changes only after the enter and before the
  // exit handling have run.
  bool active = ComponentState().Contains(csDesigning) || FFocused || FMouseAboveControl || FAlwaysShowBorder;
  // Only a change of state repaints the flat border and refreshes the buttons.
  if (active == FBorderActive) return;
  FBorderActive = active;
  if (FFlat && HandleAllocated()) Invalidate();
  UpdateEditButtonControls();
}

// ---- Geometry -------------------------------------------------------------------------------------------

TRect TCustomDBEditEh::GetEditRect() {
  TRect r = ClientRect();
  r.Right -= FButtonWidth;
  if (FEditImage->Visible() && FEditImage->Images()) {
    FImageWidth = (FEditImage->Width() >= 1 ? FEditImage->Width() : FEditImage->Images()->Width()) + 4;
    r.Left += FImageWidth;
  } else {
    FImageWidth = 0;
  }
  return r;
}

void TCustomDBEditEh::UpdateEditRect() {
  if (!HandleAllocated()) return;
  TRect r = GetEditRect();
  // Sets the formatting rectangle without a redraw; Windows applies it only to a multiline edit,
  // which CreateParams makes the window when it has no password char.
  Perform(EM_SETRECTNP, 0, PtrToLParam(&r));
  Perform(EM_SCROLLCARET, 0, 0);
}

// The font height plus the borders. tmHeight 13, Ctl3D, not flat and SM_CYBORDER 1 give 13 + 8 =
// 21, or 19 when flat. A 16-high image with UseImageHeight gives 16 + 8 = 24.
int TCustomDBEditEh::ComputedHeight() {
  HDC dc = GetDC(nullptr);
  SelectObject(dc, Font()->Handle());
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  ReleaseDC(nullptr, dc);
  const int extra = ((Ctl3D() ? 8 : 6) - (FFlat ? 2 : 0)) * GetSystemMetrics(SM_CYBORDER);
  int content = tm.tmHeight;
  TCustomImageList* images = FEditImage->Images();
  if (images && FEditImage->UseImageHeight() && images->Height() > tm.tmHeight) content = images->Height();
  return content + extra;
}

void TCustomDBEditEh::AdjustHeight() { SetHeight(ComputedHeight()); }

// Only a single border without word wrap is auto-sized, and only its height; the width stays as
// offered.
bool TCustomDBEditEh::CanAutoSize(int& NewWidth, int& NewHeight) {
  (void)NewWidth;
  if (BorderStyle() != bsSingle || FWordWrap) return false;
  NewHeight = ComputedHeight();
  return true;
}

// Auto-size with a single border fixes the height at the computed value; otherwise the height is
// free.
void TCustomDBEditEh::UpdateFixedHeight() {
  if (AutoSize() && BorderStyle() == bsSingle) {
    FControlStyle << csFixedHeight;
    AdjustHeight();
  } else {
    FControlStyle >> csFixedHeight;
  }
}

void TCustomDBEditEh::Resize() {
  TCustomMaskEdit::Resize();
  // The buttons are laid out before the text rectangle is recomputed, since GetEditRect subtracts
  // FButtonWidth.
  LayoutEditButtonControls();
  UpdateEditButtonControls();
  UpdateEditRect();
}

// ---- Painting --------------------------------------------------------------------------------------------

TCanvas* TCustomDBEditEh::EditCanvas() {
  // Created on first use; PaintWindow lends it the paint DC only for the length of a paint.
  if (!FCanvas) FCanvas = std::make_unique<TControlCanvas>(this);
  return FCanvas.get();
}

void TCustomDBEditEh::PaintWindow(HDC DC) {
  TCanvas* canvas = EditCanvas();
  canvas->SetHandle(DC);
  try {
    // A copy painted for a grid's row always draws the row's text itself: the window would
    // show the edit's own text.
    if ((Alignment() == taLeftJustify || FFocused || FWordWrap) && !ControlState().Contains(csPaintCopy)) {
      // The right-to-left styles follow the alignment the field gives now.
      if (UseRightToLeftReading() && HandleAllocated()) {
        constexpr unsigned kRtlStyles = WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
        const auto ex = static_cast<unsigned>(GetWindowLong(WindowHandle(), GWL_EXSTYLE));
        const unsigned wanted = (ex & ~kRtlStyles) | RightToLeftExStyles();
        // The style is written only when it differs, so a paint does not rewrite it every time.
        if (wanted != ex) SetWindowLong(WindowHandle(), GWL_EXSTYLE, static_cast<long>(wanted));
      }
      TCustomMaskEdit::PaintWindow(DC);
      canvas->Refresh();
    } else {
      PaintText(canvas);
    }
    // The image in the margin the window leaves at the left of its text (the window paints that
    // margin as its background, so the image comes after it).
    PaintEditImage(canvas);
    // The flat border before the required marker: the marker lies over the edit's bottom line.
    if (FlatBorderDrawn()) DrawFlatBorder(DC, FBorderActive);
    DrawRequiredState(canvas);
  } catch (...) {
    canvas->SetHandle(nullptr);
    throw;
  }
  // The handle is cleared on both exits so the canvas never keeps a DC it does not own.
  canvas->SetHandle(nullptr);
}

// The image is centred in the left margin, inset 2 horizontally and 1 vertically, clipped to it,
// and greyed by the edit's enabled state. FImageWidth 20 and ClientHeight 21 give {2,1,18,20}, so
// a 16×16 image sits at (2,2).
void TCustomDBEditEh::PaintEditImage(TCanvas* ACanvas) {
  TCustomImageList* images = FEditImage->Images();
  if (!FEditImage->Visible() || !images || FImageWidth <= 0) return;
  TRect r{0, 0, FImageWidth, ClientHeight()};
  InflateRect(r, -2, -1);
  if (FEditImage->ImageIndex() < 0 || IsRectEmpty(r)) return;
  HDC dc = ACanvas->Handle();
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
  images->Draw(ACanvas, (r.Left + r.Right - images->Width()) / 2, (r.Top + r.Bottom - images->Height()) / 2,
               FEditImage->ImageIndex(), Enabled());
  RestoreDC(dc, saved);
}

// Draws unfocused right or centred text over the window's own painting, filling the edit area
// inside the frame first. Right: an inside Right of 180, text 40 wide and a right margin of 1 + 1
// give x = 138. Centre: an inside Left of 22, width 150 and text 40 give x = 77.
void TCustomDBEditEh::PaintText(TCanvas* ACanvas) {
  // The window paints its frame (and its own, left-aligned text, covered below).
  TCustomMaskEdit::PaintWindow(ACanvas->Handle());
  ACanvas->Refresh();
  const TRect client = ClientRect();
  const bool border = BorderStyle() == bsSingle;
  if (border && !Ctl3D()) {
    ACanvas->Brush()->SetColor(clWindowFrame);
    ACanvas->FrameRect(client);
  }
  // Inside the frame the window draws as part of its client area.
  const int frame = border ? 2 : 0;
  TRect inside;
  TRect area = GetEditRect();
  if (!IntersectRect(
          inside, area,
          TRect{client.Left + frame, client.Top + frame, client.Right - frame, client.Bottom - frame}))
    return;
  ACanvas->Brush()->SetColor(Color());
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->FillRect(inside);
  ACanvas->Font()->Assign(Font());
  if (!Enabled()) ACanvas->Font()->SetColor(clGrayText);
  AnsiString text = GetDisplayText();
  // A password edit paints one password char per character.
  if (PasswordChar()) text.assign(text.size(), PasswordChar());
  // Extra inset by border: none without one, 1 with Ctl3D, 2 for a plain single border.
  const int borderAmount = !border ? 0 : Ctl3D() ? 1 : 2;
  const LRESULT margins = HandleAllocated() ? Perform(EM_GETMARGINS, 0, 0) : 0;
  const int left = LoWord(static_cast<std::uintptr_t>(margins)) + borderAmount;
  const int right = HiWord(static_cast<std::uintptr_t>(margins)) + borderAmount;
  const TSize extent = ACanvas->TextExtent(text);
  int x;
  switch (Alignment()) {
    case taRightJustify:
      x = inside.Right - extent.cx - right;
      break;
    case taCenter:
      x = inside.Left + (inside.Width() - extent.cx) / 2;
      break;
    default:
      x = inside.Left + left;
      break;
  }
  // Decision: vertically centred, where the window puts its own text, not at the top margin, so
  // that the text does not jump when the edit is entered.
  const int y = inside.Top + (inside.Height() - extent.cy) / 2;
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->TextRect(inside, x, y, text);
  ACanvas->Brush()->SetStyle(bsSolid);
}

// ---- In-place mode ------------------------------------------------------------------------------------

void TCustomDBEditEh::SetInplaceEditHolder(TComponent* Value) {
  // The holder must implement IInplaceEditHolderEh, or an exception is thrown and nothing changes.
  // Free notifications move from the old holder to the new one. Read-only is recomputed because
  // the holder can veto editing.
  if (Value == FInplaceEditHolder) return;
  IInplaceEditHolderEh* intf = nullptr;
  if (Value) {
    intf = dynamic_cast<IInplaceEditHolderEh*>(Value);
    if (!intf) throw Exception("InplaceEditHolder have to support IInplaceEditHolderEh interface");
  }
  if (FInplaceEditHolder) RemoveFreeNotification(FInplaceEditHolder);
  FInplaceEditHolder = Value;
  FInplaceEditHolderIntf = intf;
  if (Value) FreeNotification(Value);
  UpdateEditReadOnly();
}

bool TCustomDBEditEh::Visible() {
  // In in-place mode, hiding only hides the window and leaves the property set, so visibility is
  // read from the window.
  if (InplaceMode()) return HandleAllocated() && IsWindowVisible(Handle());
  return TControl::Visible();
}

void TCustomDBEditEh::SetVisible(bool Value) {
  if (!InplaceMode()) {
    TControl::SetVisible(Value);
    return;
  }
  if (Value) {
    TControl::SetVisible(true);
    return;
  }
  // Hiding an in-place edit hides only its window, without a redraw; focus it held passes to the
  // holder when the holder can take it.
  if (!HandleAllocated() || !IsWindowVisible(Handle())) return;
  const bool hadFocus = Focused();
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  if (hadFocus)
    if (auto* holder = dynamic_cast<TWinControl*>(FInplaceEditHolder); holder && holder->CanFocus())
      holder->SetFocus();
}

void TCustomDBEditEh::SetInplaceBounds(const TRect& Loc) {
  // An empty rectangle hides the edit.
  if (IsRectEmpty(Loc)) {
    SetVisible(false);
    return;
  }
  if (!TControl::Visible()) TControl::SetVisible(true);
  HWND h = Handle();
  const bool wasHidden = !IsWindowVisible(h);
  // Cancel mode first, so a button holding the mouse lets it go before the window moves.
  Perform(WM_CANCELMODE, 0, 0);
  SetWindowPos(h, HWND_TOP, Loc.Left, Loc.Top, Loc.Width(), Loc.Height(),
               SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOACTIVATE);
  // A window that was hidden is repainted, since it was shown without a redraw; focus follows the
  // holder.
  if (wasHidden) Invalidate();
  if (auto* holder = dynamic_cast<TWinControl*>(FInplaceEditHolder); holder && holder->Focused()) SetFocus();
}

void TCustomDBEditEh::SetFocus() {
  // A hidden in-place window is not focused.
  if (InplaceMode() && !(HandleAllocated() && IsWindowVisible(Handle()))) return;
  TCustomMaskEdit::SetFocus();
}

// ---- Messages and keys --------------------------------------------------------------------------------

void TCustomDBEditEh::WndProc(TMessage& Message) {
  // The recently-used list sees messages first. The holder then sees each one and can swallow it
  // by changing it to WM_NULL.
  if (MRUListWndProc(Message)) return;
  if (FInplaceEditHolderIntf) {
    FInplaceEditHolderIntf->InplaceEditWndProc(this, Message);
    if (Message.Msg == WM_NULL) return;
    if (Message.Msg == WM_SETFOCUS) {
      TCustomForm* form = GetParentForm(this);
      auto* holder = dynamic_cast<TWinControl*>(FInplaceEditHolder);
      // Focus is taken only when the form accepts the holder as its focused control; otherwise the
      // message is dropped.
      if (form && holder && !form->SetFocusedControl(holder)) return;
    } else if (Message.Msg == WM_LBUTTONDOWN) {
      TPoint pos;
      long time = 0;
      FInplaceEditHolderIntf->GetMouseDownInfo(pos, time);
      TPoint here = ClientToScreen(SmallPointToPoint(Message.LParam));
      // A press close in place and time to the holder's last mouse down becomes a double click, so
      // the click that brought the editor up counts as the first one.
      if (IsDoubleClickEh(pos, here, static_cast<long>(GetTickCount()) - time))
        Message.Msg = WM_LBUTTONDBLCLK;
    }
  }
  TCustomMaskEdit::WndProc(Message);
}

void TCustomDBEditEh::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CHAR: {
      // Holds the typed character only while the base dispatch runs; it is emptied afterwards,
      // also on a throw.
      FTypedChars.assign(1, static_cast<char>(Message.WParam & 0xFF));
      try {
        TCustomMaskEdit::Dispatch(Message);
      } catch (...) {
        FTypedChars.clear();
        throw;
      }
      FTypedChars.clear();
      return;
    }
    case WM_PASTE:
      if (!FReadOnly) FDataLink->Edit();
      // The field's filter holds for a paste as for typing: the characters a key would not put
      // in (the comma of «2,5» in an integer field) are left out, the rest goes in.
      if (!IsDataIndependent() && Field() && !IsMasked() && Clipboard()->HasFormat(CF_TEXT)) {
        const AnsiString pasted = Clipboard()->AsText();
        AnsiString kept;
        for (char c : pasted)
          if (static_cast<unsigned char>(c) < 32 || IsValidChar(c)) kept += c;
        if (kept != pasted) {
          TClipboardTextScope scope(kept);
          TCustomMaskEdit::Dispatch(Message);
          return;
        }
      }
      break;
    case WM_CUT:
    case WM_UNDO:
      if (!FReadOnly) FDataLink->Edit();
      break;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
      bool holderWantsTabs = false;
      if (auto* holder = dynamic_cast<TWinControl*>(FInplaceEditHolder))
        holderWantsTabs = (holder->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB) != 0;
      // Tab is wanted when the edit wants it or the holder does; WantReturns asks for all keys.
      if (FWantTabs || holderWantsTabs) code |= DLGC_WANTTAB;
      if (FWantReturns) code |= DLGC_WANTALLKEYS;
      Message.Result = code;
      return;
    }
    case CM_WANTSPECIALKEY: {
      const Word key = LoWord(Message.WParam);
      // With the recently-used list dropped and a row selected, Enter and Escape are claimed for
      // the list.
      if ((key == VK_RETURN || key == VK_ESCAPE) && FMRUList->DroppedDown() && FMRUListbox &&
          FMRUListbox->ItemIndex() >= 0) {
        Message.Result = 1;
        return;
      }
      TCustomMaskEdit::Dispatch(Message);
      // Escape on modified text is claimed so that KeyPress can reset it to the field's value.
      if (key == VK_ESCAPE && Modified()) Message.Result = 1;
      return;
    }
    case CM_HINTSHOW:
      TCustomMaskEdit::Dispatch(Message);
      if (auto* info = LParamToPtr<THintInfo>(Message.LParam)) HintShow(*info);
      return;
    case WM_SYSCOLORCHANGE:
    case CM_SYSCOLORCHANGE:
      ClearButtonsBitmapCache();
      TCustomMaskEdit::Dispatch(Message);
      return;
    case WM_CANCELMODE:
      // A button holding the mouse lets it go.
      if (TControl* capture = GetCaptureControl(); capture && capture->Parent() == this)
        capture->Perform(WM_CANCELMODE, 0, 0);
      TCustomMaskEdit::Dispatch(Message);
      return;
    case WM_SETCURSOR: {
      TPoint p;
      GetCursorPos(p);
      p = ScreenToClient(p);
      const TRect area = ButtonsRect();
      // The arrow cursor shows over the buttons at the right and the image margin at the left,
      // where no text can be clicked.
      if ((p.X >= area.Right - FButtonWidth && p.X < ClientWidth()) || (p.X >= 0 && p.X < FImageWidth)) {
        ::SetCursor(Screen->Cursors(crArrow));
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_KILLFOCUS:
      TCustomMaskEdit::Dispatch(Message);
      // Left for another control (the exit has read the field again): the text shows from its
      // start, unselected, as a text set anew does, so a long name chosen from a list does not
      // go on showing only its tail. A drop-down or a message box taking the focus for a while
      // leaves the edit as it was.
      if (!FFocused && HandleAllocated()) SetSelStart(0);
      return;
    case WM_BUTTONMENUCLOSEDEH:
      return;
    case CM_EDITIMAGECHANGEDEH:
      // The image's size or visibility changed: window, height, text rectangle and index are all
      // redone.
      RecreateWnd();
      UpdateFixedHeight();
      UpdateEditRect();
      UpdateImageIndex();
      Invalidate();
      return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
      TCustomMaskEdit::Dispatch(Message);
      UpdateEditButtonControls();
      return;
    case CM_FONTCHANGED:
      TCustomMaskEdit::Dispatch(Message);
      UpdateFixedHeight();
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      // The mouse position is one of the border's inputs in UpdateBorderState.
      FMouseAboveControl = Message.Msg == CM_MOUSEENTER;
      TCustomMaskEdit::Dispatch(Message);
      UpdateBorderState();
      return;
    case CM_PARENTSHOWHINTCHANGED:
      TCustomMaskEdit::Dispatch(Message);
      if (ParentShowHint()) {
        TControl* p = Parent();
        // Following the parent, the edit's own hint flag copies the parent's ShowHint.
        FShowHint = p && p->ShowHint();
      }
      UpdateHintState();
      return;
    default:
      break;
  }
  TCustomMaskEdit::Dispatch(Message);
}

void TCustomDBEditEh::DefaultHandler(TMessage& Message) {
  if (Message.Msg == WM_CHAR) {
    const char c = static_cast<char>(Message.WParam & 0xFF);
    // The window is multiline, so it would take line feed always, Enter without WantReturns, and
    // Tab without WantTabs as text.
    if (c == 10 || (c == 13 && !FWantReturns) || (c == 9 && !FWantTabs)) return;
  }
  // Outside design time, presses in the button area or the image margin do not reach the window,
  // so they neither move the caret nor the selection.
  if (Message.Msg >= WM_LBUTTONDOWN && Message.Msg <= WM_MBUTTONDBLCLK &&
      !ComponentState().Contains(csDesigning)) {
    const TPoint p = SmallPointToPoint(Message.LParam);
    const TRect client = ClientRect();
    const TRect area = ButtonsRect();
    const TRect buttons{area.Right - FButtonWidth, client.Top, client.Right, client.Bottom};
    const TRect image{client.Left, client.Top, client.Left + FImageWidth, client.Bottom};
    if (PtInRect(buttons, p) || PtInRect(image, p)) return;
  }
  TCustomMaskEdit::DefaultHandler(Message);
}

// Modifying is allowed only if the link can go into edit.
bool TCustomDBEditEh::EditCanModify() { return FDataLink->Edit(); }

void TCustomDBEditEh::Reset() {
  FDataLink->Reset();
  SelectAll();
}

// Only user changes mark the link and the edit as modified and feed the recently-used drop-down;
// the image index follows every change.
void TCustomDBEditEh::Change() {
  if (!FInternalSetting) {
    FDataLink->SetModified();
    SetModified(true);
  }
  TCustomMaskEdit::Change();
  UpdateImageIndex();
  // The recently-used list follows what the user types, not the texts the edit shows itself.
  if (!FInternalSetting) UpdateMRUDropDown();
}

void TCustomDBEditEh::KeyDown(Word& Key, TShiftState Shift) {
  // The holder sees the key first; a key it sets to 0 is consumed.
  if (FInplaceEditHolderIntf) {
    FInplaceEditHolderIntf->InplaceEditKeyDown(this, Key, Shift);
    if (Key == 0) return;
  }
  // The keys that change the text ask the link to edit before the edit applies them, so that
  // the window is writable by then.
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  const bool changes = (Key == VK_DELETE) || PasteKeyOf(Key, Shift) != TPasteKey::None ||
                       (ctrl && !shift && Key == 'X');
  if (changes && !FReadOnly) FDataLink->Edit();
  TCustomMaskEdit::KeyDown(Key, Shift);
  if (Key == 0) return;
  if (TEditButtonEh* button = FindButtonByShortCut(ShortCut(Key, Shift))) {
    // The button is pressed as a click on it would: down, then click.
    int index = button == FEditButton ? 0 : button->Index() + 1;
    if (index < ButtonControlCount()) {
      TEditButtonControlEh* control = ButtonControl(index);
      bool autoRepeat = false, handled = false;
      ButtonControlDown(control, true, autoRepeat, handled);
      ButtonControlClick(control);
    }
    Key = 0;
    return;
  }
  // Only Ctrl alone with A selects all.
  if (Key == 'A' && Shift == TShiftState{ssCtrl}) {
    SelectAll();
    Key = 0;
  }
}

void TCustomDBEditEh::KeyUp(Word& Key, TShiftState Shift) {
  if (FInplaceEditHolderIntf) {
    FInplaceEditHolderIntf->InplaceEditKeyUp(this, Key, Shift);
    if (Key == 0) return;
  }
  TCustomMaskEdit::KeyUp(Key, Shift);
}

void TCustomDBEditEh::KeyPress(char& Key) {
  if (FInplaceEditHolderIntf) {
    FInplaceEditHolderIntf->InplaceEditKeyPress(this, Key);
    if (Key == 0) return;
  }
  const auto u = static_cast<unsigned char>(Key);
  // A character the field refuses is dropped with a beep (a mask does its own refusing).
  if (!IsDataIndependent() && u > 31 && Field() && !IsMasked() && !IsValidChar(Key)) {
    MessageBeep(0);
    Key = 0;
    return;
  }
  // Escape throws away the typing by reloading the field.
  if (Key == 27) {
    FDataLink->Reset();
    SelectAll();
    Key = 0;
    return;
  }
  // Taken before the key, so a backspace on an empty or blank-masked text opens the recently-used
  // list. Backspace (8), Ctrl+V (22), Ctrl+X (24) and printing keys put the link into edit first.
  const bool emptyBefore = Text().empty() || (IsMasked() && EditText() == Mask().EmptyEditText());
  if (!FReadOnly && (Key == 8 || Key == 22 || Key == 24 || u >= 32)) FDataLink->Edit();
  TCustomMaskEdit::KeyPress(Key);
  if (Key == 8 && emptyBefore && FMRUList->Active() && Showing() && !FDroppedDown)
    FMRUList->SetDropDown(true);
}

void TCustomDBEditEh::DoEnter() {
  // Focus is recorded before OnEnter runs, so the link reset loads the field's edit form first.
  SetLinkOption(true);
  TCustomMaskEdit::DoEnter();
  UpdateBorderState();
}

// In order: the mask is validated, OnExit runs, then the record is written. If the write fails,
// the text is selected and the edit stays focused, keeping its edit form. Only after a successful
// write does it switch to the display form.
void TCustomDBEditEh::DoExit() {
  if (IsMasked() && !ComponentState().Contains(csDesigning)) ValidateEdit();
  TCustomEdit::DoExit();  // OnExit (the mask was validated above)
  try {
    FDataLink->UpdateRecord();
  } catch (...) {
    SelectAll();
    throw;
  }
  SetLinkOption(false);
  UpdateBorderState();
}

// ---- Window ---------------------------------------------------------------------------------------------

void TCustomDBEditEh::CreateParams(TCreateParams& Params) {
  TCustomMaskEdit::CreateParams(Params);
  if (FWordWrap) Params.Style &= ~static_cast<unsigned>(ES_AUTOHSCROLL);
  if (!PasswordChar()) Params.Style |= ES_MULTILINE;
  // Enter is then a line break, in a single-line edit as in a wrapping one.
  if (FWantReturns) Params.Style |= ES_WANTRETURN;
  // The alignment style by reading order: a single-line window keeps its text to the reading
  // side (the unfocused right or centred text is painted by the edit), a wrapping one aligns it,
  // mirrored in right-to-left reading.
  Params.Style &= ~static_cast<unsigned>(ES_CENTER | ES_RIGHT);
  const bool rtl = UseRightToLeftReading();
  const TAlignment a = Alignment();
  if (FWordWrap) {
    const unsigned right = rtl ? ES_LEFT : ES_RIGHT, left = rtl ? ES_RIGHT : ES_LEFT;
    Params.Style |= a == taRightJustify ? right : a == taCenter ? ES_CENTER : left;
  } else if (rtl) {
    Params.Style |= ES_RIGHT;
  }
  constexpr unsigned kRtlStyles = WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
  Params.ExStyle = (Params.ExStyle & ~kRtlStyles) | RightToLeftExStyles();
}

// For example, right-to-left reading with a right-aligned text and no mirrored alignment gives
// WS_EX_RTLREADING plus WS_EX_RIGHT; a left-aligned one gives no WS_EX_RIGHT.
unsigned TCustomDBEditEh::RightToLeftExStyles() const {
  if (!UseRightToLeftReading()) return 0;
  unsigned styles = WS_EX_RTLREADING;
  if (UseRightToLeftScrollBar()) styles |= WS_EX_LEFTSCROLLBAR;
  // Decision: WS_EX_RIGHT names the edge the text keeps to: a right-aligned text without
  // mirrored alignment, or a left-aligned one with it.
  const TAlignment a = Alignment();
  const bool mirrored = UseRightToLeftAlignment();
  if ((a == taRightJustify && !mirrored) || (a == taLeftJustify && mirrored)) styles |= WS_EX_RIGHT;
  return styles;
}

bool TCustomDBEditEh::UseRightToLeftAlignment() const { return DBUseRightToLeftAlignment(this, Field()); }

void TCustomDBEditEh::CreateWnd() {
  // The buttons and text rectangle need the window, so they are set up after it exists; a
  // recreated window that still has focus refreshes its border.
  TCustomMaskEdit::CreateWnd();
  LayoutEditButtonControls();
  UpdateEditButtonControls();
  UpdateEditRect();
  if (Focused()) UpdateBorderState();
}

void TCustomDBEditEh::Loaded() {
  // Runs the steps skipped while loading: a MaxLength streamed equal to the field's size is
  // dropped, and the border state is set.
  TCustomMaskEdit::Loaded();
  ResetMaxLength();
  UpdateBorderState();
}

// The edit handles an action first; the link gets it only if the edit does not.
bool TCustomDBEditEh::ExecuteAction(TBasicAction* Action) {
  return TCustomMaskEdit::ExecuteAction(Action) || (FDataLink && FDataLink->ExecuteAction(Action));
}

bool TCustomDBEditEh::UpdateAction(TBasicAction* Action) {
  return TCustomMaskEdit::UpdateAction(Action) || (FDataLink && FDataLink->UpdateAction(Action));
}

// On removal, each reference to the removed component is cleared: the data source, image list,
// holder and button menus.
void TCustomDBEditEh::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMaskEdit::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
  if (FEditImage && AComponent == FEditImage->Images()) FEditImage->SetImages(nullptr);
  if (AComponent == FInplaceEditHolder) {
    FInplaceEditHolder = nullptr;
    FInplaceEditHolderIntf = nullptr;
  }
  // A menu that goes is no button's menu any more.
  if (FEditButton && FEditButton->DropdownMenu() == AComponent) FEditButton->SetDropdownMenu(nullptr);
  if (FEditButtons)
    for (int i = 0; i < FEditButtons->Count(); ++i)
      if (FEditButtons->Items(i)->DropdownMenu() == AComponent)
        FEditButtons->Items(i)->SetDropdownMenu(nullptr);
}
