#include "registers/uMain.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Shell.h"
#include "registers/CommVCL.h"
#include "registers/RegFileName.h"
#include "registers/ToolGlyphs.h"
#include "registers/uAbout.h"
#include "registers/uCfgDlg.h"
#include "registers/uCustFrame.h"
#include "registers/uDM.h"
#include "registers/uNewDlg.h"
#include "storage/mtdbf.h"

const AnsiString kProgramTitle = "Реестры пособий"_a;

TfmMain* fmMain = nullptr;

namespace {

// The number of register pages; pages 2 and after are the maternity pages.
constexpr int kPageCount = 4;
constexpr int kAllowancePage = 1;
constexpr int kMaternityPage = 2;

// Short cuts as the key codes are stored.
constexpr TShortCut kCtrlN = 16462, kCtrlO = 16463, kCtrlZ = 16474, kCtrlIns = 16429, kCtrlDel = 16430,
                    kCtrlP = 16464, kCtrlS = 16467, kCtrlC = 16451, kCtrlX = 16472, kCtrlW = 16471,
                    kCtrlK = 16459, kF1 = 112, kF5 = 116;
// Ctrl+Shift+P: the print of register No 2 beside Ctrl+P, the print of No 1.
constexpr TShortCut kCtrlShiftP = scCtrl | scShift | 'P';

constexpr const char* kHelpFile = "dorvik.pdf";
constexpr const char* kHistoryFile = "history.txt";

// Two spellings name the same file: the same file on disk when both exist, else the same
// absolute path with its "." and ".." steps and links resolved.
bool SameFile(const AnsiString& a, const AnsiString& b) {
  namespace fs = std::filesystem;
  const fs::path pa(AnsiToUtf8(ExpandProgramPath(a)));
  const fs::path pb(AnsiToUtf8(ExpandProgramPath(b)));
  std::error_code ec;
  if (fs::exists(pa, ec) && fs::exists(pb, ec)) {
    const bool same = fs::equivalent(pa, pb, ec);
    if (!ec) return same;
  }
  return fs::weakly_canonical(pa, ec) == fs::weakly_canonical(pb, ec);
}

// Whether an open outside this program's windows holds the file: another copy of the program
// (another operator's) or another program. A register held so cannot be made anew. Asked once
// the windows here have let the file go.
bool HeldByAnother(const AnsiString& name) {
  const THandle h = FileOpen(name, fmOpenRead | fmShareExclusive);
  if (h != INVALID_HANDLE_VALUE) {
    FileClose(h);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

AnsiString HeldMessage(const AnsiString& name) {
  return FileRefusal(name, ERROR_SHARING_VIOLATION) + "\r\nРеестр не пересоздан."_a;
}

// Whether the failure of making the register anew was the refusal of a file another holds.
// Through a share whose locks stay on each computer (smbnetfs) no open of another workstation
// is seen here (HeldByAnother), but the server refuses to put the new file in place of one that
// is open, and the refusal says so.
bool RefusedAsHeld(const AnsiString& name, const std::exception& failure) {
  return AnsiString(failure.what()).find(FileRefusal(name, ERROR_SHARING_VIOLATION)) != AnsiString::npos;
}

// After a register failed to be made anew: when the failure came once the file had been emptied
// (its size or last write differ from `before`), its old contents come back from the copy
// beside it. A note for the operator when they could not (the copy stays where it is).
AnsiString BringBackOldContents(const AnsiString& name, const AnsiString& backup, const TFileInfo& before) {
  TFileInfo now;
  if (FileSystem().PathInfo(name, now) && now.Exists && now.Size == before.Size &&
      now.ModifiedSeconds == before.ModifiedSeconds && now.ModifiedNanoseconds == before.ModifiedNanoseconds)
    return {};
  // Put in place of a file someone holds, the copy would leave that holder on a file without a
  // name.
  if (!HeldByAnother(name) && CopyFile(backup, name, false)) return {};
  return Format("\r\nПрежнее содержимое реестра сохранено в файле '%s'."_a, backup);
}

}  // namespace

// ---- Enable rules -------------------------------------------------------------------------------------

bool MainActionEnabled(TMainAction action, const TFrameSnapshot& s) {
  using A = TMainAction;
  const bool grid = s.HasFrame && s.GridShown;
  switch (action) {
    case A::Exit:
    case A::Cfg:
    case A::About:
    case A::Help:
    case A::Hist:
      return true;
    case A::New:
    case A::Open:
    case A::Mru:
      return !s.HasFrame || s.GridShown;
    case A::Close:
    case A::Refresh:
    case A::Pack:
    case A::InsFromFile:
      return grid;
    case A::Ins:
      return s.HasFrame && s.Open && !s.Editing;
    case A::InsCopy:
      return s.HasFrame && s.Open && !s.Editing && !s.Empty;
    case A::Del:
      return grid && !s.Empty;
    case A::Card:
      return s.HasFrame && (!s.Empty || !s.GridShown);
    case A::Print:
    case A::Print2:
    case A::Export:
    case A::LogCtrl:
      return grid && !s.Empty;
    case A::Post:
    case A::Cancel:
      return s.HasFrame && s.Editing;
  }
  return false;
}

// ---- The recent-files menu ------------------------------------------------------------------------------

TMainMRUList::~TMainMRUList() {
  if (FRecentMenu) FRecentMenu->RemoveFreeNotification(this);
  if (FAction) FAction->RemoveFreeNotification(this);
}

void TMainMRUList::SetRecentMenu(TMenuItem* value) {
  if (FRecentMenu) FRecentMenu->RemoveFreeNotification(this);
  FRecentMenu = value;
  FBaseCount = value ? value->Count() : 0;
  if (value) value->FreeNotification(this);
  RebuildMenu();
}

void TMainMRUList::SetAction(TBasicAction* value) {
  if (FAction) FAction->RemoveFreeNotification(this);
  FAction = value;
  if (value) value->FreeNotification(this);
  RebuildMenu();
}

AnsiString TMainMRUList::FileOfItem(TComponent* Sender) const {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) throw Exception(Format("Sender for %s must be Tmenuitem", Name()));
  return FileOfCaption(item->Caption());
}

void TMainMRUList::RebuildMenu() {
  if (ComponentState().Contains(csDestroying) || !FRecentMenu) return;
  // The items taken off are freed at once: the list owns them.
  while (FRecentMenu->Count() > FBaseCount) delete FRecentMenu->Items(FRecentMenu->Count() - 1);
  if (Items()->Count() > 0) {
    auto* line = new TMenuItem(this);
    line->SetCaption("-");
    FRecentMenu->Add(line);
    for (int i = 0; i < Items()->Count(); ++i) {
      auto* item = new TMenuItem(this);
      item->SetAction(FAction);
      item->SetCaption(ItemCaption(i + 1, Items()->Get(i)));
      FRecentMenu->Add(item);
    }
  }
  TMenuMRUList::RebuildMenu();
}

// ---- Construction --------------------------------------------------------------------------------------

TAction* TfmMain::AddAction(const char* name, const AnsiString& caption, const AnsiString& hint, TShortCut shortCut,
                            int tag, int image, void (TfmMain::*execute)(TObject*)) {
  auto* a = new TAction(this);
  a->SetName(name);
  a->SetCaption(caption);
  a->SetHint(hint);
  a->SetShortCut(shortCut);
  a->SetTag(tag);
  a->SetImageIndex(image);
  a->OnExecute = [this, execute](TObject* sender) { (this->*execute)(sender); };
  a->SetActionList(AcList);
  return a;
}

TMenuItem* TfmMain::AddMenuItem(TMenuItem* parent, TAction* action, const AnsiString& caption) {
  auto* item = new TMenuItem(this);
  if (action)
    item->SetAction(action);
  else
    item->SetCaption(caption);
  parent->Add(item);
  return item;
}

TToolButton* TfmMain::AddToolButton(TAction* action, TToolButtonStyle style, TPopupMenu* menu) {
  auto* b = new TToolButton(this);
  b->SetParent(ToolBar1);
  b->SetStyle(action ? style : tbsSeparator);
  if (action) b->SetAction(action);
  if (menu) b->SetDropdownMenu(menu);
  return b;
}

TfmMain::TfmMain(TComponent* AOwner) : TForm(AOwner) {
  fmMain = this;
  SetName("fmMain");
  SetCaption(kProgramTitle);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientSize(528, 388);
  TCustomImageList* images = DM ? static_cast<TCustomImageList*>(DM->imgTools) : nullptr;
  if (!images) {
    auto* own = new TImageList(this);
    FillToolImages(own);
    images = own;
  }

  AcList = new TActionList(this);
  AcList->SetName("AcList");
  AcList->SetImages(images);
  const auto dispatch = &TfmMain::aceActExecute;
  acExit = AddAction("acExit", "&Выход"_a, "", 0, 0, -1, &TfmMain::acExitExecute);
  acNew = AddAction("acNew", "Создать"_a, "Создать"_a, kCtrlN, 0, tiNewRegister, &TfmMain::acNewExecute);
  acOpen = AddAction("acOpen", "&Открыть"_a, "Открыть"_a, kCtrlO, 0, tiOpen, &TfmMain::acOpenExecute);
  acClose = AddAction("acClose", "&Закрыть"_a, "Закрыть "_a, kCtrlZ, 0, tiClose, &TfmMain::acCloseExecute);
  acIns = AddAction("acIns", "Новая запись"_a, "Новая запись"_a, kCtrlIns, 1, tiInsert, dispatch);
  acDel = AddAction("acDel", "acDel", "Удалить запись"_a, kCtrlDel, 2, tiDelete, dispatch);
  acCard = AddAction("acCard", "acCard", "Карточка/Таблица (Ctrl+Enter)"_a, 0, 3, tiCard, dispatch);
  acCard->SecondaryShortCuts()->Add("Ctrl+Enter");
  acPrint = AddAction("acPrint", "Печать реестра №1"_a, "Печать"_a, kCtrlP, 4, tiPrint, dispatch);
  acPost = AddAction("acPost", "acPost", "Записать"_a, kCtrlS, 5, tiPost, dispatch);
  acCancel = AddAction("acCancel", "acCancel", "Отменить изменения"_a, kCtrlC, 6, tiCancel, dispatch);
  acExport = AddAction("acExport", "acExport", "Экспорт (запись на дискету)"_a, kCtrlX, 7, tiExport, dispatch);
  acRefresh = AddAction("acRefresh", "Перечитать данные"_a, "Перечитать данные"_a, 0, 8, tiRefresh, dispatch);
  acCfg = AddAction("acCfg", "Конфигурация"_a, "Конфигурация"_a, kCtrlW, 0, tiConfig, &TfmMain::acCfgExecute);
  acAbout = AddAction("acAbout", "О &программе"_a, "", 0, 0, -1, &TfmMain::acAboutExecute);
  acPack = AddAction("acPack", "Упаковка таблицы"_a, "Упаковка таблицы"_a, 0, 0, -1, &TfmMain::acPackExecute);
  acHelp = AddAction("acHelp", "Вызов справки"_a, "Вызов справки"_a, kF1, 0, -1, &TfmMain::acHelpExecute);
  acHist = AddAction("acHist", "История изменений"_a, "История изменений"_a, 0, 0, -1, &TfmMain::acHistExecute);
  acMru = AddAction("acMru", "", "", 0, 0, -1, &TfmMain::acMruExecute);
  acPrint2 = AddAction("acPrint2", "Печать реестра №2"_a, "Печать реестра №2"_a, kCtrlShiftP, 12, tiPrint,
                       dispatch);
  acInsCopy = AddAction("acInsCopy", "Добавить копию"_a, "Добавить копию"_a, kF5, 10, tiInsertCopy, dispatch);
  acInsFromFile = AddAction("acInsFromFile", "Добавить из файла"_a, "Добавить из файла"_a, 0, 0, tiAddFromFile,
                            &TfmMain::acInsFromFileExecute);
  acLogCtrl = AddAction("acLogCtrl", "Логический контроль"_a, "Логический контроль"_a, kCtrlK, 11, tiLogCtrl, dispatch);
  AcList->OnUpdate = [this](TBasicAction*, bool& Handled) {
    UpdateActions();
    Handled = true;
  };

  mnPrint = new TPopupMenu(this);
  mnPrint->SetName("mnPrint");
  mnPrint->SetImages(images);
  AddMenuItem(mnPrint->Items(), acPrint);
  AddMenuItem(mnPrint->Items(), acPrint2);
  mnIns = new TPopupMenu(this);
  mnIns->SetName("mnIns");
  mnIns->SetImages(images);
  AddMenuItem(mnIns->Items(), acIns);
  AddMenuItem(mnIns->Items(), acInsCopy);

  MainMenu = new TMainMenu(this);
  MainMenu->SetName("MainMenu");
  MainMenu->SetImages(images);
  MainMenu->SetAutoHotkeys(maManual);
  mnFile = AddMenuItem(MainMenu->Items(), nullptr, "&Файл"_a);
  AddMenuItem(mnFile, acNew);
  AddMenuItem(mnFile, acOpen);
  AddMenuItem(mnFile, acInsFromFile);
  AddMenuItem(mnFile, nullptr, "-");
  // Both prints of the register in the menu too: the tool bar's arrow that offers No 2 takes no
  // keyboard.
  AddMenuItem(mnFile, acPrint);
  AddMenuItem(mnFile, acPrint2);
  AddMenuItem(mnFile, nullptr, "-");
  AddMenuItem(mnFile, acClose);
  TMenuItem* service = AddMenuItem(MainMenu->Items(), nullptr, "Сервис"_a);
  AddMenuItem(service, acCfg);
  AddMenuItem(service, nullptr, "-");
  AddMenuItem(service, acLogCtrl);
  AddMenuItem(service, nullptr, "-");
  AddMenuItem(service, acPack);
  TMenuItem* help = AddMenuItem(MainMenu->Items(), nullptr, "&Помощь"_a);
  AddMenuItem(help, acAbout);
  AddMenuItem(help, nullptr, "-");
  AddMenuItem(help, acHelp);
  AddMenuItem(help, acHist);
  AddMenuItem(MainMenu->Items(), acExit);

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetName("ToolBar1");
  ToolBar1->SetParent(this);
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetHeight(25);
  ToolBar1->SetButtonWidth(24);
  ToolBar1->SetButtonHeight(23);
  ToolBar1->SetImages(images);
  ToolBar1->SetShowHint(true);
  AddToolButton(acNew);
  AddToolButton(nullptr);
  AddToolButton(acOpen);
  AddToolButton(nullptr);
  AddToolButton(acRefresh);
  AddToolButton(nullptr);
  AddToolButton(acIns, tbsDropDown, mnIns);
  AddToolButton(acPost);
  AddToolButton(acDel);
  AddToolButton(acCancel);
  AddToolButton(nullptr);
  tbnCard = AddToolButton(acCard);
  tbnCard->SetName("tbnCard");
  AddToolButton(nullptr);
  AddToolButton(acPrint, tbsDropDown, mnPrint);
  AddToolButton(acExport);
  AddToolButton(nullptr);
  AddToolButton(acCfg);

  PgsMain = new TExPageControl(this);
  PgsMain->SetName("PgsMain");
  PgsMain->SetParent(this);
  PgsMain->SetAlign(alClient);
  PgsMain->SetButtons(false);
  PgsMain->SetBorderWidth(0);
  PgsMain->SetTopIndent(0);
  const AnsiString captions[kPageCount] = {"Реестр до 1.5 лет"_a, "Реестр по бер. и родам"_a, "Реестр в ран. сроки"_a,
                                           "Реестр при рожд."_a};
  for (int i = 0; i < kPageCount; ++i) {
    auto* ts = new TExTabSheet(this);
    ts->SetName(Format("ts%d", i + 1));
    ts->SetCaption(captions[i]);
    ts->SetPageControl(PgsMain);
    ts->SetTabVisible(false);
    Pages[static_cast<std::size_t>(i)] = ts;
  }
  PgsMain->SetActivePage(nullptr);
  PgsMain->SetVisible(false);
  PgsMain->OnChanging = [this](TObject* sender, bool& allow) { PgsMainChanging(sender, allow); };
  PgsMain->OnChange = [this](TObject*) { UpdateCaption(); };

  ODlg = new TOpenDialog(this);
  ODlg->SetName("ODlg");
  ODlg->SetDefaultExt("dbf");
  ODlg->SetOptions({ofHideReadOnly, ofFileMustExist, ofEnableSizing});

  MMRUList = new TMainMRUList(this);
  MMRUList->SetName("MMRUList");
  MMRUList->SetRecentMenu(mnFile);
  MMRUList->SetAction(acMru);
  MMRUList->SetMaxItem(5);

  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  // FormCreate: the recent files of the last run, and the caption.
  MMRUList->LoadFromIni(TDM::IniFileName());
  UpdateCaption();
}

TfmMain::~TfmMain() {
  for (TCustFrame*& f : FPageFrames)
    if (f) {
      f->RemoveFreeNotification(this);
      f = nullptr;
    }
  DestroyComponents();
  if (fmMain == this) fmMain = nullptr;
}

void TfmMain::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == opRemove)
    for (TCustFrame*& f : FPageFrames)
      if (f == AComponent) f = nullptr;
}

// ---- Pages and register windows --------------------------------------------------------------------------

int TfmMain::ActivePageNumber() const {
  TTabSheet* active = PgsMain->ActivePage();
  for (int i = 0; i < kPageCount; ++i)
    if (Pages[static_cast<std::size_t>(i)] == active) return i + 1;
  return 0;
}

TCustFrame* TfmMain::PageFrame(int page) const {
  return page >= 1 && page <= kPageCount ? FPageFrames[static_cast<std::size_t>(page - 1)] : nullptr;
}

TCustFrame* TfmMain::CurrentFrame() const { return PageFrame(ActivePageNumber()); }

void TfmMain::ActivatePage(int number) { PgsMain->SetActivePage(Pages[static_cast<std::size_t>(number - 1)]); }

TCustFrame* TfmMain::GetFrameOfClass(TFrameClass frameClass) {
  if (auto* found = dynamic_cast<TCustFrame*>(FindFormOfClass(frameClass))) return found;
  TCustomForm* made = frameClass->Create(this);
  auto* frame = dynamic_cast<TCustFrame*>(made);
  if (!frame) {
    delete made;
    throw Exception(Format("Не найден TCustFrame с ID=%d"_a, frameClass->FrameType));
  }
  return frame;
}

void TfmMain::SelectFrame(int number) {
  // The page of that number becomes active first; a number without a page changes nothing, one
  // without a registered class raises with its page active.
  if (number < 1 || number > kPageCount) throw Exception(Format("Не найден TCustFrame с ID=%d"_a, number));
  ActivatePage(number);
  TFrameClass frameClass = FindFrameClass(number);
  if (!frameClass) throw Exception(Format("Не найден TCustFrame с ID=%d"_a, number));
  TCustFrame* docked = CurrentFrame();
  if (docked && typeid(*docked) == *frameClass->Type) return;
  if (docked) {
    SetPageFrame(nullptr);
    ActivatePage(number);
  }
  SetPageFrame(GetFrameOfClass(frameClass));
}

void TfmMain::SetPageFrame(TCustFrame* frame) {
  const int page = ActivePageNumber();
  if (page == 0) return;
  TCustFrame*& slot = FPageFrames[static_cast<std::size_t>(page - 1)];
  if (frame == slot) return;
  TExTabSheet* sheet = Pages[static_cast<std::size_t>(page - 1)];
  if (frame) {
    if (slot) {
      slot->RemoveFreeNotification(this);
      slot->UndockFrame();
    }
    slot = frame;
    frame->FreeNotification(this);
    PgsMain->SetVisible(true);
    sheet->SetTabVisible(true);
    // The window tells its minimum size once it is docked (a posted message).
    frame->OnMinSizeChanged = [this](TCustFrame*) { FitDockedFrames(); };
    frame->DockInto(sheet);
  } else {
    TCustFrame* old = slot;
    slot = nullptr;
    old->RemoveFreeNotification(this);
    old->OnMinSizeChanged = nullptr;
    old->UndockFrame();
    sheet->SetTabVisible(false);
    if (!PgsMain->ActivePage()) PgsMain->SetVisible(false);
    FitDockedFrames();
  }
}

void TfmMain::FitDockedFrames() {
  // What the main window puts round a page (tool bar, tabs, borders) is the same for every page.
  TTabSheet* shown = PgsMain->ActivePage();
  int needW = 0, needH = 0;
  if (shown && PgsMain->Visible())
    for (TCustFrame* frame : FPageFrames) {
      if (!frame) continue;
      if (const int w = frame->Constraints()->MinWidth(); w > 0)
        needW = std::max(needW, w + ClientWidth() - shown->ClientWidth());
      if (const int h = frame->Constraints()->MinHeight(); h > 0)
        needH = std::max(needH, h + ClientHeight() - shown->ClientHeight());
    }
  Constraints()->SetMinWidth(needW > 0 ? needW + Width() - ClientWidth() : 0);
  Constraints()->SetMinHeight(needH > 0 ? needH + Height() - ClientHeight() : 0);
  if (ClientWidth() < needW || ClientHeight() < needH)
    SetClientSize(std::max(ClientWidth(), needW), std::max(ClientHeight(), needH));
}

void TfmMain::UpdateCaption() {
  TCustFrame* frame = CurrentFrame();
  SetCaption(frame ? Application->Title() + "-" + frame->FileName() : Application->Title());
}

TFrameSnapshot TfmMain::Snapshot() const {
  TFrameSnapshot s;
  TCustFrame* frame = CurrentFrame();
  if (!frame) return s;
  s.HasFrame = true;
  s.GridShown = frame->GridShown();
  s.Open = frame->IsOpen();
  s.Editing = frame->IsEditing();
  s.Empty = frame->IsRegisterEmpty();
  return s;
}

void TfmMain::PgsMainChanging(TObject*, bool& AllowChange) {
  // A page holding no window can always be left.
  TCustFrame* frame = CurrentFrame();
  AllowChange = !frame || !frame->IsEditing();
}

// ---- Actions ------------------------------------------------------------------------------------------------

void TfmMain::UpdateActions() {
  const TFrameSnapshot s = Snapshot();
  using A = TMainAction;
  const std::pair<TAction*, A> rules[] = {
      {acExit, A::Exit},       {acNew, A::New},         {acOpen, A::Open},       {acClose, A::Close},
      {acIns, A::Ins},         {acDel, A::Del},         {acCard, A::Card},       {acPrint, A::Print},
      {acPost, A::Post},       {acCancel, A::Cancel},   {acExport, A::Export},   {acRefresh, A::Refresh},
      {acCfg, A::Cfg},         {acAbout, A::About},     {acPack, A::Pack},       {acHelp, A::Help},
      {acHist, A::Hist},       {acMru, A::Mru},         {acPrint2, A::Print2},   {acInsCopy, A::InsCopy},
      {acInsFromFile, A::InsFromFile}, {acLogCtrl, A::LogCtrl}};
  for (const auto& [action, rule] : rules) action->SetEnabled(MainActionEnabled(rule, s));
  if (s.HasFrame) {
    acCard->SetChecked(!s.GridShown);
    tbnCard->SetDown(!s.GridShown);
  }
}

void TfmMain::aceActExecute(TObject* Sender) {
  auto* action = dynamic_cast<TBasicAction*>(Sender);
  TCustFrame* frame = CurrentFrame();
  if (!action || !frame) return;
  // A view an operation left narrowed (the file stopped answering before it could be put back)
  // comes back before the command works on the rows. While the file still does not answer the
  // command works on the rows shown, and says so itself where it reads the file.
  try {
    frame->RestoreOwedView();
  } catch (const Exception&) {
  }
  switch (action->Tag()) {
    case 1:
      frame->InsertRecord();
      break;
    case 2:
      frame->DeleteRecord();
      break;
    case 3:
      frame->ToggleCard();
      break;
    case 4:
      frame->PrintRegister1();
      break;
    case 5:
      frame->PostChanges();
      break;
    case 6:
      frame->CancelChanges();
      break;
    case 7:
      frame->ExportToDiskette();
      break;
    case 8:
      frame->RefreshRegister();
      break;
    case 10:
      frame->InsertCopyOnCard();
      break;
    case 11:
      frame->RunLogicalControl();
      break;
    case 12:
      frame->PrintRegister2();
      break;
    default:
      break;
  }
}

void TfmMain::UndockMaternityPages() {
  for (int page = kMaternityPage; page <= kPageCount; ++page)
    if (PageFrame(page)) {
      ActivatePage(page);
      SetPageFrame(nullptr);
    }
}

void TfmMain::OpenOnPages(const AnsiString& Name, bool create, int kindPage, dbf::TRemaking* anew) {
  try {
    if (TCustFrame* frame = CurrentFrame()) {
      if (create)
        frame->CreateRegister(Name, anew);
      else
        frame->OpenRegister(Name);
    }
    if (kindPage == kMaternityPage)
      for (int page = kMaternityPage + 1; page <= kPageCount; ++page) {
        SelectFrame(page);
        if (TCustFrame* frame = CurrentFrame()) frame->OpenRegister(Name);
      }
  } catch (...) {
    // None of the windows is left on a closed table or on another file than its neighbours.
    if (kindPage == kMaternityPage) {
      UndockMaternityPages();
    } else if (PageFrame(kindPage)) {
      ActivatePage(kindPage);
      SetPageFrame(nullptr);
    }
    UpdateCaption();
    throw;
  }
}

void TfmMain::acNewExecute(TObject*) {
  if (!NewDlg || !NewDlg->Execute()) return;
  const AnsiString Name = NewDlg->MakeRegFileName();
  const int kindPage = NewDlg->Kind() == TRegKind::Maternity ? kMaternityPage : kAllowancePage;
  // The register on the kind's page, shown there again should the new one not come up.
  const TCustFrame* shown = PageFrame(kindPage);
  const AnsiString previous = shown && shown->IsOpen() ? shown->FileName() : AnsiString();
  bool create = true;
  AnsiString backup;    // where the old contents of a register made anew are kept
  dbf::TRemaking anew;  // the register made anew, held alone until the new one has its name
  // A file the system cannot look at may be there: made anew unasked, it would be lost.
  TFileInfo found;
  if (!FileSystem().PathInfo(Name, found) && GetLastError() != ERROR_FILE_NOT_FOUND &&
      GetLastError() != ERROR_PATH_NOT_FOUND)
    ErrorAbort(FileRefusal(Name) + "\r\nРеестр не создан."_a);
  if (found.Exists && !found.IsDirectory) {
    if (AskYesNoFmt(
            "Реестр за '%s, %s г.'  уже существует.\r\nНажмите кнопку 'Да' - для  открытия старого реестра,\r\nкнопку 'Нет'- для создания нового реестра."_a,
            NewDlg->MonthText(), NewDlg->YearText())) {
      create = false;
    } else {
      backup = ChangeFileExt(Name, ".$$$");
      // The windows showing the register let it go. It is made anew only when no one else has it
      // open and with its old contents kept beside it (an earlier copy there replaced); refused
      // either, the windows show it again, the register and the earlier copy as they were. From
      // before the copy until the new register has the name this program holds it alone (on a
      // share, where every workstation sees it): what a colleague posted in between would be in
      // neither the copy nor the new register.
      std::vector<TCustFrame*> showing;
      for (int i = 0; i < ComponentCount(); ++i) {
        auto* frame = dynamic_cast<TCustFrame*>(Components(i));
        if (frame && frame->IsOpen() && SameFile(frame->dbMain->TableName(), Name)) showing.push_back(frame);
      }
      CloseFilesOf(Name);
      const auto copyRefused = [&](const AnsiString& why) {
        return Format(
            "Не удалось сохранить копию реестра '%s' в файле '%s':\r\n%s\r\nРеестр не пересоздан."_a, Name,
            backup, why);
      };
      AnsiString refusal;
      if (!anew.Hold(Name)) {
        const DWORD error = GetLastError();
        refusal = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                      ? HeldMessage(Name)
                      : copyRefused(FileRefusal(Name, error));
      } else {
        try {
          anew.KeepCopy(backup);
        } catch (const std::exception& e) {
          refusal = copyRefused(AnsiString(e.what()));
        }
      }
      if (!refusal.empty()) {
        anew.Release();
        for (TCustFrame* frame : showing) {
          try {
            frame->OpenRegister(Name);
          } catch (const std::exception&) {
            // Gone or refused meanwhile: the window stays empty; the refusal is what is said.
          }
        }
        ErrorAbort(refusal);
      }
    }
  }
  TFileInfo before;
  if (!backup.empty()) FileSystem().PathInfo(Name, before);
  // The register on the active page goes to the head of the recent files, even when it stays on
  // screen beside a register of the other kind; the file replaced on the kind's page goes in just
  // behind it, so that no register leaves the screen without a way back.
  TCustFrame* active = CurrentFrame();
  const AnsiString activeFile = active ? active->FileName() : AnsiString();
  ActivatePage(kindPage);
  if (TCustFrame* frame = CurrentFrame()) MMRUList->AddFile(frame->FileName());
  if (active) MMRUList->AddFile(activeFile);
  SelectFrame(kindPage);
  try {
    OpenOnPages(Name, create, kindPage, backup.empty() ? nullptr : &anew);
  } catch (...) {
    anew.Release();
    // The pages show again what they showed; a register not made anew is as it was.
    if (!create) {
      if (!previous.empty() && !SameFile(previous, Name)) PutBackOnPages(previous, kindPage);
      UpdateCaption();
      throw;
    }
    const std::exception_ptr failure = std::current_exception();
    // Old contents come back only over the new register: a register the new file did not replace
    // is as it was, or as the colleagues made it who took it over while this computer stood still.
    const AnsiString note =
        backup.empty() || !anew.Replaced() ? AnsiString() : BringBackOldContents(Name, backup, before);
    const bool held = HeldByAnother(Name);  // asked while no window here has the file open
    // A register that was not there before and did not come up on its pages goes again: told it
    // was not made, the operator finds no file of it, and the next making is not asked about it.
    if (backup.empty() && !held) DeleteFile(Name);
    if (!previous.empty()) PutBackOnPages(previous, kindPage);
    UpdateCaption();
    AnsiString message;
    try {
      std::rethrow_exception(failure);
    } catch (const EAbort&) {
      if (note.empty()) throw;  // already said
      message = Format("Реестр '%s' не пересоздан."_a, Name);
    } catch (const std::exception& e) {
      if (anew.ClaimLost())
        message = Format("Реестр '%s' не пересоздан: %s"_a, Name, ClaimLostWords(Name));
      else
        message = held || RefusedAsHeld(Name, e)
                      ? HeldMessage(Name)
                      : Format("Реестр '%s' не %s:\r\n%s"_a, Name,
                               backup.empty() ? "создан"_a : "пересоздан"_a, AnsiString(e.what()));
    }
    throw Exception(message + note);
  }
  UpdateCaption();
  if (TCustFrame* frame = CurrentFrame()) MMRUList->RemoveFile(frame->FileName());
}

void TfmMain::acOpenExecute(TObject*) {
  ODlg->SetFilter(AnsiString(kAllowanceFilter) + AnsiString(kMaternityFilter));
  ODlg->SetInitialDir(ProgramDir() + "DB");
  // A file name left from another use of the dialog (records added from a file in another folder)
  // would take the dialog to its folder: the registers are opened from "DB".
  ODlg->SetFileName("");
  if (ODlg->Execute()) OpenRegisterFile(ODlg->FileName());
}

void TfmMain::OpenRegisterFile(const AnsiString& Name) {
  if (!IsRegFileName(Name)) ErrorFmtAbort(kRegNameTemplateError, Name);
  // The page of the file's kind becomes active first and stays so when the file is missing.
  const int kindPage = RegPageOfFileName(Name);
  ActivatePage(kindPage);
  // A register a crash left only as "_old" in the middle of its conversion comes back.
  if (!FileExists(Name) && !dbf::RestoreInterruptedSwap(Name))
    throw Exception(Format("Файл '%s' не найден."_a, Name));
  AnsiString previous;
  if (TCustFrame* frame = CurrentFrame()) {
    if (frame->IsOpen()) previous = frame->FileName();
    MMRUList->AddFile(frame->FileName());
  }
  SelectFrame(kindPage);
  if (!CurrentFrame()) return;
  Screen->SetCursor(crHourGlass);
  try {
    OpenOnPages(Name, false, kindPage);
    MMRUList->RemoveFile(Name);
    if (kindPage == kMaternityPage) ActivatePage(kMaternityPage);
  } catch (...) {
    // A file that cannot be opened (damaged, locked) costs the operator nothing else: the
    // register that was on the page comes back, and stays off the recent list.
    if (!previous.empty() && !SameFile(previous, Name)) PutBackOnPages(previous, kindPage);
    Screen->SetCursor(crDefault);
    UpdateCaption();
    throw;
  }
  Screen->SetCursor(crDefault);
  UpdateCaption();
}

void TfmMain::PutBackOnPages(const AnsiString& previous, int kindPage) {
  try {
    ActivatePage(kindPage);
    SelectFrame(kindPage);
    OpenOnPages(previous, false, kindPage);
    MMRUList->RemoveFile(previous);
    if (kindPage == kMaternityPage) ActivatePage(kMaternityPage);
  } catch (...) {
    // The register went away meanwhile; its page stays empty, its file on the recent list.
  }
}

void TfmMain::CloseFilesOf(const AnsiString& Name) {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* frame = dynamic_cast<TCustFrame*>(Components(i));
    if (frame && frame->IsOpen() && SameFile(frame->dbMain->TableName(), Name)) frame->dbMain->Close();
  }
}

void TfmMain::acCloseExecute(TObject*) {
  TCustFrame* frame = CurrentFrame();
  if (!frame) return;
  MMRUList->AddFile(frame->FileName());
  if (ActivePageNumber() == kAllowancePage)
    SetPageFrame(nullptr);
  else
    UndockMaternityPages();
  UpdateCaption();
}

void TfmMain::acMruExecute(TObject* Sender) {
  auto* action = dynamic_cast<TBasicAction*>(Sender);
  OpenRegisterFile(MMRUList->FileOfItem(action ? action->ActionComponent() : nullptr));
}

void TfmMain::acPackExecute(TObject*) {
  if (TCustFrame* frame = CurrentFrame()) frame->PackTable();
}

void TfmMain::acCfgExecute(TObject*) { ShowCfgDialog(); }

void TfmMain::acAboutExecute(TObject*) {
  auto* box = new TAboutBox(this);
  box->ShowModal();
}

// The manual and the history open in the desktop's programs for them; where the desktop has none
// (or the file is missing) the operator is told which file could not be opened.
void TfmMain::acHelpExecute(TObject*) {
  const AnsiString file = ProgramDir() + kHelpFile;
  if (!ShellOpenDocument(file)) ErrorBox(Format("Не удалось открыть файл '%s'."_a, file));
}

void TfmMain::acHistExecute(TObject*) {
  const AnsiString file = ProgramDir() + kHistoryFile;
  if (!ShellOpenInEditor(file)) ErrorBox(Format("Не удалось открыть файл '%s'."_a, file));
}

void TfmMain::acExitExecute(TObject*) { Close(); }

void TfmMain::acInsFromFileExecute(TObject*) {
  TCustFrame* frame = CurrentFrame();
  if (!frame) return;
  ODlg->SetFileName("");
  if (frame->GetFrameType() == 1) {
    ODlg->SetFilter(AnsiString(kAllowanceFilter));
    ODlg->SetInitialDir(ProgramDir() + "DB");
  } else {
    ODlg->SetFilter(AnsiString(kMaternityXmlFilter));
  }
  if (!ODlg->Execute()) return;
  if (!FileExists(ODlg->FileName())) throw Exception(Format("Файл '%s' не найден."_a, ODlg->FileName()));
  frame->AddFromFile(ODlg->FileName());
}

// ---- Shutdown -----------------------------------------------------------------------------------------------

void TfmMain::FormCloseQuery(TObject*, bool& CanClose) {
  CanClose = false;
  if (!AskYesNo("Завершить работу?"_a)) return;
  for (int i = Screen->FormCount() - 1; i >= 0; --i) {
    TCustomForm* form = Screen->Forms(i);
    if (form != this && !form->CloseQuery()) return;
  }
  CanClose = true;
  KeepOpenRegistersInRecentFiles();
}

void TfmMain::EndOnRequest() {
  // Asked by the system (a log-out, a shutdown): nobody is there to answer a question. A card
  // being edited is given up as its window closes (it was never saved); what is open goes to the
  // recent files as a close keeps it, and the program ends, letting go of its files as it does.
  try {
    KeepOpenRegistersInRecentFiles();
  } catch (const std::exception&) {
    // The recent files' list is all that is lost; the program ends all the same.
  }
  Application->Terminate();
}

void TfmMain::KeepOpenRegistersInRecentFiles() {
  if (!CurrentFrame()) return;
  for (int page = kAllowancePage; page <= kMaternityPage; ++page) {
    TExTabSheet* sheet = Pages[static_cast<std::size_t>(page - 1)];
    if (!sheet->TabVisible()) continue;
    ActivatePage(page);
    if (TCustFrame* frame = CurrentFrame()) MMRUList->AddFile(frame->FileName());
  }
  // The registers are all saved by now: a settings file that cannot be written (a full disk, a
  // folder the operator may not write) loses only the recent files' list. The operator is told
  // why, and the program still ends as asked.
  try {
    MMRUList->SaveToIni(TDM::IniFileName());
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
}
