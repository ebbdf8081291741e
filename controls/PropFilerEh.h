// PropFilerEh: interceptors that stand between an object and its saved property values. An
// interceptor publishes the properties to be stored and applies values read back with care;
// the form's interceptor keeps a form's restored bounds and scales them to the screen's pixel
// density. A registry maps a target class to its interceptor class (one per target class).
#pragma once

#include <functional>
#include <typeindex>

#include "framework/base/Classes.h"
#include "framework/ui/Forms.h"

class TStoragePropertyInterceptor : public TPersistent {
 public:
  explicit TStoragePropertyInterceptor(TObject* Target) : FTarget(Target) {}
  TObject* Target() const { return FTarget; }
  virtual bool NeedIntercept() { return true; }
  // Applies the values read into the interceptor to the target.
  virtual void ApplyValues() {}

 private:
  TObject* FTarget;
};

// A form's position and size in its restored state, its pixel density, window state and
// active control. Reading Left, Top, Width and Height gives the form's restored bounds (0 for a
// target that is not a form); writing stores the values for ApplyValues.
class TFormStoragePropertyInterceptor : public TStoragePropertyInterceptor {
 public:
  explicit TFormStoragePropertyInterceptor(TObject* Target);

  int Left() const;
  void SetLeft(int Value);
  int Top() const;
  void SetTop(int Value);
  int Width() const;
  void SetWidth(int Value) { FWidth = Value; }
  int Height() const;
  void SetHeight(int Value) { FHeight = Value; }
  // Written only (never read back from the interceptor).
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  void SetWindowState(TWindowState Value) { FWindowState = Value; }
  void SetActiveControl(TWinControl* Value) { FActiveControl = Value; }

  // Scales the stored bounds by the screen's density over the stored one (left unscaled when
  // the stored density is not above 0), gives the form its window state and active control,
  // and puts the bounds where a restored form goes (the window placement of a maximized or
  // minimized form, else SetBounds). A centred form whose Left or Top was written stays where
  // the values put it.
  void ApplyValues() override;

 private:
  TCustomForm* Form() const { return dynamic_cast<TCustomForm*>(Target()); }
  TWinControl* FActiveControl = nullptr;
  int FHeight = 0, FLeft = 0, FTop = 0, FWidth = 0;
  int FPixelsPerInch = 0;
  TWindowState FWindowState = wsNormal;
  bool FPosChanged = false;
};

// An interceptor class: its type and how to make one for a target.
struct TInterceptorClassEh {
  std::type_index Type;
  std::function<TStoragePropertyInterceptor*(TObject* Target)> Create;
};
template <typename T>
TInterceptorClassEh InterceptorClassOf() {
  return {typeid(T), [](TObject* target) -> TStoragePropertyInterceptor* { return new T(target); }};
}

// Replaces every earlier registration for TargetClass. TCustomForm starts registered with
// TFormStoragePropertyInterceptor.
void RegisterPropertyInterceptorEh(std::type_index TargetClass, const TInterceptorClassEh& InterceptorClass);
// Removes the pairs of exactly these two classes.
void UnregisterClassInterceptor(std::type_index TargetClass, std::type_index InterceptorClass);
// The interceptor class registered for TargetClass, nullptr when none.
const TInterceptorClassEh* FindPropertyInterceptorEh(std::type_index TargetClass);

// A form's bounds in its restored state: the window placement's when the form is maximized or
// minimized and has a window, else its own bounds.
TRect GetFormNormalBoundsEh(TCustomForm* Form);
