// Copies painted for a grid's rows: an edit or a key-mode combo, painted as a copy while the
// data set stands on another row, draws that row's field text (cased, or the item of its key),
// never its own text, whatever its alignment, focus and wrapping. Shown by the pixels drawn.
#include <gtest/gtest.h>

#include <memory>

#include "controls/DBComboBoxEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/base/Text.h"

namespace {

struct TCopyEdit : TDBEditEh {
  using TCustomDBEditEh::InternalSetText;
  using TDBEditEh::TDBEditEh;
};
struct TCopyCombo : TDBComboBoxEh {
  using TCustomDBComboBoxEh::InternalSetItemIndex;
  using TDBComboBoxEh::TDBComboBoxEh;
};

class PaintCopy : public ctrltest::TFormTest {
 protected:
  void SetUp() override {
    TFormTest::SetUp();
    Table->Add("own", "3");
    Table->M->Edit();
  }
  // The control's client area as painted now, as a copy or not.
  static std::unique_ptr<TBitmap> Shot(TWinControl* c, bool copy) {
    if (copy) c->SetControlState(c->ControlState() + TControlState{csPaintCopy});
    auto bmp = std::make_unique<TBitmap>(c->Width(), c->Height());
    c->PaintTo(bmp->Canvas(), 0, 0);
    if (copy) c->SetControlState(c->ControlState() - TControlState{csPaintCopy});
    return bmp;
  }
  // Pixels that differ inside the frame, in the columns left of Right, of two shots (the frame
  // shows the focus).
  static int Differing(TBitmap* a, TBitmap* b, int Right) {
    int n = 0;
    for (int y = kFrame; y < a->Height() - kFrame; ++y)
      for (int x = kFrame; x < Right - kFrame; ++x)
        n += a->Canvas()->Pixels(x, y) != b->Canvas()->Pixels(x, y);
    return n;
  }
  // Dark pixels (text) inside the frame.
  static int Inked(TBitmap* a) {
    int n = 0;
    for (int y = kFrame; y < a->Height() - kFrame; ++y)
      for (int x = kFrame; x < a->Width() - kFrame; ++x) {
        const TColor p = a->Canvas()->Pixels(x, y);
        n += GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 96;
      }
    return n;
  }
  static constexpr int kFrame = 3;
  // The row painted holds Value in Field; the control keeps its own text.
  template <typename C>
  void RowHolds(C* c, const char* field, const AnsiString& value, const std::function<void()>& keepOwn) {
    Table->F(field)->SetAsString(value);
    keepOwn();
    Application->ProcessMessages();
    (void)c;
  }
};

}  // namespace

TEST_F(PaintCopy, AnEditDrawsTheRowsFieldForEveryAlignmentFocusedAndWrapping) {
  auto* e = new TCopyEdit(Form);
  e->SetParent(Form);
  e->SetBounds(10, 40, 150, 21);
  e->SetCharCase(ecUpperCase);
  Bind(e, "A");
  Application->ProcessMessages();
  const auto keepOwn = [e] { e->InternalSetText("OWN"); };

  struct TCase {
    TAlignment Alignment;
    bool Focused, WordWrap;
  };
  const TCase cases[] = {
      {taLeftJustify, false, false}, {taRightJustify, false, false}, {taCenter, false, false},
      {taLeftJustify, true, false},  {taRightJustify, true, false},  {taCenter, true, false},
      {taLeftJustify, false, true},  {taRightJustify, false, true},  {taCenter, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "alignment " << int(c.Alignment) << (c.Focused ? ", focused" : "")
                                    << (c.WordWrap ? ", wrapping" : ""));
    e->SetAlignment(c.Alignment);
    e->SetWordWrap(c.WordWrap);
    Focus(c.Focused ? static_cast<TWinControl*>(e) : Other);
    ASSERT_EQ(e->Focused(), c.Focused);

    RowHolds(e, "A", "abc", keepOwn);
    ASSERT_EQ(e->EditText(), "OWN");
    auto cased = Shot(e, true);
    RowHolds(e, "A", "ABC", keepOwn);
    auto upper = Shot(e, true);
    RowHolds(e, "A", "xyz", keepOwn);
    auto other = Shot(e, true);
    auto own = Shot(e, false);
    EXPECT_EQ(Differing(cased.get(), upper.get(), e->Width()), 0) << "'abc' drawn upper-cased, as 'ABC'";
    EXPECT_GT(Differing(cased.get(), other.get(), e->Width()), 10) << "each row its own text";
    EXPECT_GT(Differing(other.get(), own.get(), e->Width()), 10) << "not the edit's own text";
    EXPECT_GT(Inked(cased.get()), 10);
  }
}

// A key-mode combo's copy draws the item of the row's key («Май» for "5"), as an edit over a
// field holding «Май» draws it; a key with no item draws no text.
TEST_F(PaintCopy, AKeyModeComboDrawsTheItemOfTheRowsKey) {
  auto* c = new TCopyCombo(Form);
  c->SetParent(Form);
  c->SetBounds(10, 40, 150, 21);
  c->Items()->Add("Март"_a);
  c->Items()->Add("Май"_a);
  c->KeyItems()->Add("3");
  c->KeyItems()->Add("5");
  Bind(c, "B");
  auto* e = new TCopyEdit(Form);
  e->SetParent(Form);
  e->SetBounds(10, 70, 150, 21);
  Bind(e, "A");
  Application->ProcessMessages();
  ASSERT_EQ(c->Text(), "Март"_a);
  // The text area: left of the combo's button.
  const int text = c->Width() - 24;
  const auto keepOwn = [c, e] {
    c->InternalSetItemIndex(0);
    e->InternalSetText("OWN");
  };
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "unfocused");
    Focus(focused ? static_cast<TWinControl*>(c) : Other);
    RowHolds(c, "A", "Май"_a, keepOwn);
    RowHolds(c, "B", "5", keepOwn);
    ASSERT_EQ(c->Text(), "Март"_a);
    auto may = Shot(c, true);
    auto reference = Shot(e, true);
    auto own = Shot(c, false);
    EXPECT_EQ(Differing(may.get(), reference.get(), text), 0) << "«Май», as the edit draws it";
    EXPECT_GT(Differing(may.get(), own.get(), text), 10) << "not the combo's own «Март»";
    RowHolds(c, "B", "7", keepOwn);
    auto none = Shot(c, true);
    RowHolds(c, "A", "", keepOwn);
    auto empty = Shot(e, true);
    EXPECT_EQ(Differing(none.get(), empty.get(), text), 0) << "a key with no item: no text";
  }
}
