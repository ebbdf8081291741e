/*
 * Keeps the program's register-window classes under their kind numbers, with a linear search by
 * number. It also finds an open form of exactly one class.
 */
#include "registers/uLstFrame.h"

#include <typeindex>

#include "framework/ui/Forms.h"

void TFrameRegistry::RegisterFrameClass(TFrameClass frameClass) {
  if (!frameClass || FindFrameClass(frameClass->FrameType)) return;
  FItems.emplace_back(frameClass, frameClass->FrameType);
}

TFrameClass TFrameRegistry::FindFrameClass(int number) const {
  for (const auto& [frameClass, n] : FItems)
    if (n == number) return frameClass;
  return nullptr;
}

TFrameRegistry& FrameRegistry() {
  // Created on first call and shared by the free functions below.
  static TFrameRegistry registry;
  return registry;
}

void RegisterFrameClass(TFrameClass frameClass) { FrameRegistry().RegisterFrameClass(frameClass); }

TFrameClass FindFrameClass(int number) { return FrameRegistry().FindFrameClass(number); }

TCustomForm* FindFormOfClass(TFrameClass frameClass) {
  if (!frameClass) return nullptr;
  for (int i = Screen->FormCount() - 1; i >= 0; --i) {
    TCustomForm* form = Screen->Forms(i);
    // typeid of the dereferenced form gives its dynamic type, so only an exact class matches.
    if (std::type_index(typeid(*form)) == std::type_index(*frameClass->Type)) return form;
  }
  return nullptr;
}
