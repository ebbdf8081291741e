// What the selected printer can do and the fonts it prints in: the capabilities follow the printer
// chosen (the print system's description of a queue, the PDF printer's own), and the font list is
// the platform's families.
#include <QFontDatabase>

#include "framework/base/Text.h"
#include "framework/ui/Printers.h"
#include "framework/ui/tests/PrintSchedulerTest.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// The print server a test sets is the system's again after it, however the test ended.
class PrinterCapabilities : public PrintSchedulerTest<uitest::UiTest> {};

TEST_F(PrinterCapabilities, FollowTheSelectedPrinter) {
  TScriptedPrintSystem system{{"Laser", "Plotter"}, "Laser"};
  system.SetCapabilities("Plotter", {pcOrientation});
  TPrinter printer;
  const TPrinterCapabilities full{pcCopies, pcOrientation, pcCollation};
  EXPECT_EQ(printer.Capabilities(), full) << "a queue the print system describes in full";

  printer.SetPrinterIndex(printer.Printers()->IndexOf("Plotter"));
  const TPrinterCapabilities plotter = printer.Capabilities();
  EXPECT_FALSE(plotter.Contains(pcCollation)) << "a printer without collation reports none";
  EXPECT_FALSE(plotter.Contains(pcCopies));
  EXPECT_TRUE(plotter.Contains(pcOrientation));

  // The PDF printer writes one copy of each page: neither copies nor collation are its own.
  printer.SetPrinterIndex(printer.PdfPrinterIndex());
  EXPECT_EQ(printer.Capabilities(), TPrinterCapabilities{pcOrientation});

  printer.SetPrinterIndex(0);
  EXPECT_EQ(printer.Capabilities(), full) << "back on the first printer";
}

TEST_F(PrinterCapabilities, AQueueOfTheCupsServerAnswersAsTheServerDescribesIt) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  TPrinter printer;
  const int office = printer.Printers()->IndexOf("Office");
  ASSERT_GE(office, 0);
  printer.SetPrinterIndex(office);
  const TPrinterCapabilities caps = printer.Capabilities();
  EXPECT_TRUE(caps.Contains(pcCopies)) << "the scheduler makes copies for every queue";
  EXPECT_TRUE(caps.Contains(pcCollation)) << "and collates them";
  EXPECT_TRUE(caps.Contains(pcOrientation));
  printer.SetPrinterIndex(printer.PdfPrinterIndex());
  EXPECT_FALSE(printer.Capabilities().Contains(pcCollation));
}

TEST_F(PrinterCapabilities, FontsAreThePlatformsFamilies) {
  TScriptedPrintSystem system{{"Laser"}, "Laser"};
  TPrinter printer;
  std::vector<AnsiString> families;
  for (const QString& family : QFontDatabase::families()) {
    AnsiString name;
    if (TryUtf8ToAnsi(family.toStdString(), name)) families.push_back(name);
  }
  TStrings* fonts = printer.Fonts();
  ASSERT_GT(fonts->Count(), 0);
  ASSERT_EQ(fonts->Count(), static_cast<int>(families.size()));
  for (int i = 0; i < fonts->Count(); ++i) EXPECT_EQ(fonts->Strings(i), families[i]) << i;
  // Every printer, the PDF one too, prints in the same families.
  printer.SetPrinterIndex(printer.PdfPrinterIndex());
  EXPECT_EQ(printer.Fonts()->Count(), static_cast<int>(families.size()));
}

}  // namespace
