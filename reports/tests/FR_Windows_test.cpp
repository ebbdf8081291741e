// The smaller windows and controls of the engine: the preview's text search, the tool buttons and
// their glyph cache, the format dialog and the dialog utilities.
#include "reports/FR_Ctrls.h"
#include "reports/FR_FmtEd.h"
#include "reports/FR_Srch.h"
#include "reports/FR_Utils.h"
#include "reports/FR_View.h"
#include "reports/tests/FrUiSupport.h"

namespace {

using namespace frtest;

// ---- Search -----------------------------------------------------------------------------------------

// Three pages; the texts of each page in the order they are drawn.
class Search : public EngineTest {
 protected:
  // Builds three pages whose title band holds one memo near the top (40) and one near the bottom
  // (800), so hits on one page differ in height; the middle page holds no hit for the search word.
  void SetUp() override {
    EngineTest::SetUp();
    Application->Initialize();
    // Sets the preview zoom to a fixed state so each test starts from the same view.
    frSetPreviewZoom(1, pzDefault);
    TfrTemplateBuilder b;
    const char* pages[3][2] = {{"ИТОГ по странице", "Итог второй"}, {"ничего", "иначе"}, {"и итог третий", "конец"}};
    for (auto& texts : pages) {
      b.Page().Margins(40, 40, 40, 40);
      b.Band(btReportTitle, 40, 900);
      b.Memo(60, 40, 400, 30, Utf8ToAnsi(texts[0])).Font.SetName("Arial");
      b.Memo(60, 800, 400, 30, Utf8ToAnsi(texts[1])).Font.SetName("Arial");
    }
    report = LoadedReport(b, &owner);
  }
  // Registers a script that fills the search dialog when it opens modally and presses its button;
  // it must be registered before FindBtnClick, which opens the dialog. fromCurrent checks RB2
  // (search from the current page), otherwise RB1 (from the start).
  void Find(TfrPreviewForm* f, const char* text, bool caseSensitive, bool fromCurrent) {
    scripts.When<TfrPreviewSearchForm>([=](TfrPreviewSearchForm* d) {
      EXPECT_EQ(d->Caption(), "Find text");
      d->Edit1->SetText(Utf8ToAnsi(text));
      d->CB1->SetCheckedState(caseSensitive);
      (fromCurrent ? d->RB2 : d->RB1)->SetChecked(true);
      d->Button1->Click();
    });
    f->FindBtnClick();
  }
  // Simulates F3, which repeats the last search after the current hit.
  void F3(TfrPreviewForm* f) {
    Word key = VK_F3;
    f->FormKeyDown(key, {});
  }
  TComponent owner{nullptr};
  TfrReport* report = nullptr;
  ModalScripts scripts;
  TMemoryRegistryStore registry;
};

TEST_F(Search, F3GoesFromHitToHitAndFoldsCyrillicCase) {
  std::vector<std::pair<int, int>> hits;  // page, top of the hit in page units
  // The preview is modal, so the searching runs in a script fired when the preview opens, and
  // ShowReport returns once the script exits it.
  scripts.When<TfrPreviewForm>([&](TfrPreviewForm* f) {
    Find(f, "итог", false, false);
    ASSERT_TRUE(f->SearchHit);
    hits.emplace_back(f->CurrentPage(), f->SearchHitBounds.Top);
    // A case-insensitive search keeps its text upper-cased, which is how both the upper-case and
    // the mixed-case memos match.
    EXPECT_EQ(f->SearchText, "ИТОГ"_a);
    // Three repeats find the lower memo of page 1, then page 3's first memo (page 2 has none),
    // then nothing, which leaves SearchHit false.
    for (int i = 0; i < 3; ++i) {
      F3(f);
      if (f->SearchHit) hits.emplace_back(f->CurrentPage(), f->SearchHitBounds.Top);
    }
    EXPECT_FALSE(f->SearchHit) << "past the last hit nothing more is found";
    f->ExitBtnClick();
  });
  report->ShowReport();
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].first, 1);
  EXPECT_EQ(hits[1].first, 1);
  EXPECT_GT(hits[1].second, hits[0].second) << "the second hit lies under the first";
  EXPECT_EQ(hits[2].first, 3);
}

TEST_F(Search, CaseSensitivityOriginAndMissesLeaveTheViewAlone) {
  scripts.When<TfrPreviewForm>([&](TfrPreviewForm* f) {
    // Case-sensitive, the mixed-case word matches only the memo at 800 and not the upper-case one
    // at 40, hence a top above 700.
    Find(f, "Итог", true, false);
    ASSERT_TRUE(f->SearchHit);
    EXPECT_EQ(f->CurrentPage(), 1);
    EXPECT_GT(f->SearchHitBounds.Top, 700) << "only the exact text: the second memo";
    // The hit is highlighted where it stands in the box after scrolling.
    const TRect& page = f->Pages()->Pages(0).ScreenRect;
    // The highlight's top is the page's screen top plus the hit's top plus the scroll offset. Its
    // bottom is clipped to the paint box's height because the hit extends past the visible area.
    EXPECT_EQ(f->HighlightRect.Top, page.Top + f->SearchHitBounds.Top + f->OffsetY());
    EXPECT_EQ(f->HighlightRect.Bottom, f->PBox->ClientHeight()) << "the hit below the box ends on its edge";

    // From the current page 3 the hits of pages 1 and 2 are never found.
    f->GoToPage(3);
    // Searching from the current page finds page 3's hit, and F3 then stops instead of wrapping
    // round to pages 1 and 2.
    Find(f, "итог", false, true);
    ASSERT_TRUE(f->SearchHit);
    EXPECT_EQ(f->CurrentPage(), 3);
    F3(f);
    EXPECT_FALSE(f->SearchHit);

    // A miss: the page and the view stay.
    f->GoToPage(2);
    // Read before the failing search, so the test can show that a miss neither scrolls nor changes
    // page and leaves painting enabled.
    const int position = f->VScrollBar->Position();
    Find(f, "нет такого", false, false);
    EXPECT_FALSE(f->SearchHit);
    EXPECT_EQ(f->CurrentPage(), 2);
    EXPECT_EQ(f->VScrollBar->Position(), position);
    EXPECT_TRUE(f->PaintAllowed());
    f->ExitBtnClick();
  });
  report->ShowReport();
}

TEST_F(Search, APageDrawnIntoAMetafileGivesItsTextsInOrder) {
  // Prepares without showing the preview. frPageRecords replays the first prepared page's
  // metafile, and non-text records are skipped, leaving the two memo texts in drawing order.
  ASSERT_TRUE(report->PrepareReport());
  std::vector<AnsiString> texts;
  for (const TfrPageText& t : frPageRecords(report->EMFPages(), 0))
    if (t.IsText) texts.push_back(t.Text);
  EXPECT_EQ(texts, (std::vector<AnsiString>{"ИТОГ по странице"_a, "Итог второй"_a}));
}

// ---- Tool buttons ---------------------------------------------------------------------------------

std::unique_ptr<TBitmap> Strip(int width, int height, TColor fill = clRed) {
  // A two-pixel olive frame around the fill colour, so the strip contains the olive that
  // frGreyPixel leaves untouched. A zero size gives an empty bitmap that is not painted.
  auto b = std::make_unique<TBitmap>(width, height);
  if (width > 0 && height > 0) {
    b->Canvas()->Brush()->SetColor(clOlive);
    b->Canvas()->FillRect(Rect(0, 0, width, height));
    b->Canvas()->Brush()->SetColor(fill);
    b->Canvas()->FillRect(Rect(2, 2, width - 2, height - 2));
  }
  return b;
}

TEST(ToolButtons, GlyphStripsLayoutAndGrey) {
  // A strip holds as many glyphs as its width is a multiple of its height, but five images, a zero
  // height or a width that is not a multiple all fall back to one glyph.
  EXPECT_EQ(frGlyphCountOf(64, 16), 4);
  EXPECT_EQ(frGlyphCountOf(80, 16), 1) << "five images are one glyph";
  EXPECT_EQ(frGlyphCountOf(16, 0), 1);
  EXPECT_EQ(frGlyphCountOf(20, 16), 1);
  const TColor face = ColorToRGB(clBtnFace);
  // Greying turns a coloured pixel into an even grey (red gives 76, 76, 76), while olive and the
  // button face come back unchanged.
  EXPECT_EQ(frGreyPixel(clRed, clOlive, face), RGB(76, 76, 76));
  EXPECT_EQ(frGreyPixel(clOlive, clOlive, face), clOlive);
  EXPECT_EQ(frGreyPixel(face, clOlive, face), face);

  // With margin and spacing -1, glyph and caption are centred as a group: 4 + 16 + 4 + 25 + 4 =
  // 53, so the glyph starts at 4 and the text at 24. Vertically, the 16-high glyph sits at 3 in
  // the 22-high rect.
  const TfrButtonLayoutResult auto3 = frCalcButtonLayout(Rect(0, 0, 53, 22), {0, 0}, {16, 16}, {25, 13}, blGlyphLeft, -1, -1);
  EXPECT_EQ(auto3.GlyphPos, (TPoint{4, 3}));
  EXPECT_EQ(auto3.TextBounds.Left, 24);
  EXPECT_EQ(auto3.TextBounds.Top, 5);
  // For a right-hand glyph the margin counts from the right edge: 53 - 2 - 16 = 35. The text ends
  // the spacing 3 before the glyph, and the offset {1, 1} shifts both by one.
  const TfrButtonLayoutResult right = frCalcButtonLayout(Rect(0, 0, 53, 22), {1, 1}, {16, 16}, {25, 13}, blGlyphRight, 2, 3);
  EXPECT_EQ(right.GlyphPos.X, 53 - 2 - 16 + 1);
  EXPECT_EQ(right.TextBounds.Left, 53 - 2 - 16 - 3 - 25 + 1);
  const TfrButtonLayoutResult glyphOnly = frCalcButtonLayout(Rect(0, 0, 24, 24), {0, 0}, {16, 16}, {0, 0}, blGlyphTop, -1, 4);
  // With no caption and margin -1, (24 - 16) / 2 = 4 on both axes, whatever the spacing.
  EXPECT_EQ(glyphOnly.GlyphPos, (TPoint{4, 4})) << "without a caption the glyph is centred";
}

TEST(ToolButtons, TheCacheSharesListsAndHeightZeroMakesNoImages) {
  Application->Initialize();
  {
    // The glyphs live in this block so that leaving it frees the last one, which releases the
    // shared cache.
    TButtonGlyph a, b;
    auto four = Strip(64, 16);
    a.SetGlyph(four.get());
    EXPECT_EQ(a.NumGlyphs(), 4);
    auto one = Strip(16, 16, clBlue);
    b.SetGlyph(one.get());
    ASSERT_NE(frGlyphCache(), nullptr);
    const int ia = a.ImageIndex(bsUp);
    const int ib = b.ImageIndex(bsUp);
    // Glyphs of the same size share one image list, so two buttons get different indexes into it,
    // and each state's image is made only on its first request.
    EXPECT_EQ(a.GlyphList(), b.GlyphList()) << "one list for every glyph of 16 x 16";
    EXPECT_NE(ia, ib);
    EXPECT_EQ(a.ImageIndex(bsUp), ia) << "made once";
    // A one-image strip has no down image of its own, so the down state reuses the up index; the
    // grey and disabled images are derived from it.
    EXPECT_EQ(b.ImageIndex(bsDown), ib) << "one glyph: down looks up";
    EXPECT_GE(b.ImageIndex(bsGrey), 0);
    EXPECT_GE(b.ImageIndex(bsDisabled), 0);
    EXPECT_EQ(frGlyphCache()->ListCount(), 1);
    // A zero-height bitmap counts as one glyph but yields no image (index -1) and adds no list.
    TBitmap flat(16, 0);
    TButtonGlyph c;
    c.SetGlyph(&flat);
    EXPECT_EQ(c.NumGlyphs(), 1);
    EXPECT_EQ(c.ImageIndex(bsUp), -1);
    // A count the 64-wide strip cannot hold, such as 9, and a count of 0 are both ignored, so the
    // count stays 4.
    a.SetNumGlyphs(9);
    EXPECT_EQ(a.NumGlyphs(), 4);
    a.SetNumGlyphs(0);
    EXPECT_EQ(a.NumGlyphs(), 4);
  }
  EXPECT_EQ(frGlyphCache(), nullptr) << "freed with the last glyph";
}

TEST(ToolButtons, GroupsLatchingGreyStateAndClicks) {
  Application->Initialize();
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* first = new TfrSpeedButton(&form);
  auto* second = new TfrSpeedButton(&form);
  for (TfrSpeedButton* b : {first, second}) {
    b->SetParent(&form);
    b->SetFlat(true);
  }
  second->SetLeft(30);
  // Down latches only on a grouped button. In a group, pressing one raises the other, and the last
  // button down stays down unless AllowAllUp is set; setting it on one button sets it for the
  // whole group.
  first->SetDown(true);
  EXPECT_FALSE(first->Down()) << "no group, no latching";
  first->SetGroupIndex(1);
  second->SetGroupIndex(1);
  first->SetDown(true);
  second->SetDown(true);
  EXPECT_FALSE(first->Down()) << "pressing the second raises the first";
  second->SetDown(false);
  EXPECT_TRUE(second->Down()) << "not without AllowAllUp";
  second->SetAllowAllUp(true);
  EXPECT_TRUE(first->AllowAllUp()) << "the group shares it";
  second->SetDown(false);
  EXPECT_FALSE(second->Down());
  // A margin below -1 is clamped to -1, the automatic margin the layout centres with.
  first->SetMargin(-5);
  EXPECT_EQ(first->Margin(), -1);

  int clicks = 0;
  first->OnClick = [&](TObject*) { ++clicks; };
  form.Show();
  // Messages go straight to the button in its client coordinates. Pressing shows bsDown; releasing
  // inside fires OnClick once and, because the button is grouped, turns Down on.
  first->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_EQ(first->State(), bsDown);
  first->Perform(WM_LBUTTONUP, 0, MakeLParam(5, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(first->Down()) << "a grouped button released inside toggles";
  first->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  // Released at 50, 50, outside the button, so no click is fired.
  first->Perform(WM_LBUTTONUP, 0, MakeLParam(50, 50));
  EXPECT_EQ(clicks, 1) << "released outside: no click";

  // Flat and not under the mouse: painted grey; disabled: the disabled look.
  second->Repaint();
  form.Repaint();
  Application->ProcessMessages();
  TBitmap shot(30, 30);
  // A flat button not under the mouse paints grey, entering it paints the normal up state, and a
  // disabled button paints its disabled look.
  second->Perform(CM_MOUSELEAVE, 0, 0);
  form.PaintTo(shot.Canvas(), 0, 0);
  EXPECT_EQ(second->PaintedState(), bsGrey);
  second->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(second->MouseInControl());
  form.PaintTo(shot.Canvas(), 0, 0);
  EXPECT_EQ(second->PaintedState(), bsUp);
  second->SetEnabled(false);
  form.PaintTo(shot.Canvas(), 0, 0);
  EXPECT_EQ(second->PaintedState(), bsDisabled);
}

TEST(ToolButtons, ToolBarControlsAlignToTheirBar) {
  Application->Initialize();
  TForm form(nullptr);
  // On a bar aligned to the top, buttons and separators align left in a row; a button is flat and
  // a separator is 8 pixels wide.
  auto* bar = new TPanel(&form);
  bar->SetParent(&form);
  bar->SetAlign(alTop);
  auto* button = new TfrTBButton(&form);
  button->SetParent(bar);
  auto* separator = new TfrTBSeparator(&form);
  separator->SetParent(bar);
  EXPECT_TRUE(button->Flat());
  EXPECT_EQ(button->Align(), alLeft);
  EXPECT_EQ(separator->Align(), alLeft);
  EXPECT_EQ(separator->Width(), 8);
  // A bar inside a left-aligned panel stands upright, so a button placed in it aligns to the top
  // instead.
  auto* side = new TPanel(&form);
  side->SetParent(&form);
  side->SetAlign(alLeft);
  auto* inner = new TPanel(&form);
  inner->SetParent(side);
  auto* upright = new TfrTBButton(&form);
  upright->SetParent(inner);
  EXPECT_EQ(upright->Align(), alTop) << "a bar on a panel aligned left stands upright";
}

// ---- Format dialog ------------------------------------------------------------------------------------

TEST(FormatDialog, PacksCategoryKindDecimalsAndSeparator) {
  // Packs the category into the top byte, then the kind, then the decimals, then the separator
  // character: 1, 1, "2", "." give 0x0101022E. An empty separator becomes a comma, 0x2C.
  EXPECT_EQ(frPackFormat(1, 1, "2", "."), 0x0101022E);
  EXPECT_EQ(frPackFormat(0, 0, "", ""), 0x0000002C);
  // Decimals that do not parse give 0, values above 255 give 0xFF rather than spilling into the
  // kind, and negative values give 0.
  EXPECT_EQ(frPackFormat(1, 0, "x", ","), 0x0100002C) << "decimals that are no number are 0";
  EXPECT_EQ(frPackFormat(1, 1, "300", ","), 0x0101FF2C) << "decimals stay out of the kind";
  EXPECT_EQ(frPackFormat(1, 1, "-4", ","), 0x0101002C);
}

TEST(FormatDialog, ShowsTheFieldsOfTheCategoryAndKeepsItsCaptions) {
  Application->Initialize();
  ModalScripts scripts;
  TfrFmtForm form(nullptr);
  EXPECT_EQ(form.Caption(), "Variable formatting");
  EXPECT_EQ(form.Label1->Caption(), "Decimal digits");
  EXPECT_EQ(form.Label2->Caption(), "Frac delimiter");
  // Set before ShowModal; the dialog unpacks it into its lists and edits on opening and packs them
  // back into Format when closed with OK.
  form.Format = 0x0101022E;
  scripts.When<TfrFmtForm>([](TfrFmtForm* f) {
    EXPECT_EQ(f->CatLB->ItemIndex(), 1);
    EXPECT_EQ(f->TypeLB->ItemIndex(), 1);
    EXPECT_EQ(f->TypeLB->Items()->Strings(3), "1 234,50");
    EXPECT_EQ(f->DecEdit->Text(), "2");
    EXPECT_EQ(f->SplEdit->Text(), ".");
    EXPECT_TRUE(f->DecEdit->Enabled());
    EXPECT_FALSE(f->FormatEdit->Enabled());
    // A date with its own pattern.
    f->CatLB->SetItemIndex(2);
    f->CategoryChosen();
    EXPECT_EQ(f->TypeLB->ItemIndex(), 0);
    EXPECT_FALSE(f->DecEdit->Enabled());
    EXPECT_EQ(f->DecEdit->Text(), "");
    f->TypeLB->SetItemIndex(4);
    f->ShowFields();
    EXPECT_TRUE(f->FormatEdit->Enabled());
    f->FormatEdit->SetText("dd.mm.yyyy");
    f->Button1->Click();
  });
  ASSERT_EQ(form.ShowModal(), mrOk);
  // Category 2, kind 4, decimals 0 and the default comma; the pattern itself is returned
  // separately in FormatPattern.
  EXPECT_EQ(form.Format, 0x0204002C);
  EXPECT_EQ(form.FormatPattern, "dd.mm.yyyy");
  // The text category lists only its one kind.
  scripts.When<TfrFmtForm>([](TfrFmtForm* f) {
    f->CatLB->SetItemIndex(0);
    f->CategoryChosen();
    EXPECT_EQ(f->TypeLB->Items()->Count(), 1);
    f->Button1->Click();
  });
  ASSERT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(form.Format, 0x0000002C);
}

// ---- Dialog utilities --------------------------------------------------------------------------------

TEST(DialogUtilities, EnablingColoursChildrenAndLists) {
  Application->Initialize();
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  // Disabling greys a label's font and gives an edit the button-face colour; enabling restores the
  // window-text and window colours.
  SetControlsEnabled({label, edit}, false);
  EXPECT_EQ(label->Font()->Color(), clGrayText);
  EXPECT_EQ(edit->Color(), clBtnFace);
  EXPECT_FALSE(edit->Enabled());
  SetControlsEnabled({label, edit}, true);
  EXPECT_EQ(label->Font()->Color(), clWindowText);
  EXPECT_EQ(edit->Color(), clWindow);
  EXPECT_TRUE(label->Enabled());

  auto* group = new TGroupBox(&form);
  group->SetParent(&form);
  group->SetBounds(100, 100, 150, 80);
  auto* inner = new TButton(&form);
  inner->SetParent(group);
  inner->SetBounds(20, 30, 60, 20);
  label->SetBounds(10, 10, 50, 15);
  edit->SetBounds(10, 40, 80, 21);
  form.Show();
  // Takes form client coordinates and descends to the deepest control under the point. A point
  // inside the group but off its button yields the group, and an empty area yields nullptr.
  EXPECT_EQ(ChildControlAt(&form, TPoint{12, 12}), label);
  EXPECT_EQ(ChildControlAt(&form, TPoint{20, 45}), edit);
  // Converted through screen coordinates because the inner button's position is relative to the
  // group box.
  const TPoint onInner = form.ScreenToClient(inner->ClientToScreen(TPoint{5, 5}));
  EXPECT_EQ(ChildControlAt(&form, onInner), inner) << "the deepest control";
  EXPECT_EQ(ChildControlAt(&form, TPoint{240, 170}), group);
  EXPECT_EQ(ChildControlAt(&form, TPoint{290, 5}), nullptr);

  std::size_t pos = 0;
  // Each call returns the text up to the next semicolon and moves pos past it. Two semicolons in a
  // row give an empty item, and the last item leaves pos at the string's length, 7.
  EXPECT_EQ(frNextSemicolonItem("a;bc;;d", pos), "a");
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(frNextSemicolonItem("a;bc;;d", pos), "bc");
  EXPECT_EQ(frNextSemicolonItem("a;bc;;d", pos), "");
  EXPECT_EQ(frNextSemicolonItem("a;bc;;d", pos), "d");
  EXPECT_EQ(pos, 7u);
  TStringList list;
  list.Add("old");
  // Replaces the list rather than appending to it: "old" is gone, leaving "No" and "Yes".
  frSemicolonToList("No;Yes", list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(1), "Yes");
  EXPECT_EQ(LoadEngineString(frRes_Cancel), "Cancel");
}

}  // namespace
