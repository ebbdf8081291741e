// The preview: its layout, page ownership, keys, zoom memory, files, printing, page set-up, help,
// positions, and the embedded panel. Modal windows are driven by scripts that act once they show.
#include "framework/ui/Help.h"
#include "reports/FR_Dock.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_View.h"
#include "reports/tests/FrUiSupport.h"

namespace {

using namespace frtest;

// The layout puts a 10-pixel margin around and between pages. Worked numbers for a 758 x 1071 page
// in a 1000 x 700 box: left = (1000 - 758) / 2 = 121, top = 10, bottom = 10 + 1071 = 1081. The
// vertical range is 1081 + 10 - 700 = 391, and nothing scrolls sideways.
TEST(PreviewLayout, OnePageIsCentredAndTheRestScrolls) {
  const TfrPreviewLayout a4 = frLayoutPages({{758, 1071}}, 1, pzDefault, 1.0, 1000, 700);
  ASSERT_EQ(a4.Pages.size(), 1u);
  EXPECT_EQ(a4.Pages[0], Rect(121, 10, 879, 1081));
  EXPECT_EQ(a4.HRange, 0);
  EXPECT_EQ(a4.VRange, 391);

  // Wider than the box: from x = 10, and the overflow scrolls.
  const TfrPreviewLayout wide = frLayoutPages({{758, 1071}}, 1, pzDefault, 1.0, 500, 700);
  EXPECT_EQ(wide.Pages[0].Left, 10);
  // The right edge of 10 + 758 = 768, plus the trailing 10-pixel margin, minus the 500-pixel box
  // gives a range of 278.
  EXPECT_EQ(wide.HRange, 768 - 500 + 10);

  // Two pages side by side even in a narrow box; three small pages in a row at 25 %.
  const TfrPreviewLayout two = frLayoutPages({{758, 1071}, {758, 1071}, {758, 1071}}, 1, pzTwoPages, 1.0, 600, 700);
  // Two pages and three 10-pixel gaps share the 600-pixel width, so the zoom is (600 - 30) / (2 x
  // 758). The third page wraps to a second row, 10 pixels under the first.
  EXPECT_DOUBLE_EQ(two.Zoom, 570.0 / 1516.0);
  EXPECT_EQ(two.PerRow, 2);
  EXPECT_EQ(two.Pages[1].Left, two.Pages[0].Right + 10);
  EXPECT_EQ(two.Pages[2].Top, two.Pages[0].Bottom + 10);
  const TfrPreviewLayout small = frLayoutPages({{758, 1071}, {758, 1071}, {758, 1071}}, 1, pzDefault, 0.25, 800, 600);
  // At 25 % a page is about 190 pixels wide, so all three pages fit across 800 pixels.
  EXPECT_EQ(small.PerRow, 3);
  const TfrPreviewLayout width = frLayoutPages({{758, 1071}}, 1, pzPageWidth, 1.0, 800, 600);
  // Page width fits 758 into 800 minus the two 10-pixel margins; one page fits the 1071 height
  // into 600 - 20. The whole page is then in view, so the vertical range is 0.
  EXPECT_DOUBLE_EQ(width.Zoom, 780.0 / 758);
  const TfrPreviewLayout whole = frLayoutPages({{758, 1071}}, 1, pzOnePage, 1.0, 800, 600);
  EXPECT_DOUBLE_EQ(whole.Zoom, 580.0 / 1071);
  EXPECT_EQ(whole.VRange, 0);
}

// SetUp and TearDown both reset the remembered zoom, so no test inherits another's choice.
// TearDown also detaches the printer, which puts the virtual printer back for later tests.
class Preview : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Application->Initialize();
    frSetPreviewZoom(1, pzDefault);
  }
  void TearDown() override {
    frSetPreviewZoom(1, pzDefault);
    frPrinter().DetachPrinter();
    EngineTest::TearDown();
  }
  // Shows the report's pages (preparing them) and runs the script in the preview.
  void InPreview(TfrReport* report, std::function<void(TfrPreviewForm*)> script) {
    // The script runs once the preview form shows. If the form is still modal afterwards, it is
    // closed so that ShowReport returns to the test.
    scripts.When<TfrPreviewForm>([script](TfrPreviewForm* f) {
      script(f);
      if (f->FormState().Contains(fsModal)) f->ExitBtnClick();
    });
    report->ShowReport();
  }
  ModalScripts scripts;
  TMemoryRegistryStore registry;
  TTempDirectory dir;
};

TEST_F(Preview, MdiPreviewOpensAnMdiChildInNormalStateWithoutWaiting) {
  PagedReport r(1);
  // Setting MDIPreview is enough here; the window opens as an MDI child and ShowReport does not
  // block. The test then finds the window among the screen's forms.
  r.Report->MDIPreview = true;  // ModalPreview stays set: an MDI child cannot be modal
  r.Report->ShowReport();
  TfrPreviewForm* shown = nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* f = dynamic_cast<TfrPreviewForm*>(Screen->Forms(i))) shown = f;
  ASSERT_NE(shown, nullptr) << "the call returned with the window open";
  EXPECT_EQ(shown->FormStyle(), fsMDIChild);
  EXPECT_EQ(shown->WindowState(), wsNormal);
  EXPECT_TRUE(shown->Visible());
  shown->ExitBtnClick();
  Application->ProcessMessages();
}

TEST_F(Preview, ThePreviewHoldsThePagesAndMovesBetweenThem) {
  PagedReport r(3);
  int seenPages = -1;
  AnsiString afterEnd, afterUp;
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    seenPages = f->PageCount();
    // While the preview shows, the form owns the prepared pages and the report's own set is empty.
    EXPECT_EQ(r.Report->EMFPages().Count(), 0) << "the report keeps an empty set meanwhile";
    EXPECT_EQ(f->Label1->Caption(), "Page 1/3");
    Word key = VK_END;
    f->FormKeyDown(key, {ssCtrl});
    // Ctrl+End is handled, so the key is zeroed to stop it reaching other handlers.
    EXPECT_EQ(key, 0);
    afterEnd = f->Label1->Caption();
    EXPECT_EQ(f->CurrentPage(), 3);
    f->PgDownClick();
    EXPECT_EQ(f->CurrentPage(), 3) << "not beyond the last page";
    key = VK_PRIOR;
    f->FormKeyDown(key, {ssCtrl});
    EXPECT_EQ(f->CurrentPage(), 2);
    key = VK_HOME;
    f->FormKeyDown(key, {ssCtrl});
    EXPECT_EQ(f->VScrollBar->Position(), 0);
    f->PgUpClick();
    f->PgUpClick();
    afterUp = f->Label1->Caption();
    key = VK_HOME;
    f->FormKeyDown(key, {});
    EXPECT_EQ(key, VK_HOME) << "Home without Ctrl passes on";
  });
  EXPECT_EQ(seenPages, 3);
  EXPECT_EQ(afterEnd, "Page 3/3");
  EXPECT_EQ(afterUp, "Page 1/3");
  Application->ProcessMessages();
  // The closed preview is freed only after messages are processed, and the pages it held go with
  // it.
  EXPECT_EQ(Screen->FormCount(), 0) << "the closed preview is freed";
  EXPECT_EQ(r.Report->EMFPages().Count(), 0) << "and its pages with it";
}

TEST_F(Preview, AnA4PageInABoxOf1000By700) {
  PagedReport r(1);
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    f->SetWindowState(wsNormal);
    // The window's panels are added to the client size so that the paint box is exactly 1000 x
    // 700. This reproduces the first layout case: page at 121..879, vertical range 391.
    f->SetClientSize(1000 + f->RPanel->Width(), 700 + f->TopPanel->Height() + f->BPanel->Height());
    f->Layout();
    ASSERT_EQ(f->PBox->ClientWidth(), 1000);
    ASSERT_EQ(f->PBox->ClientHeight(), 700);
    EXPECT_EQ(f->Pages()->Pages(0).ScreenRect, Rect(121, 10, 879, 1081));
    EXPECT_EQ(f->VScrollBar->Max(), 391);
    EXPECT_FALSE(f->HScrollBar->Enabled());
    EXPECT_EQ(f->ZoomBtn->Caption(), "100%");
    // Scrolling moves the offset with the bar.
    Word key = VK_NEXT;
    f->FormKeyDown(key, {});
    // Page Down scrolls by 200 pixels, and the drawing offset moves the opposite way.
    EXPECT_EQ(f->VScrollBar->Position(), 200);
    EXPECT_EQ(f->OffsetY(), -200);
  });
}

TEST_F(Preview, PagesShowAsFarDownAsTheBoxReaches) {
  PagedReport r(2);
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    f->SetWindowState(wsNormal);
    f->SetClientSize(1600 + f->RPanel->Width(), 2600 + f->TopPanel->Height() + f->BPanel->Height());
    // At 200 % the first page is 2142 pixels tall, so the second starts at about 10 + 2142 + 10 =
    // 2162, below 2000.
    f->ZoomItemClick(f->ZoomItems[0]);  // 200 %: the second page starts below 2000 pixels
    ASSERT_EQ(f->PBox->ClientHeight(), 2600);
    const TRect second = f->Pages()->Pages(1).ScreenRect;
    ASSERT_GT(second.Top, 2000);
    TBitmap shot(f->PBox->ClientWidth(), f->PBox->ClientHeight());
    f->PBox->PaintTo(shot.Canvas(), 0, 0);
    EXPECT_TRUE(f->Pages()->Pages(1).Visible);
    EXPECT_EQ(shot.Canvas()->Pixels(second.Left + 5, second.Top + 5), clWhite);
    // Inside the second page is white, its left edge has a black border, and the box around the
    // pages is gray.
    EXPECT_EQ(shot.Canvas()->Pixels(second.Left, second.Top + 5), clBlack);
    EXPECT_EQ(shot.Canvas()->Pixels(2, 2), clGray);
  });
}

TEST_F(Preview, ZoomChoicesAreRememberedForTheNextPreview) {
  PagedReport r(2);
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    TMenuItem* fifty = nullptr;
    // The 50 % entry is found by its Tag, not by its position in the menu.
    for (TMenuItem* item : f->ZoomItems)
      if (item->Tag() == 50) fifty = item;
    ASSERT_NE(fifty, nullptr);
    f->ZoomItemClick(fifty);
    EXPECT_DOUBLE_EQ(f->Zoom(), 0.5);
    EXPECT_TRUE(fifty->Checked());
  });
  double zoom = 0;
  InPreview(r.Report, [&](TfrPreviewForm* f) { zoom = f->Zoom(); });
  EXPECT_DOUBLE_EQ(zoom, 0.5);
  // A report that names its zoom mode opens in it.
  r.Report->InitialZoom = pzOnePage;
  TfrPreviewZoom mode = pzDefault;
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    mode = f->ZoomMode();
    EXPECT_TRUE(f->ZoomItems[8]->Checked());
  });
  EXPECT_EQ(mode, pzOnePage);
}

TEST_F(Preview, ADamagedFileKeepsThePagesOnShowAndASavedOneOpensTheSame) {
  PagedReport r(3);
  ASSERT_TRUE(r.Report->PrepareReport());
  TStringStream original;
  r.Report->EMFPages().SaveToStream(original);
  {
    TFileStream bad(dir.File("bad.frp"), fmCreate);
    // The bytes are written as they stand; the reader refuses the file and shows the "not a
    // prepared report or damaged" box.
    bad.WriteBuffer("\x18\x00\x00\x00\xFF\xFF\xFF\x7F", 8);
  }
  {
    TFileStream empty(dir.File("empty.frp"), fmCreate);
    TfrEMFPages none(nullptr);
    // A page set with no pages saves to a well-formed file, which draws the separate "no pages"
    // message.
    none.SaveToStream(empty);
  }
  {
    const AnsiString dbase = DbaseFileBytes();
    TFileStream reg(dir.File("SOBES08030.dbf"), fmCreate);
    reg.WriteBuffer(dbase.data(), static_cast<int>(dbase.size()));
  }
  TScriptedFileDialogs dialogs;
  // The dialog answers are queued in the order of the clicks below: three loads, then the save.
  dialogs.Choose({dir.File("bad.frp")});
  dialogs.Choose({dir.File("empty.frp")});
  dialogs.Choose({dir.File("SOBES08030.dbf")});
  // The save is chosen without an extension; the file is read back as saved.frp.
  dialogs.Choose({dir.File("saved")}, 1);
  scripts.When<TfrPreviewForm>([&](TfrPreviewForm* f) {
    f->LoadBtnClick();
    f->LoadBtnClick();
    f->LoadBtnClick();
    // Each failed load leaves the pages on show untouched and shows exactly one message box, three
    // in all.
    EXPECT_EQ(f->PageCount(), 3) << "the pages on show stay";
    EXPECT_EQ(f->Label1->Caption(), "Page 1/3");
    f->SaveBtnClick();
    EXPECT_EQ(f->PageCount(), 3);
    f->ExitBtnClick();
  });
  r.Report->ShowPreparedReport();
  ASSERT_EQ(boxes.Calls().size(), 3u);
  EXPECT_EQ(boxes.Calls()[0].Caption, "Ошибка"_a);
  EXPECT_EQ(AnsiToUtf8(boxes.Calls()[0].Text),
            AnsiToUtf8(Format("Файл '%s' не является подготовленным отчётом или повреждён."_a,
                              dir.File("bad.frp"))));
  EXPECT_EQ(AnsiToUtf8(boxes.Calls()[1].Text),
            AnsiToUtf8(Format("В файле '%s' нет ни одной страницы отчёта."_a, dir.File("empty.frp"))));
  // A register chosen by mistake is no prepared report, in the operator's words.
  EXPECT_EQ(AnsiToUtf8(boxes.Calls()[2].Text),
            AnsiToUtf8(Format("Файл '%s' не является подготовленным отчётом или повреждён."_a,
                              dir.File("SOBES08030.dbf"))));
  EXPECT_EQ(boxes.Calls()[2].Caption, "Ошибка"_a);
  ASSERT_EQ(dialogs.Shown().size(), 4u);
  EXPECT_EQ(dialogs.Shown()[0].Filter, "Report file (*.frp)|*.frp");
  AnsiString saved;
  // The saved file must match, byte for byte, what the report wrote on its own before the preview.
  ReadFileContents(dir.File("saved.frp"), saved);
  EXPECT_EQ(saved, original.DataString()) << "the file holds the pages as prepared";

  // Opened in a new preview: the same pages, and nothing to form again.
  TfrReport other(nullptr);
  other.ShowProgress = false;
  other.CanRebuild = true;
  TScriptedFileDialogs open;
  open.Choose({dir.File("saved.frp")});
  PagedReport blank(1);
  // The viewer has one page of its own, prepared, to show first; loading the file replaces it with
  // the saved three.
  ASSERT_TRUE(blank.Report->PrepareReport());
  TfrReport* viewer = blank.Report;
  AnsiString reopened;
  bool canRebuild = true;
  scripts.When<TfrPreviewForm>([&](TfrPreviewForm* f) {
    f->LoadBtnClick();
    EXPECT_EQ(f->PageCount(), 3);
    canRebuild = viewer->CanRebuild;
    TStringStream s;
    f->Pages()->SaveToStream(s);
    reopened = s.DataString();
    f->ExitBtnClick();
  });
  viewer->ShowPreparedReport();
  // Pages loaded from a file cannot be formed again, so CanRebuild is cleared.
  EXPECT_FALSE(canRebuild);
  EXPECT_EQ(reopened, original.DataString());
}

TEST_F(Preview, PrintingFromThePreviewGoesToThePrinterChosen) {
  // The print system lists two printers, with the second one current.
  TScriptedPrintSystem system{{"Office", "Hall"}, "Hall"};
  TPrinter printer;
  SetPrinter(&printer);
  printer.SetOutputFileName(dir.File("office.pdf"));
  PagedReport r(5);
  AnsiString chosen;
  scripts.When<TfrPreviewForm>([&](TfrPreviewForm* f) {
    scripts.When<TfrPrintForm>([&](TfrPrintForm* d) {
      // The list holds the two system printers and the PDF printer but never the virtual one. The
      // copies field starts at the report's DefaultCopies of 2.
      EXPECT_EQ(d->CB1->Items()->Count(), 3) << "the print system's printers and the PDF printer";
      EXPECT_EQ(d->CB1->Items()->IndexOf("Virtual printer"), -1);
      EXPECT_EQ(d->CB1->ItemIndex(), 1) << "the current printer";
      EXPECT_EQ(d->E1->Text(), "2");
      d->CB1->SetItemIndex(0);
      d->CB1Change();
      chosen = frPrinter().PrinterName();
      d->RB3->SetChecked(true);
      // The range "2-" picks pages 2 to 5. CB2 index 2 is "Even pages", as the next test shows,
      // which leaves pages 2 and 4. Collated printing with 2 copies prints 2, 4, 2, 4.
      d->E2->SetText("2-");
      d->CB2->SetItemIndex(2);
      d->CollateCB->SetCheckedState(true);
      d->Button1->Click();
    });
    f->PrintBtnClick();
    // Printing borrows the pages from the preview and hands them back afterwards.
    EXPECT_EQ(f->PageCount(), 5) << "the pages came back";
    f->ExitBtnClick();
  });
  r.Report->DefaultCopies = 2;
  r.Report->ShowReport();
  SetPrinter(nullptr);
  EXPECT_EQ(chosen, "Office");
  EXPECT_EQ(printer.PrinterIndex(), 0);
  std::vector<AnsiString> pages = PdfPages(dir.File("office.pdf"));
  ASSERT_EQ(pages.size(), 4u) << "2 and 4, twice";
  EXPECT_NE(pages[0].find("Page 2"), AnsiString::npos);
  EXPECT_NE(pages[1].find("Page 4"), AnsiString::npos);
  EXPECT_NE(pages[2].find("Page 2"), AnsiString::npos);
}

TEST_F(Preview, APrintDialogLeftWithoutOKPutsThePrinterBack) {
  TScriptedPrintSystem system{{"Office", "Hall"}, "Hall"};
  TPrinter printer;
  SetPrinter(&printer);
  const AnsiString before = frPrinter().PrinterName();
  scripts.When<TfrPrintForm>([&](TfrPrintForm* d) {
    d->CB1->SetItemIndex(0);
    d->CB1Change();
    EXPECT_EQ(frPrinter().PrinterName(), "Office");
    // Choosing a printer in the list switches frPrinter at once, so Cancel has to switch it back.
    d->Button2->Click();
  });
  {
    TfrPrintForm dialog(nullptr);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
  }
  EXPECT_EQ(frPrinter().PrinterName(), before);

  // Confirmed, the printer stays chosen; copies never go below 1.
  scripts.When<TfrPrintForm>([&](TfrPrintForm* d) {
    d->CB1->SetItemIndex(0);
    d->CB1Change();
    // From 1, CopiesDown stays at 1.
    d->CopiesDown();
    EXPECT_EQ(d->E1->Text(), "1");
    d->CopiesUp();
    d->CopiesUp();
    EXPECT_EQ(d->E1->Text(), "3");
    d->E1->SetText("x");
    // A non-numeric copies field makes CopiesUp throw rather than fall back to a default.
    EXPECT_THROW(d->CopiesUp(), EConvertError);
    // The CB2 combo sits 11 pixels right of its label.
    EXPECT_EQ(d->CB2->Left(), d->Label5->Left() + d->Label5->Width() + 11);
    EXPECT_EQ(d->CB2->Items()->Strings(2), "Even pages");
    d->Button1->Click();
  });
  {
    TfrPrintForm dialog(nullptr);
    EXPECT_EQ(dialog.ShowModal(), mrOk);
  }
  EXPECT_EQ(frPrinter().PrinterName(), "Office");
  SetPrinter(nullptr);
}

TEST_F(Preview, PageSetupKeepsUnchangedMarginsAndLeavesLoadedPagesAlone) {
  PagedReport r(2);
  TScriptedPrintDialogs dialogs;
  TRect shown;
  dialogs.OnPageSetup = [&](TPageSetupDialog& d) {
    shown = d.Margins();
    return true;
  };
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    f->PageSetupBtnClick();
    EXPECT_EQ(f->PageCount(), 2);
  });
  // Margins of 40 page units are 40 x 50 / 18 = 111 tenths of a millimetre. Shown in hundredths,
  // that is 1111.
  EXPECT_EQ(shown, Rect(1111, 1111, 1111, 1111)) << "40 units, in hundredths of a millimetre";
  // OK with the margins unchanged must not write converted values back into the template.
  EXPECT_EQ(r.Report->Pages()[0]->LeftMargin, 40) << "an unchanged OK keeps the margins";
  EXPECT_EQ(r.Report->Pages()[0]->BottomMargin, 40);

  // New margins form the pages again.
  dialogs.OnPageSetup = [&](TPageSetupDialog& d) {
    d.SetMargins(Rect(2000, 1000, 1000, 1000));
    return true;
  };
  int left = 0;
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    f->PageSetupBtnClick();
    left = f->Pages()->Pages(0).Margins.Left;
  });
  // 2000 hundredths is 200 tenths of a millimetre, and 200 x 18 / 50 = 72 page units.
  EXPECT_EQ(left, 72);

  // Pages from a file: nothing is formed again.
  ASSERT_TRUE(r.Report->PrepareReport());
  r.Report->SavePreparedReport(dir.File("p.frp"));
  ASSERT_TRUE(r.Report->LoadPreparedReport(dir.File("p.frp")));
  int prepared = 0;
  r.Report->OnBeginDoc = [&] { ++prepared; };
  scripts.When<TfrPreviewForm>([&](TfrPreviewForm* f) {
    f->PageSetupBtnClick();
    EXPECT_EQ(f->PageCount(), 2);
    f->ExitBtnClick();
  });
  r.Report->ShowPreparedReport();
  // The pages were loaded from a file, so the page set-up does not prepare the report again;
  // OnBeginDoc never fires.
  EXPECT_EQ(prepared, 0);
  EXPECT_EQ(r.Report->Pages()[0]->LeftMargin, 72);
}

TEST_F(Preview, HelpNamesTheControlUnderTheNextPress) {
  PagedReport r(1);
  TScriptedHelp help;
  SetHelpFile("program.hlp");
  AnsiString inside;
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    inside = GetHelpFile();
    // The help button only enters help mode. The next press picks the control under the point and
    // leaves help mode.
    f->HelpBtnClick();
    EXPECT_TRUE(f->HelpMode());
    EXPECT_EQ(Screen->Cursor(), crHelp);
    const TPoint onPrint = f->ScreenToClient(f->PrintBtn->ClientToScreen(TPoint{5, 5}));
    // The press is given in form client coordinates, converted from a point inside the print
    // button.
    f->HelpPress(onPrint);
    ASSERT_EQ(help.Requests().size(), 1u);
    EXPECT_EQ(help.Requests()[0].Control, f->PrintBtn);
    EXPECT_FALSE(f->HelpMode());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    f->HelpBtnClick();
    f->HelpPress(f->ScreenToClient(f->HelpBtn->ClientToScreen(TPoint{5, 5})));
  });
  ASSERT_EQ(help.Requests().size(), 1u) << "a press on the help button itself asks nothing";
  // The request carries context 203 and the preview's own help file.
  EXPECT_EQ(help.Requests()[0].Context, 203);
  EXPECT_EQ(help.Requests()[0].HelpFile, "VUdoro.hlp");
  EXPECT_EQ(inside, "VUdoro.hlp") << "the preview's help file while it is active";
  EXPECT_EQ(GetHelpFile(), "program.hlp") << "the program's help file comes back";
  SetHelpFile("");
}

TEST_F(Preview, ThePositionOfAClosedPreviewIsWhereTheNextOneOpens) {
  PagedReport r(1);
  bool maximized = false;
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    maximized = f->WindowState() == wsMaximized;
    f->SetWindowState(wsNormal);
    f->SetBounds(100, 50, 640, 480);
  });
  // With nothing stored in the registry, the preview opens maximized. The bounds set before
  // closing are saved.
  EXPECT_TRUE(maximized) << "with nothing stored it opens maximized";
  TRect bounds;
  TWindowState state = wsMaximized;
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    bounds = f->BoundsRect();
    state = f->WindowState();
  });
  EXPECT_EQ(state, wsNormal);
  EXPECT_EQ(bounds, Bounds(100, 50, 640, 480));
  TRegistry reg;
  // The position is stored under the form's class name.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\ZuvoZazuzi\\Form\\TfrPreviewForm"));
  EXPECT_EQ(reg.ReadInteger("XPosition"), 100);
  EXPECT_FALSE(reg.ReadBool("Maximized"));
  // Closed maximized, it opens maximized again.
  InPreview(r.Report, [&](TfrPreviewForm* f) { f->SetWindowState(wsMaximized); });
  InPreview(r.Report, [&](TfrPreviewForm* f) { state = f->WindowState(); });
  EXPECT_EQ(state, wsMaximized);
}

TEST(FormPositions, RestoreReadsWhatSaveWrote) {
  Application->Initialize();
  TMemoryRegistryStore registry;
  TForm form(nullptr);
  form.SetBounds(10, 20, 300, 200);
  form.SetWindowState(wsMaximized);
  // Restoring with nothing stored keeps the designed state and bounds.
  RestoreFormPosition(&form, "TSomeForm");
  EXPECT_EQ(form.WindowState(), wsMaximized);
  EXPECT_EQ(form.BoundsRect(), Bounds(10, 20, 300, 200)) << "the designed bounds stay";
  form.SetWindowState(wsNormal);
  form.SetBounds(100, 50, 640, 480);
  SaveFormPosition(&form, "TSomeForm");
  TForm other(nullptr);
  other.SetWindowState(wsMaximized);
  RestoreFormPosition(&other, "TSomeForm");
  EXPECT_EQ(other.WindowState(), wsNormal);
  EXPECT_EQ(other.BoundsRect(), Bounds(100, 50, 640, 480));
  // A single key is written, under the current user's hive.
  ASSERT_EQ(registry.Data().size(), 1u);
  EXPECT_EQ(registry.Data()[0].Path, "HKEY_CURRENT_USER\\Software\\ZuvoZazuzi\\Form\\TSomeForm");
}

TEST_F(Preview, TheEmbeddedPanelShowsThePagesWithoutHelpOrExit) {
  TForm host(nullptr);
  host.SetBounds(0, 0, 800, 600);
  auto* panel = new TfrPreview(&host);
  panel->SetParent(&host);
  panel->SetAlign(alClient);
  PagedReport r(2);
  r.Report->SetPreview(panel);
  // Help and Exit are requested here but stay hidden in the embedded panel.
  r.Report->PreviewButtons = {pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit};
  std::vector<int> changes;
  panel->OnPageChanged = [&](TfrPreview*, int page) { changes.push_back(page); };
  host.Show();
  r.Report->ShowReport();
  TfrPreviewForm* w = panel->Window();
  EXPECT_TRUE(panel->HoldsPagesOf(r.Report));
  EXPECT_EQ(w->PageCount(), 2);
  EXPECT_EQ(w->PreviewPanel->Parent(), panel);
  EXPECT_FALSE(w->HelpBtn->Visible());
  EXPECT_FALSE(w->ExitBtn->Visible());
  EXPECT_TRUE(w->FindBtn->Visible());
  EXPECT_EQ(w->WheelStep, 3);
  Word key = VK_ESCAPE;
  // Escape does not close the panel's window; it keeps the same window and pages.
  w->FormKeyDown(key, {});
  Application->ProcessMessages();
  EXPECT_EQ(panel->Window(), w) << "Escape closes nothing";
  EXPECT_EQ(w->PageCount(), 2);
  w->PgDownClick();
  // Moving a page fires OnPageChanged with the new page number.
  EXPECT_EQ(panel->CurrentPage(), 2);
  EXPECT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), 2);

  // The report takes the pages back for a print and hands them back afterwards.
  TScriptedPrintSystem system{{"Office"}, "Office"};
  TPrinter printer;
  SetPrinter(&printer);
  printer.SetOutputFileName(dir.File("embedded.pdf"));
  // Printing takes the pages from the panel and returns them, so the panel still holds them
  // afterwards.
  r.Report->PrintPreparedReport("", 1, true, 0);
  SetPrinter(nullptr);
  EXPECT_EQ(PdfPages(dir.File("embedded.pdf")).size(), 2u);
  EXPECT_TRUE(panel->HoldsPagesOf(r.Report));
  EXPECT_EQ(w->PageCount(), 2);
}

TEST_F(Preview, ClicksGoToTheObjectUnderThePointerAndMakeThePageCurrent) {
  PagedReport r(2);
  AnsiString clicked;
  r.Report->OnObjectClick = [&](TfrView* v) { clicked = v->Memo.Text(); };
  InPreview(r.Report, [&](TfrPreviewForm* f) {
    // At 10 % both pages are in view. Click positions are screen rectangles shifted by the current
    // offset.
    f->ZoomItemClick(f->ZoomItems[6]);  // 10 %: both pages in view
    const TRect second = f->Pages()->Pages(1).ScreenRect;
    f->PBox->Perform(WM_LBUTTONDOWN, MK_LBUTTON,
                     PointToLParam(TPoint{second.Left + 8 + f->OffsetX(), second.Top + 7 + f->OffsetY()}));
    f->PBox->Perform(WM_LBUTTONUP, 0,
                     PointToLParam(TPoint{second.Left + 8 + f->OffsetX(), second.Top + 7 + f->OffsetY()}));
    // The click lands on the second page's object, whose text contains "Page 2".
    EXPECT_NE(clicked.find("Page 2"), AnsiString::npos) << AnsiToUtf8(clicked);
    r.Report->OnObjectClick = nullptr;
    const TRect first = f->Pages()->Pages(0).ScreenRect;
    f->PBox->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(TPoint{first.Left + 2 + f->OffsetX(), first.Top + 2 + f->OffsetY()}));
    f->PBox->Perform(WM_LBUTTONUP, 0, PointToLParam(TPoint{first.Left + 2 + f->OffsetX(), first.Top + 2 + f->OffsetY()}));
    // With no click handler, a click still makes the clicked page current.
    EXPECT_EQ(f->CurrentPage(), 1);
    EXPECT_EQ(f->PBox->ClickedPage, 1);
  });
}

}  // namespace
