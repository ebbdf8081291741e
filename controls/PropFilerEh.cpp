/*
 * Keeps a registry that maps a target class to an interceptor class, seeded with TCustomForm and
 * TFormStoragePropertyInterceptor, and implements that form interceptor. When it is made, the
 * interceptor records the form's restored bounds, the screen density, the window state and the
 * active control. Its getters read the form's restored bounds live, while its setters only store
 * values; ApplyValues then scales and applies them, so values are written before ApplyValues is
 * called.
 */
#include "controls/PropFilerEh.h"

#include <vector>

#include "framework/base/Format.h"
#include "framework/ui/WinApi.h"

namespace {
struct TRegistration {
  std::type_index Target;
  TInterceptorClassEh Interceptor;
};
// A function-local static, so the seed is in place on first use whatever the order of static
// initialisation.
std::vector<TRegistration>& Registry() {
  static std::vector<TRegistration> registry = {
      {typeid(TCustomForm), InterceptorClassOf<TFormStoragePropertyInterceptor>()}};
  return registry;
}
}  // namespace

void RegisterPropertyInterceptorEh(std::type_index TargetClass, const TInterceptorClassEh& InterceptorClass) {
  auto& r = Registry();
  std::vector<std::type_index> previous;
  // Matching types are gathered first and removed afterwards, since erasing inside this loop would
  // invalidate it; the new pair goes at the end.
  for (const auto& reg : r)
    if (reg.Target == TargetClass) previous.push_back(reg.Interceptor.Type);
  for (const auto& type : previous) UnregisterClassInterceptor(TargetClass, type);
  r.push_back({TargetClass, InterceptorClass});
}

void UnregisterClassInterceptor(std::type_index TargetClass, std::type_index InterceptorClass) {
  auto& r = Registry();
  std::erase_if(r, [&](const TRegistration& reg) {
    return reg.Target == TargetClass && reg.Interceptor.Type == InterceptorClass;
  });
}

const TInterceptorClassEh* FindPropertyInterceptorEh(std::type_index TargetClass) {
  for (const auto& reg : Registry())
    if (reg.Target == TargetClass) return &reg.Interceptor;
  return nullptr;
}

TRect GetFormNormalBoundsEh(TCustomForm* Form) {
  if (Form->WindowState() != wsNormal && Form->HandleAllocated()) {
    TWindowPlacement placement;
    // When the placement cannot be read, the form's own bounds are used.
    if (GetWindowPlacement(Form->Handle(), placement)) return placement.rcNormalPosition;
  }
  return Bounds(Form->Left(), Form->Top(), Form->Width(), Form->Height());
}

TFormStoragePropertyInterceptor::TFormStoragePropertyInterceptor(TObject* Target)
    : TStoragePropertyInterceptor(Target) {
  if (TCustomForm* form = Form()) {
    TRect r = GetFormNormalBoundsEh(form);
    FLeft = r.Left;
    FTop = r.Top;
    FWidth = r.Width();
    FHeight = r.Height();
    // Capturing the current density means that values never written are scaled by 1 in
    // ApplyValues.
    FPixelsPerInch = Screen->PixelsPerInch();
    FWindowState = form->WindowState();
    FActiveControl = form->ActiveControl();
  }
}

int TFormStoragePropertyInterceptor::Left() const {
  TCustomForm* form = Form();
  return form ? GetFormNormalBoundsEh(form).Left : 0;
}
int TFormStoragePropertyInterceptor::Top() const {
  TCustomForm* form = Form();
  return form ? GetFormNormalBoundsEh(form).Top : 0;
}
int TFormStoragePropertyInterceptor::Width() const {
  TCustomForm* form = Form();
  return form ? GetFormNormalBoundsEh(form).Width() : 0;
}
int TFormStoragePropertyInterceptor::Height() const {
  TCustomForm* form = Form();
  return form ? GetFormNormalBoundsEh(form).Height() : 0;
}

void TFormStoragePropertyInterceptor::SetLeft(int Value) {
  FLeft = Value;
  // Only Left and Top mark the position as written; ApplyValues checks this before it stops a
  // centred form.
  FPosChanged = true;
}

void TFormStoragePropertyInterceptor::SetTop(int Value) {
  FTop = Value;
  FPosChanged = true;
}

void TFormStoragePropertyInterceptor::ApplyValues() {
  // A density of 0 (never stored) would scale every bound to -1: such values are taken as they are.
  if (FPixelsPerInch > 0) {
    const int ppi = Screen->PixelsPerInch();
    // MulDiv rounds the scaled values: a width of 800 saved at 96 dpi becomes 1200 at 144.
    FHeight = MulDiv(FHeight, ppi, FPixelsPerInch);
    FLeft = MulDiv(FLeft, ppi, FPixelsPerInch);
    FTop = MulDiv(FTop, ppi, FPixelsPerInch);
    FWidth = MulDiv(FWidth, ppi, FPixelsPerInch);
  }
  TCustomForm* form = Form();
  if (!form) return;
  // The state is set before the placement test below, so that test sees the stored state.
  form->SetWindowState(FWindowState);
  // The stored control, none included, becomes the active one.
  form->SetActiveControl(FActiveControl);
  const TRect bounds = Bounds(FLeft, FTop, FWidth, FHeight);
  TWindowPlacement placement;
  if (form->WindowState() != wsNormal && form->HandleAllocated() &&
      GetWindowPlacement(form->Handle(), placement)) {
    // Only the normal position changes, so a maximized or minimized form keeps its state.
    placement.rcNormalPosition = bounds;
    SetWindowPlacement(form->Handle(), placement);
  } else {
    form->SetBounds(FLeft, FTop, FWidth, FHeight);
  }
  // A centred form would be moved again; poDesigned keeps the stored position, except at design
  // time.
  if ((form->Position() == poScreenCenter || form->Position() == poDesktopCenter) && FPosChanged &&
      !form->ComponentState().Contains(csDesigning))
    form->SetPosition(poDesigned);
}
