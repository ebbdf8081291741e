/*
 * Describes in code the four report templates and the XML export template that ship with the
 * program, and writes them into a directory. The helpers in the anonymous namespace place memos
 * and bands with fixed fonts, frames and sizes through a TfrTemplateBuilder. Each Build function
 * combines those helpers into whole pages: title, table, summary, signatures and footer.
 * WriteShippedTemplates gives each .frf its own builder and saves it, then joins the XML template
 * lines with CRLF and writes them as raw bytes. Every position, text and name comes from
 * constants, and the tests check that two runs write identical files.
 */
#include "tools/templates/ShippedTemplates.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Streams.h"
#include "framework/base/Text.h"
#include "reports/FR_Class.h"
#include "tools/frf/FrfBuilder.h"

const std::vector<const char*> frAllowanceColumns = {
    "LNAME", "FNAME", "MNAME", "ADDRESS", "SDOC",  "NDOC", "CHLNAME", "CHFNAME", "CHMNAME",
    "BDATE", "CHNDOC", "CHSDOC", "DBEG",  "DEND",  "RCOEF", "SUM",    "RSUM"};
const std::vector<const char*> frMaternityColumns = {"LNAME", "FNAME", "MNAME", "ADDRESS", "SDOC",  "NDOC",
                                                     "BSDOC", "BNDOC", "BDDOC", "DATE",    "DAY",   "QUANTITY",
                                                     "RCOEF", "SUM",   "RSUM",  "RTYPE"};
const std::vector<const char*> frErrorListColumns = {"LINE", "ERRTXT", "PRIM"};
// These are exactly the five files WriteShippedTemplates writes; the tests loop over this list to
// compare each installed template with freshly written ones.
const std::vector<const char*> frShippedTemplateNames = {"dorvik.frf", "MBENF.frf", "act.frf", "act1.frf",
                                                         "dorvik.xml"};

namespace {

// The source is UTF-8; the templates hold 1251.
AnsiString T(const char* utf8) { return Utf8ToAnsi(utf8); }

// A field of the register table, of the error list.
AnsiString F(const char* field) { return AnsiString("[frDBDataSet1.\"") + field + "\"]"; }
// Same reference shape as F but on frDBDataSet2, the data set the act's error list band reads.
AnsiString E(const char* field) { return AnsiString("[frDBDataSet2.\"") + field + "\"]"; }

// Both suffixes close a bracket the caller opened: Money("SUM(x)") gives "[SUM(x) #N##0,00]", and
// Date("BDATE") gives "[frDBDataSet1.\"BDATE\" #Ddd.mm.yyyy]".
constexpr const char* kMoney = " #N##0,00]";
constexpr const char* kDate = " #Ddd.mm.yyyy]";
AnsiString Money(const AnsiString& expr) { return "[" + expr + kMoney; }
AnsiString Date(const char* field) { return AnsiString("[frDBDataSet1.\"") + field + "\"" + kDate; }

// All four frame sides ORed together give a fully boxed cell; the tests treat a memo with a
// nonzero FrameTyp as a table cell.
enum : int { kAll = frftLeft | frftTop | frftRight | frftBottom };

// Font name, size and charset are set on every memo rather than left to defaults, and the tests
// expect "Arial" as the only font in each template.
TfrMemoView& Text(TfrTemplateBuilder& b, int left, int top, int width, int height, const AnsiString& text,
                  int size = 9, bool bold = false, int align = frtaLeft) {
  TfrMemoView& m = b.Memo(left, top, width, height, text);
  m.Font.SetName("Arial");
  m.Font.SetSize(size);
  m.Font.SetCharset(204);
  if (bold) m.Font.SetStyle({fsBold});
  m.Alignment = align;
  // Flags is assigned, not ORed, so stretch and word wrap are the whole starting set; callers such
  // as Table and BuildAct add flHideZeros afterwards with |=.
  m.Flags = static_cast<Word>(flStretched | flWordWrap);
  return m;
}

TfrMemoView& Cell(TfrTemplateBuilder& b, int left, int top, int width, int height, const AnsiString& text,
                  int align = frtaLeft, bool bold = false) {
  // Cells are always 8 point, and frtaMiddle is ORed onto whatever horizontal alignment the caller
  // passes, so every cell is also vertically centred.
  TfrMemoView& m = Text(b, left, top, width, height, text, 8, bold, align | frtaMiddle);
  m.FrameTyp = kAll;
  return m;
}

struct Column {
  const char* Caption;
  int Width;
  AnsiString Value;
  int Align;
  Word Flags = 0;  // added to the cell's
};

// A table: its captions on the page header (from the first page on) and its row on the data
// band of the data set, from the page's left margin.
void Table(TfrTemplateBuilder& b, int left, int headerTop, int headerHeight, int rowTop, const AnsiString& source,
           const std::vector<Column>& columns) {
  b.Band(btPageHeader, headerTop, headerHeight).Flags |= flBandOnFirstPage;
  // Captions and row cells advance x by the same widths, so each caption stands exactly above its
  // value: with left 30, the second column starts at 30 + 40 = 70 in both rows.
  int x = left;
  for (const Column& c : columns) {
    Cell(b, x, headerTop, c.Width, headerHeight, T(c.Caption), frtaCenter, true);
    x += c.Width;
  }
  TfrBandView& data = b.Band(btMasterData, rowTop, 16, source);
  // The summaries count rows with [COUNT(MasterData)], which depends on this band name.
  data.Name = "MasterData";
  data.Flags |= flStretched;
  x = left;
  for (const Column& c : columns) {
    // Row cells are 16 high, matching the band; the column's Flags are ORed onto the stretch and
    // wrap flags that Text set.
    Cell(b, x, rowTop, c.Width, 16, c.Value, c.Align).Flags |= c.Flags;
    x += c.Width;
  }
}

// Signature lines of the body's people.
void Signatures(TfrTemplateBuilder& b, int left, int top) {
  // Rows are spaced 24 units apart: caption 180 wide, then a blank rule at +180, then the setting
  // at +345, each setting alone in its brackets.
  const char* lines[][2] = {{"Руководитель", "[cBOSS]"}, {"Главный бухгалтер", "[cBUH]"}, {"Исполнитель", "[cISP]"}};
  for (int i = 0; i < 3; ++i) {
    Text(b, left, top + i * 24, 180, 18, T(lines[i][0]));
    Text(b, left + 180, top + i * 24, 160, 18, "______________________");
    Text(b, left + 345, top + i * 24, 300, 18, lines[i][1]);
  }
}

void PageNumber(TfrTemplateBuilder& b, int left, int top, int width) {
  // The footer band and its right-aligned memo share one top; callers pass the full content width,
  // so the number ends at the right margin.
  b.Band(btPageFooter, top, 18);
  Text(b, left, top, width, 18, T("Страница [PAGE#]"), 8, false, frtaRight);
}

// A register's page, A4 landscape (1071 by 758 page units), and its title band: the sender, the
// heading, the receiver.
void RegisterTitle(TfrTemplateBuilder& b, int left, int width, const char* heading) {
  // Margins of 30 on each side leave 1071 − 30 − 30 = 1011 units across, which is why both
  // registers pass left 30 and width 1011.
  b.Page(9, poLandscape).Margins(30, 30, 30, 30);
  TfrBandView& title = b.Band(btReportTitle, 30, 96);
  title.Name = "Title";
  // The names let the tests find these memos' texts on prepared pages.
  Text(b, left, 30, width, 18, "[cNAME]", 10, true, frtaCenter).Name = "Sender";
  Text(b, left, 50, width, 36, T(heading), 11, true, frtaCenter).Name = "Heading";
  Text(b, left, 90, width, 18, T("Получатель реестра: [cFNAME]"), 9).Name = "Receiver";
}

}  // namespace

void BuildAllowanceRegister(TfrTemplateBuilder& b) {
  const int left = 30, width = 1011;
  RegisterTitle(b, left, width,
                "Реестр № [CRNUM] получателей ежемесячного пособия по уходу за ребенком до достижения им "
                "возраста полутора лет за [MONTH_NAME] [YEAR_NUM] г.");
  // The column widths add up to 1011, the full width, so the last two columns start at 30 + 857 =
  // 887 and 887 + 77 = 964, where TotalSum and TotalRSum sit below them.
  Table(b, left, 140, 40, 200, "frDBDataSet1",
        // The row number has room for five digits.
        {{"№ п/п", 40, "[LINE#]", frtaCenter},
         {"Фамилия, имя, отчество получателя", 150, F("LNAME") + " " + F("FNAME") + " " + F("MNAME"), frtaLeft},
         {"Адрес", 140, F("ADDRESS"), frtaLeft},
         {"Документ (серия, номер)", 80, F("SDOC") + " " + F("NDOC"), frtaLeft},
         {"Фамилия, имя, отчество ребенка", 140, F("CHLNAME") + " " + F("CHFNAME") + " " + F("CHMNAME"), frtaLeft},
         {"Дата рождения", 64, Date("BDATE"), frtaCenter},
         {"Свид-во о рождении", 80, F("CHNDOC") + " " + F("CHSDOC"), frtaLeft},
         {"Выплата с", 64, Date("DBEG"), frtaCenter},
         {"по", 64, Date("DEND"), frtaCenter},
         {"Р. к.", 35, "[frDBDataSet1.\"RCOEF\" #N##0,00]", frtaRight},
         {"Сумма, руб.", 77, "[frDBDataSet1.\"SUM\"" + AnsiString(kMoney), frtaRight},
         {"в т.ч. сверх норм", 77, "[frDBDataSet1.\"RSUM\"" + AnsiString(kMoney), frtaRight}});
  TfrBandView& summary = b.Band(btReportSummary, 240, 150);
  summary.Name = "Summary";
  Text(b, left, 240, 857, 18, T("Итого:"), 9, true, frtaRight).Name = "TotalCaption";
  // Money wraps the aggregate, so the cell reads "[SUM([frDBDataSet1.\"SUM\"]) #N##0,00]".
  Cell(b, 887, 240, 77, 18, Money("SUM(" + F("SUM") + ")"), frtaRight, true).Name = "TotalSum";
  Cell(b, 964, 240, 77, 18, Money("SUM(" + F("RSUM") + ")"), frtaRight, true).Name = "TotalRSum";
  Text(b, left, 264, 500, 18, T("Количество получателей: [COUNT(MasterData)]"), 9).Name = "Count";
  Signatures(b, left, 300);
  PageNumber(b, left, 720, width);
}

void BuildMaternityRegister(TfrTemplateBuilder& b) {
  const int left = 30, width = 1011;
  RegisterTitle(b, left, width,
                "Реестр № [CRNUM] получателей пособий по беременности и родам, единовременных пособий "
                "женщинам, вставшим на учет в ранние сроки беременности, и при рождении ребенка за "
                "[MONTH_NAME] [YEAR_NUM] г.");
  // Nested IF: RTYPE 2 and 3 get their own words, and every other value falls through to 'при
  // рождении'. Only the Russian literals go through T, because the F references are plain ASCII.
  const AnsiString kind = "[IF(" + F("RTYPE") + T(" = 2, 'по беременности и родам', IF(") + F("RTYPE") +
                          T(" = 3, 'в ранние сроки', 'при рождении'))]");
  // These widths add up to 1001, inside the 1011 width.
  Table(b, left, 140, 40, 200, "frDBDataSet1",
        {{"№ п/п", 40, "[LINE#]", frtaCenter},
         {"Вид пособия", 95, kind, frtaLeft},
         {"Фамилия, имя, отчество получателя", 150, F("LNAME") + " " + F("FNAME") + " " + F("MNAME"), frtaLeft},
         {"Адрес", 160, F("ADDRESS"), frtaLeft},
         {"Документ (серия, номер)", 80, F("SDOC") + " " + F("NDOC"), frtaLeft},
         {"Документ-основание (серия, номер, дата)", 120, F("BSDOC") + " " + F("BNDOC") + " " + Date("BDDOC"),
          frtaLeft},
         {"Дата выплаты", 65, Date("DATE"), frtaCenter},
         // Blank where the kind has no days or payments.
         {"Дней", 45, F("DAY"), frtaCenter, flHideZeros},
         {"Выплат", 55, F("QUANTITY"), frtaCenter, flHideZeros},
         {"Р. к.", 35, "[frDBDataSet1.\"RCOEF\" #N##0,00]", frtaRight},
         {"Сумма, руб.", 80, "[frDBDataSet1.\"SUM\"" + AnsiString(kMoney), frtaRight},
         {"в т.ч. сверх норм", 76, "[frDBDataSet1.\"RSUM\"" + AnsiString(kMoney), frtaRight}});
  TfrBandView& summary = b.Band(btReportSummary, 240, 190);
  summary.Name = "Summary";
  // Each kind is counted as SUM(IF(RTYPE = k, 1, 0)) and summed as SUM(IF(RTYPE = k, SUM, 0)), so
  // one pass over the data gives all three subtotals.
  const char* kinds[3][2] = {{"2", "По беременности и родам"}, {"3", "В ранние сроки беременности"},
                             {"4", "При рождении ребенка"}};
  for (int i = 0; i < 3; ++i) {
    const AnsiString is = "IF(" + F("RTYPE") + " = " + kinds[i][0] + ", ";
    // The kind rows sit at 240, 262 and 284, and the grand total follows at 310.
    const int y = 240 + i * 22;
    // The kind code suffix gives KindCaption2 to KindSum4, which the tests look up by
    // IntToStr(kind).
    Text(b, left, y, 260, 18, T(kinds[i][1]) + ":", 9).Name = AnsiString("KindCaption") + kinds[i][0];
    Text(b, left + 260, y, 180, 18, T("записей: ") + "[SUM(" + is + "1, 0))]", 9).Name =
        AnsiString("KindCount") + kinds[i][0];
    Text(b, left + 440, y, 300, 18, T("сумма: ") + Money("SUM(" + is + F("SUM") + ", 0))"), 9).Name =
        AnsiString("KindSum") + kinds[i][0];
  }
  Text(b, left, 310, width, 18,
       T("Всего записей: [COUNT(MasterData)], сумма: ") + Money("SUM(" + F("SUM") + ")") + T(", в т.ч. сверх норм: ") +
           Money("SUM(" + F("RSUM") + ")"),
       9, true)
      .Name = "Total";
  Signatures(b, left, 340);
  PageNumber(b, left, 720, width);
}

void BuildAct(TfrTemplateBuilder& b, int kind) {
  // Page 1: the act. A4 portrait, 758 by 1071 page units.
  b.Page(9, poPortrait).Margins(60, 40, 30, 40);
  // The content width is 758 − 60 − 30 = 668: the portrait page width minus the left and right
  // margins.
  const int left = 60, width = 668;
  TfrBandView& act = b.Band(btReportTitle, 40, 720);
  act.Name = "Act";
  Text(b, left, 40, width, 18, "[cNAME]", 10, true, frtaCenter).Name = "Sender";
  Text(b, left, 70, width, 22, T("АКТ № [aNDOC] от [aDDOC #Ddd.mm.yyyy] г."), 12, true, frtaCenter).Name = "Number";
  // Kind 1 gets the allowance subject; every other value gets the maternity one.
  Text(b, left, 94, width, 36,
       kind == 1 ? T("приема-передачи реестра получателей ежемесячного пособия по уходу за ребенком до "
                     "достижения им возраста полутора лет")
                 : T("приема-передачи реестра получателей пособий по беременности и родам, в ранние сроки "
                     "беременности и при рождении ребенка"),
       10, false, frtaCenter)
      .Name = "Subject";
  int y = 150;
  // The lambda captures y by reference, so each call places a full-width line at the current y and
  // moves it down 20. The y += 8 steps add gaps between groups.
  auto line = [&](const char* name, const AnsiString& text, bool bold = false) {
    Text(b, left, y, width, 18, text, 9, bold).Name = name;
    y += 20;
  };
  line("SenderCaption", T("Отправитель:"), true);
  line("SenderName", "[cNAME]");
  line("SenderCodes", T("ИНН [cINN], телефон [cTEL]"));
  y += 8;
  line("ReceiverCaption", T("Получатель:"), true);
  line("ReceiverName", "[cFNAME]");
  line("ReceiverCodes", T("ИНН [cFINN], КПП [cFKPP]"));
  line("ReceiverAddress", T("Адрес: [cFADRES]"));
  line("ReceiverAccount", T("Расчетный счет [cFACC] в [cFBNAME]"));
  line("ReceiverBank", T("БИК [cFBIC], корреспондентский счет [cFKACC]"));
  y += 8;
  line("FileCaption", T("Передан файл реестра:"), true);
  line("FileName", T("имя файла: [aFNAME]"));
  line("FileSize", T("размер файла: [aFSIZE] байт"));
  line("FileDate", T("дата и время создания: [aFIDATE #Ddd.mm.yyyy hh:nn:ss]"));
  line("FileMD5", T("контрольная сумма (MD5): [aFMD5]"));
  line("FileCount", T("количество записей: [aFCNT]"));
  line("FileErrors", T("количество ошибок логического контроля: [aFERRCNT]"));
  // Tracing from 150: three lines reach 210, plus 8 is 218; six lines reach 338, plus 8 is 346;
  // seven lines reach 486, plus 24 is 510. So "Gave" is at 510, the signatures at 532, and "Took"
  // at 620.
  y += 24;
  Text(b, left, y, 100, 18, T("Передал:"), 9, true).Name = "Gave";
  Signatures(b, left, y + 22);
  Text(b, left, y + 110, 100, 18, T("Принял:"), 9, true).Name = "Took";
  Text(b, left + 180, y + 110, 160, 18, "______________________");
  PageNumber(b, left, 1010, width);

  // Page 2: the error list, which prints on its own as well.
  b.Page(9, poPortrait).Margins(60, 40, 30, 40);
  TfrBandView& head = b.Band(btReportTitle, 40, 60);
  head.Name = "ListTitle";
  Text(b, left, 40, width, 20, T("Протокол ошибок логического контроля"), 11, true, frtaCenter).Name = "ListHeading";
  Text(b, left, 62, width, 18, T("Реестр: [aFNAME]"), 9, false, frtaCenter).Name = "ListFile";
  Text(b, left, 80, width, 18, T("Проверено записей: [aFCHKCNT]"), 9, false, frtaCenter).Name = "ListChecked";
  // The column header starts at 110, below the 60-high title band at 40, and the rows follow at
  // 160.
  b.Band(btPageHeader, 110, 30).Flags |= flBandOnFirstPage;
  Cell(b, left, 110, 70, 30, T("Запись №"), frtaCenter, true);
  Cell(b, left + 70, 110, 418, 30, T("Ошибка"), frtaCenter, true);
  Cell(b, left + 488, 110, 180, 30, T("Примечание"), frtaCenter, true);
  TfrBandView& rows = b.Band(btMasterData, 160, 16, "frDBDataSet2");
  rows.Name = "ErrorData";
  rows.Flags |= flStretched;
  TfrMemoView& no = Cell(b, left, 160, 70, 16, E("LINE"), frtaCenter);
  no.Name = "ErrLine";
  no.Flags |= flHideZeros;
  // A title row (LINE 0) reads as a heading.
  TfrMemoView& text = Cell(b, left + 70, 160, 418, 16, E("ERRTXT"));
  text.Name = "ErrText";
  // Only rows where LINE = 0 take the Highlight settings; the act test expects exactly that row's
  // text to come out bold.
  text.HighlightStr = E("LINE") + " = 0";
  text.Highlight.FontStyle = 2;
  text.Highlight.FillColor = clSilver;
  Cell(b, left + 488, 160, 180, 16, E("PRIM")).Name = "ErrPrim";
  b.Band(btReportSummary, 200, 28).Name = "ListSummary";
  Text(b, left, 208, width, 18, T("Всего ошибок: [SUM(IF(") + E("LINE") + " > 0, 1, 0))]", 9, true).Name =
      "ErrorCount";
  PageNumber(b, left, 1010, width);
}

// Header block, then three #if blocks, then the footer block, all appended in that order. The
// comment lines at the top are written into the file with everything else.
std::vector<AnsiString> MaternityXmlTemplate() {
  std::vector<AnsiString> lines = {
      T("; Выгрузка реестра материнских пособий: один элемент на запись, поля — атрибуты."),
      T("; Элемент BENEFIT1 — пособие по беременности и родам (RTYPE 2), BENEFIT2 — в ранние сроки (3),"),
      T("; BENEFIT3 — при рождении ребенка (4). Даты ГГГГ-ММ-ДД, суммы с двумя знаками."),
      "#header",
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>",
      "<?MBENEFIT FROM=\"@[STRTOXML(FROM)]\" TO=\"@[STRTOXML(TO)]\" NUM=\"@[NUM]\"?>",
      "<MATERNITY_BENEFIT>",
      "#end"};
  // Text fields go through STRTOXML, dates through FORMATDATE as yyyy-mm-dd, and amounts through
  // FORMATFLOAT with two decimals; the export test expects SUM="1235.50" and escaped quotes.
  const AnsiString attributes =
      " LNAME=\"@[STRTOXML(LNAME)]\" FNAME=\"@[STRTOXML(FNAME)]\" MNAME=\"@[STRTOXML(MNAME)]\""
      " ADDRESS=\"@[STRTOXML(ADDRESS)]\" TDOC=\"@[TDOC]\" SDOC=\"@[STRTOXML(SDOC)]\" NDOC=\"@[STRTOXML(NDOC)]\""
      " BSDOC=\"@[STRTOXML(BSDOC)]\" BNDOC=\"@[STRTOXML(BNDOC)]\" BDDOC=\"@[FORMATDATE('yyyy-mm-dd', BDDOC)]\""
      " DATE=\"@[FORMATDATE('yyyy-mm-dd', DATE)]\" DAY=\"@[DAY]\" RDAY=\"@[RDAY]\" QUANTITY=\"@[QUANTITY]\""
      " RCOEF=\"@[FORMATFLOAT('0.00', RCOEF)]\" SUM=\"@[FORMATFLOAT('0.00', SUM)]\""
      " RSUM=\"@[FORMATFLOAT('0.00', RSUM)]\" RNUM=\"@[RNUM]\"/>";
  const char* elements[3][2] = {{"2", "BENEFIT1"}, {"3", "BENEFIT2"}, {"4", "BENEFIT3"}};
  // One block per RTYPE value 2, 3 and 4, each emitting the same attributes under its own element
  // name, BENEFIT1 to BENEFIT3.
  for (auto& e : elements) {
    lines.push_back(AnsiString("#if @[CHKL(RTYPE, '=', ") + e[0] + ")]");
    lines.push_back(AnsiString("<") + e[1] + attributes);
    lines.push_back("#end");
  }
  for (const char* l : {"#footer", "</MATERNITY_BENEFIT>", "#end"}) lines.emplace_back(l);
  return lines;
}

void WriteShippedTemplates(const AnsiString& Dir) {
  // With the trailing delimiter added, plain concatenation of file names works whether or not Dir
  // already ends with a separator.
  const AnsiString dir = IncludeTrailingPathDelimiter(Dir);
  {
    // Each template gets a fresh builder inside its own scope, so no page or object carries over
    // into the next file.
    TfrTemplateBuilder b;
    BuildAllowanceRegister(b);
    b.SaveToFile(dir + "dorvik.frf");
  }
  {
    TfrTemplateBuilder b;
    BuildMaternityRegister(b);
    b.SaveToFile(dir + "MBENF.frf");
  }
  {
    TfrTemplateBuilder b;
    BuildAct(b, 1);
    b.SaveToFile(dir + "act.frf");
  }
  {
    TfrTemplateBuilder b;
    BuildAct(b, 2);
    b.SaveToFile(dir + "act1.frf");
  }
  AnsiString xml;
  // Every line, the last included, ends in CRLF.
  for (const AnsiString& line : MaternityXmlTemplate()) xml += line + "\r\n";
  TMemoryStream bytes;
  // The text is written byte for byte with no conversion, so it stays in 1251 as the encoding line
  // declares.
  if (!xml.empty()) bytes.WriteBuffer(xml.data(), static_cast<int>(xml.size()));
  bytes.SaveToFile(dir + "dorvik.xml");
}
