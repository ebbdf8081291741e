// Where the engine's windows were left: position, size and maximized state, kept per window class
// in the current user's settings (framework/base/Registry.h) under
// "Software\ZuvoZazuzi\Form\<class name>" with the values "XPosition", "YPosition", "Width",
// "Height" (integers) and "Maximized" (a boolean).
#pragma once

#include "framework/base/System.h"

class TCustomForm;

// The engine's root key under the current user's branch.
extern const char* const frRegRootKey;

// The key of a window class ("Software\ZuvoZazuzi\Form\TfrPreviewForm").
AnsiString frFormKey(const AnsiString& ClassName);

// Writes the window's bounds (also when it is maximized) and state under its class's key; the
// state is the one the window shows now, also when the operator changed it through the window
// manager.
void SaveFormPosition(TCustomForm* Form, const AnsiString& ClassName);
// Reads "Maximized" first (true when absent): false puts the window in normal state; then sets
// the bounds to the stored left, top, width and height in one call, each defaulting to the
// window's current value.
void RestoreFormPosition(TCustomForm* Form, const AnsiString& ClassName);
