// Combo boxes, list boxes and scroll bars.
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/UiSetQt.h"
#include "framework/ui/UiServices.h"
#include "framework/ui/WinApi.h"

using namespace uiset;

// ---- TCustomComboBox
// -----------------------------------------------------------------------------------------

// Keys and focus of an editable combo box reach its inner line editor first: they are handed to
// the combo box's window, so that the control sees them as its own (short cuts, dialog keys,
// KeyDown/KeyPress) and the combo box passes what it lets through to the editor. It also tells
// when the drop-down list opens and closes.
class TComboPopupWatcher : public QObject {
 public:
  // FCombo is not owned here; the combo box's destructor deletes this watcher before tearing down
  // its window. FLine stays null for non-editable styles, which have no line editor, so the editor
  // branch of eventFilter never runs for them.
  TComboPopupWatcher(TCustomComboBox* combo, QComboBox* box) : FCombo(combo), FLine(box->lineEdit()) {
    setObjectName(QStringLiteral("uisetComboWatcher"));
  }
  // Two kinds of object are watched: the line editor and the window of the drop-down view. The
  // first branch handles the editor. The rest treats Show and Hide of the popup window as the list
  // opening and closing. Popup events are never consumed, so Qt still shows and hides the list
  // itself.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (FLine && watched == FLine) {
      switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
          // The window's answer decides whether the editor still gets the event. Without a live
          // handle the event is left to the editor unchanged.
          if (HWND h = FCombo->WindowHandle(); h && qtui::IsLiveWindow(h)) return qtui::WindowEvent(h, e);
          break;
        default:
          break;
      }
      return false;
    }
    // The popup window is the only other object this filter is installed on (CreateWindowHandle),
    // so Show here means the list has just opened.
    if (e->type() == QEvent::Show) FromSignal([this] { FCombo->DropDown(); });
    if (e->type() == QEvent::Hide) FromSignal([this] { FCombo->CloseUp(); });
    return false;
  }

 private:
  TCustomComboBox* FCombo;
  // Only compared: the editor may already be half destroyed when its last events arrive.
  QPointer<QObject> FLine;
};

// Draws and measures the items of an owner-drawn combo box's list through the control.
class TComboItemDelegate : public QStyledItemDelegate {
 public:
  // The delegate is parented to the QComboBox, so it is deleted with the widget; FCombo is
  // borrowed.
  TComboItemDelegate(TCustomComboBox* combo, QObject* parent) : QStyledItemDelegate(parent), FCombo(combo) {}
  // Qt's selected and disabled flags are mapped onto the framework's owner-draw state, and the
  // painter is wrapped in a device context for the call. save/restore keep any clipping or pen
  // changes made by DrawItemOn from leaking into Qt's later painting.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TOwnerDrawState state;
    if (option.state & QStyle::State_Selected) state << odSelected;
    if (!(option.state & QStyle::State_Enabled)) state << odDisabled;
    painter->save();
    HDC dc = CreatePainterDC(painter, painter->device(), 96, 96);
    FromSignal([&] { FCombo->DrawItemOn(dc, index.row(), qtui::FromQ(option.rect), state); });
    DeleteDC(dc);
    painter->restore();
  }
  // The height starts at FItemHeight, and MeasureItem may change it only for csOwnerDrawVariable
  // with an OnMeasureItem handler. Both sides are clamped to at least 1 so a zero or negative
  // answer never gives an empty row.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    int height = FCombo->FItemHeight;
    FromSignal([&] { FCombo->MeasureItem(index.row(), height); });
    return QSize(std::max(1, option.rect.width()), std::max(1, height));
  }

 private:
  TCustomComboBox* FCombo;
};

// Item changes are routed to ItemsChanged, which keeps FItemIndex in range and refills the widget.
// The default size is 145 by 21.
TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
  FControlStyle = {csCaptureMouse, csSetCaption, csDoubleClicks, csFixedHeight, csReplicatable};
  SetColor(clWindow);
  SetParentColor(false);
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  FItems->OnChange = [this](TObject* s) { ItemsChanged(s); };
}

// OnChange is cleared last, so that destroying FItems afterwards cannot call back into a
// half-destroyed control.
TCustomComboBox::~TCustomComboBox() {
  // The watcher goes first: the widget's parts report their end while it is destroyed.
  if (auto* box = WidgetOf<QComboBox>(this))
    delete box->findChild<QObject*>(QStringLiteral("uisetComboWatcher"));
  DestroyHandle();
  FItems->OnChange = nullptr;
}

// The widget is rebuilt from fields on every (re)creation: editability from FStyle (only
// csDropDown and csSimple get an editor), popup height, delegate, saved text and length limit.
// Items are filled later, on WM_CREATE. NoInsert stops Enter in the editor from adding the typed
// text as a new item.
HWND TCustomComboBox::CreateWindowHandle(const TCreateParams& Params) {
  HWND h = qtui::CreateQtWindow<QComboBox>(this, Params, false);
  auto* box = static_cast<QComboBox*>(h->Widget);
  bool editable = FStyle == csDropDown || FStyle == csSimple;
  box->setEditable(editable);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMaxVisibleItems(FDropDownCount);
  if (IsOwnerDrawn()) box->setItemDelegate(new TComboItemDelegate(this, box));
  // Parenting the watcher to the box makes it die with the widget. Its object name is how the
  // destructor finds it again.
  auto* watcher = new TComboPopupWatcher(this, box);
  watcher->setParent(box);
  box->view()->window()->installEventFilter(watcher);
  if (QLineEdit* line = box->lineEdit()) {
    line->installEventFilter(watcher);
    line->setText(Q(FText));
    // A zero FMaxLength means no limit, so the editor's own default is left alone here.
    if (FMaxLength > 0) line->setMaxLength(FMaxLength);
    // textEdited fires only for typing, not for setText, so the programmatic text changes below do
    // not reset the index. Typed text no longer matches a chosen item, hence FItemIndex = -1
    // before Change.
    QObject::connect(line, &QLineEdit::textEdited, [this] {
      FromSignal([this] {
        FItemIndex = -1;
        Change();
      });
    });
  }
  // activated comes only from a user choice in the list. The index and editor text are copied into
  // the fields before Select runs, so handlers see the new state.
  QObject::connect(box, &QComboBox::activated, [this](int index) {
    FromSignal([this, index] {
      FItemIndex = index;
      if (auto* b = WidgetOf<QComboBox>(this); b && b->lineEdit()) FText = A(b->lineEdit()->text());
      Select();
    });
  });
  return h;
}

void TCustomComboBox::DestroyWnd() {
  if (auto* box = WidgetOf<QComboBox>(this); box && box->lineEdit()) FText = A(box->lineEdit()->text());
  TWinControl::DestroyWnd();
}

// Signals are blocked so that rebuilding the list does not fire activated or edit notifications.
// clear() and setCurrentIndex overwrite the editor, so its text is read first and written back
// afterwards. With FItemIndex -1 no item is shown, but the typed text survives.
void TCustomComboBox::FillWidget() {
  auto* box = WidgetOf<QComboBox>(this);
  if (!box) return;
  QSignalBlocker block(box);
  QString edit = box->lineEdit() ? box->lineEdit()->text() : QString();
  box->clear();
  for (int i = 0; i < FItems->Count(); ++i) box->addItem(Q(FItems->Strings(i)));
  box->setCurrentIndex(FItemIndex);
  if (box->lineEdit()) box->lineEdit()->setText(edit);
  ApplyLook(box, this, true);
}

// An index past the new end is reset to -1. For example, index 4 after the list shrinks to 3 items
// gives -1.
void TCustomComboBox::ItemsChanged(TObject*) {
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  FillWidget();
}

int TCustomComboBox::ItemIndex() { return FItemIndex; }

// Any value outside -1 to Count()-1 becomes -1, which clears both the widget's choice and the
// text. For example, SetItemIndex(5) with 3 items gives -1 and empty text. FText is kept in step
// so it is right even without a window.
void TCustomComboBox::SetItemIndex(int value) {
  if (value < -1 || value >= FItems->Count()) value = -1;
  FItemIndex = value;
  if (auto* box = WidgetOf<QComboBox>(this)) {
    QSignalBlocker block(box);
    box->setCurrentIndex(value);
    if (box->lineEdit()) box->lineEdit()->setText(value >= 0 ? Q(FItems->Strings(value)) : QString());
  }
  FText = value >= 0 ? FItems->Strings(value) : AnsiString();
}

// List-only styles have no editor, so their text is always the chosen item's string, or empty when
// none is chosen. Editable styles read the live editor, and fall back to FText when there is no
// window.
AnsiString TCustomComboBox::GetText() const {
  if (FStyle == csDropDownList || FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable)
    return FItemIndex >= 0 && FItemIndex < FItems->Count() ? FItems->Strings(FItemIndex) : AnsiString();
  if (auto* box = WidgetOf<QComboBox>(this); box && box->lineEdit()) return A(box->lineEdit()->text());
  return FText;
}

// For list-only styles, text can only select a matching item; a value that is not in the list ends
// up as -1 through SetItemIndex's range check. CM_TEXTCHANGED is sent in both branches.
void TCustomComboBox::SetTextImpl(const AnsiString& value) {
  if (FStyle == csDropDownList || FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) {
    SetItemIndex(FItems->IndexOf(value));
  } else {
    FText = value;
    if (auto* box = WidgetOf<QComboBox>(this); box && box->lineEdit()) {
      QSignalBlocker block(box->lineEdit());
      box->lineEdit()->setText(Q(value));
    }
  }
  Perform(CM_TEXTCHANGED, 0, 0);
}

// The text is read before FStyle changes, because GetText reads differently per style. Recreating
// the window applies the new editability. Only editable styles get the old text back; list styles
// keep whatever item index they have.
void TCustomComboBox::SetStyle(TComboBoxStyle value) {
  if (value == FStyle) return;
  AnsiString text = Text();
  FStyle = value;
  if (HandleAllocated()) RecreateWnd();
  if (value == csDropDown || value == csSimple) SetTextImpl(text);
}

void TCustomComboBox::SetSorted(bool value) {
  FSorted = value;
  FItems->SetSorted(value);
}

// Less than one visible row is raised to 1.
void TCustomComboBox::SetDropDownCount(int value) {
  FDropDownCount = std::max(1, value);
  if (auto* box = WidgetOf<QComboBox>(this)) box->setMaxVisibleItems(FDropDownCount);
}

// Zero means no limit. On a live editor this is written as 32767, so lowering the limit to 0 later
// also lifts the old limit.
void TCustomComboBox::SetMaxLength(int value) {
  FMaxLength = std::max(0, value);
  if (auto* box = WidgetOf<QComboBox>(this); box && box->lineEdit())
    box->lineEdit()->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

// The list counts as dropped down while its view is visible. Without a window it is never dropped
// down.
bool TCustomComboBox::DroppedDown() {
  auto* box = WidgetOf<QComboBox>(this);
  return box && box->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool value) {
  auto* box = WidgetOf<QComboBox>(this);
  if (!box) return;
  if (value)
    box->showPopup();
  else
    box->hidePopup();
}

// With a selection, the start of the selection is returned; otherwise the caret position. Styles
// without an editor report 0.
int TCustomComboBox::SelStart() {
  auto* box = WidgetOf<QComboBox>(this);
  if (!box || !box->lineEdit()) return 0;
  QLineEdit* l = box->lineEdit();
  return l->hasSelectedText() ? l->selectionStart() : l->cursorPosition();
}

void TCustomComboBox::SetSelStart(int value) {
  if (auto* box = WidgetOf<QComboBox>(this); box && box->lineEdit()) {
    box->lineEdit()->deselect();
    box->lineEdit()->setCursorPosition(value);
  }
}

int TCustomComboBox::SelLength() {
  auto* box = WidgetOf<QComboBox>(this);
  return box && box->lineEdit() ? static_cast<int>(box->lineEdit()->selectedText().size()) : 0;
}

// The selection is laid from the current SelStart forward. For example, caret at 3 and
// SetSelLength(2) selects characters 3 and 4.
void TCustomComboBox::SetSelLength(int value) {
  if (auto* box = WidgetOf<QComboBox>(this); box && box->lineEdit()) {
    int start = SelStart();
    box->lineEdit()->setSelection(start, value);
  }
}

void TCustomComboBox::SelectAll() {
  if (auto* box = WidgetOf<QComboBox>(this); box && box->lineEdit()) box->lineEdit()->selectAll();
}

// Clearing FItems goes through ItemsChanged, which drops FItemIndex to -1 when the list becomes
// empty. SetTextImpl then empties the editor and sends CM_TEXTCHANGED.
void TCustomComboBox::Clear() {
  FItems->Clear();
  SetTextImpl("");
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

// The canvas is made on first use and owned by the control. It only has a device context during
// DrawItemOn.
TCanvas* TCustomComboBox::Canvas() const {
  if (!FCanvas) const_cast<TCustomComboBox*>(this)->FCanvas = std::make_unique<TCanvas>();
  return FCanvas.get();
}

// Without a handler, the row is filled with the brush DrawItemOn prepared, and the item text is
// written 2 pixels in from the left. Indexes outside the list, such as -1 in the closed box, draw
// only the fill.
void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  if (Index >= 0 && Index < FItems->Count()) c->TextOut(Rect.Left + 2, Rect.Top, FItems->Strings(Index));
}

// Only csOwnerDrawVariable lets the handler change Height. Other styles keep the value sizeHint
// passes in.
void TCustomComboBox::MeasureItem(int Index, int& Height) {
  if (FStyle == csOwnerDrawVariable && OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// The canvas is bound to dc only for the duration of the call, and clipped to the row so handlers
// cannot paint over neighbours. Brush and font are reset each time, with highlight colours for
// selected rows. The handle is detached on both the normal and the exception path, so the canvas
// never keeps a context that the caller deletes.
void TCustomComboBox::DrawItemOn(HDC dc, int index, TRect rect, TOwnerDrawState state) {
  TCanvas* c = Canvas();
  c->SetHandle(dc);
  IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
  c->SetFont(Font());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  if (state.Contains(odSelected)) {
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
  }
  try {
    DrawItem(index, rect, state);
    if (state.Contains(odFocused)) ::DrawFocusRect(dc, rect);
  } catch (...) {
    c->SetHandle(nullptr);
    throw;
  }
  c->SetHandle(nullptr);
}

// The field rectangle is computed as for a non-editable frame, so it matches the area where the
// widget shows its current item. Focus draws that item as selected and focused; FItemIndex -1
// gives an empty field.
void TCustomComboBox::PaintWindow(HDC DC) {
  TWinControl::PaintWindow(DC);
  auto* box = WidgetOf<QComboBox>(this);
  if (!IsOwnerDrawn() || !box) return;
  // The closed box shows its chosen item as the program draws it, over the widget's text field.
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.editable = false;
  opt.frame = true;
  opt.subControls = QStyle::SC_All;
  QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
  TOwnerDrawState state{odComboBoxEdit};
  if (Focused()) state << odSelected << odFocused;
  DrawItemOn(DC, FItemIndex, qtui::FromQ(field), state);
}

// Without OnSelect, a choice from the list is reported as OnChange instead.
void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

// WM_CREATE fills the items only after the base class has created the widget. WM_GETDLGCODE claims
// arrows and characters, so dialog navigation leaves them to the box.
void TCustomComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE:
      TWinControl::Dispatch(Message);
      FillWidget();
      return;
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case CM_WANTSPECIALKEY:
      // While the list is open, Enter and Escape close it rather than the dialog.
      Message.Result =
          (LoWord(Message.WParam) == VK_RETURN || LoWord(Message.WParam) == VK_ESCAPE) && DroppedDown();
      return;
    case WM_PAINT:
      // Owner-drawn styles paint the chosen item themselves (PaintWindow).
      if (IsOwnerDrawn()) {
        // csCustomPaint is set only for this one message and the previous state is restored
        // exactly, so flags set by others are kept.
        TControlState saved = ControlState();
        SetControlState(saved + TControlState{csCustomPaint});
        TWinControl::Dispatch(Message);
        SetControlState(saved);
        return;
      }
      break;
    case CM_CANCELMODE:
      // A press elsewhere (or outside the program) closes the open list.
      if (LParamToPtr<TControl>(Message.LParam) != this && DroppedDown()) SetDroppedDown(false);
      return;
    case CM_FONTCHANGED:
    case CM_PARENTFONTCHANGED:
    case CM_COLORCHANGED:
      TWinControl::Dispatch(Message);
      // Qt keeps its own font and palette, so every font or colour change is copied onto the
      // widget again.
      if (auto* box = WidgetOf<QComboBox>(this)) ApplyLook(box, this, true);
      return;
  }
  TWinControl::Dispatch(Message);
}

// ---- TCustomListBox
// --------------------------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TCustomControl(AOwner), FItems(std::make_unique<TStringList>()) {
  // OnClick comes with a change of selection (mouse or keys), not with every button release.
  FControlStyle = {csSetCaption, csDoubleClicks, csCaptureMouse, csOpaque};
  // The default size is 121 by 97. Item changes go to ItemsChanged, which refreshes the selection
  // flags, scrolling and painting.
  SetColor(clWindow);
  SetParentColor(false);
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  FItems->OnChange = [this](TObject* s) { ItemsChanged(s); };
}

// Detaching the handler keeps FItems's destruction from calling ItemsChanged on a dying control.
TCustomListBox::~TCustomListBox() { FItems->OnChange = nullptr; }

// The vertical bar is always requested; UpdateScrollBar hides it when every item fits. bsSingle
// adds the sunken client edge, which is why SetBorderStyle recreates the window.
void TCustomListBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_VSCROLL;
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd() { TCustomControl::CreateWnd(); }

// In single-select mode only FItemIndex counts as selected, and FSelected is ignored. In
// multi-select mode an index past the flag vector reads as unselected.
bool TCustomListBox::Selected(int index) const {
  if (!FMultiSelect) return index >= 0 && index == FItemIndex;
  return index >= 0 && index < static_cast<int>(FSelected.size()) && FSelected[index];
}

// Virtual styles take their length from FCount (SetCount); the others from FItems.
int TCustomListBox::Count() const {
  return FStyle == lbVirtual || FStyle == lbVirtualOwnerDraw ? FCount : FItems->Count();
}

// Negative counts become 0. In non-virtual styles the value is stored but has no effect until the
// style becomes virtual.
void TCustomListBox::SetCount(int value) {
  FCount = std::max(0, value);
  if (FStyle == lbVirtual || FStyle == lbVirtualOwnerDraw) ItemsChanged(nullptr);
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
  FStyle = value;
  ItemsChanged(nullptr);
}

// Owner-drawn styles use the set FItemHeight. The others take the font's text height from a screen
// device context, at least 1, so divisions by it never see zero.
int TCustomListBox::ItemHeight() const {
  if (FStyle == lbOwnerDrawFixed || FStyle == lbOwnerDrawVariable || FStyle == lbVirtualOwnerDraw)
    return FItemHeight;
  HDC dc = GetDC(nullptr);
  SelectObject(dc, Font()->Handle());
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  ReleaseDC(nullptr, dc);
  return std::max(1, tm.tmHeight);
}

// Zero and negative heights are ignored.
void TCustomListBox::SetItemHeight(int value) {
  if (value <= 0) return;
  FItemHeight = value;
  ItemsChanged(nullptr);
}

// Virtual items are asked from OnData on every call and are not cached. Without a handler they are
// empty strings.
AnsiString TCustomListBox::ItemText(int index) const {
  if (FStyle == lbVirtual || FStyle == lbVirtualOwnerDraw) {
    AnsiString data;
    if (OnData) OnData(const_cast<TCustomListBox*>(this), index, data);
    return data;
  }
  return index >= 0 && index < FItems->Count() ? FItems->Strings(index) : AnsiString();
}

// Only whole rows count, with at least 1. For example, a client height of 100 with 16-pixel rows
// gives 6.
int TCustomListBox::VisibleRows() const { return std::max(1, ClientHeight() / ItemHeight()); }

// Rows are placed relative to FTopIndex, so rows above it get negative tops. For example, height
// 16, top index 3 and index 5 give 32 to 48.
TRect TCustomListBox::ItemRect(int index) const {
  int h = ItemHeight();
  int top = (index - FTopIndex) * h;
  return Rect(0, top, ClientWidth(), top + h);
}

// With existing false, misses return Count(), which reads as the position after the last item. Y
// below the client area is not rejected, only indexes past the list are. For example, Y 40, height
// 16 and top index 2 give index 4.
int TCustomListBox::ItemAtPos(TPoint pos, bool existing) const {
  int count = Count();
  if (pos.Y < 0 || pos.X < 0 || pos.X >= ClientWidth()) return existing ? -1 : count;
  int index = FTopIndex + pos.Y / ItemHeight();
  if (index >= count) return existing ? -1 : count;
  return index;
}

// New selection flags start false and extra ones are dropped. An empty list leaves FItemIndex at
// -1. The top index is pulled back so the last page is full: 10 items with 6 visible rows allow a
// top index of at most 4.
void TCustomListBox::ItemsChanged(TObject*) {
  int count = Count();
  FSelected.resize(count, false);
  if (FItemIndex >= count) FItemIndex = count - 1;
  if (FTopIndex > std::max(0, count - VisibleRows())) FTopIndex = std::max(0, count - VisibleRows());
  UpdateScrollBar();
  Invalidate();
}

// The range is 0 to Count()-1 with a page of VisibleRows(), so the thumb size reflects the visible
// share. The bar is shown only when there are more items than rows.
void TCustomListBox::UpdateScrollBar() {
  // A list made without WS_VSCROLL (one with a scroll bar of its own) never shows the window's.
  if (!HandleAllocated() || !(GetWindowLong(Handle(), GWL_STYLE) & WS_VSCROLL)) return;
  TScrollInfo si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = std::max(0, Count() - 1);
  si.nPage = VisibleRows();
  si.nPos = FTopIndex;
  SetScrollInfo(Handle(), SB_VERT, si, true);
  ShowScrollBar(Handle(), SB_VERT, Count() > VisibleRows());
}

// The value is clamped so the last page stays full. The unchanged case returns early to avoid
// needless repaints.
void TCustomListBox::SetTopIndex(int value) {
  value = std::clamp(value, 0, std::max(0, Count() - VisibleRows()));
  if (value == FTopIndex) return;
  FTopIndex = value;
  UpdateScrollBar();
  Invalidate();
}

// Scrolling is minimal: an item above the view becomes the top row, and one below becomes the
// bottom row. For example, 6 rows, top 0, index 8 gives top 3.
void TCustomListBox::MakeVisible(int index) {
  if (index < 0) return;
  if (index < FTopIndex)
    SetTopIndex(index);
  else if (index >= FTopIndex + VisibleRows())
    SetTopIndex(index - VisibleRows() + 1);
}

// Unlike SelectByUser, this fires no Click and leaves multi-select flags untouched. It also makes
// the item the new Shift-range anchor.
void TCustomListBox::SetItemIndex(int value) {
  if (value < -1 || value >= Count()) value = -1;
  if (value == FItemIndex) return;
  FItemIndex = value;
  FAnchor = value;
  MakeVisible(value);
  Invalidate();
}

void TCustomListBox::SetSorted(bool value) {
  FSorted = value;
  FItems->SetSorted(value);
}

// Switching mode drops all flags, and the range anchor restarts at the current item.
void TCustomListBox::SetMultiSelect(bool value) {
  FMultiSelect = value;
  FAnchor = FItemIndex;
  std::fill(FSelected.begin(), FSelected.end(), false);
  Invalidate();
}

// Out-of-range indexes throw even in single-select mode. There, deselecting an item that is not
// the current one does nothing. In multi-select mode the flag vector is resized first in case
// Count() changed without ItemsChanged.
void TCustomListBox::SetSelected(int index, bool value) {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  if (!FMultiSelect) {
    if (value)
      SetItemIndex(index);
    else if (index == FItemIndex)
      SetItemIndex(-1);
    return;
  }
  FSelected.resize(Count(), false);
  FSelected[index] = value;
  Invalidate();
}

// Single-select mode counts the current item, 0 or 1.
int TCustomListBox::SelCount() const {
  if (!FMultiSelect) return FItemIndex >= 0 ? 1 : 0;
  return static_cast<int>(std::count(FSelected.begin(), FSelected.end(), true));
}

// Multi-select mode keeps FItemIndex, so the focus rectangle stays where it is.
void TCustomListBox::ClearSelection() {
  if (FMultiSelect)
    std::fill(FSelected.begin(), FSelected.end(), false);
  else
    SetItemIndex(-1);
  Invalidate();
}

// Single-select lists have no multiple selection, so this does nothing there.
void TCustomListBox::SelectAll() {
  if (!FMultiSelect) return;
  FSelected.assign(Count(), true);
  Invalidate();
}

// The border is read only in CreateParams, so only a new window can show the change.
void TCustomListBox::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  if (HandleAllocated()) RecreateWnd();
}

// Both counts and both positions are reset, for virtual and normal styles alike, before the shared
// refresh.
void TCustomListBox::Clear() {
  FItems->Clear();
  FCount = 0;
  FItemIndex = -1;
  FTopIndex = 0;
  ItemsChanged(nullptr);
}

// OnDrawItem is used only by owner-drawn styles; other styles always draw the text themselves. The
// text is one line, vertically centred, cut with an ellipsis, and & is shown as written.
void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  bool owner = FStyle == lbOwnerDrawFixed || FStyle == lbOwnerDrawVariable || FStyle == lbVirtualOwnerDraw;
  if (owner && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  TRect r = Rect;
  r.Left += 2;
  DrawText(c->Handle(), ItemText(Index), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// The loop runs one row past the visible count so a partly visible last row is drawn too. Font and
// brush are reset per item because a handler may have changed them.
void TCustomListBox::Paint() {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  int count = Count();
  int last = std::min(count, FTopIndex + VisibleRows() + 1);
  bool focused = Focused();
  for (int i = FTopIndex; i < last; ++i) {
    TOwnerDrawState state;
    bool selected = Selected(i);
    if (selected) state << odSelected;
    if (focused && i == FItemIndex) state << odFocused;
    if (!Enabled()) state << odDisabled;
    c->SetFont(Font());
    c->Brush()->SetStyle(bsSolid);
    if (selected) {
      c->Brush()->SetColor(clHighlight);
      c->Font()->SetColor(clHighlightText);
    } else {
      c->Brush()->SetColor(Color());
    }
    TRect r = ItemRect(i);
    DrawItem(i, r, state);
    if (state.Contains(odFocused)) c->DrawFocusRect(r);
  }
}

// In multi-select mode: Shift selects from the anchor to index (Ctrl+Shift adds the range to the
// existing flags), Ctrl toggles one item and moves the anchor, and a plain press selects only that
// item. For example, anchor 2, Shift at 5 selects 2 to 5 and keeps the anchor at 2.
void TCustomListBox::SelectByUser(int index, TShiftState shift) {
  int count = Count();
  if (count == 0) return;
  index = std::clamp(index, 0, count - 1);
  if (FMultiSelect) {
    FSelected.resize(count, false);
    if (shift.Contains(ssShift) && FAnchor >= 0) {
      if (!shift.Contains(ssCtrl)) std::fill(FSelected.begin(), FSelected.end(), false);
      for (int i = std::min(FAnchor, index); i <= std::max(FAnchor, index); ++i) FSelected[i] = true;
    } else if (shift.Contains(ssCtrl)) {
      FSelected[index] = !FSelected[index];
      FAnchor = index;
    } else {
      std::fill(FSelected.begin(), FSelected.end(), false);
      FSelected[index] = true;
      FAnchor = index;
    }
  }
  // Any multi-select action reports a click, because the flags may have changed even when the
  // current item did not.
  bool changed = index != FItemIndex || FMultiSelect;
  FItemIndex = index;
  if (!FMultiSelect) FAnchor = index;
  MakeVisible(index);
  Invalidate();
  if (changed) Click();
}

void TCustomListBox::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // A page moves one row less than the visible rows, so one row of context stays in view; with 6
  // rows it moves 5.
  int page = std::max(1, VisibleRows() - 1);
  int target = -2;
  switch (Key) {
    case VK_UP:
      target = FItemIndex - 1;
      break;
    case VK_DOWN:
      target = FItemIndex + 1;
      break;
    case VK_PRIOR:
      target = FItemIndex - page;
      break;
    case VK_NEXT:
      target = FItemIndex + page;
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = Count() - 1;
      break;
    case VK_SPACE:
      if (FMultiSelect && FItemIndex >= 0) {
        SetSelected(FItemIndex, !Selected(FItemIndex));
        Click();
        Key = 0;
      }
      return;
    default:
      return;
  }
  // Ctrl is removed so arrow keys never toggle items, while Shift still extends a range. A
  // negative target such as Up from index -1 goes to the first item.
  if (Count() > 0) SelectByUser(std::max(0, target), Shift - TShiftState{ssCtrl});
  Key = 0;
}

// Characters typed within 1000 ms build up a prefix; after a longer pause the search starts again.
// A single character starts at the item after the current one, so pressing the same letter cycles
// through its matches. A longer prefix includes the current item. For example, "Apple" and
// "Avocado" with index 0: typing 'a' picks 1.
void TCustomListBox::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  if (static_cast<unsigned char>(Key) < ' ') return;
  DWORD now = GetTickCount();
  if (now - FSearchTime > 1000) FSearch.clear();
  FSearchTime = now;
  FSearch += Key;
  int count = Count();
  for (int k = 0; k < count; ++k) {
    int i = (std::max(FItemIndex, 0) + (FSearch.size() == 1 ? k + 1 : k)) % count;
    if (StartsText(FSearch, ItemText(i))) {
      SelectByUser(i, {});
      break;
    }
  }
  Key = 0;
}

// Focus is taken before selecting, so the focus rectangle lands on the new item. Presses below the
// last item change nothing.
void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    int index = ItemAtPos({X, Y}, true);
    if (index >= 0) SelectByUser(index, Shift);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListBox::MouseMove(TShiftState Shift, int X, int Y) {
  if (Shift.Contains(ssLeft) && MouseCapture() && !FMultiSelect) {
    // Y is held inside the client area, so dragging above or below the list picks the first or
    // last visible row. Dragging does not move multiple selections.
    int index = ItemAtPos({X, std::clamp(Y, 0, ClientHeight() - 1)}, true);
    if (index >= 0 && index != FItemIndex) SelectByUser(index, {});
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

// A new height changes VisibleRows, so the top index and scroll bar are recomputed.
void TCustomListBox::Resize() {
  ItemsChanged(nullptr);
  TCustomControl::Resize();
}

// The base class (and so the wheel event handler) may claim the wheel first. Otherwise each 40
// units scroll one row: a delta of 120 moves up 3 rows, and -120 moves down 3. Deltas under 40
// scroll nothing.
bool TCustomListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  SetTopIndex(FTopIndex - WheelDelta / 40);
  return true;
}

// Matching compares the upper-cased prefix with the same number of leading characters of each
// item. For example, start 2 with 5 items checks 3, 4, 0, 1 and then 2.
int TCustomListBox::SelectString(int start, std::string_view prefix) {
  int count = Count();
  if (FMultiSelect || count == 0) return LB_ERR;
  // The search begins after start and wraps round to it; a start outside the list searches all.
  if (start < 0 || start >= count) start = count - 1;
  AnsiString wanted = AnsiUpperCase(prefix);
  for (int step = 1; step <= count; ++step) {
    int i = (start + step) % count;
    AnsiString text = ItemText(i);
    if (text.size() >= wanted.size() &&
        AnsiUpperCase(std::string_view(text).substr(0, wanted.size())) == wanted) {
      SetItemIndex(i);
      return i;
    }
  }
  return LB_ERR;
}

void TCustomListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case LB_SELECTSTRING: {
      const char* prefix = LParamToPtr<const char>(Message.LParam);
      // WParam is narrowed through a signed type so -1 arrives as -1 and searches the whole list.
      // A null prefix becomes empty, which matches the first item checked.
      Message.Result =
          SelectString(static_cast<int>(static_cast<std::intptr_t>(Message.WParam)), prefix ? prefix : "");
      return;
    }
    case WM_VSCROLL: {
      int code = LoWord(Message.WParam);
      // The thumb position is taken from the high word as a signed 16-bit value.
      int pos = static_cast<std::int16_t>(HiWord(Message.WParam));
      // Paging here moves a full view, unlike keyboard paging (VisibleRows()-1).
      int page = std::max(1, VisibleRows());
      switch (code) {
        case SB_LINEUP:
          SetTopIndex(FTopIndex - 1);
          break;
        case SB_LINEDOWN:
          SetTopIndex(FTopIndex + 1);
          break;
        case SB_PAGEUP:
          SetTopIndex(FTopIndex - page);
          break;
        case SB_PAGEDOWN:
          SetTopIndex(FTopIndex + page);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          SetTopIndex(pos);
          break;
        case SB_TOP:
          SetTopIndex(0);
          break;
        case SB_BOTTOM:
          // SetTopIndex clamps Count() to the last full page.
          SetTopIndex(Count());
          break;
      }
      return;
    }
    case WM_SIZE:
      TCustomControl::Dispatch(Message);
      UpdateScrollBar();
      return;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(Message);
      ItemsChanged(nullptr);
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      // The focus rectangle depends on focus, so both changes repaint.
      Invalidate();
      return;
    case WM_CREATE:
      TCustomControl::Dispatch(Message);
      // UpdateScrollBar does nothing before a handle exists, so the first range is set here.
      UpdateScrollBar();
      return;
  }
  TCustomControl::Dispatch(Message);
}

// ---- TScrollBar
// ---------------------------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  // The height follows the system's horizontal scroll bar height.
  SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
  SetTabStop(true);
}

HWND TScrollBar::CreateWindowHandle(const TCreateParams& Params) {
  HWND h = qtui::CreateQtWindow<QScrollBar>(this, Params, false);
  auto* bar = static_cast<QScrollBar*>(h->Widget);
  // Qt's slider actions are mapped to the framework's scroll codes; actions with no code are
  // ignored. The position passed is the slider position Qt holds when the action fires.
  QObject::connect(bar, &QScrollBar::actionTriggered, [this](int action) {
    FromSignal([this, action] {
      auto* b = WidgetOf<QScrollBar>(this);
      if (!b) return;
      TScrollCode code = scPosition;
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
          code = scLineDown;
          break;
        case QAbstractSlider::SliderSingleStepSub:
          code = scLineUp;
          break;
        case QAbstractSlider::SliderPageStepAdd:
          code = scPageDown;
          break;
        case QAbstractSlider::SliderPageStepSub:
          code = scPageUp;
          break;
        case QAbstractSlider::SliderToMinimum:
          code = scTop;
          break;
        case QAbstractSlider::SliderToMaximum:
          code = scBottom;
          break;
        case QAbstractSlider::SliderMove:
          code = scTrack;
          break;
        default:
          return;
      }
      UserScroll(code, b->sliderPosition());
    });
  });
  // Releasing the thumb ends a drag with a scPosition report at the final position.
  QObject::connect(bar, &QScrollBar::sliderReleased, [this] {
    FromSignal([this] {
      if (auto* b = WidgetOf<QScrollBar>(this)) UserScroll(scPosition, b->sliderPosition());
    });
  });
  return h;
}

// The framework's Max includes the page, Qt's range does not. For example, Min 0, Max 100, page 10
// gives a Qt range of 0 to 91. Signals are blocked so pushing state into the widget is not
// reported as user scrolling.
void TScrollBar::UpdateWidget() {
  auto* b = WidgetOf<QScrollBar>(this);
  if (!b) return;
  QSignalBlocker block(b);
  b->setOrientation(FKind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
  int max = FPageSize > 0 ? std::max(FMin, FMax - FPageSize + 1) : FMax;
  b->setRange(FMin, max);
  b->setPageStep(FPageSize > 0 ? FPageSize : FLargeChange);
  b->setSingleStep(FSmallChange);
  b->setValue(FPosition);
  b->setSliderPosition(FPosition);
}

// OnScroll may rewrite the position before it is applied. The slider is then moved to FPosition,
// so any change made by the handler or the clamping shows on screen.
void TScrollBar::UserScroll(TScrollCode code, int pos) {
  int scrollPos = pos;
  Scroll(code, scrollPos);
  SetPosition(scrollPos);
  if (auto* b = WidgetOf<QScrollBar>(this)) b->setSliderPosition(FPosition);
}

void TScrollBar::SetKind(TScrollBarKind value) {
  if (value == FKind) return;
  FKind = value;
  // Width and height are swapped, so a horizontal bar turns into a vertical one of the same shape.
  SetBounds(Left(), Top(), Height(), Width());
  UpdateWidget();
}

// The position is clamped to the last page start. For example, Min 0, Max 100, page 10 and
// position 95 give 91. Change fires only when the position actually moves.
void TScrollBar::SetParams(int position, int min, int max) {
  if (max < min) throw EInvalidOperation("Scroll bar property out of range");
  FMin = min;
  FMax = max;
  int top = FPageSize > 0 ? std::max(min, max - FPageSize + 1) : max;
  position = std::clamp(position, min, top);
  bool moved = position != FPosition;
  FPosition = position;
  UpdateWidget();
  if (moved) Change();
}

void TScrollBar::SetPageSize(int value) {
  // The page can be 0 up to the whole span (Max-Min+1). SetParams then clamps the current position
  // to the new page.
  if (value < 0 || value > FMax - FMin + 1) throw EInvalidOperation("Scroll bar property out of range");
  FPageSize = value;
  SetParams(FPosition, FMin, FMax);
}

void TScrollBar::SetSmallChange(int value) {
  // Steps below 1 are raised to 1.
  FSmallChange = std::max(1, value);
  UpdateWidget();
}

void TScrollBar::SetLargeChange(int value) {
  // The large step is used by the widget only while the page size is 0 (UpdateWidget).
  FLargeChange = std::max(1, value);
  UpdateWidget();
}

void TScrollBar::Change() {
  if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos) {
  if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE:
      TWinControl::Dispatch(Message);
      // Properties set before the window existed are pushed into the new widget.
      UpdateWidget();
      return;
    case WM_GETDLGCODE:
      // Only the arrow keys are kept from dialog navigation.
      Message.Result = DLGC_WANTARROWS;
      return;
  }
  TWinControl::Dispatch(Message);
}
