#include "storage/mtdbf.h"

#include "storage/AddJournal.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "framework/base/DateTime.h"
#include "framework/base/FileRefusal.h"
#include "framework/base/Waits.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Leftovers.h"
#include "framework/base/Text.h"

using dbf::TColumn;
using dbf::TNative;

namespace {

TNative NativeOfType(TFieldType t) {
  switch (t) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
      return TNative::String;
    case ftBytes:
      return TNative::Bytes;
    case ftSmallint:
      return TNative::Smallint;
    case ftWord:
      return TNative::Word;
    case ftInteger:
    case ftAutoInc:
      return TNative::Integer;
    case ftLargeint:
      return TNative::Largeint;
    case ftFloat:
      return TNative::Float;
    case ftCurrency:
      return TNative::Currency;
    case ftBoolean:
      return TNative::Boolean;
    case ftDate:
      return TNative::Date;
    case ftTime:
      return TNative::Time;
    case ftDateTime:
    case ftTimeStamp:
      return TNative::DateTime;
    default:
      return TNative::None;
  }
}

// The column CreateTable makes for a field of type t when neither the field's Size nor its
// Origin ("width.decimals") say otherwise; Type 0 for a type no column holds.
struct TColumnShape {
  char Type;
  int Length;
  int Decimals;
};

TColumnShape ColumnShapeOfType(TFieldType t) {
  switch (NativeOfType(t)) {
    case TNative::String:
    case TNative::Bytes:
      return {'C', 1, 0};
    case TNative::Boolean:
      return {'L', 1, 0};
    case TNative::Date:
    case TNative::DateTime:
      return {'D', 8, 0};
    case TNative::Word:
      return {'N', 5, 0};
    case TNative::Smallint:
      return {'N', 6, 0};
    case TNative::Integer:
      return {'N', 10, 0};
    case TNative::Largeint:
      return {'N', 20, 0};
    case TNative::Float:
      return {'N', 20, 5};
    case TNative::Currency:
      return {'N', 20, 2};
    default:
      return {0, 0, 0};
  }
}

void Today(int& y, int& m, int& d) {
  Word yy, mm, dd;
  DecodeDate(Date(), yy, mm, dd);
  y = yy;
  m = mm;
  d = dd;
}

}  // namespace

void TDFieldDef::Assign(TPersistent* source) {
  TFieldDef::Assign(source);
  if (auto* d = dynamic_cast<TDFieldDef*>(source)) FTypeLetter = d->FTypeLetter;
}

// ---- Life cycle ------------------------------------------------------------------------------------
TmDbfTable::TmDbfTable(TComponent* AOwner)
    : TDataSet(AOwner), FForceStringFields(std::make_unique<TStringList>()) {
  FieldDefs()->SetFieldDefClass([](TFieldDefs* defs) -> TFieldDef* { return new TDFieldDef(defs); });
  FCursor = new TDbfCursor(this);
}

TmDbfTable::~TmDbfTable() {
  Close();
  while (!FCursors.empty()) delete FCursors.back();
}

void TmDbfTable::SetDateTimeAsDate(bool value) {
  CheckInactive();
  FDateTimeAsDate = value;
}

void TmDbfTable::SetTableName(const AnsiString& value) { FTableName = value; }

void TmDbfTable::SetReadOnly(bool value) { FReadOnly = value; }

void TmDbfTable::SetExclusive(bool value) {
  CheckInactive();
  FExclusive = value;
}

void TmDbfTable::SetForceStringFields(TStrings* value) { FForceStringFields->Assign(value); }

void TmDbfTable::SetAnsiTable(bool value) {
  FAnsiTable = value;
  ApplyAnsiTable();
  if (Active()) DataEvent(deDataSetChange, 0);
}

void TmDbfTable::ApplyAnsiTable() {
  for (TField* f : *Fields()) {
    if (auto* s = dynamic_cast<TStringField*>(f)) s->SetTransliterate(!FAnsiTable);
    if (auto* m = dynamic_cast<TMemoField*>(f)) m->SetTransliterate(!FAnsiTable);
  }
}

int TmDbfTable::Translate(const char* src, char* dest, bool toOem) {
  if (!src || !*src) {
    if (dest) *dest = 0;
    return 0;
  }
  return int(toOem ? CharToOemZ(src, dest) : OemToCharZ(src, dest));
}

// ---- Event dispatch: skipped while OnUserConvert copies rows ------------------------------------
#define BR_DISPATCH(Name)               \
  void TmDbfTable::Name() {             \
    if (!FConverting) TDataSet::Name(); \
  }
BR_DISPATCH(DoAfterCancel)
BR_DISPATCH(DoAfterClose)
BR_DISPATCH(DoAfterDelete)
BR_DISPATCH(DoAfterEdit)
BR_DISPATCH(DoAfterInsert)
BR_DISPATCH(DoAfterPost)
BR_DISPATCH(DoAfterRefresh)
BR_DISPATCH(DoAfterScroll)
BR_DISPATCH(DoBeforeCancel)
BR_DISPATCH(DoBeforeClose)
BR_DISPATCH(DoBeforeDelete)
BR_DISPATCH(DoBeforeEdit)
BR_DISPATCH(DoBeforeInsert)
BR_DISPATCH(DoBeforeOpen)
BR_DISPATCH(DoBeforeScroll)
BR_DISPATCH(DoOnCalcFields)
BR_DISPATCH(DoOnNewRecord)
#undef BR_DISPATCH

void TmDbfTable::DoBeforePost() {
  if (FConverting) return;
  // The edit as the operator made it, before the checks fill in what they fill in: a refused
  // post's merge and its question judge what the edit changed on it.
  if (State() == dsEdit) FEditedRecord.assign(ActiveBuffer(), ActiveBuffer() + FRecBufSize);
  TDataSet::DoBeforePost();
}

// ---- Field definitions --------------------------------------------------------------------------
bool TmDbfTable::IsStringColumn(const AnsiString& name) {
  for (int i = 0; i < FForceStringFields->Count(); ++i)
    if (AnsiSameText(Trim(FForceStringFields->Get(i)), name)) return true;
  bool isString = false;
  if (OnFieldAsString) OnFieldAsString(this, name, isString);
  return isString;
}

void TmDbfTable::ReadLayoutInto(dbf::TLayout& layout) {
  if (FFile.IsOpen()) {
    layout = FFile.ReadLayout();
    return;
  }
  dbf::TDbfFile temp;
  temp.Open(FTableName, true, false);
  layout = temp.ReadLayout();
}

void TmDbfTable::InternalInitFieldDefs() {
  dbf::TLayout layout;
  ReadLayoutInto(layout);
  FieldDefs()->Clear();
  for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
    const TColumn& c = layout.Columns[i];
    const AnsiString name = FAnsiTable ? c.Name : OemToChar(c.Name);
    TFieldType type = ftUnknown;
    int size = 0;
    if (IsStringColumn(name)) {
      type = ftString;
      size = c.Length;
    } else {
      switch (c.Type) {
        case 'C':
          type = ftString;
          size = c.Length;
          break;
        case 'N':
        case 'F':
          if (c.Decimals > 0) {
            type = ftFloat;
          } else if (c.Length > 20) {
            type = ftString;  // too wide for any integer: every character is kept as text
            size = c.Length;
          } else {
            type = c.Length < 5 ? ftSmallint : c.Length < 10 ? ftInteger : ftLargeint;
          }
          break;
        case 'I':
          type = ftInteger;
          break;
        case 'B':
          type = ftFloat;
          break;
        case 'Y':
          type = ftCurrency;
          break;
        case 'L':
          type = ftBoolean;
          break;
        case 'D':
          type = ftDate;
          break;
        case 'T':
          type = FDateTimeAsDate ? ftDate : ftDateTime;
          break;
        default:
          type = ftUnknown;
          break;
      }
      // An integer field the table already has keeps its own width over a whole-number column
      // of up to 20 digits. Any other field must match the column's type; binding the fields
      // reports a mismatch (an integer field over "N 10.2" would read every amount as 0).
      if ((c.Type == 'N' || c.Type == 'F') && c.Decimals == 0 && c.Length <= 20)
        if (TField* f = FindField(name); f && f->FieldKind() == fkData &&
                                         (f->DataType() == ftSmallint || f->DataType() == ftInteger ||
                                          f->DataType() == ftLargeint))
          type = f->DataType();
    }
    auto* def = static_cast<TDFieldDef*>(FieldDefs()->AddFieldDef());
    def->SetName(name);
    def->SetDataType(type);
    def->SetSize(size);
    def->SetFieldNo(int(i) + 1);
    def->SetRequired(false);
    def->SetTypeLetter(c.Type);
  }
  if (FFile.IsOpen()) FLayout = std::move(layout);
}

const TColumn* TmDbfTable::ColumnOf(const TField* field) const {
  const int no = field->FieldNo();
  return no >= 1 && no <= int(FLayout.Columns.size()) ? &FLayout.Columns[std::size_t(no - 1)] : nullptr;
}

TNative TmDbfTable::NativeOf(const TField* field) const { return NativeOfType(field->DataType()); }

// ---- Opening and closing ------------------------------------------------------------------------
void TmDbfTable::InternalOpen() {
  if (!FFile.IsOpen()) {
    dbf::RestoreInterruptedSwap(FTableName);
    TFileInfo info;
    if (!FileSystem().PathInfo(FTableName, info) && GetLastError() != ERROR_FILE_NOT_FOUND &&
        GetLastError() != ERROR_PATH_NOT_FOUND)
      RaiseFileRefusal(FTableName);  // not a missing file: the cause is said
    if (!info.Exists || info.IsDirectory) throw EDBFRefused(FileRefusal(FTableName, ERROR_FILE_NOT_FOUND));
  }
  try {
    OpenFileWaiting();
    // What interrupted writers left beside the register goes, before a conversion needs room:
    // theirs for the register and for its "_old" (a conversion without second names copies the
    // register there through a file beside it). Once the register is held: the time it takes
    // must not let a pack slip in first.
    RemoveLeftovers(FTableName);
    RemoveLeftovers(FTableName + "_old");
    // Adds that copies killed after their journal was whole come in whole before anything is read.
    if (!FReadOnly) dbf::FinishInterruptedAdds(FFile);
    FLayout.Header = FFile.ReadHeader();
    FFileVers = FLayout.Header.Version();
    FUpgradePending = false;
    if (FFileVers != FVers && OnUserConvert) PrepareUpgrade();

    SetBookmarkSize(4);
    const bool persistent = FieldCount() > 0;
    InternalInitFieldDefs();
    FMadeFields.clear();
    if (!(FDesignOnlyFields && persistent)) {
      std::vector<TField*> before(Fields()->begin(), Fields()->end());
      CreateFields();
      for (TField* f : *Fields())
        if (std::find(before.begin(), before.end(), f) == before.end()) FMadeFields.push_back(f);
    }
    BindFields(true);
    FRecBufSize = BookmarkOffset() + 8;
    ApplyAnsiTable();
    FCursorOpen = true;
    for (TDbfCursor* c : FCursors) c->Rebuild();
  } catch (...) {
    const bool upgrading = FUpgradePending;
    CloseAfterFailure();
    if (upgrading) AbandonUpgrade(std::current_exception());
    throw;
  }
}

void TmDbfTable::OpenFileWaiting() {
  // A shared open is refused only while another copy holds the register alone: a pack, a
  // conversion or a register made anew over it, which ends soon. The open waits for it a while
  // before it says so.
  waits::TWait wait{AnsiString()};
  for (int waited = 0;; waited += kBusyPause) {
    if (FFile.TryOpen(FTableName, FReadOnly, FExclusive)) return;
    DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION || FExclusive) {
      // Asked once more, to say the open's own error: a register another workstation was putting
      // in place a moment ago (a pack, a conversion) may be held alone now, which is waited for.
      if (FFile.TryOpen(FTableName, FReadOnly, FExclusive)) return;
      error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION || FExclusive) RaiseFileRefusal(FTableName, error);
    }
    if (waited >= kBusyWait)
      throw EDBFBusy(Format("Таблица %s занята: её упаковывает, преобразует или создаёт заново другой "
                            "пользователь. Откройте её позже."_a,
                            FTableName) +
                     HolderNote(false));
    wait.SetWhat(Format("Реестр %s упаковывает, преобразует или создаёт заново другой пользователь. Программа "
                        "ждёт, пока он закончит, не дольше %d с."_a,
                        FTableName, kBusyWait / 1000) +
                 HolderNote(false));
    wait.Pause(std::chrono::milliseconds(kBusyPause));
  }
}

void TmDbfTable::CloseAfterFailure() {
  FWorking.End();
  if (FCursorOpen) BindFields(false);
  for (TField* f : FMadeFields) delete f;
  FMadeFields.clear();
  FCursorOpen = false;
  FFile.Close();
  for (TDbfCursor* c : FCursors) c->Clear();
}

void TmDbfTable::InternalClose() {
  DropHeldAppends();
  FUnlive.clear();
  FWorking.End();  // a new file given up: what was not written of it never is
  BindFields(false);
  for (TField* f : FMadeFields) delete f;
  FMadeFields.clear();
  FCursorOpen = false;
  FFile.Close();
  NotifyCursors(nCleared);
}

// Called by the model only when opening at load time fails; the caller reports the error.
void TmDbfTable::InternalHandleException() {}

void TmDbfTable::DoAfterOpen() {
  if (FUpgradePending) RunUpgrade();
  if (FCodePage != 0 && !FReadOnly && FLayout.Header.CodePage() != FCodePage) {
    FFile.WriteCodePage(FCodePage);
    FLayout.Header.Bytes[dbf::kOffCodePage] = FCodePage;
  }
  if (!FConverting) TDataSet::DoAfterOpen();
}

// ---- Version upgrade ------------------------------------------------------------------------------
// The new version is written beside the register, under a name no one opens, while the old
// table reads the register alone (its exclusive open keeps every other copy of the program off
// it, and their opens wait): the register is never changed before the new file is whole. Then,
// in one step, the register becomes "_old" and the new file takes its name. A failure or a
// crash at any point leaves the register as it was, or converted and whole.
void TmDbfTable::PrepareUpgrade() {
  if (FFileVers > FVers)
    throw EDBFError(
        Format("Таблица %s записана в версии %d, более новой, чем версия %d, которую знает эта "
               "программа; она оставлена как была."_a,
               FTableName, int(FFileVers), int(FVers)));
  if (!FExclusive && FFile.HeldByOthers()) RaiseHeldForUpgrade();
  FOldName = FTableName + "_old";
  FFile.Close();
  try {
    FOldTable = std::make_unique<TmDbfTable>(nullptr);
    FOldTable->SetVers(FFileVers);
    FOldTable->SetAutoConvert(false);
    FOldTable->SetTableName(FTableName);
    FOldTable->SetReadOnly(true);
    FOldTable->SetExclusive(true);
    try {
      FOldTable->Open();
    } catch (const EOSError& e) {
      if (e.ErrorCode != ERROR_SHARING_VIOLATION) throw;
      RaiseHeldForUpgrade();  // another open came first
    }
    FNewName = NameBeside(FTableName);
    WriteEmptyTable(FNewName, "", true);
    FFile.Open(FNewName, false, true);
    // The new file gets the register's permissions, owner and group before anything is copied:
    // a register several operators share stays writable for all of them once converted.
    TFileInfo registerInfo;
    if (!FileSystem().HandleInfo(FOldTable->FFile.Handle(), registerInfo)) RaiseFileRefusal(FTableName);
    dbf::TakeAttributesOf(FFile.Handle(), FNewName, registerInfo, FTableName);
    FLayout.Header = FFile.ReadHeader();
  } catch (...) {
    // Said as a conversion that failed, with its cause: the register was left as it was.
    AbandonUpgrade(std::current_exception());
  }
  FUpgradePending = true;
}

void TmDbfTable::AbandonUpgrade(const std::exception_ptr& failure) {
  FUpgradePending = false;
  FFile.Close();
  if (!FNewName.empty()) DeleteFile(FNewName);
  FNewName.clear();
  FOldTable.reset();  // the register is free again, as it was
  if (failure) RaiseNotConverted(failure);
}

namespace {

AnsiString MessageOf(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown error";
}

}  // namespace

void TmDbfTable::RaiseHeldForUpgrade() {
  throw EDBFBusy(
      Format("Таблицу %s нужно преобразовать из версии %d в версию %d, но она открыта в другом окне "
             "или другой программой. Закройте её там и откройте снова."_a,
             FTableName, int(FFileVers), int(FVers)) +
      HolderNote(false));
}

void TmDbfTable::RaiseNotConverted(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const EDBFBusy&) {
    throw;  // held by another: said as it is
  } catch (...) {
    if (FClaimLost) {
      FClaimLost = false;
      std::throw_with_nested(EDBFNotConverted(Format("Таблица %s не преобразована из версии %d в версию %d: %s"_a,
                                                     FTableName, int(FFileVers), int(FVers),
                                                     ClaimLostWords(FTableName))));
    }
    // The cause rides along, so that a caller can tell a refused file from a value the new
    // layout cannot take.
    std::throw_with_nested(EDBFNotConverted(
        Format("Таблица %s не преобразована из версии %d в версию %d и оставлена как была: %s"_a, FTableName,
               int(FFileVers), int(FVers), MessageOf(failure))));
  }
}

void TmDbfTable::RunUpgrade() {
  FUpgradePending = false;
  const Byte oldVers = FFileVers;
  DisableControls();
  FConverting = true;
  try {
    // The rows the handler appends are kept and written in blocks, the header once at the end:
    // the new file is a working file no one else opens (storage/WorkingAppends.h).
    FWorking.Begin(FLayout.Header.RecordCount());
    OnUserConvert(this, FOldTable.get(), oldVers);
    WriteKeptRecords();
    FWorking.End();
    FConverting = false;
    EnableControls();
    // The new file, whole and on disk, takes the register's name; the register becomes "_old".
    if (!FileSystem().Flush(FFile.Handle())) throw EWriteError(FileRefusal(FNewName));
    // The new file stays held until it has the register's name (see RenameOpen). A share that
    // replaces no open file (an SMB server keeps that rule of Windows) refuses the swap for the
    // register the old table holds: it is copied to "_old" while held, and let go for the swap.
    if (!FileSystem().SwapHeld(FOldTable->FFile.Handle(), FFile.Handle(), FNewName, FTableName, FOldName)) {
      if (GetLastError() != ERROR_SHARING_VIOLATION) throw EDBFRefused(FileRefusal(FTableName));
      dbf::SwapLettingGo(FOldTable->FFile, FFile, FOldName);
    }
    FFile.Close();
  } catch (...) {
    // A claim on the register another computer took over while this one stood still: the
    // register is the others' now, not "as it was".
    FClaimLost = GetLastError() == ERROR_CLAIM_LOST;
    FWorking.End();
    if (FConverting) {
      FConverting = false;
      EnableControls();
    }
    const std::exception_ptr failure = std::current_exception();
    Close();
    AbandonUpgrade(failure);
  }
  FNewName.clear();
  FOldTable.reset();
  FFileVers = FVers;
  try {
    FFile.Open(FTableName, FReadOnly, FExclusive);
    FLayout.Header = FFile.ReadHeader();
  } catch (...) {  // converted, but another open came first
    Close();
    throw;
  }
  NotifyCursors(nQuietRebuild);
  First();
}

// ---- Whole-file operations ------------------------------------------------------------------------
void TmDbfTable::CreateTable(const AnsiString& Extra, dbf::TRemaking* anew) {
  // A hold is let go on every way out: a table left open, or fields that make no file, too.
  struct TLetGo {
    dbf::TRemaking* anew;
    ~TLetGo() {
      if (anew) anew->Release();
    }
  } letGo{anew};
  CheckInactive();
  WriteEmptyTable(FTableName, Extra, false, anew);
}

void TmDbfTable::WriteEmptyTable(const AnsiString& path, const AnsiString& Extra, bool workingFile,
                                 dbf::TRemaking* anew) {
  if (FieldDefs()->Count() == 0 && FieldCount() == 0)
    throw Exception(Format("Таблица %s не создана: не задано ни одного поля."_a, Name()));
  struct TSource {
    AnsiString name;
    TFieldType type;
    int size;
    AnsiString origin;
  };
  std::vector<TSource> sources;
  for (TField* f : *Fields())
    if (f->FieldKind() == fkData) sources.push_back({f->FieldName(), f->DataType(), f->Size(), f->Origin()});
  if (sources.empty())
    for (int i = 0; i < FieldDefs()->Count(); ++i) {
      TFieldDef* d = FieldDefs()->Items(i);
      sources.push_back({d->Name(), d->DataType(), d->Size(), ""});
    }

  std::vector<TColumn> columns;
  int offset = dbf::kFlagSize;
  for (const TSource& s : sources) {
    TColumn c;
    const TColumnShape shape = ColumnShapeOfType(s.type);
    if (!shape.Type)
      throw Exception(Format("Таблица %s не создана: поле типа %s нельзя записать в файл таблицы."_a, Name(),
                             AnsiString(FieldTypeNames[s.type])));
    c.Type = shape.Type;
    c.Decimals = shape.Decimals;
    if (s.size > 255)
      throw ERangeError(Format("Таблица %s не создана: поле %s длиной %d длиннее допустимых 255 знаков."_a,
                               Name(), s.name, s.size));
    c.Length = s.size >= 1 ? s.size : shape.Length;
    if (c.Type == 'N' && !s.origin.empty()) {
      const auto dot = s.origin.find('.');
      if (dot != AnsiString::npos) {
        const int width = StrToInt(s.origin.substr(0, dot));
        const int decimals = StrToInt(s.origin.substr(dot + 1, 10));
        if (width < 0 || width > 255 || decimals < 0 || decimals > 255)
          throw ERangeError(Format("Таблица %s не создана: ширина поля %s (%s) вне допустимых 0..255."_a,
                                   Name(), s.name, s.origin));
        c.Length = width;
        c.Decimals = decimals;
      }
    }
    c.Name = CharToOem(s.name.substr(0, dbf::kMaxNameLength));
    c.Offset = offset;
    offset += c.Length;
    columns.push_back(std::move(c));
  }
  int y, m, d;
  Today(y, m, d);
  if (anew)
    anew->Remake(path, columns, FVers, FCodePage, Extra, y, m, d);
  else if (workingFile)
    dbf::CreateWorkingTableFile(path, columns, FVers, FCodePage, Extra, y, m, d);
  else
    dbf::CreateTableFile(path, columns, FVers, FCodePage, Extra, y, m, d);
}

int TmDbfTable::SaveToTable(const AnsiString& NewName) {
  CheckActive();
  if (Trim(NewName).empty()) throw Exception("Не указано имя для новой таблицы"_a);
  WriteKeptRecords();
  const std::vector<std::int32_t> recNos = FCursor->Order().RecNos();
  DisableControls();
  struct TEnable {
    TDataSet* ds;
    ~TEnable() { ds->EnableControls(); }
  } enable{this};
  int y, m, d;
  Today(y, m, d);
  return dbf::SaveCopy(FFile, FLayout, recNos, NewName, y, m, d, [this](int done, int total) {
    if (OnReadProgress) OnReadProgress(this, done, total);
  });
}

void TmDbfTable::PackTable(const AnsiString& NewExtra, bool DropExtra) {
  CheckInactive();
  if (FTableName.empty()) throw EDBFError("Не указано имя файла таблицы."_a);
  TFileInfo info;
  if (!FileSystem().PathInfo(FTableName, info) && GetLastError() != ERROR_FILE_NOT_FOUND &&
      GetLastError() != ERROR_PATH_NOT_FOUND)
    throw EDBFRefused(FileRefusal(FTableName));
  if (!info.Exists || info.IsDirectory) throw EDBFRefused(FileRefusal(FTableName, ERROR_FILE_NOT_FOUND));
  dbf::PackFile(FTableName, FCodePage, NewExtra, DropExtra);
}

// ---- Adds that come in whole -----------------------------------------------------------------
void TmDbfTable::HoldAppends() {
  CheckActive();
  // The records kept for a new file go to it and the keeping ends: the held blocks are appended
  // after what the file's header counts (AppendBlock).
  WriteKeptRecords();
  FWorking.End();
  FHolding = true;
  FHeld.clear();
  FUnlive.clear();
  FPending.clear();
  FPendingCount = 0;
}

void TmDbfTable::WriteHeldBlock() {
  if (FPendingCount == 0) return;
  const std::function<bool()> keepWaiting =
      OnAppendWait ? std::function<bool()>([this] { return OnAppendWait(this); }) : std::function<bool()>();
  dbf::THeader header;
  const std::uint32_t n =
      FFile.AppendBlock(FLayout, FPending.data(), std::uint32_t(FPendingCount), header, keepWaiting);
  for (int i = 0; i < FPendingCount; ++i) FHeld.push_back(n + std::uint32_t(i));
  FPending.clear();
  FPendingCount = 0;
  FLayout.Header = header;
  // What other copies appended before the block joins the lists (the block's records are deleted).
  NotifyCursors(nHeldAppended);
}

void TmDbfTable::MakeHeldAppendsLive() {
  CheckActive();
  try {
    WriteHeldBlock();
  } catch (...) {
    DropHeldAppends();  // as MakeRecordsLive's failure: the records written stay deleted
    throw;
  }
  std::vector<std::uint32_t> held;
  held.swap(FHeld);
  FHolding = false;
  try {
    dbf::MakeRecordsLive(FFile, held);
  } catch (const dbf::EAddPending&) {
    throw;  // all of them come in at the next open: none is given back
  } catch (...) {
    FUnlive.insert(FUnlive.end(), held.begin(), held.end());  // deleted, as before the journal
    throw;
  }
  // The cursors passed over the records while they were deleted: they are read again, with
  // what other copies appended meanwhile. The records are in whatever this reading meets: a
  // failure here leaves the view as it was until the next refresh, and is not the add's.
  if (held.empty()) return;
  try {
    FLayout.Header = FFile.ReadHeader();
    NotifyCursors(State() == dsBrowse ? nRebuild : nQuietRebuild);
  } catch (const Exception&) {
  }
}

void TmDbfTable::DropHeldAppends() {
  FHolding = false;
  FUnlive.insert(FUnlive.end(), FHeld.begin(), FHeld.end());
  FHeld.clear();
  FPending.clear();
  FPendingCount = 0;
}

int TmDbfTable::GiveBackHeldAppends() {
  DropHeldAppends();
  std::vector<std::uint32_t> unlive;
  unlive.swap(FUnlive);
  if (unlive.empty() || !FFile.IsOpen()) return int(unlive.size());
  const int left = int(FFile.GiveBack(FLayout, unlive));
  // The lists learn the file's count again (fewer records where the end was cut off).
  try {
    FLayout.Header = FFile.ReadHeader();
    NotifyCursors(nAppended);
  } catch (const Exception&) {
  }
  return left;
}

// ---- Cursors ----------------------------------------------------------------------------------------
void TmDbfTable::ComputeCalcFields(TRecordBuffer buffer) {
  // Filters and sort keys read calculated fields whether or not fetched records skip them.
  ClearCalcFields(buffer);
  if (CalcFieldsSize() > 0 && buffer) CalculateFields(buffer);
}

void TmDbfTable::NotifyCursors(TNotice notice, std::int32_t recNo) {
  for (TDbfCursor* c : FCursors) {
    switch (notice) {
      case nAppended:
      case nHeldAppended:
        c->TakeIn(FLayout.Header.RecordCount(), notice == nHeldAppended);
        break;
      case nDeleted:
        c->RemoveRecord(recNo);
        break;
      case nChanged:
        c->RepositionRecord(recNo);
        break;
      case nCleared:
        c->Clear();
        break;
      case nRebuild:
      case nQuietRebuild:
        c->Rebuild();
        break;
    }
  }
  if (notice == nRebuild) {
    Resync({});
    DoAfterScroll();
  }
}

void TmDbfTable::SortByField(TField* field, bool descending) {
  CheckActive();
  if (State() != dsBrowse) return;
  UpdateCursorPos();
  FCursor->Build(field, descending);
  Resync({});
  DoAfterScroll();
}

bool TmDbfTable::FindByField(const AnsiString& fieldName, const AnsiString& text, Byte options) {
  CheckActive();
  TField* field = FindField(fieldName);
  if (!field) DatabaseErrorFmt(dbtext::SFieldNotFound, {fieldName}, this);
  if (State() != dsBrowse) return false;
  UpdateCursorPos();
  FCursor->Build(field, false);
  if (FCursor->Find(text, options) < 0) return false;
  Resync({});
  DoAfterScroll();
  return true;
}

void TmDbfTable::SetFiltered(bool value) {
  if (!Active() || State() != dsBrowse) return;
  // The cursor is rebuilt around the current record: no move to the first row on the way.
  UpdateCursorPos();
  StoreFiltered(value);
  FCursor->Build(nullptr, false);
  Resync({});
  DoAfterScroll();
}

void TmDbfTable::DoBeforeRefresh() {
  if (!FConverting) {
    UpdateCursorPos();
    const std::int32_t current = FCursor->Order().CurrentRecNo();
    const int position = FCursor->Position();
    FFile.DropCache();  // other copies' changes are read anew
    // Each cursor keeps its list until its new one is read whole: a file that stops answering
    // part way (a share going down) leaves the rows shown with their count, not an empty list
    // under rows still drawn.
    try {
      FLayout = FFile.ReadLayout();
    } catch (const Exception&) {
      // A handle the share client no longer serves (sshfs after its server came back) is
      // replaced by a new open of the file; where that fails too, the first failure is said.
      if (!FFile.Reopen()) throw;
      FLayout = FFile.ReadLayout();
    }
    for (TDbfCursor* c : FCursors) c->Rebuild();
    // The remembered record, or the last row when it is gone.
    FCursor->Order().SetPosition(current >= 0 || position >= 0 ? FCursor->Count() : -1);
    if (current >= 0) FCursor->GotoRecNo(current);
    DoAfterScroll();
  }
  if (!FConverting) TDataSet::DoBeforeRefresh();
}

// ---- Navigation and bookmarks ---------------------------------------------------------------------
int TmDbfTable::UncountedRecords() {
  if (!FCursorOpen) return 0;
  WriteKeptRecords();
  std::vector<Byte> record(std::size_t(FLayout.RecordSize));
  int live = 0;
  for (std::uint32_t n = FLayout.Header.RecordCount(); FFile.ReadRecord(FLayout, n, record.data()); ++n) {
    if (record[0] == dbf::kEndOfFile) break;
    if (char(record[0]) == dbf::kLiveFlag) ++live;
  }
  return live;
}

int TmDbfTable::DeletedRecords(int* otherFlags) {
  if (otherFlags) *otherFlags = 0;
  if (!FCursorOpen) return 0;
  int deleted = 0;
  const std::uint32_t count = FLayout.Header.RecordCount();
  for (std::uint32_t n = 0; n < count; ++n) {
    const Byte* record = RecordBytes(n);
    if (!record) break;
    if (record[0] == Byte(dbf::kDeletedFlag))
      ++deleted;
    else if (otherFlags && record[0] != Byte(dbf::kLiveFlag))
      ++*otherFlags;
  }
  return deleted;
}

int TmDbfTable::GetRecordCount() { return Active() ? FCursor->Count() : 0; }

const Byte* TmDbfTable::RecordBytes(std::uint32_t n) {
  if (const Byte* kept = FWorking.Kept(FLayout, n)) return kept;
  return FFile.CachedRecord(FLayout, n);
}

bool TmDbfTable::ReadRecordBytes(std::uint32_t n, Byte* buffer) {
  if (const Byte* kept = FWorking.Kept(FLayout, n)) {
    std::memcpy(buffer, kept, std::size_t(FLayout.RecordSize));
    return true;
  }
  return FFile.ReadRecord(FLayout, n, buffer);
}

void TmDbfTable::WriteKeptRecords() {
  if (FWorking.Active()) FWorking.Finish(FFile, FLayout, FLayout.Header);
}

int TmDbfTable::GetRecNo() {
  if (!Active()) return 0;
  if (State() != dsCalcFields) UpdateCursorPos();
  const int p = FCursor->Position();
  return p < 0 ? 0 : std::min(p, FCursor->Count() - 1) + 1;
}

void TmDbfTable::SetRecNo(int value) {
  CheckBrowseMode();
  FCursor->SetRecNo(value);
}

void TmDbfTable::InternalFirst() { FCursor->First(); }

void TmDbfTable::InternalLast() { FCursor->Last(); }

std::int32_t TmDbfTable::BookmarkOf(TRecordBuffer buffer) const {
  std::int32_t n;
  std::memcpy(&n, buffer + BookmarkOffset(), 4);
  return n;
}

void TmDbfTable::GetBookmarkData(TRecordBuffer buffer, void* data) {
  std::memcpy(data, buffer + BookmarkOffset(), 4);
}

void TmDbfTable::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  std::memcpy(buffer + BookmarkOffset(), data, 4);
}

TBookmarkFlag TmDbfTable::GetBookmarkFlag(TRecordBuffer buffer) {
  return TBookmarkFlag(buffer[BookmarkOffset() + 4]);
}

void TmDbfTable::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  buffer[BookmarkOffset() + 4] = Byte(value);
}

void TmDbfTable::InternalGotoBookmark(const void* bookmark) {
  std::int32_t n;
  std::memcpy(&n, bookmark, 4);
  const int i = FCursor->Order().IndexOf(n);
  if (i < 0)
    throw EDBFError(
        Format("Запись %d таблицы '%s' не найдена: её больше нет среди показанных."_a, n + 1, FTableName));
  FCursor->Order().SetPosition(i);
}

void TmDbfTable::InternalSetToRecord(TRecordBuffer buffer) {
  // A record that left the order (deleted, filtered out) keeps the position where it was, so
  // that the next record takes its place.
  FCursor->GotoRecNo(BookmarkOf(buffer));
}

int TmDbfTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (a.size() < 4 || b.size() < 4) return int(a.size() >= 4) - int(b.size() >= 4);
  std::int32_t na, nb;
  std::memcpy(&na, a.data(), 4);
  std::memcpy(&nb, b.data(), 4);
  if (na == nb) return 0;
  const int pa = FCursor->Order().IndexOf(na), pb = FCursor->Order().IndexOf(nb);
  if (pa != pb) return pa < pb ? -1 : 1;
  return na < nb ? -1 : 1;
}

bool TmDbfTable::BookmarkValid(const TBookmark& bookmark) {
  if (bookmark.size() < 4 || !Active()) return false;
  std::int32_t n;
  std::memcpy(&n, bookmark.data(), 4);
  return FCursor->Order().IndexOf(n) >= 0;
}

// ---- Record buffers -------------------------------------------------------------------------------
TRecordBuffer TmDbfTable::AllocRecordBuffer() {
  auto* b = new Byte[std::size_t(FRecBufSize) + 1];
  std::memset(b, 0, std::size_t(FRecBufSize) + 1);
  return b;
}

void TmDbfTable::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

void TmDbfTable::InternalInitRecord(TRecordBuffer buffer) {
  std::memset(buffer, 0, std::size_t(FRecBufSize));
  // Columns nobody gives a value hold what readers take for empty: blanks, or zero bytes in
  // binary columns.
  dbf::InitRecord(FLayout.Columns, buffer, FLayout.RecordSize);
}

TGetResult TmDbfTable::GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) {
  dbf::TDbfOrder& order = FCursor->Order();
  const int count = order.Count();
  if (count == 0) return grEOF;
  TGetResult result = grOK;
  for (;;) {
    int pos = order.Position();
    switch (getMode) {
      case gmCurrent:
        if (pos < 0 || pos >= count) result = grError;
        break;
      case gmNext:
        if (pos < count - 1)
          order.SetPosition(++pos);
        else
          result = grEOF;
        break;
      case gmPrior:
        if (pos > 0)
          order.SetPosition(std::min(pos, count) - 1);
        else
          result = grBOF;
        break;
    }
    if (result != grOK) break;
    const std::int32_t recNo = order.CurrentRecNo();
    if (getMode != gmCurrent && ++FWalkSteps % kReadProgressStep == 0 && OnReadProgress)
      OnReadProgress(this, getMode == gmNext ? pos + 1 : count - pos, count);
    if (!ReadRecordBytes(std::uint32_t(recNo), buffer)) {
      result = grError;
      break;
    }
    if (buffer[0] == Byte(dbf::kDeletedFlag)) {
      // Deleted by another copy after the order was built: moving passes over it.
      if (getMode == gmCurrent) {
        result = grError;
        break;
      }
      continue;
    }
    ClearCalcFields(buffer);
    GetCalcFields(buffer);
    SetBookmarkFlag(buffer, bfCurrent);
    SetBookmarkData(buffer, &recNo);
    break;
  }
  if (result == grError && doCheck)
    throw EDBFError(Format("Запись таблицы '%s' не читается: файл изменён другой программой или повреждён."_a,
                           FTableName));
  return result;
}

TRecordBuffer TmDbfTable::GetActiveRecBuf() const {
  if (FShowing) return FShowing;
  if (FBuilding) return FBuilding->Buffer();
  const TDataSetState state = State();
  if (state == dsBrowse) return IsEmpty() ? nullptr : ActiveBuffer();  // field reads while browsing
  switch (state) {
    case dsBrowse:
    case dsBlockRead:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
      return ActiveBuffer();
    case dsCalcFields:
      return CalcBuffer();
    case dsOldValue:
      return FOldRecord.empty() ? nullptr : const_cast<Byte*>(FOldRecord.data());
    case dsFilter:
      return FilterBuffer();
    default:
      return nullptr;
  }
}

bool TmDbfTable::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer rec = GetActiveRecBuf();
  if (!rec) return false;
  if (field->FieldKind() == fkData) {
    const TColumn* c = ColumnOf(field);
    if (!c) return false;
    if (!buffer) return true;  // a data field has a value whenever there is a record
    return dbf::DecodeColumn(*c, NativeOf(field), field->Size(), rec + c->Offset, buffer);
  }
  const TDataSetState st = State();
  if (!FBuilding && st != dsBrowse && st != dsEdit && st != dsInsert && st != dsCalcFields &&
      st != dsFilter && st != dsBlockRead)
    return false;
  return GetCalcFieldData(field, rec, buffer);
}

bool TmDbfTable::GetFieldChars(TField* field, std::string_view& text) {
  if (field->FieldKind() != fkData) return false;
  TRecordBuffer rec = GetActiveRecBuf();
  if (!rec) return false;
  const TColumn* c = ColumnOf(field);
  return c && dbf::ColumnChars(*c, NativeOf(field), field->Size(), rec + c->Offset, text);
}

bool TmDbfTable::ValueReads(TField* field) {
  if (field->FieldKind() != fkData) return true;
  TRecordBuffer rec = GetActiveRecBuf();
  const TColumn* c = ColumnOf(field);
  return !rec || !c || dbf::ColumnReads(*c, NativeOf(field), rec + c->Offset);
}

bool TmDbfTable::GetFieldString(TField* field, AnsiString& value, bool translate) {
  std::string_view chars;
  if (!TmDbfTable::GetFieldChars(field, chars)) return false;
  if (translate) {  // the table's Translate, for text of a known length
    value.resize(chars.size());
    OemToCharBuffA(chars.data(), value.data(), chars.size());
  } else {
    value.assign(chars.data(), chars.size());
  }
  return true;
}

void TmDbfTable::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState st = State();
  if (st != dsEdit && st != dsInsert && st != dsSetKey && st != dsCalcFields && st != dsFilter &&
      st != dsNewValue && st != dsInternalCalc && !FBuilding)
    DatabaseError(dbtext::SNotEditing, this);
  TRecordBuffer rec = GetActiveRecBuf();
  if (!rec) return;
  if (field->FieldKind() == fkData) {
    const TColumn* c = ColumnOf(field);
    if (!c) return;
    field->Validate(buffer);
    dbf::EncodeColumn(*c, NativeOf(field), field->Size(), buffer, rec + c->Offset, field->FieldName());
  } else {
    SetCalcFieldData(field, rec, buffer);
  }
  if (st != dsCalcFields && st != dsFilter && st != dsNewValue && !FBuilding)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

// ---- Editing ------------------------------------------------------------------------------------------
void TmDbfTable::InternalEdit() {
  FOldRecord.assign(ActiveBuffer(), ActiveBuffer() + FRecBufSize);
  FStoredRecord.clear();
  FEditedRecord.clear();
  FStoredTaken = false;
  TDataSet::InternalEdit();
}

void TmDbfTable::InternalCancel() {
  FStoredRecord.clear();
  FEditedRecord.clear();
  FStoredTaken = false;
  TDataSet::InternalCancel();
}

void TmDbfTable::InternalInsert() {
  FOldRecord.assign(std::size_t(FRecBufSize), 0);
  if (ActiveBuffer()) std::memcpy(FOldRecord.data(), ActiveBuffer(), std::size_t(FRecBufSize));
  TDataSet::InternalInsert();
}

void TmDbfTable::AppendRecord(TRecordBuffer buffer) {
  // A held append is written deleted: no reader shows it until MakeHeldAppendsLive. It waits for
  // its block; the current record stays where the post left it (after the last), as a deleted
  // record is in no list.
  buffer[0] = Byte(FHolding ? dbf::kDeletedFlag : dbf::kLiveFlag);
  if (FHolding) {
    FPending.insert(FPending.end(), buffer, buffer + FLayout.RecordSize);
    ++FPendingCount;
    try {
      if (FPendingCount >= kHeldBlockRecords || int(FPending.size()) >= kHeldBlockBytes) WriteHeldBlock();
      if (OnHeldAppend) OnHeldAppend(this, HeldAppendCount());
    } catch (...) {
      // This post fails and its record goes (unless its block was written: the add then fails
      // whole); those posted before stay held for the next block.
      if (FPendingCount > 0) {
        FPending.resize(FPending.size() - std::size_t(FLayout.RecordSize));
        --FPendingCount;
      }
      throw;
    }
    return;
  }
  dbf::THeader header;
  std::uint32_t n = 0;
  if (FWorking.Active()) {
    // A row of a conversion: kept for the new file, which gets it with its block.
    n = FWorking.Add(FFile, FLayout, buffer);
    FLayout.Header.SetRecordCount(n + 1);
  } else {
    n = FFile.Append(FLayout, buffer, header);
    FLayout.Header = header;
  }
  // The record is in the file (or kept for it): a failure to take it into the rows shown (a share
  // that stopped answering a moment after) does not make the post fail, which would have it made
  // twice; the next refresh reads the rows anew.
  try {
    NotifyCursors(nAppended);
    FCursor->GotoRecNo(std::int32_t(n));
  } catch (const Exception&) {
  }
}

void TmDbfTable::InternalAddRecord(TRecordBuffer /*buffer*/, bool /*append*/) {
  InternalLast();
  AppendRecord(ActiveBuffer());
}

void TmDbfTable::InternalPost() {
  CheckActive();
  if (State() == dsInsert) {
    InternalLast();
    AppendRecord(ActiveBuffer());
    try {
      DoAfterScroll();
    } catch (const Exception&) {
      // Written: see AppendRecord.
    }
    return;
  }
  const std::int32_t recNo = FCursor->Order().CurrentRecNo();
  if (recNo < 0) throw EDBFError(Format("В таблице '%s' нет текущей записи."_a, FTableName));
  WriteKeptRecords();
  FFile.ReviveIfLost();
  dbf::TRecordLock lock(FFile, FLayout, std::uint32_t(recNo));
  // Another copy may have deleted the record since this one began its edit: writing the whole
  // record would bring it back as a live one. The post is refused; a refresh drops the row.
  const std::size_t size = std::size_t(FLayout.RecordSize);
  std::vector<Byte> onDisk(size);
  const bool read = FFile.ReadRecord(FLayout, std::uint32_t(recNo), onDisk.data());
  if (read && onDisk[0] == Byte(dbf::kDeletedFlag))
    throw EDatabaseError("Запись удалена другим пользователем."_a);
  // No lock is held while a record is in edit: another copy may have posted its own change of the
  // record since this one read it, and writing the whole record would undo that change without a
  // word. The post is refused, the other copy's values stay, and the caller decides.
  if (read && FOldRecord.size() >= size && std::memcmp(onDisk.data(), FOldRecord.data(), size) != 0)
    RaiseEditConflict(recNo, onDisk);
  // The edit took the stored record whole (TakeStoredValues) and still holds it: nothing to write.
  const bool unchanged = FStoredTaken && read && std::memcmp(onDisk.data(), ActiveBuffer(), size) == 0;
  if (!unchanged) FFile.WriteRecord(FLayout, std::uint32_t(recNo), ActiveBuffer());
  FStoredRecord.clear();
  FEditedRecord.clear();
  FStoredTaken = false;
  // Written: a failure to show the record anew does not make the post fail (see AppendRecord).
  try {
    NotifyCursors(nChanged, recNo);
    DoAfterScroll();
  } catch (const Exception&) {
  }
}

AnsiString TmDbfTable::TextIn(TField* field, TRecordBuffer buffer) {
  struct TShowing {
    TRecordBuffer& Showing;
    ~TShowing() { Showing = nullptr; }
  } showing{FShowing};
  FShowing = buffer;
  AnsiString text;
  try {
    text = field->DisplayText();
  } catch (const Exception&) {
    // A value the field cannot show (a foreign writer's text in a number column): its characters.
    std::string_view chars;
    if (GetFieldChars(field, chars)) text = FAnsiTable ? AnsiString(chars) : OemToChar(chars);
  }
  return TrimRight(text);
}

void TmDbfTable::RaiseEditConflict(std::int32_t recNo, const std::vector<Byte>& stored) {
  const std::size_t size = std::size_t(FLayout.RecordSize);
  FStoredRecord = stored;
  FStoredTaken = false;
  TRecordBuffer began = FOldRecord.data();
  // The edit as the operator made it: a value the checks filled in is not what the edit holds.
  TRecordBuffer edited = FEditedRecord.size() == FOldRecord.size() ? FEditedRecord.data() : ActiveBuffer();
  // The stored record in a buffer of the table's own layout, for the fields to read.
  std::vector<Byte> storedBuffer(FOldRecord);
  std::memcpy(storedBuffer.data(), stored.data(), size);
  std::vector<TChangedField> changes;
  std::vector<bool> shown(FLayout.Columns.size(), false);
  for (TField* f : *Fields()) {
    if (f->FieldKind() != fkData) continue;
    const TColumn* c = ColumnOf(f);
    if (!c) continue;
    shown[std::size_t(c - FLayout.Columns.data())] = true;
    if (std::memcmp(began + c->Offset, stored.data() + c->Offset, std::size_t(c->Length)) == 0) continue;
    changes.push_back({f->FieldName(), f->DisplayLabel(), TextIn(f, began), TextIn(f, storedBuffer.data()),
                       TextIn(f, edited)});
  }
  for (std::size_t i = 0; i < FLayout.Columns.size(); ++i) {
    const TColumn& c = FLayout.Columns[i];
    if (shown[i] || std::memcmp(began + c.Offset, stored.data() + c.Offset, std::size_t(c.Length)) == 0)
      continue;
    const auto raw = [&](const Byte* record) {
      const std::string_view chars(reinterpret_cast<const char*>(record + c.Offset), std::size_t(c.Length));
      return Trim(FAnsiTable ? AnsiString(chars) : OemToChar(chars));
    };
    const AnsiString name = FAnsiTable ? c.Name : OemToChar(c.Name);
    changes.push_back({name, name, raw(began), raw(stored.data()), raw(edited)});
  }
  AnsiString message =
      "Запись изменена другим пользователем после того, как её правка началась здесь. "
      "Изменения не записаны."_a;
  for (const TChangedField& c : changes)
    message += Format("\r\n%s: было «%s», записано другим пользователем «%s», в правке «%s»"_a, c.Caption,
                      c.Began, c.Stored, c.Edited);
  throw EDBFEditConflict(message, recNo, std::move(changes));
}

void TmDbfTable::ShowEditedRecord() {
  GetCalcFields(ActiveBuffer());
  SetModified(true);
  DataEvent(deRecordChange, 0);
}

void TmDbfTable::TakeStoredValues() {
  if (State() != dsEdit || FStoredRecord.empty())
    throw EDatabaseError(Format("В таблице '%s' нет отклонённой правки записи."_a, FTableName));
  const std::size_t size = std::size_t(FLayout.RecordSize);
  std::memcpy(ActiveBuffer(), FStoredRecord.data(), size);
  std::memcpy(FOldRecord.data(), FStoredRecord.data(), size);
  FEditedRecord.clear();  // the edit's own values are given up
  FStoredTaken = true;
  ShowEditedRecord();
}

void TmDbfTable::MergeStoredValues() {
  if (State() != dsEdit || FStoredRecord.empty())
    throw EDatabaseError(Format("В таблице '%s' нет отклонённой правки записи."_a, FTableName));
  const std::size_t size = std::size_t(FLayout.RecordSize);
  // Column by column: what this edit changed (before the checks ran) stays; the rest (the flag
  // and any bytes between columns included) is the stored record's.
  const Byte* edited = FEditedRecord.size() == FOldRecord.size() ? FEditedRecord.data() : ActiveBuffer();
  std::vector<Byte> merged(FStoredRecord);
  for (const TColumn& c : FLayout.Columns) {
    const std::size_t at = std::size_t(c.Offset), length = std::size_t(c.Length);
    if (std::memcmp(edited + at, FOldRecord.data() + at, length) != 0)
      std::memcpy(merged.data() + at, edited + at, length);
  }
  std::memcpy(ActiveBuffer(), merged.data(), size);
  std::memcpy(FOldRecord.data(), FStoredRecord.data(), size);
  // The merged record is the edit the checks run on next: a later refusal judges this edit's
  // changes on it.
  FEditedRecord.assign(ActiveBuffer(), ActiveBuffer() + FRecBufSize);
  FStoredRecord.clear();
  FStoredTaken = false;
  ShowEditedRecord();
}

void TmDbfTable::RestoreEditedValues() {
  if (State() != dsEdit || FEditedRecord.size() != FOldRecord.size()) return;
  std::memcpy(ActiveBuffer(), FEditedRecord.data(), std::size_t(FLayout.RecordSize));
  ShowEditedRecord();
}

void TmDbfTable::InternalDelete() {
  const std::int32_t recNo = FCursor->Order().CurrentRecNo();
  if (recNo < 0) throw EDBFError(Format("В таблице '%s' нет текущей записи."_a, FTableName));
  WriteKeptRecords();
  FFile.ReviveIfLost();
  dbf::TRecordLock lock(FFile, FLayout, std::uint32_t(recNo));
  // Only the flag changes: the other columns stay as the last writer left them.
  FFile.WriteFlag(FLayout, std::uint32_t(recNo), dbf::kDeletedFlag);
  try {
    FFile.Confirm();
  } catch (...) {
    // The server did not take the write: the record stays as it was (quietly: the refusal is the
    // one the operator must see).
    const DWORD error = GetLastError();
    try {
      FFile.WriteFlag(FLayout, std::uint32_t(recNo), char(ActiveBuffer()[0]));
      FileSystem().ConfirmWrites(FFile.Handle());
    } catch (...) {
    }
    SetLastError(error);
    throw;
  }
  ActiveBuffer()[0] = Byte(dbf::kDeletedFlag);
  NotifyCursors(nDeleted, recNo);
}
