#include "registers/uAddFromFile.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "exchange/UImp.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "registers/CommVCL.h"
#include "registers/uRegRules.h"
#include "registers/uSrcCheck.h"
#include "storage/AddJournal.h"
#include "storage/mtdbf.h"

TAddFromFile::TAddFromFile(TmDbfTable* table, const AnsiString& fileName)
    : FTable(table), FProgress(ExtractFileName(fileName)) {}

TAddFromFile::~TAddFromFile() = default;

void TAddFromFile::Claim() {
  if (FClaim) return;
  FClaim = std::make_unique<dbf::TAddClaim>(FTable->TableName(),
                                            [this](const AnsiString& computer) { FProgress.Wait(computer); });
}

TTakenAs TAddFromFile::Check(const TGivenValues& values) {
  Claim();
  // The register as it is once the claim is had: what another add brought in meanwhile included.
  if (!FHeld) FHeld = std::make_unique<TRegisterRecords>(FTable);
  const TTakenAs taken = FHeld->Take(values);
  FTaken.push_back(taken);
  FHeldCount += taken == taHeld ? 1 : 0;
  FRepeated += taken == taRepeated ? 1 : 0;
  FMixed.Look(values);
  return taken;
}

void TAddFromFile::Ask(int total) {
  if (FHeldCount > 0 || FRepeated > 0) {
    FProgress.Hide();  // the question is asked alone
    FLeaveOut = !AskAddAgain(FHeldCount, FRepeated, total);
  }
  // Words mixing Latin and Cyrillic letters in the rows that come in are asked about once.
  const auto comesIn = [this](std::size_t i) { return ComesIn(i); };
  if (FMixed.Any(comesIn)) FProgress.Hide();
  FMixed.Ask(total, comesIn);
}

bool TAddFromFile::ComesIn(std::size_t i) const { return !FLeaveOut || i >= FTaken.size() || FTaken[i] == taNew; }

int TAddFromFile::ToAdd() const {
  return FLeaveOut ? int(std::count(FTaken.begin(), FTaken.end(), taNew)) : int(FTaken.size());
}

AnsiString TAddFromFile::Given(const TField* field, const AnsiString& text) const { return FMixed.Given(field, text); }

void TAddFromFile::Replace(TGivenValues& values) const { FMixed.Replace(values); }

void TAddFromFile::Write(const std::function<void()>& post) {
  FProgress.Follow(FTable, ToAdd());
  AddWhole(FTable, post);
  FClaim.reset();
}

AnsiString TAddFromFile::LeftOutNote() const { return FLeaveOut ? ::LeftOutNote(FHeldCount, FRepeated) : AnsiString(); }

namespace {

// The code-page bytes of a dBase file written in the Windows page: 0xC9 names page 1251; 0x57
// names the Windows page of the writer's system (shapelib and map programs write it by
// default), which on an office's Russian system is page 1251.
constexpr Byte kWindowsCyrillicCodePage = 0xC9;
constexpr Byte kWritersWindowsCodePage = 0x57;
// The code-page bytes of the DOS page 866, the registers' own: 0x65 as the registers mark it,
// 0x26 as other writers do.
constexpr Byte kDosCyrillicCodePage = 0x65;
constexpr Byte kOtherDosCyrillicCodePage = 0x26;

// Whether the two names name one file (the same file on the same disk).
bool NamesOneFile(const AnsiString& a, const AnsiString& b) {
  TFileInfo ia, ib;
  return FileSystem().PathInfo(a, ia) && FileSystem().PathInfo(b, ib) && (ia.Node != 0 || ia.Device != 0) &&
         ia.Device == ib.Device && ia.Node == ib.Node;
}

// Why a source column that does not read as its type (TmDbfTable::ValueReads) is refused.
AnsiString NotReadAs(const TField* field) {
  switch (ValueKind(field)) {
    case TValueKind::Integer:
      return "не целое число"_a;
    case TValueKind::Date:
      return "не дата"_a;
    default:
      return "не число"_a;
  }
}

// Runs a step that reads the source file. The system's refusals (a missing file, no rights,
// another program holding it) and a busy register say in the operator's words what happened to
// which file; whatever else the table engine finds wrong with the file is said as a file that is
// damaged or no dBase file at all, naming it.
void ReadingSource(const AnsiString& FileName, const AnsiString& after, const std::function<void()>& step) {
  try {
    step();
  } catch (const EDBFRefused&) {
    throw;
  } catch (const EDBFBusy&) {
    throw;
  } catch (const EDBFError&) {
    throw Exception(Format("Файл '%s' поврежден или не является dBase файлом."_a, FileName) + after);
  }
}

// Whether the source column holds text (its bytes are characters of the file's code page).
bool IsTextColumn(const TField* field) { return ValueKind(field) == TValueKind::Text; }

// Whether the source column holds a number (a dBase N or F column, or a binary I, B or Y one).
bool IsNumberColumn(const TField* field) {
  const TValueKind kind = ValueKind(field);
  return kind == TValueKind::Integer || kind == TValueKind::Number;
}

// Why a text of the source, as its bytes stand in the file, would not come in as the file holds
// it: the first byte whose reading turns it into '?' (a character of the DOS page the program's
// page lacks, box drawing say) or that is no character at all (0x98 of the Windows page); empty
// when every character reads as it is.
AnsiString LostCharacter(std::string_view bytes, bool windows) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) continue;
    if (windows) {
      if (AnsiCodePoint(c) != 0) continue;
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", unsigned(static_cast<unsigned char>(c)));
      return Format("байт %s не является символом в кодировке Windows-1251"_a, AnsiString(code));
    }
    if (OemToAnsiChar(c) != '?') continue;
    AnsiString why = UnheldCharMessage(OemCodePoint(c));
    why[0] = AnsiLowerChar(why[0]);
    return why;
  }
  return AnsiString();
}

// A file whose header names no code page (its writer left the byte 0), or one the program does
// not know (a Western page, say), may hold its text in the DOS page the registers use or in the
// Windows page, and nothing in it says which: read in the wrong one, «Гусева» comes out as
// «?єёхтр», or as other letters. When a text the register takes holds a character beyond ASCII,
// the operator is shown the first such value read both ways and says which is right (a file of
// ASCII text reads alike in both, and is not asked about). True for the Windows page; EAbort
// when the operator adds nothing.
bool AskSourcePage(TmDbfTable* source, const std::vector<std::pair<TField*, TField*>>& pairs,
                   const AnsiString& FileName, const AnsiString& nothingAdded) {
  TField* column = nullptr;
  int row = 0;
  AnsiString bytes;
  ReadingSource(FileName, nothingAdded, [&] {
    int n = 0;
    for (source->First(); !source->Eof() && !column; source->Next()) {
      ++n;
      for (const auto& pair : pairs) {
        if (!IsTextColumn(pair.second) || !source->GetFieldString(pair.second, bytes, false)) continue;
        if (std::any_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
          column = pair.second;
          row = n;
          break;
        }
      }
    }
  });
  if (!column) return false;
  const bool windowsFits = LostCharacter(bytes, true).empty(), dosFits = LostCharacter(bytes, false).empty();
  // Russian letters each reading makes: the text's own page makes more of them (a DOS text read
  // in the Windows page makes signs, a Windows one read in the DOS page box drawing).
  const auto letters = [](const AnsiString& text) {
    return std::count_if(text.begin(), text.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b >= 0xC0 || b == 0xA8 || b == 0xB8;
    });
  };
  const bool windowsFirst = windowsFits != dosFits ? windowsFits : letters(bytes) > letters(OemToChar(bytes));
  const AnsiString unfit = " (с символами, которых нет в кодировке программы)"_a;
  char mark[8];
  std::snprintf(mark, sizeof mark, "0x%02X", unsigned(source->FileCodePage()));
  const AnsiString text =
      (source->FileCodePage() == 0
           ? Format("В заголовке файла '%s' не указана кодировка текста."_a, FileName)
           : Format("Кодировку текста, указанную в заголовке файла '%s' (%s), программа не знает."_a,
                    FileName, AnsiString(mark))) +
      Format(" Запись %d, поле %s:"_a, row, column->FieldName()) + "\r\n" +
      "в кодировке Windows (1251): «"_a + ShortValue(Trim(bytes)) + "»"_a + (windowsFits ? "" : unfit) +
      "\r\n" + "в кодировке DOS (866): «"_a + ShortValue(Trim(OemToChar(bytes))) + "»"_a +
      (dosFits ? "" : unfit) + "\r\n" +
      "Нажмите кнопку 'Да', если текст файла в кодировке Windows,\r\nкнопку 'Нет', если в кодировке DOS,\r\n"
      "кнопку 'Отмена' - чтобы не добавлять записи из файла."_a;
  // Enter takes the reading that holds only characters the program has, or, when both do or
  // neither, the one that makes more Russian letters (the DOS page of the registers when even).
  const int answer =
      AppMsgBox(text, MB_YESNOCANCEL | MB_ICONQUESTION | (windowsFirst ? MB_DEFBUTTON1 : MB_DEFBUTTON2));
  if (answer != IDYES && answer != IDNO) Abort();
  return answer == IDYES;
}

}  // namespace

AnsiString AddRegisterFile(TmDbfTable* dbMain, const TRegRules& rules, const AnsiString& FileName) {
  // The register's own file would only bring every row in a second time.
  if (NamesOneFile(FileName, dbMain->TableName()))
    throw Exception(Format("Файл '%s' - это сам открытый реестр: его записи в нём уже есть."_a, FileName));
  TComponent owner(nullptr);
  auto* source = new TmDbfTable(&owner);
  source->SetTableName(FileName);
  source->SetExclusive(false);
  // The file is only read: one on a CD or on another office's read-only share is added as any
  // other, and nothing is written beside it (the add's journal lies beside the register).
  source->SetReadOnly(true);
  // No checks and no defaults for the rows copied.
  const TDataSetNotifyEvent beforePost = dbMain->BeforePost;
  const TDataSetNotifyEvent onNewRecord = dbMain->OnNewRecord;
  dbMain->BeforePost = nullptr;
  dbMain->OnNewRecord = nullptr;
  const auto cleanup = [&] {
    source->Close();
    dbMain->BeforePost = beforePost;
    dbMain->OnNewRecord = onNewRecord;
  };
  int added = 0;
  const AnsiString nothingAdded = " Записи из файла не добавлены."_a;
  try {
    // A large file takes a while: a window shows how far the check and the add have come, and
    // stops them (the add leaves none of its rows).
    TAddFromFile add(dbMain, FileName);
    TAddProgress& progress = add.Progress();
    ReadingSource(FileName, nothingAdded, [&] { source->Open(); });
    // A file another program wrote in the Windows page says so in its header; its text is read
    // in that page, not in the registers' DOS page (read there, Cyrillic comes out as other
    // letters and signs, and would be added so).
    if (source->FileCodePage() == kWindowsCyrillicCodePage || source->FileCodePage() == kWritersWindowsCodePage)
      source->SetAnsiTable(true);
    // A maternity register's rows have no child and no period: they are no allowance rows.
    if (source->FindField("BNDOC") && source->FindField("RTYPE") && !source->FindField("CHLNAME"))
      throw Exception(Format("Файл '%s' - реестр получателей материнских пособий: его записи не добавляются в "
                             "реестр получателей пособий до 1.5 лет."_a,
                             FileName));
    // A column the register takes that cannot be read, is there twice, or a record length that
    // disagrees with the columns: refused before a row is read.
    CheckSourceColumns(source, dbMain, FileName, nothingAdded);
    std::vector<std::pair<TField*, TField*>> pairs;
    for (TField* f : *dbMain->Fields())
      if (f->FieldKind() == fkData)
        if (TField* s = source->FindField(f->FieldName())) pairs.emplace_back(f, s);
    const Byte page = source->FileCodePage();
    if (page != kDosCyrillicCodePage && page != kOtherDosCyrillicCodePage && !source->AnsiTable() &&
        AskSourcePage(source, pairs, FileName, nothingAdded))
      source->SetAnsiTable(true);
    // Every row is read and every value checked against the register's column before anything
    // is added: a value the column cannot take whole (a text longer than the column, words in
    // an amount) would be cut or stop the copy half-way, and the rows added before it would come
    // in twice when the operator adds the mended file. The file is read twice rather than held
    // in memory, so a file of any size can be added; the second reading checks again, should
    // another program have changed the file in between.
    // A number or a date the file holds in a form its column does not read ("1226,78" in an
    // amount, "2008ZZ99" in a date) would come in as 0 or as no date: it is refused as its text.
    // A text whose reading would turn a character into '?' or into no character is refused,
    // naming the character: it would come in changed without a word.
    std::vector<AnsiString> texts(pairs.size());
    AnsiString bytes;
    const auto readRow = [&](int row, bool beforeAdding) {
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [f, s] = pairs[i];
        AnsiString why;
        // A number column that gives a text (a document's number another program keeps as a
        // number) gives the digits the file holds: read as a number, «012345» lost its zero.
        const bool numberAsText = IsNumberColumn(s) && IsTextColumn(f);
        if (!numberAsText && !source->ValueReads(s)) {
          source->GetFieldString(s, texts[i], !source->AnsiTable());
          why = NotReadAs(s);
        } else if ((IsTextColumn(s) || numberAsText) && source->GetFieldString(s, bytes, false) &&
                   !(why = LostCharacter(bytes, source->AnsiTable())).empty()) {
          throw Exception(Format("Файл '%s', запись %d, поле %s: %s."_a, FileName, row, s->FieldName(), why) +
                          (beforeAdding ? nothingAdded : AnsiString()));
        } else if (numberAsText && source->GetFieldString(s, bytes, false)) {
          texts[i] = source->AnsiTable() ? bytes : OemToChar(bytes);
          why = UnfitFieldText(f, texts[i]);
        } else if (IsNumberColumn(s) && source->GetFieldString(s, bytes, false) && bytes.empty()) {
          // A blank number reads as 0: it comes in blank, as the file holds it, not as 0.00.
          texts[i] = AnsiString();
        } else {
          texts[i] = s->Text();
          why = UnfitFieldText(f, texts[i]);
        }
        // A blank amount the register must have is no amount: refused as one that does not read.
        if (why.empty() && rules.AmountRequired(f) && Trim(texts[i]).empty()) why = "сумма не указана"_a;
        if (!why.empty())
          throw Exception(Format("Файл '%s', запись %d, поле %s = \"%s\": %s."_a, FileName, row, s->FieldName(),
                                 texts[i], why) +
                          (beforeAdding ? nothingAdded : AnsiString()));
      }
    };
    // From here until the rows are live no other add into the register runs: another's is waited
    // for, and the rows it brought in are then in the register. Rows the register holds already
    // are found while the file is checked, and rows the file holds twice with them; the operator
    // says whether they come in again.
    add.Claim();
    int row = 0;
    const int rows = source->RecordCount();
    ReadingSource(FileName, nothingAdded, [&] {
      for (source->First(); !source->Eof(); source->Next()) {
        readRow(++row, true);
        TGivenValues values;
        for (std::size_t i = 0; i < pairs.size(); ++i) values.emplace_back(pairs[i].first, texts[i]);
        add.Check(values);
        progress.Step("Проверено записей файла: %d из %d"_a, row, rows);
      }
    });
    add.Ask(row);
    // Records another writer put after those the file's header counts are not rows of the file
    // for the table engine: said after the add rather than dropped without a word.
    int uncounted = 0, deleted = 0, otherFlags = 0;
    ReadingSource(FileName, nothingAdded, [&] {
      uncounted = source->UncountedRecords();
      deleted = source->DeletedRecords(&otherFlags);
    });
    const int counted = int(source->FileLayout().Header.RecordCount());
    // The list follows the register again once the add is done (the progress window paints the
    // program's windows while rows are being posted).
    struct TControlsOff {
      TDataSet* ds;
      explicit TControlsOff(TDataSet* d) : ds(d) { ds->DisableControls(); }
      ~TControlsOff() { ds->EnableControls(); }
    };
    std::optional<TControlsOff> controlsOff(std::in_place, dbMain);
    // All the rows come in, or none: a failure or a kill part way leaves no part of the file in
    // the register to be added twice by the next try.
    add.Write([&] {
      row = 0;
      bool more = false;
      ReadingSource(FileName, "", [&] {
        source->First();
        more = !source->Eof();
      });
      while (more) {
        readRow(++row, false);
        if (add.ComesIn(std::size_t(row - 1))) {
          dbMain->Append();
          try {
            for (std::size_t i = 0; i < pairs.size(); ++i)
              pairs[i].first->SetText(add.Given(pairs[i].first, texts[i]));
            dbMain->Post();
          } catch (...) {
            // The row being copied is not left half-filled in the register.
            if (dbMain->State() == dsInsert || dbMain->State() == dsEdit) dbMain->Cancel();
            throw;
          }
          ++added;
        }
        ReadingSource(FileName, "", [&] {
          source->Next();
          more = !source->Eof();
        });
      }
    });
    controlsOff.reset();
    progress.Hide();
    AnsiString text = Format("Добавлено записей: %d"_a, added);
    const AnsiString note = add.LeftOutNote();
    if (!note.empty()) text += "\r\n" + note;
    if (uncounted > 0)
      text += "\r\n" + Format(
                           "Файл '%s' содержит после %d записей, указанных в его заголовке, ещё записей: %d. "
                           "Они не добавлены: заголовок файла их не учитывает."_a,
                           FileName, counted, uncounted);
    // Rows the file marks deleted are no rows of it to add: left out, and said.
    if (deleted > 0)
      text += "\r\n" + Format("Записей, помеченных в файле как удалённые, не добавлено: %d"_a, deleted);
    // A flag byte that is neither (another writer's own): no reader shows such rows either.
    if (otherFlags > 0)
      text += "\r\n" + Format("Записей с пометкой, которая не означает ни действующую, ни удалённую запись, "
                              "не добавлено: %d"_a,
                              otherFlags);
    cleanup();
    return text;
  } catch (const EAddStopped& e) {
    cleanup();
    return AddStoppedMessage(e.LeftDeleted);
  } catch (...) {
    cleanup();
    throw;
  }
}

