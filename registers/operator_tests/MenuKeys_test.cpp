// Menus and dialogs by the keys alone: F10 (or Alt pressed and released alone) lights the main
// window's first menu title, the arrows move the light and go on from menu to menu, Down and
// Enter open, Escape goes back and leaves; Shift+F10 and the Menu key open the list's pop-up menu
// at its current cell; the print dialog's accelerators move to their controls and toggle Collate
// in either keyboard layout, never typing their letter into the copies box.
#include <cstdio>
#include <cstdlib>

#include "grid/DBGridEh.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCfgDlg.h"
#include "registers/uCustFrame.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

// The number of pages pdfinfo counts in a PDF file; 0 when it cannot tell.
int PdfPageCount(const std::string& file) {
  int pages = 0;
  for (const std::string& line : CommandLines("pdfinfo '" + file + "'"))
    if (std::sscanf(line.c_str(), "Pages: %d", &pages) == 1) break;
  return pages;
}

class MenuKeyScenario : public OperatorTest {
 protected:
  // Waits for the keys to light `expected`: a title of the menu bar, or an item of the open menu
  // ("" for nothing lit).
  void AwaitLit(const std::string& expected, const std::string& what = "",
                const TCallPlace where = TCallPlace::Current()) {
    AwaitText([] { return LitMenuItem(); }, expected, what, where);
  }
  int MenusShown() {
    return Ui<int>([] {
      int n = 0;
      for (const TShownWindow& w : ShownWindows()) n += w.Popup;
      return n;
    });
  }
};

TEST_F(MenuKeyScenario, F10LightsTheFirstTitleTheArrowsMoveAndOpenAndEscapeGoesBackAndLeaves) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    Key("F10");
    AwaitLit("Файл", "F10 lit no menu title");
    EXPECT_EQ(MenusShown(), 0) << "F10 lights the title without opening it";
    Shot("f10");
    Key("Right");
    AwaitLit("Сервис");
    Key("Left");
    AwaitLit("Файл");
    Key("Left");
    AwaitLit("Выход", "Left from the first title goes round to the last");
    Key("Home");
    AwaitLit("Файл");
    // Escape leaves: the next key is the list's again.
    Key("Escape");
    AwaitLit("", "Escape left the title lit");
    Key("Down");
    WaitUntil([&] { return w->dbMain->RecNo() == 2; },
              "after the menu bar was left the list did not take Down");

    // Down opens the lit title's menu on its first item; Right and Left go on to the neighbouring
    // menus; Escape goes back to the title, and a second Escape leaves.
    Key("F10");
    Key("Down");
    AwaitLit("Создать", "Down did not open «Файл» on its first item");
    EXPECT_EQ(MenusShown(), 1);
    Shot("file-menu");
    Key("Right");
    AwaitLit("Конфигурация", "Right did not go on to «Сервис»");
    Key("Left");
    AwaitLit("Создать", "Left did not come back to «Файл»");
    Key("Escape");
    AwaitLit("Файл", "Escape in the menu did not go back to its title");
    WaitUntil([&] { return MenusShown() == 0; }, "Escape left the menu open");
    Key("Escape");
    AwaitLit("");

    // «Файл», «Открыть» by the keys alone: the open dialog.
    Key("F10");
    Key("Down");
    Key("Down");
    AwaitLit("Открыть");
    Key("Return");
    const TShownWindow open = WaitForWindow(A("Открыть"));
    EXPECT_FALSE(open.Caption.empty()) << "«Открыть» chosen by the keys opened no dialog";
    Shot("open-dialog");
    Key("Escape");
    WaitUntil([&] { return NoModalWindow(); }, "the open dialog stayed");

    // Enter opens «Сервис», and Enter on its first item the settings.
    Key("F10");
    Key("Right");
    Key("Return");
    AwaitLit("Конфигурация", "Enter did not open «Сервис»");
    Key("Return");
    TDlgCfg* cfg = WaitForModal<TDlgCfg>();
    ASSERT_NE(cfg, nullptr) << "«Конфигурация» chosen by the keys opened no settings";
    Key("Escape");
    WaitUntil([&] { return NoModalWindow(); }, "Escape did not close the settings");
  });
}

TEST_F(MenuKeyScenario, AltPressedAndReleasedAloneLightsTheBarAndAgainPutsItOut) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    Key("Alt_L");
    AwaitLit("Файл", "Alt alone lit no menu title");
    Key("Alt_L");
    AwaitLit("", "Alt alone a second time left the title lit");
    Key("Down");
    WaitUntil([&] { return w->dbMain->RecNo() == 2; }, "the list did not take Down");
    // Alt with a letter is an accelerator, not the bar: Alt+Ф opens «Файл» on its first item.
    Key("alt+Cyrillic_ef");
    AwaitLit("Создать", "Alt+Ф did not open «Файл»");
    Key("Escape");
    AwaitLit("Файл");
    Key("Escape");
    AwaitLit("");
    EXPECT_EQ(MenusShown(), 0);
  });
}

TEST_F(MenuKeyScenario, ShiftF10AndTheMenuKeyOpenTheListsMenuAtTheCurrentCell) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  UiDo([] { RecordClipboard.clear(); });
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 2));
    const TRect cell = Ui<TRect>([&] {
      const TRect r = w->grdMain->CellRect(w->grdMain->Col(), w->grdMain->Row());
      const TPoint p = w->grdMain->ClientToScreen({r.Left, r.Top});
      return TRect{p.X, p.Y, p.X + r.Width(), p.Y + r.Height()};
    });
    Key("shift+F10");
    const TRect copy = MenuItem("Копировать");
    ASSERT_GT(copy.Right, copy.Left) << "Shift+F10 opened no menu on the list";
    // The menu's first item stands just below the current cell's middle.
    EXPECT_NEAR(copy.Left, (cell.Left + cell.Right) / 2, 24) << "the menu is not at the current cell";
    EXPECT_NEAR(copy.Top, (cell.Top + cell.Bottom) / 2, 24) << "the menu is not at the current cell";
    Shot("shift-f10");
    Key("Down");
    AwaitLit("Копировать");
    Key("Return");
    WaitUntil([&] { return MenusShown() == 0; }, "Enter on an item left the menu open");
    WaitUntil([] { return !RecordClipboard.empty(); }, "«Копировать» by the keys did not copy");

    Key("Menu");
    const TRect paste = MenuItem("Вставить");
    ASSERT_GT(paste.Right, paste.Left) << "the Menu key opened no menu on the list";
    EXPECT_EQ(MenusShown(), 1) << "the Menu key opened more than the list's menu";
    Key("Down");
    Key("Down");
    AwaitLit("Вставить");
    Key("Return");
    WaitUntil([&] { return w->dbMain->RecordCount() == 4; }, "«Вставить» by the keys did not paste");
    EXPECT_EQ(MenusShown(), 0);
  });
}

TEST_F(MenuKeyScenario, PrintDialogAcceleratorsMoveToAndActOnTheirControlsInEitherLayout) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  fmMain->OpenRegisterFile(reg);
  const AnsiString pdf = Dir.Path("keys.pdf");
  Operate([&] {
    TfrPreviewForm* preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    const int pages = Ui<int>([&] { return preview->PageCount(); });
    Click(preview->PrintBtn);
    TfrPrintForm* print = WaitForModal<TfrPrintForm>();
    ASSERT_NE(print, nullptr);
    WaitUntil([&] { return print->E1->Focused(); }, "the copies box has not the keyboard");
    const auto copies = [&] { return U(Ui<AnsiString>([&] { return print->E1->Text(); })); };
    const auto collated = [&] { return Ui<bool>([&] { return print->CollateCB->Checked(); }); };
    ASSERT_TRUE(collated());

    Key("alt+n");
    WaitUntil([&] { return print->CB1->Focused(); }, "Alt+N did not move to the printer list");
    EXPECT_EQ(copies(), "1") << "Alt+N typed into the copies box";
    Key("alt+l");
    WaitUntil([&] { return !print->CollateCB->Checked(); }, "Alt+L did not clear Collate");
    EXPECT_TRUE(Ui<bool>([&] { return print->CollateCB->Focused(); })) << "Alt+L did not move to Collate";
    EXPECT_EQ(copies(), "1") << "Alt+L typed into the copies box";
    Key("alt+c");
    WaitUntil([&] { return print->E1->Focused(); }, "Alt+C did not move to the copies box");
    // The same keys with the Russian layout on: Д lies on L, Т on N.
    Key("alt+Cyrillic_de");
    WaitUntil([&] { return print->CollateCB->Checked(); },
              "Alt with the L key in the Russian layout did not toggle Collate");
    Key("alt+Cyrillic_te");
    WaitUntil([&] { return print->CB1->Focused(); },
              "Alt with the N key in the Russian layout did not move to the printer list");
    EXPECT_EQ(copies(), "1") << "an accelerator in the Russian layout typed into the copies box";
    Shot("accelerators");

    // The printer list reached by Alt+N takes End: the PDF printer; OK prints one copy.
    Key("End");
    AwaitText([&] { return print->CB1->Text(); }, "Печать в файл PDF");
    Click(print->Button1);
    WaitForWindow(A("Сохранить"));
    EnterFileName(U(pdf));
    WaitUntil([&] { return FileExists(pdf) && preview->Showing() && preview->Active(); }, "the PDF file");
    EXPECT_EQ(PdfPageCount(U(pdf)), pages) << "each page once: the copies box said 1";
    ClosePreview();
  });
}

}  // namespace
}  // namespace op_test
