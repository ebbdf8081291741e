// Virtual-key codes of Qt key events. Letters and digits are layout-independent: a key gives the
// code of the Latin letter at its place on the US keyboard, so Cyrillic "Ф" is 'A', as the
// window system the program was written for reports it.
#include <Qt>

#include "framework/ui/QtBackend.h"

namespace {

// Cyrillic capital letters (U+0410..U+042F) at their places on the Russian keyboard.
constexpr Word kCyrillicKeys[32] = {
    'F',           VK_OEM_COMMA,  // А Б
    'D',           'U',           // В Г
    'L',           'T',           // Д Е
    VK_OEM_1,      'P',           // Ж З
    'B',           'Q',           // И Й
    'R',           'K',           // К Л
    'V',           'Y',           // М Н
    'J',           'G',           // О П
    'H',           'C',           // Р С
    'N',           'E',           // Т У
    'A',           VK_OEM_4,      // Ф Х
    'W',           'X',           // Ц Ч
    'I',           'O',           // Ш Щ
    VK_OEM_6,      'S',           // Ъ Ы
    'M',           VK_OEM_7,      // Ь Э
    VK_OEM_PERIOD, 'Z',           // Ю Я
};

// Linux input-event codes (X key code - 8) of the alphanumeric block -> virtual key.
Word FromScanCode(quint32 x11KeyCode) {
  // Codes below 8 have no input-event code and would go negative after the subtraction, so they
  // give 0.
  if (x11KeyCode < 8) return 0;
  // The X key code is 8 above the input-event code. For example, X key code 38 gives code 30,
  // which is row3[0], 'A', the key at that place on a US keyboard.
  int code = static_cast<int>(x11KeyCode) - 8;
  static const char* row1 = "1234567890";  // codes 2..11
  static const char* row2 = "QWERTYUIOP";  // 16..25
  static const char* row3 = "ASDFGHJKL";   // 30..38
  static const char* row4 = "ZXCVBNM";     // 44..50
  if (code >= 2 && code <= 11) return static_cast<Word>(row1[code - 2]);
  if (code >= 16 && code <= 25) return static_cast<Word>(row2[code - 16]);
  if (code >= 30 && code <= 38) return static_cast<Word>(row3[code - 30]);
  if (code >= 44 && code <= 50) return static_cast<Word>(row4[code - 44]);
  // These are the punctuation keys of the alphanumeric block by position, for layouts whose
  // symbols Qt reports as keys with no entry above.
  switch (code) {
    case 12:
      return VK_OEM_MINUS;
    case 13:
      return VK_OEM_PLUS;
    case 26:
      return VK_OEM_4;
    case 27:
      return VK_OEM_6;
    case 39:
      return VK_OEM_1;
    case 40:
      return VK_OEM_7;
    case 41:
      return VK_OEM_3;
    case 43:
      return VK_OEM_5;
    case 51:
      return VK_OEM_COMMA;
    case 52:
      return VK_OEM_PERIOD;
    case 53:
      return VK_OEM_2;
    case 86:
      return VK_OEM_102;
  }
  // Keys outside the alphanumeric block have no code here, so the caller reports 0.
  return 0;
}

}  // namespace

namespace qtui {

Word VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode) {
  // Keypad keys are checked first because Qt reports them with the same key codes as the main
  // keyboard. Only the KeypadModifier flag tells them apart, so keypad 5 gives VK_NUMPAD5 here
  // rather than '5' below. Keypad keys not listed here, such as Enter, fall through to the general
  // mapping.
  if (modifiers & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<Word>(VK_NUMPAD0 + (key - Qt::Key_0));
    switch (key) {
      case Qt::Key_Asterisk:
        return VK_MULTIPLY;
      case Qt::Key_Plus:
        return VK_ADD;
      case Qt::Key_Minus:
        return VK_SUBTRACT;
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return VK_DECIMAL;
      case Qt::Key_Slash:
        return VK_DIVIDE;
    }
  }
  // Qt gives letter keys their uppercase code whether or not Shift is held, so Key_A..Key_Z map
  // straight onto 'A'..'Z'.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<Word>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<Word>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<Word>(VK_F1 + (key - Qt::Key_F1));
  // Cyrillic capitals index the table from U+0410. For example, 'Ф' is U+0424, which gives index
  // 20 and the code 'A'.
  if (key >= 0x0410 && key <= 0x042F) return kCyrillicKeys[key - 0x0410];
  // Lowercase Cyrillic letters sit 0x20 above the capitals, so they reuse the same table. 'ф'
  // (U+0444) also gives index 20 and the code 'A'.
  if (key >= 0x0430 && key <= 0x044F) return kCyrillicKeys[key - 0x0430];
  // Ё lies outside both 32-letter ranges, so it is matched on its own, in either case.
  if (key == 0x0401 || key == 0x0451) return VK_OEM_3;  // Ё
  // Shifted and unshifted symbols on one US key give the same code: ';' and ':' both give
  // VK_OEM_1. A symbol not listed here, or a letter from another layout, falls through to the
  // key-position lookup.
  switch (key) {
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Paste:
      return VK_PASTE;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Pause:
      return VK_PAUSE;
    case Qt::Key_Print:
    case Qt::Key_SysReq:
      return VK_SNAPSHOT;
    case Qt::Key_Clear:
      return VK_CLEAR;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return VK_MENU;
    case Qt::Key_Meta:
      return VK_LWIN;
    case Qt::Key_CapsLock:
      return VK_CAPITAL;
    case Qt::Key_NumLock:
      return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
      return VK_SCROLL;
    case Qt::Key_Menu:
      return VK_APPS;
    case Qt::Key_Help:
      return VK_HELP;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question:
      return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return VK_OEM_7;
    // Shifted digits of the US keyboard.
    case Qt::Key_Exclam:
      return '1';
    case Qt::Key_At:
      return '2';
    case Qt::Key_NumberSign:
      return '3';
    case Qt::Key_Dollar:
      return '4';
    case Qt::Key_Percent:
      return '5';
    case Qt::Key_AsciiCircum:
      return '6';
    case Qt::Key_Ampersand:
      return '7';
    // Only reached without KeypadModifier, because keypad '*' already returned VK_MULTIPLY above.
    case Qt::Key_Asterisk:
      return '8';
    case Qt::Key_ParenLeft:
      return '9';
    case Qt::Key_ParenRight:
      return '0';
  }
  // Other layouts' symbols: by the key's place.
  return FromScanCode(nativeScanCode);
}

int QtKeyOf(Word vk) {
  // Letters and digits need no table, because the virtual-key code, Qt's key and the ASCII
  // character are the same number.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;  // Qt's keys share ASCII codes
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
  // Numpad codes become plain Qt digit keys. The return value carries no keypad flag, so
  // VirtualKeyOf would give back '0'..'9', not VK_NUMPAD codes.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_ESCAPE:
      return Qt::Key_Escape;
    case VK_TAB:
      return Qt::Key_Tab;
    case VK_BACK:
      return Qt::Key_Backspace;
    case VK_RETURN:
      return Qt::Key_Return;
    case VK_INSERT:
      return Qt::Key_Insert;
    case VK_DELETE:
      return Qt::Key_Delete;
    case VK_HOME:
      return Qt::Key_Home;
    case VK_END:
      return Qt::Key_End;
    case VK_LEFT:
      return Qt::Key_Left;
    case VK_UP:
      return Qt::Key_Up;
    case VK_RIGHT:
      return Qt::Key_Right;
    case VK_DOWN:
      return Qt::Key_Down;
    case VK_PRIOR:
      return Qt::Key_PageUp;
    case VK_NEXT:
      return Qt::Key_PageDown;
    case VK_SPACE:
      return Qt::Key_Space;
    case VK_SHIFT:
      return Qt::Key_Shift;
    case VK_CONTROL:
      return Qt::Key_Control;
    case VK_MENU:
      return Qt::Key_Alt;
  }
  // Any other code, such as a VK_OEM_ punctuation key, has no Qt key here and gives 0.
  return 0;
}

}  // namespace qtui
