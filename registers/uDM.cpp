#include "registers/uDM.h"

#include <algorithm>
#include <exception>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/IniFiles.h"
#include "framework/base/Text.h"
#include "framework/base/Variant.h"
#include "framework/data/DB.h"
#include "framework/ui/ImgList.h"
#include "registers/CommVCL.h"
#include "registers/IniUpdate.h"
#include "registers/ToolGlyphs.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

TDM* DM = nullptr;

namespace {

constexpr const char* kCfgSection = "LPU";
constexpr int kMaxCfgValueLength = 250;
// How long the indexation table is tried again while another program holds it, and how often.
constexpr int kIndexHeldWait = 3000;  // ms
constexpr int kIndexHeldPause = 100;  // ms

// The identity-document kinds, by code.
struct TDocType {
  int Id;
  std::string_view Name;
};
constexpr TDocType kDocTypes[] = {
    {1, "Паспорт гражданина СССР"_sv},
    {3, "Свидетельство о рождении"_sv},
    {4, "Удостоверение личности офицера"_sv},
    {5, "Справка об освобождении из места лишения свободы"_sv},
    {7, "Военный билет солдата (матроса, сержанта, старшины)"_sv},
    {9, "Паспорт иностранного гражданина"_sv},
    {10, "Свидетельство о регистрации ходатайства о признании иммигранта беженцем"_sv},
    {11, "Вид на жительство"_sv},
    {12, "Удостоверение беженца в РФ"_sv},
    {13, "Временное удостоверение личности гражданина Российской Федерации"_sv},
    {14, "Паспорт гражданина России"_sv},
    {17, "Военный билет офицера запаса"_sv},
    {18, "Иные документы, выдаваемые органами МВД"_sv},
    {19, "Удостоверение личности военнослужащего"_sv},
};

constexpr std::string_view kCategories[] = {"Нет"_sv, "Мать"_sv, "Отец"_sv, "Опекун"_sv, "Другое"_sv};

// The text a date edit shows for an empty date under the mask "!99/99/9999;1; ".
constexpr std::string_view kBlankDateText = "  .  .    ";

template <typename F>
F* AddField(TComponent* owner, TDataSet* dataSet, const char* componentName, const char* fieldName,
            int size = 0) {
  auto* f = new F(owner);
  f->SetName(componentName);
  f->SetFieldName(fieldName);
  if (size) f->SetSize(size);
  f->SetDataSet(dataSet);
  return f;
}

// An amount or a percentage of the indexation table: typed with a comma or a point, either
// being the decimal separator (the set-text handler reads both). A float field alone lets only
// the locale's separator through an editor, so "1650,50" typed in a grid became 165050.
class TIndexNumberField : public TFloatField {
 public:
  using TFloatField::TFloatField;
  bool IsValidChar(char c) const override { return c == ',' || c == '.' || TFloatField::IsValidChar(c); }
};

TmemDs* AddMemTable(TComponent* owner, const char* name) {
  auto* t = new TmemDs(owner);
  t->SetName(name);
  return t;
}

// a / b rounded to the nearest integer, halves to even (b > 0).
Int64 DivideHalfEven(__int128 a, __int128 b) {
  __int128 q = a / b;
  __int128 r = a % b;
  if (r < 0) {
    r = -r;
    const __int128 twice = 2 * r;
    if (twice > b || (twice == b && (q & 1) != 0)) --q;
  } else {
    const __int128 twice = 2 * r;
    if (twice > b || (twice == b && (q & 1) != 0)) ++q;
  }
  return static_cast<Int64>(q);
}

// a rounded to a multiple of m, halves away from zero (m > 0).
Int64 RoundAwayToMultiple(__int128 a, Int64 m) {
  const __int128 half = m / 2;
  const __int128 q = a >= 0 ? (a + half) / m : (a - half) / m;
  return static_cast<Int64>(q * m);
}

}  // namespace

bool ClockAllowsStart(TDateTime now) { return now > EncodeDate(2006, 1, 1); }

void ForceProgramFormats() {
  TFormatSettings& f = FormatSettings();
  f.DateSeparator = '.';
  f.DecimalSeparator = '.';
  f.ShortDateFormat = "dd.mm.yyyy";
}

// ---- Construction ------------------------------------------------------------------------------------

TDM::TDM(TComponent* AOwner) : TComponent(AOwner) {
  SetName("DM");
  ForceProgramFormats();

  imgTools = new TImageList(this);
  imgTools->SetName("imgTools");
  OvlTree = new TImageList(this);
  OvlTree->SetName("OvlTree");
  OvlTree->SetAllocBy(8);

  mInd = new TmDbfTable(this);
  mInd->SetName("mInd");
  mInd->SetAutoConvert(false);
  mInd->SetVers(0);
  mInd->SetCodePage(0);
  mInd->SetExclusive(false);
  mIndDATEN = AddField<TDateField>(this, mInd, "mIndDATEN", "DATEN");
  mIndDATEN->SetEditMask("!99/99/9999;1; ");
  mIndDATEN->OnSetText = [this](TField* f, const AnsiString& t) { mIndDATENSetText(f, t); };
  mIndSUMMA = AddField<TIndexNumberField>(this, mInd, "mIndSUMMA", "SUMMA");
  mIndSUMMA->SetDisplayFormat("0.00");
  mIndSUMMA->OnSetText = [this](TField* f, const AnsiString& t) { mIndSUMMASetText(f, t); };
  mIndPROCI = AddField<TIndexNumberField>(this, mInd, "mIndPROCI", "PROCI");
  mIndPROCI->SetDisplayFormat("0.00");
  mIndPROCI->OnSetText = [this](TField* f, const AnsiString& t) { mIndSUMMASetText(f, t); };
  // A table opened only for reading (see OpenIndexTable) refuses every change before it starts,
  // naming the file as any other refusal of rights does.
  const TDataSetNotifyEvent refuseWhenReadOnly = [this](TDataSet*) {
    if (mInd->ReadOnly()) throw Exception(FileRefusal(mInd->TableName(), ERROR_ACCESS_DENIED));
  };
  mInd->BeforeEdit = refuseWhenReadOnly;
  mInd->BeforeInsert = refuseWhenReadOnly;
  mInd->BeforeDelete = refuseWhenReadOnly;

  mtUL = AddMemTable(this, "mtUL");
  AddField<TIntegerField>(this, mtUL, "mtULID", "ID");
  AddField<TStringField>(this, mtUL, "mtULNAME", "NAME", 100);
  mtErrLog = AddMemTable(this, "mtErrLog");
  AddField<TIntegerField>(this, mtErrLog, "mtErrLogLINE", "LINE");
  AddField<TStringField>(this, mtErrLog, "mtErrLogERRTXT", "ERRTXT", 100);
  AddField<TStringField>(this, mtErrLog, "mtErrLogPRIM", "PRIM", 40);
  mtCateg = AddMemTable(this, "mtCateg");
  AddField<TIntegerField>(this, mtCateg, "mtCategID", "ID");
  AddField<TStringField>(this, mtCateg, "mtCategNAME", "NAME", 10);

  FillToolImages(imgTools);
  DataModuleCreate();
  DM = this;
}

TDM::~TDM() {
  if (DM == this) DM = nullptr;
  DestroyComponents();
}

void TDM::DataModuleCreate() {
  if (!ClockAllowsStart(Now())) {
    ErrorBox("Не верно установлена системная дата на компьютере!\r\nДальнейшая работа невозможна!"_a);
    throw EHalt(1);
  }
  mtErrLog->Open();
  // The settings and the reference tables do not depend on the indexation table: a missing or
  // damaged table is reported once they are all loaded.
  std::exception_ptr failure;
  try {
    LoadCfg();
  } catch (...) {
    failure = std::current_exception();
  }
  FillDocTypes();
  FillCategories();
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      HandleException(e);
    }
  }
}

AnsiString TDM::IniFileName() { return ChangeFileExt(ParamStr(0), ".ini"); }

AnsiString TDM::IndexTableFileName() { return ProgramDir() + "DB/index.dbf"; }

// ---- Settings -----------------------------------------------------------------------------------------

AnsiString TDM::GetCfgValue(std::string_view key) const {
  const auto i = FCfgIndex.find(AnsiUpperCase(key));
  return i == FCfgIndex.end() ? AnsiString() : FCfg[i->second].second;
}

void TDM::SetCfgValue(std::string_view key, const AnsiString& value) {
  const auto [i, added] = FCfgIndex.try_emplace(AnsiUpperCase(key), FCfg.size());
  if (!added) {
    FCfg[i->second].second = value;
    return;
  }
  FCfg.emplace_back(UpperCase(key), value);
}

void TDM::LoadCfg() {
  const AnsiString ini = IniFileName();
  AnsiString text;
  if (!ReadIniText(ini, text)) throw EIniFileException(FileRefusal(ini) + "\nНастройки не прочитаны."_a);
  TStringList lines;
  TIniFile(ini, text).ReadSectionValues(kCfgSection, lines);
  std::vector<TCfgPair> pairs;
  std::unordered_map<AnsiString, std::size_t> index;
  for (int i = 0; i < lines.Count(); ++i) {
    const AnsiString& line = lines[i];
    const int eq = Pos("=", line);
    if (eq == 0) continue;
    AnsiString key = UpperCase(Trim(Copy(line, 1, eq - 1)));
    if (key.empty()) continue;
    if (index.try_emplace(AnsiUpperCase(key), pairs.size()).second)
      pairs.emplace_back(std::move(key), Trim(Copy(line, eq + 1, kMaxCfgValueLength)));
  }
  FCfg = std::move(pairs);
  FCfgIndex = std::move(index);
  OpenIndexTable();
}

void TDM::SaveCfg() {
  UpdateIniFile(IniFileName(), [this](TIniFile& ini) { ini.WriteSectionValues(kCfgSection, FCfg); });
}

// ---- Indexation table ---------------------------------------------------------------------------------

void TDM::OpenIndexTable() {
  const AnsiString path = IndexTableFileName();
  if (!FileExists(path)) throw Exception(Format("Файл '%s' не найден."_a, path));
  if (!mInd->Active()) {
    mInd->SetTableName(path);
    mInd->SetReadOnly(false);
    // A table another program holds for a moment (a copy writing its rows, a backup reading it)
    // is tried again for a while; one still held is said so, and the table stays closed, to be
    // opened by the next loading of the settings.
    const auto held = [&path] {
      return Exception(FileRefusal(path, ERROR_SHARING_VIOLATION) +
                       "\nТаблица индексации не открыта. Закройте её в другой программе и откройте настройки снова."_a);
    };
    for (int waited = 0;; waited += kIndexHeldPause) {
      try {
        mInd->Open();
        break;
      } catch (const EOSError& e) {
        if (e.ErrorCode == ERROR_ACCESS_DENIED) {
          // A table the operator may read but not write (a program folder another user
          // installed) still gives the logical control its amounts: it is opened for reading,
          // and only changing its rows is refused. A table that cannot be read either is
          // reported as the first open said. Any other failure is no reason to give up writing.
          const std::exception_ptr refused = std::current_exception();
          mInd->SetReadOnly(true);
          try {
            mInd->Open();
          } catch (...) {
            mInd->SetReadOnly(false);
            std::rethrow_exception(refused);
          }
          break;
        }
        if (e.ErrorCode != ERROR_SHARING_VIOLATION && e.ErrorCode != ERROR_LOCK_VIOLATION) throw;
        if (waited >= kIndexHeldWait) throw held();
      } catch (const EDBFBusy&) {
        throw held();  // the table has waited for its holder itself
      }
      Sleep(kIndexHeldPause);
    }
  }
  mInd->SortByField(mInd->Fields(0), false);
}

Currency TDM::IndexedAmount(int Count, bool Indexed, TDateTime OnDate) {
  if (!mInd->Active()) return Currency();
  mInd->First();
  if (mInd->Eof()) return Currency();
  const Int64 k = Count > 1 ? 2 : Count;

  struct TRow {
    TDateTime Date;
    Currency Summa;
    Currency Proci;
  };
  const auto read = [this] {
    return TRow{mIndDATEN->AsDateTime(), Currency::FromDouble(mIndSUMMA->AsFloat()),
                Currency::FromDouble(mIndPROCI->AsFloat())};
  };
  // The row in force: the first row dated OnDate, else the last row before OnDate, else the
  // first row.
  TRow row = read();
  if (row.Date != OnDate) {
    TRow previous = row;
    bool first = true;
    bool reached = false;
    for (; !mInd->Eof(); mInd->Next()) {
      const TRow r = read();
      if (r.Date >= OnDate) {
        row = (!first && r.Date > OnDate) ? previous : r;
        reached = true;
        break;
      }
      previous = r;
      first = false;
    }
    if (!reached) row = previous;
  }

  Int64 indexPart = 0;
  if (Indexed)  // SUMMA x PROCI / 100 in ten-thousandths: s x p / 10^4 / 100
    indexPart = DivideHalfEven(static_cast<__int128>(row.Summa.Raw()) * row.Proci.Raw(), 1000000);
  const __int128 amount = (static_cast<__int128>(row.Summa.Raw()) + indexPart) * k;
  return Currency::FromRaw(RoundAwayToMultiple(amount, 100));
}

TDateTime TDM::IndexLastDate() {
  if (!mInd->Active()) return TDateTime();
  TDateTime last = 0;
  for (mInd->First(); !mInd->Eof(); mInd->Next()) last = std::max(last, mIndDATEN->AsDateTime());
  return last;
}

// ---- Reference tables ---------------------------------------------------------------------------------

void TDM::FillDocTypes() {
  ReopenDataSet(mtUL);
  TField* id = mtUL->FieldByName("ID");
  TField* name = mtUL->FieldByName("NAME");
  for (const TDocType& d : kDocTypes) {
    mtUL->Append();
    id->SetAsInteger(d.Id);
    name->SetAsString(AnsiString(d.Name));
    mtUL->Post();
  }
  mtUL->First();
  mtUL->Sort(0, &TDM::CompareDocNames);
}

void TDM::FillCategories() {
  ReopenDataSet(mtCateg);
  TField* id = mtCateg->FieldByName("ID");
  TField* name = mtCateg->FieldByName("NAME");
  for (int i = 0; i < static_cast<int>(std::size(kCategories)); ++i) {
    mtCateg->Append();
    id->SetAsInteger(i);
    name->SetAsString(AnsiString(kCategories[static_cast<std::size_t>(i)]));
    mtCateg->Post();
  }
  mtCateg->First();
}

void TDM::CompareDocNames(TDataSet* DataSet, int& Result, int /*Param*/) {
  TField* name = DataSet->FieldByName("NAME");
  Result = CompareText(name->AsString(), VarToStr(name->OldValue()));
}

// ---- Field handlers of mInd -----------------------------------------------------------------------

void TDM::mIndDATENSetText(TField* Sender, const AnsiString& Text) {
  if (Text == kBlankDateText)
    Sender->SetAsFloat(0);
  else
    Sender->SetAsString(Text);
}

void TDM::mIndSUMMASetText(TField* Sender, const AnsiString& Text) {
  AnsiString number = Trim(Text);
  if (number.empty()) {
    Sender->SetAsFloat(0);
    return;
  }
  std::replace(number.begin(), number.end(), ',', FormatSettings().DecimalSeparator);
  double value = 0;
  if (!TryStrToFloat(number, value))
    DatabaseErrorFmt(dbtext::SInvalidFloatValue, {Text, Sender->DisplayName()});
  Sender->SetAsFloat(value);
}
