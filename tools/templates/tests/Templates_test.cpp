// The delivered templates over register tables of the register windows' layouts, with the
// windows' variables answered as the windows answer them: prepared, printed to PDF (read back
// with pdftotext), exported to XML (checked by xmllint, read back by the import).
#include <gtest/gtest.h>

#include <regex>
#include <iterator>
#include <set>
#include <sstream>

#include "exchange/UImp.h"
#include "exchange/txtmv.h"
#include "framework/base/Processes.h"
#include "framework/base/Registry.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Printers.h"
#include "registers/tests/RegFixture.h"
#include "registers/uRegLayout.h"
#include "registers/uRegVars.h"
#include "reports/FR_Class.h"
#include "reports/FR_DBSet.h"
#include "tools/templates/ShippedTemplates.h"

namespace {

using namespace reg_test;

// The settings the templates ask for as [cNAME], [cBOSS] and so on; the tests then look for these
// values, such as "Петров П.П." and the bank codes, in the prepared pages.
const char* const kIni =
    "[LPU]\r\nRCOEF=1.00\r\nNAME=Отдел социальной защиты населения\r\nFNAME=Фонд социального страхования\r\n"
    "BOSS=Петров П.П.\r\nBUH=Сидорова С.С.\r\nISP=Иванова И.И.\r\nINN=7701234567\r\nFINN=7709876543\r\n"
    "FADRES=г. Тверь, пр. Ленина, 5\r\nFACC=40702810000000000001\r\nFBNAME=Сбербанк\r\nFBIC=042809679\r\n"
    "FKACC=30101810700000000679\r\nFKPP=695001001\r\n";

// Reads the templates the build installed beside the program, which the first test compares byte
// for byte with freshly written ones.
AnsiString Template(const char* name) { return AnsiString(BR_PROGRAM_DIR) + "/template/" + name; }

// The texts of the objects of a prepared page, by name ("Memo3" when unnamed), in order.
std::vector<std::pair<AnsiString, AnsiString>> PageTexts(TfrEMFPages& pages, int index) {
  std::vector<std::pair<AnsiString, AnsiString>> r;
  // ObjectsToPage must run first to rebuild the page's objects from the prepared stream; only then
  // is Page valid.
  pages.ObjectsToPage(index);
  TfrPage* p = pages[index].Page.get();
  for (int i = 0; i < p->ObjectCount(); ++i) {
    TfrView* v = p->Objects(i);
    AnsiString text;
    for (int k = 0; k < v->Memo.Count(); ++k) {
      AnsiString line;
      // Every '\x01' byte is dropped, and lines are joined with one space while empty lines are
      // skipped: "A", "", "B" gives "A B".
      for (char c : v->Memo.Get(k))
        if (c != '\x01') line += c;
      if (!text.empty() && !line.empty()) text += " ";
      text += line;
    }
    r.emplace_back(v->Name, text);
  }
  return r;
}

// Returns every object with that name in page order, so a name repeated per row, such as ErrLine,
// gives one entry per row.
std::vector<AnsiString> Texts(TfrEMFPages& pages, int index, const AnsiString& name) {
  std::vector<AnsiString> r;
  for (const auto& [n, t] : PageTexts(pages, index))
    if (n == name) r.push_back(t);
  return r;
}

AnsiString AllText(TfrEMFPages& pages) {
  AnsiString all;
  for (int p = 0; p < pages.Count(); ++p)
    for (const auto& [n, t] : PageTexts(pages, p)) all += t + "\n";
  return all;
}

AnsiString PdfText(const AnsiString& pdf) {
  const AnsiString txt = pdf + ".txt";
  int code = -1;
  // pdftotext writes UTF-8 text next to the PDF. If the tool is missing or fails, the result is
  // "", so the later finds fail instead of reading stale text.
  if (!ExecuteProcess("pdftotext", {"-enc", "UTF-8", pdf, txt}, "", code) || code != 0) return "";
  AnsiString bytes;
  ReadFileContents(txt, bytes);
  // The text is converted back to 1251 so it compares with the AnsiString literals.
  return Utf8ToAnsi(bytes);
}

// Used with '\f': pdftotext ends each page with a form feed, so the count equals the number of
// printed pages.
int Count(const AnsiString& text, char c) { return static_cast<int>(std::count(text.begin(), text.end(), c)); }

// The words of a text, sorted.
std::vector<AnsiString> SortedWords(const AnsiString& text) {
  std::vector<AnsiString> words;
  std::istringstream in(text);
  // Splitting on whitespace and sorting makes the comparison ignore the order and line breaks that
  // PDF extraction produces.
  for (std::string w; in >> w;) words.push_back(w);
  std::sort(words.begin(), words.end());
  return words;
}

// A register window as far as its reports see it: the report data sets on its table and on the
// error list, its report and composite, and its variables.
class Window {
 public:
  // Every part is owned by a new component under the given owner. Both reports answer variables
  // through frRptGetValueT1 with this->Context, captured by pointer, so fields set on Context
  // after construction are the ones seen at prepare time.
  Window(TComponent* owner, TDataSet* table, TDataSet* errors) : Owner(new TComponent(owner)) {
    Data1 = new TfrDBDataSet(Owner);
    Data1->SetName("frDBDataSet1");
    Data1->SetDataSet(table);
    Data2 = new TfrDBDataSet(Owner);
    Data2->SetName("frDBDataSet2");
    Data2->SetDataSet(errors);
    frRpt = new TfrReport(Owner);
    frCRpt = new TfrCompositeReport(Owner);
    frAcct = new TfrReport(Owner);
    Context.Table = table;
    for (TfrReport* r : {frRpt, frAcct})
      r->OnGetValue = [this](const AnsiString& name, Variant& value) { frRptGetValueT1(Context, name, value); };
  }
  TComponent* Owner;
  TfrDBDataSet* Data1;
  TfrDBDataSet* Data2;
  TfrReport* frRpt;
  TfrCompositeReport* frCRpt;
  TfrReport* frAcct;
  TRegVarContext Context;
  TActFile Act;
};

class Templates : public TRegFixture {
 protected:
  Templates() : TRegFixture(kIni) {}
  void SetUp() override {
    Application->Initialize();
    // Every print in these tests goes to print.pdf, which PdfText then reads.
    SetPrinter(&printer);
    printer.SetOutputFileName(Program.Path("print.pdf"));
  }
  void TearDown() override {
    // The global printer, the attached frame printer and the current and master report pointers
    // are reset, so no test sees another's.
    SetPrinter(nullptr);
    frPrinter().DetachPrinter();
    CurReport = MasterReport = nullptr;
  }
  std::unique_ptr<Window> MakeWindow(TDataSet* table, const AnsiString& file) {
    auto w = std::make_unique<Window>(&Owner, table, Dm().mtErrLog);
    w->Context.Settings = &Dm();
    w->Context.FileName = file;
    return w;
  }
  void AddError(int line, const char* text, const char* prim = "") {
    TmemDs* log = Dm().mtErrLog;
    log->Append();
    log->FieldByName("LINE")->SetAsInteger(line);
    log->FieldByName("ERRTXT")->SetAsString(Utf8ToAnsi(text));
    log->FieldByName("PRIM")->SetAsString(Utf8ToAnsi(prim));
    log->Post();
  }
  TMemoryRegistryStore registry;
  TScriptedPrintSystem system{{"Office"}, "Office"};
  TPrinter printer;
};

TEST_F(Templates, TheBuildWritesThemAndTheSameBytesEachTime) {
  TTempDirectory first, second;
  // Two writes into separate directories must give identical files, and both must equal what the
  // build installed.
  WriteShippedTemplates(first.Path());
  WriteShippedTemplates(second.Path());
  for (const char* name : frShippedTemplateNames) {
    AnsiString built, a, b;
    ASSERT_TRUE(ReadFileContents(Template(name), built)) << name;
    ASSERT_TRUE(ReadFileContents(first.File(name), a));
    ASSERT_TRUE(ReadFileContents(second.File(name), b));
    EXPECT_EQ(a, b) << name;
    EXPECT_EQ(built, a) << name << " as the build wrote it";
  }
}

TEST_F(Templates, TheyReadOnlyRegisterColumnsAndAskForSettingsAsWholeItems) {
  auto* allowance = new TComponent(&Owner);
  auto* t1 = new TmDbfTable(allowance);
  CreateT1Fields(allowance, t1, Dm());
  auto* maternity = new TComponent(&Owner);
  auto* tm = new TmDbfTable(maternity);
  CreateMatFields(maternity, tm, Dm());
  // Group 1 is the data set number and group 2 the column. Set 2 is checked against the error log;
  // for set 1, dorvik.frf and act.frf are checked against the allowance table and the others
  // against the maternity table.
  const std::regex field("frDBDataSet([12])\\.\"([A-Z_]+)\"");
  const std::regex setting("c[A-Z]+");
  for (const char* name : {"dorvik.frf", "MBENF.frf", "act.frf", "act1.frf"}) {
    TfrReport r(nullptr);
    ASSERT_TRUE(r.LoadFromFile(Template(name))) << name;
    EXPECT_EQ(r.PrinterName, "Virtual printer") << name;
    std::set<AnsiString> fonts;
    for (int p = 0; p < r.Pages().Count(); ++p) {
      TfrPage* page = r.Pages()[p];
      EXPECT_GT(page->LeftMargin, 0) << name;
      EXPECT_GT(page->TopMargin, 0) << name;
      EXPECT_GT(page->RightMargin, 0) << name;
      EXPECT_GT(page->BottomMargin, 0) << name;
      for (int i = 0; i < page->ObjectCount(); ++i) {
        auto* m = dynamic_cast<TfrMemoView*>(page->Objects(i));
        if (!m) continue;
        fonts.insert(m->Font.Name());
        // HighlightStr is included because the error list's highlight condition holds a field
        // reference too.
        const std::string text = m->Memo.Text() + m->HighlightStr;
        for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it) {
          const std::string set = (*it)[1], column = (*it)[2];
          TDataSet* table = set == "2" ? static_cast<TDataSet*>(Dm().mtErrLog)
                                       : (AnsiString(name) == "dorvik.frf" || AnsiString(name) == "act.frf")
                                             ? static_cast<TDataSet*>(t1)
                                             : static_cast<TDataSet*>(tm);
          EXPECT_NE(table->FindField(column), nullptr) << name << ": " << column;
        }
        // A setting stands alone in its brackets.
        for (std::size_t at = text.find("[c"); at != std::string::npos; at = text.find("[c", at + 1)) {
          const std::size_t close = text.find(']', at);
          ASSERT_NE(close, std::string::npos);
          EXPECT_TRUE(std::regex_match(text.substr(at + 1, close - at - 1), setting)) << name << ": " << text;
        }
      }
    }
    EXPECT_EQ(fonts, std::set<AnsiString>{"Arial"}) << name;
  }
}

// The registers' printed tables break no word of a caption and no number of a cell: each caption
// wraps only between its words, and the widest value of a number cell (a five-digit row number,
// a date, a sum of five digits before the point) stays on one line.
TEST_F(Templates, RegisterTablesBreakNoWordOfACaptionAndNoNumberOfACell) {
  // The first matching pattern wins, so the order matters. A cell is tested with the widest value
  // of its kind instead of its expression.
  const std::vector<std::pair<std::regex, std::string>> widest = {
      {std::regex("\\[LINE#\\]"), "99999"},
      {std::regex(".*\\[FORMATDATETIME.*|.*#Ddd.mm.yyyy.*|.*\\\"(BDATE|DBEG|DEND|DATE)\\\".*"), "31.12.2008"},
      {std::regex(".*\\\"RCOEF\\\".*"), "1,75"},
      {std::regex(".*\\\"(SUM|RSUM)\\\".*"), "99 999,99"},
      {std::regex(".*\\\"(DAY|QUANTITY)\\\".*"), "140"}};
  for (const char* name : {"dorvik.frf", "MBENF.frf"}) {
    TfrReport r(nullptr);
    ASSERT_TRUE(r.LoadFromFile(Template(name))) << name;
    TfrPage* page = r.Pages()[0];
    for (int i = 0; i < page->ObjectCount(); ++i) {
      auto* m = dynamic_cast<TfrMemoView*>(page->Objects(i));
      // Memos without a frame are plain text, not table cells.
      if (!m || m->FrameTyp == 0) continue;  // table cells only
      const std::string text = m->Memo.Text();
      std::string sample = text;
      bool number = false;
      for (const auto& [pattern, value] : widest)
        if (std::regex_search(text, pattern)) {
          sample = value;
          number = true;
          break;
        }
      // Cells with other bracketed expressions are skipped. Remaining cells are captions, sampled
      // as their own literal text.
      if (!number && text.find('[') != std::string::npos) continue;  // names and addresses wrap
      m->Memo.SetText(sample);
      m->ExpandMemo();
      m->WrapText();
      // WrappedLines is a shared static holding the result of the last WrapText call, so it is
      // read right after wrapping this memo.
      TStringList& lines = TfrMemoView::WrappedLines();
      std::istringstream words(sample);
      std::set<std::string> whole{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
      // A compound word may break after its hyphen.
      for (const std::string& w : std::set<std::string>(whole))
        for (std::size_t at = w.find('-'); at != std::string::npos && at + 1 < w.size(); at = w.find('-', at + 1)) {
          // A hyphenated word may break after its hyphen: "Свид-во" also allows the pieces "Свид-"
          // and "во".
          whole.insert(w.substr(0, at + 1));
          whole.insert(w.substr(at + 1));
        }
      if (number) {
        // A number sample must fit on one line at the cell's width.
        EXPECT_EQ(lines.Count(), 1) << name << ": " << sample << " wraps in a cell " << m->Width << " wide";
      }
      for (int k = 0; k < lines.Count(); ++k) {
        // The wrapped lines carry the engine's line marks (control characters): read past them.
        std::string line = lines.Strings(k);
        for (char& c : line)
          if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        std::istringstream got(line);
        for (std::string w; got >> w;)
          EXPECT_TRUE(whole.count(w)) << name << ": '" << w << "' is a broken piece of \"" << sample << "\"";
      }
    }
  }
}

TEST_F(Templates, FortyAllowanceRowsGiveTheirTotalsOnScreenAndOnPaper) {
  auto rules = OpenNew<TRegRulesT1>("SOBES08031.dbf", 1);
  TmDbfTable* table = rules->Table();
  double total = 0, extra = 0;
  for (int i = 1; i <= 40; ++i) {
    table->Append();
    FillAllowance(rules->Fields(), ("Иванова" + std::to_string(i)).c_str());
    rules->SetPasting(true);
    // Totals traced: 40 × 3000 + 10.25 × (1 + … + 40) = 120000 + 8405 = 128405. The surcharge of
    // 100.5 falls on every fourth row, ten rows, giving 1005.
    const double sum = 3000 + i * 10.25, rsum = i % 4 == 0 ? 100.5 : 0;
    rules->Fields().SUM->SetAsFloat(sum);
    rules->Fields().RSUM->SetAsFloat(rsum);
    table->Post();
    rules->SetPasting(false);
    total += sum;
    extra += rsum;
  }
  auto w = MakeWindow(table, Program.Path("SOBES08031.dbf"));
  // As the window prints: the composite loses its reports, the register template joins it.
  w->frCRpt->Reports.Clear();
  ASSERT_TRUE(w->frRpt->LoadFromFile(Template("dorvik.frf")));
  w->frCRpt->Reports.Add(w->frRpt);
  w->frCRpt->ShowProgress = false;
  ASSERT_TRUE(w->frCRpt->PrepareReport());
  TfrEMFPages& pages = w->frCRpt->EMFPages();
  // Forty rows do not fit on one landscape page, so the register needs at least two.
  ASSERT_GE(pages.Count(), 2);
  const int last = pages.Count() - 1;
  EXPECT_EQ(Texts(pages, 0, "Sender"), std::vector<AnsiString>{"Отдел социальной защиты населения"_a});
  const AnsiString heading = Texts(pages, 0, "Heading").at(0);
  EXPECT_NE(heading.find("Реестр № 1 получателей"_a), AnsiString::npos) << AnsiToUtf8(heading);
  EXPECT_NE(heading.find("за Март 2008 г."_a), AnsiString::npos) << AnsiToUtf8(heading);
  EXPECT_EQ(Texts(pages, 0, "Receiver"), std::vector<AnsiString>{"Получатель реестра: Фонд социального страхования"_a});
  const AnsiString sum = FormatFloat("0.00", total), rsum = FormatFloat("0.00", extra);
  // The template's format prints a decimal comma, so "128405.00" is expected as "128405,00".
  auto comma = [](AnsiString s) {
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
  };
  EXPECT_EQ(Texts(pages, last, "TotalSum"), std::vector<AnsiString>{comma(sum)});
  EXPECT_EQ(Texts(pages, last, "TotalRSum"), std::vector<AnsiString>{comma(rsum)});
  EXPECT_EQ(Texts(pages, last, "Count"), std::vector<AnsiString>{"Количество получателей: 40"_a});
  const AnsiString all = AllText(pages);
  EXPECT_NE(all.find("Иванова40 Мария Петровна"_a), AnsiString::npos);
  EXPECT_NE(all.find("15.12.2007"), AnsiString::npos);
  EXPECT_NE(all.find("Петров П.П."_a), AnsiString::npos);
  EXPECT_NE(all.find("Страница "_a + IntToStr(pages.Count())), AnsiString::npos);

  // On paper: every page, with the names, the totals and the page numbers.
  w->frCRpt->PrintPreparedReport("", 1, true, 0);
  const AnsiString pdf = PdfText(Program.Path("print.pdf"));
  // One form feed per prepared page means every page was printed.
  EXPECT_EQ(Count(pdf, '\f'), pages.Count());
  EXPECT_NE(pdf.find("Иванова1 Мария"_a), AnsiString::npos) << AnsiToUtf8(pdf);
  EXPECT_NE(pdf.find(comma(sum)), AnsiString::npos);
  EXPECT_NE(pdf.find("Страница 2"_a), AnsiString::npos);
  // Each printed page holds the words of the prepared page the preview shows.
  std::size_t start = 0;
  // Each slice between form feeds is one printed page, compared word by word with the prepared
  // page of the same index.
  for (int p = 0; p < pages.Count(); ++p) {
    const std::size_t end = pdf.find('\f', start);
    ASSERT_NE(end, AnsiString::npos);
    AnsiString prepared;
    for (const auto& [n, t] : PageTexts(pages, p)) prepared += t + "\n";
    EXPECT_EQ(SortedWords(pdf.substr(start, end - start)), SortedWords(prepared)) << "page " << p + 1;
    start = end + 1;
  }
  // "2-": pages 2 to the last.
  w->frCRpt->PrintPreparedReport("2-", 1, true, 0);
  const AnsiString rest = PdfText(Program.Path("print.pdf"));
  EXPECT_EQ(Count(rest, '\f'), pages.Count() - 1);
  // The newline keeps "Страница 10" and similar from matching as page 1.
  EXPECT_EQ(rest.find("Страница 1\n"_a), AnsiString::npos);
}

TEST_F(Templates, TheMaternityRegisterTotalsEachKind) {
  auto rules = OpenNew<TRegRulesP>("MBENF08031.dbf", 2, 2);
  TmDbfTable* table = rules->Table();
  table->SetFiltered(false);
  rules->SetPasting(true);
  // Traced: kind 2 gets rows 0, 3 and 6 (1000 + 1300 + 1600 = 3900, count 3); kind 3 gets 1100 +
  // 1500 = 2600, count 2; kind 4 gets 1200 + 1400 = 2600, count 2. The arrays have five slots so
  // the kind codes index them directly.
  const int kinds[] = {2, 3, 4, 2, 4, 3, 2};
  double sums[5] = {};
  int counts[5] = {};
  for (int i = 0; i < 7; ++i) {
    table->Append();
    FillMaternity(rules->Fields(), kinds[i], ("Петрова" + std::to_string(i)).c_str());
    rules->Fields().RTYPE->SetAsInteger(kinds[i]);
    rules->Fields().SUM->SetAsFloat(1000 + i * 100);
    if (kinds[i] == 4) rules->Fields().QUANTITY->SetAsInteger(1);
    table->Post();
    sums[kinds[i]] += 1000 + i * 100;
    ++counts[kinds[i]];
  }
  auto w = MakeWindow(table, Program.Path("MBENF08031.dbf"));
  ASSERT_TRUE(w->frRpt->LoadFromFile(Template("MBENF.frf")));
  w->frRpt->ShowProgress = false;
  ASSERT_TRUE(w->frRpt->PrepareReport());
  TfrEMFPages& pages = w->frRpt->EMFPages();
  const int last = pages.Count() - 1;
  for (int kind = 2; kind <= 4; ++kind) {
    EXPECT_EQ(Texts(pages, last, "KindCount" + IntToStr(kind)),
              std::vector<AnsiString>{"записей: "_a + IntToStr(counts[kind])});
    AnsiString money = FormatFloat("0.00", sums[kind]);
    std::replace(money.begin(), money.end(), '.', ',');
    EXPECT_EQ(Texts(pages, last, "KindSum" + IntToStr(kind)), std::vector<AnsiString>{"сумма: "_a + money});
  }
  const AnsiString all = AllText(pages);
  EXPECT_NE(all.find("Всего записей: 7"_a), AnsiString::npos);
  EXPECT_NE(all.find("по беременности и родам"_a), AnsiString::npos);
  EXPECT_NE(all.find("при рождении"_a), AnsiString::npos);
  EXPECT_NE(all.find("Сидорова С.С."_a), AnsiString::npos);
}

TEST_F(Templates, TheActNamesTheArchiveAndItsErrorsAndEachPagePrintsAlone) {
  auto rules = OpenNew<TRegRulesT1>("SOBES08031.dbf", 1);
  auto w = MakeWindow(rules->Table(), Program.Path("SOBES08031.dbf"));
  w->Act = {"SOBES08031.rar", 123456, EncodeDate(2008, 3, 20) + EncodeTime(14, 5, 6, 0),
            "0123456789ABCDEF0123456789ABCDEF"};
  // Context points at w->Act, so the act's file variables are answered from it, as the FileName
  // and FileSize checks show.
  w->Context.ActFile = &w->Act;
  w->Context.ErrCount = 3;
  // CheckedCount feeds the list's "Проверено записей" and ExportCount the act's "количество
  // записей": 41 and 40 keep the two apart.
  w->Context.CheckedCount = 41;
  w->Context.ExportCount = 40;
  w->Context.ActNumber = "17";
  w->Context.ActDate = "21.03.2008";
  Dm().mtErrLog->Close();
  Dm().mtErrLog->Open();
  AddError(0, "Реестр \"по беременности и родам\"");
  AddError(3, "Не указана фамилия ребенка.", "Св.№:I-АБ123456");
  AddError(5, "Дата начала выплаты раньше 01.01.2007 или не указана.");
  AddError(9, "Ребенок рожден ранее 01-07-2005.");
  TfrReport* act = w->frAcct;
  act->ShowProgress = false;
  ASSERT_TRUE(act->LoadFromFile(Template("act.frf")));
  ASSERT_EQ(act->Pages().Count(), 2);
  ASSERT_TRUE(act->PrepareReport());
  TfrEMFPages& pages = act->EMFPages();
  ASSERT_EQ(pages.Count(), 2);
  EXPECT_EQ(Texts(pages, 0, "Number"), std::vector<AnsiString>{"АКТ № 17 от 21.03.2008 г."_a});
  EXPECT_EQ(Texts(pages, 0, "FileName"), std::vector<AnsiString>{"имя файла: SOBES08031.rar"_a});
  EXPECT_EQ(Texts(pages, 0, "FileSize"), std::vector<AnsiString>{"размер файла: 123456 байт"_a});
  EXPECT_EQ(Texts(pages, 0, "FileDate"), std::vector<AnsiString>{"дата и время создания: 20.03.2008 14:05:06"_a});
  EXPECT_EQ(Texts(pages, 0, "FileMD5"),
            std::vector<AnsiString>{"контрольная сумма (MD5): 0123456789ABCDEF0123456789ABCDEF"_a});
  EXPECT_EQ(Texts(pages, 0, "ReceiverBank"),
            std::vector<AnsiString>{"БИК 042809679, корреспондентский счет 30101810700000000679"_a});
  EXPECT_EQ(Texts(pages, 1, "ErrLine"), (std::vector<AnsiString>{"", "3", "5", "9"})) << "the title has no number";
  const std::vector<AnsiString> errors = Texts(pages, 1, "ErrText");
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[2], "Дата начала выплаты раньше 01.01.2007 или не указана."_a);
  // The count is 3, not 4, because the template counts only LINE > 0.
  EXPECT_EQ(Texts(pages, 1, "ErrorCount"), std::vector<AnsiString>{"Всего ошибок: 3"_a});
  // The protocol says how many records were checked, the act how many were handed over.
  EXPECT_EQ(Texts(pages, 1, "ListChecked"), std::vector<AnsiString>{"Проверено записей: 41"_a});
  EXPECT_EQ(Texts(pages, 0, "FileCount"), std::vector<AnsiString>{"количество записей: 40"_a});
  {
    // ObjectsToPage again before reading objects, since Page is rebuilt from the prepared stream.
    pages.ObjectsToPage(1);
    TfrPage* list = pages[1].Page.get();
    std::vector<bool> bold;
    for (int i = 0; i < list->ObjectCount(); ++i)
      if (auto* m = dynamic_cast<TfrMemoView*>(list->Objects(i)); m && m->Name == "ErrText")
        bold.push_back(m->Font.Style().Contains(fsBold));
    EXPECT_EQ(bold, (std::vector<bool>{true, false, false, false})) << "the title row reads as a heading";
  }

  // On paper.
  act->PrintPreparedReport("", 1, true, 0);
  const AnsiString pdf = PdfText(Program.Path("print.pdf"));
  EXPECT_EQ(Count(pdf, '\f'), 2);
  EXPECT_NE(pdf.find("0123456789ABCDEF0123456789ABCDEF"), AnsiString::npos) << AnsiToUtf8(pdf);
  EXPECT_NE(pdf.find("SOBES08031.rar"), AnsiString::npos);
  EXPECT_NE(pdf.find("Ребенок рожден ранее 01-07-2005."_a), AnsiString::npos);

  // The logical control: the act page deleted, the list alone.
  ASSERT_TRUE(act->LoadFromFile(Template("act.frf")));
  act->Pages().Delete(0);
  ASSERT_TRUE(act->PrepareReport());
  ASSERT_EQ(act->EMFPages().Count(), 1);
  const AnsiString list = AllText(act->EMFPages());
  EXPECT_NE(list.find("Протокол ошибок логического контроля"_a), AnsiString::npos);
  EXPECT_EQ(list.find("АКТ"_a), AnsiString::npos);
  EXPECT_NE(list.find("Не указана фамилия ребенка."_a), AnsiString::npos);
  // An export without errors: the act alone.
  ASSERT_TRUE(act->LoadFromFile(Template("act1.frf")));
  act->Pages().Delete(1);
  ASSERT_TRUE(act->PrepareReport());
  ASSERT_EQ(act->EMFPages().Count(), 1);
  const AnsiString alone = AllText(act->EMFPages());
  EXPECT_NE(alone.find("материнских"_a) == AnsiString::npos ? alone.find("беременности"_a) : 0, AnsiString::npos);
  EXPECT_EQ(alone.find("Протокол"_a), AnsiString::npos);
}

TEST_F(Templates, TheXmlExportIsWellFormedAndImportsBackUnchanged) {
  auto rules = OpenNew<TRegRulesP>("MBENF08031.dbf", 2, 2);
  TmDbfTable* table = rules->Table();
  table->SetFiltered(false);
  rules->SetPasting(true);
  const int kinds[] = {3, 2, 4, 2};
  for (int i = 0; i < 4; ++i) {
    table->Append();
    FillMaternity(rules->Fields(), kinds[i], "Петрова");
    // Row 1, kind 2, gets all five XML special characters, which the export must write as &quot;,
    // &lt;, &amp;, &gt; and &apos;.
    if (i == 1) rules->Fields().LNAME->SetAsString("Кавычки \"<&>\" О'Нил"_a);
    rules->Fields().RTYPE->SetAsInteger(kinds[i]);
    rules->Fields().SUM->SetAsFloat(1234.5 + i);
    rules->Fields().RSUM->SetAsFloat(kinds[i] == 2 ? 10.25 : 0);
    rules->Fields().RCOEF->SetAsFloat(1.15);
    rules->Fields().BDDOC->SetAsDateTime(EncodeDate(2008, 2, 28));
    if (kinds[i] == 2) rules->Fields().RDAY->SetAsInteger(14);
    if (kinds[i] == 4) rules->Fields().QUANTITY->SetAsInteger(2);
    table->Post();
  }
  // As the export runs it: the rows of all kinds sorted by kind, from the first.
  table->SortByField(rules->Fields().RTYPE, false);
  table->First();
  TTXTMov mov;
  mov.OnGetVariable = [](TObject*, const AnsiString& name, AnsiString& value) {
    // The quotes and ampersand test the escaping in the header's processing instruction, which
    // must begin "Отдел &quot;".
    if (SameText(name, "FROM")) value = "Отдел \"Соцзащиты\" & Ко"_a;
    if (SameText(name, "TO")) value = "Фонд"_a;
    if (SameText(name, "NUM")) value = "1";
  };
  const AnsiString out = Program.Path("MBENF08031.xml");
  mov.ExecuteFile(Template("dorvik.xml"), table, out);
  int code = -1;
  ASSERT_TRUE(ExecuteProcess("xmllint", {"--noout", out}, "", code));
  EXPECT_EQ(code, 0) << "xmllint refuses the export";
  AnsiString xml;
  ReadFileContents(out, xml);
  EXPECT_EQ(xml.find("<?xml version=\"1.0\" encoding=\"windows-1251\"?><?MBENEFIT FROM=\"Отдел &quot;"_a), 0u);
  EXPECT_NE(xml.find("<BENEFIT1 LNAME=\"Кавычки &quot;&lt;&amp;&gt;&quot; О&apos;Нил\""_a), AnsiString::npos);
  EXPECT_NE(xml.find("DATE=\"2008-03-10\""), AnsiString::npos);
  // Row 1 has SUM 1234.5 + 1 = 1235.5, written with two decimals.
  EXPECT_NE(xml.find("SUM=\"1235.50\""), AnsiString::npos);
  EXPECT_LT(xml.find("<BENEFIT1"), xml.find("<BENEFIT2"));
  EXPECT_LT(xml.find("<BENEFIT2"), xml.find("<BENEFIT3"));

  // Read back into an empty register: every field as it was.
  auto copy = OpenNew<TRegRulesP>("MBENF08032.dbf", 2, 2);
  copy->Table()->SetFiltered(false);
  copy->SetPasting(true);
  TImpXml imp(out);
  // All four exported records must come back.
  EXPECT_EQ(imp.Import(copy->Table()), 4);
  copy->Table()->SortByField(copy->Fields().RTYPE, false);
  auto rows = [](TmDbfTable* t) {
    std::vector<std::vector<AnsiString>> r;
    for (t->First(); !t->Eof(); t->Next()) {
      std::vector<AnsiString> row;
      for (int i = 0; i < t->FieldCount(); ++i)
        if (t->Fields(i)->FieldKind() == fkData) row.push_back(t->Fields(i)->AsString());
      r.push_back(row);
    }
    return r;
  };
  EXPECT_EQ(rows(copy->Table()), rows(table));
}

}  // namespace
