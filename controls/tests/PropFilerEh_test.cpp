// The interceptor registry and the form interceptor's bounds.
#include <gtest/gtest.h>

#include "controls/PropFilerEh.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"

namespace {
// A second interceptor type, used to show that registering for a class that already has one
// replaces the earlier entry.
class TOtherInterceptor : public TStoragePropertyInterceptor {
 public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
};
}  // namespace

// The registry holds one interceptor class per target class, and a later registration replaces the
// earlier one. Unregistering removes the entry only when the interceptor class given is the one
// registered.
TEST(PropFilerEh, OneInterceptorPerTargetClass) {
  const TInterceptorClassEh* found = FindPropertyInterceptorEh(typeid(TCustomForm));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Type, std::type_index(typeid(TFormStoragePropertyInterceptor)));
  RegisterPropertyInterceptorEh(typeid(TCustomForm), InterceptorClassOf<TOtherInterceptor>());
  EXPECT_EQ(FindPropertyInterceptorEh(typeid(TCustomForm))->Type, std::type_index(typeid(TOtherInterceptor)));
  UnregisterClassInterceptor(typeid(TCustomForm), typeid(TFormStoragePropertyInterceptor));  // not registered
  EXPECT_NE(FindPropertyInterceptorEh(typeid(TCustomForm)), nullptr);
  UnregisterClassInterceptor(typeid(TCustomForm), typeid(TOtherInterceptor));
  EXPECT_EQ(FindPropertyInterceptorEh(typeid(TCustomForm)), nullptr);
  // Registering the form interceptor again leaves the registry as this test found it.
  RegisterPropertyInterceptorEh(typeid(TCustomForm), InterceptorClassOf<TFormStoragePropertyInterceptor>());
  TForm form(nullptr);
  // Create builds an interceptor bound to the given object, which Target returns; the caller owns
  // the result.
  std::unique_ptr<TStoragePropertyInterceptor> i(FindPropertyInterceptorEh(typeid(TCustomForm))->Create(&form));
  EXPECT_NE(dynamic_cast<TFormStoragePropertyInterceptor*>(i.get()), nullptr);
  EXPECT_EQ(i->Target(), &form);
}

// A new interceptor reads the form's current bounds, so saving needs no setters.
TEST(PropFilerEh, StoredBoundsAreScaledToTheScreen) {
  TForm form(nullptr);
  form.SetBounds(10, 20, 300, 200);
  TFormStoragePropertyInterceptor saved(&form);
  EXPECT_EQ(saved.Left(), 10);
  EXPECT_EQ(saved.Height(), 200);

  // Saved at 120 pixels per inch, maximized; the screen here has 96.
  form.SetPosition(poScreenCenter);
  TFormStoragePropertyInterceptor in(&form);
  // ApplyValues scales each stored value by the screen's density over the stored one. At 96/120,
  // the values 100, 200, 400 and 300 become 80, 160, 320 and 240.
  in.SetPixelsPerInch(120);
  in.SetLeft(100);
  in.SetTop(200);
  in.SetWidth(400);
  in.SetHeight(300);
  in.SetWindowState(wsMaximized);
  // Because the form is maximized, the scaled rectangle becomes its normal bounds. The position
  // switches to poDesigned, so the stored place is kept instead of the centring.
  in.ApplyValues();
  EXPECT_EQ(form.WindowState(), wsMaximized);
  EXPECT_EQ(GetFormNormalBoundsEh(&form), Bounds(80, 160, 320, 240));
  EXPECT_EQ(form.Position(), poDesigned);

  // A density never stored leaves the values as they are (instead of -1 everywhere).
  TForm other(nullptr);
  other.SetPosition(poScreenCenter);
  TFormStoragePropertyInterceptor zero(&other);
  // With a density of 0, no scaling is done.
  zero.SetPixelsPerInch(0);
  zero.SetWidth(250);
  zero.SetHeight(150);
  zero.ApplyValues();
  EXPECT_EQ(other.Width(), 250);
  EXPECT_EQ(other.Height(), 150);
  EXPECT_EQ(other.Position(), poScreenCenter);  // neither Left nor Top was read

  // An interceptor over a component that is not a form reads zero bounds, and applying it raises
  // nothing.
  TComponent notAForm(nullptr);
  TFormStoragePropertyInterceptor none(&notAForm);
  EXPECT_EQ(none.Width(), 0);
  none.ApplyValues();
}

// An active control stored as none is applied as well, clearing the form's focused control rather
// than leaving the current one.
TEST(PropFilerEh, TheStoredActiveControlIsAppliedEvenWhenNone) {
  Application->Initialize();
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  form.Show();
  form.SetActiveControl(edit);
  ASSERT_EQ(form.ActiveControl(), edit);
  TFormStoragePropertyInterceptor in(&form);
  in.SetActiveControl(nullptr);
  in.ApplyValues();
  EXPECT_EQ(form.ActiveControl(), nullptr);
  in.SetActiveControl(edit);
  in.ApplyValues();
  EXPECT_EQ(form.ActiveControl(), edit);
}

// Maximizing a shown form keeps its earlier bounds as the normal place. Stored bounds applied
// while it is maximized replace that place, and the form takes them when restored.
TEST(PropFilerEh, AShownMaximizedFormGetsItsRestoredPlace) {
  Application->Initialize();
  TForm form(nullptr);
  form.SetBounds(50, 60, 300, 200);
  form.Show();
  form.SetWindowState(wsMaximized);
  // The wait lets the window finish maximizing before its normal bounds are read.
  WaitUntil([&] { return form.Width() != 300; }, 500);
  EXPECT_EQ(GetFormNormalBoundsEh(&form), Bounds(50, 60, 300, 200));
  TFormStoragePropertyInterceptor in(&form);
  in.SetPixelsPerInch(96);
  in.SetLeft(70);
  in.SetTop(80);
  in.SetWidth(320);
  in.SetHeight(220);
  in.SetWindowState(wsMaximized);
  in.ApplyValues();
  EXPECT_EQ(form.WindowState(), wsMaximized);
  EXPECT_EQ(GetFormNormalBoundsEh(&form), Bounds(70, 80, 320, 220));
  // At a stored density of 96 there is no scaling, so the restored form stands exactly at the
  // applied bounds.
  form.SetWindowState(wsNormal);
  WaitUntil([&] { return form.Width() == 320; }, 500);
  EXPECT_EQ(form.BoundsRect(), Bounds(70, 80, 320, 220));
}
