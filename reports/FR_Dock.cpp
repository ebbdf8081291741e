/*
 * Keeps each window class's position, size and maximized flag in the current user's registry
 * branch. SaveFormPosition writes all five values under the class's key; RestoreFormPosition reads
 * back those present and applies them to the window in one SetBounds call.
 */
#include "reports/FR_Dock.h"

#include "framework/base/Registry.h"
#include "framework/ui/Forms.h"

const char* const frRegRootKey = "Software\\ZuvoZazuzi";

AnsiString frFormKey(const AnsiString& ClassName) {
  // The leading backslash makes the path start at the root key set on the TRegistry, not below a
  // key already open.
  return AnsiString("\\") + frRegRootKey + "\\Form\\" + ClassName;
}

void SaveFormPosition(TCustomForm* Form, const AnsiString& ClassName) {
  if (!Form) return;
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  try {
    // The key is created on the first save; a key that cannot be opened skips the save without an
    // error.
    if (!reg.OpenKey(frFormKey(ClassName), true)) return;
    reg.WriteInteger("XPosition", Form->Left());
    reg.WriteInteger("YPosition", Form->Top());
    reg.WriteInteger("Width", Form->Width());
    reg.WriteInteger("Height", Form->Height());
    reg.WriteBool("Maximized", Form->WindowState() == wsMaximized);
  } catch (const ERegistryException&) {
    // Settings that cannot be kept are not worth an error when a window closes.
  }
}

void RestoreFormPosition(TCustomForm* Form, const AnsiString& ClassName) {
  if (!Form) return;
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  // Each bound defaults to the window's current value, so a value missing from the key leaves that
  // bound as it is.
  int left = Form->Left(), top = Form->Top(), width = Form->Width(), height = Form->Height();
  bool maximized = true;
  if (reg.OpenKeyReadOnly(frFormKey(ClassName))) {
    auto readInt = [&](const char* name, int& value) {
      // A value stored with another type is ignored and keeps its default.
      if (reg.GetDataType(name) == rdInteger) value = reg.ReadInteger(name);
    };
    if (reg.GetDataType("Maximized") == rdInteger) maximized = reg.ReadBool("Maximized");
    // Only a stored false changes the state; true or a missing value leaves the window state
    // untouched.
    if (!maximized) Form->SetWindowState(wsNormal);
    readInt("Width", width);
    readInt("Height", height);
    readInt("YPosition", top);
    readInt("XPosition", left);
  }
  // This also runs when the key cannot be opened, and then re-applies the window's own bounds.
  Form->SetBounds(left, top, width, height);
}
