#include "framework/ui/xinput/XInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace xinput {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {

// The X keysym of a Unicode character: Latin-1 as it is, Cyrillic by the server's own Cyrillic
// keysyms (ordered as code page KOI8), anything else by the Unicode keysym form.
KeySym KeysymOf(char32_t c) {
  if (c == '\n') return XK_Return;
  if (c == '\t') return XK_Tab;
  if (c < 0x100) return static_cast<KeySym>(c);
  static const char32_t kLower[] = U"юабцдефгхийклмнопярстужвьызшэщчъ";
  static const char32_t kUpper[] = U"ЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ";
  for (int i = 0; i < 32; ++i) {
    if (kLower[i] == c) return 0x6c0 + i;
    if (kUpper[i] == c) return 0x6e0 + i;
  }
  if (c == U'ё') return 0x6a3;
  if (c == U'Ё') return 0x6b3;
  if (c == U'№') return 0x6b0;
  return 0x01000000 + c;
}

std::u32string Utf32(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    out += c;
    i += n;
  }
  return out;
}

}  // namespace

struct TXInput::TImpl {
  Display* D = nullptr;
  // The last single click, so that the next one at the same place is not a double click: the
  // server's, whichever connection clicked (a script after another one may click at once).
  struct TLastClick {
    int Button = 0, X = 0, Y = 0;
    std::chrono::steady_clock::time_point At;
  };
  static TLastClick& LastClick() {
    static TLastClick last;
    return last;
  }
  int MinCode = 8, MaxCode = 255;
  // The window Cover laid over the screen (0: none).
  Window Cover = 0;
  // The buttons this connection holds pressed (X button masks), and where it last moved the
  // pointer (on the screen; -1 before it has).
  unsigned Held = 0;
  int LastX = -1, LastY = -1;
  struct TScratch {
    KeyCode Code;
    KeySym Sym;
    std::chrono::steady_clock::time_point Used;
  };
  // The spare keys given characters, kept for the whole run (they are the server's, whichever
  // connection types on them): a map changed back at the end of one scenario would reach the
  // program while the next one starts.
  static std::vector<TScratch>& Spare() {
    static std::vector<TScratch> spare;
    return spare;
  }
  std::vector<TScratch>& Scratch = Spare();

  KeyCode CodeOf(KeySym sym) {
    KeyCode code = XKeysymToKeycode(D, sym);
    if (!code) throw std::runtime_error("the keyboard has no key for a modifier");
    return code;
  }
  void Send(KeyCode code, bool down) { XTestFakeKeyEvent(D, code, down ? True : False, CurrentTime); }

  // The key and shift level that give sym in a layout group (0 the first), or false.
  bool Find(KeySym sym, int group, KeyCode& code, int& level) {
    for (int c = MinCode; c <= MaxCode; ++c)
      for (int l = 0; l < 2; ++l)
        if (XkbKeycodeToKeysym(D, static_cast<KeyCode>(c), group, l) == sym) {
          code = static_cast<KeyCode>(c);
          level = l;
          return true;
        }
    return false;
  }

  // Presses and releases the key that gives sym: in the first layout, else in the second (a
  // Russian layout beside the Latin one, switched to for the key as a typist switches), else on
  // a spare key. With held modifiers (a short cut) the key's unshifted meaning is what counts.
  void Type(KeySym sym, bool modified) {
    KeyCode code = 0;
    int level = 0, group = 0;
    if (!Find(sym, 0, code, level)) {
      KeySym lower = 0, upper = 0;
      XConvertCase(sym, &lower, &upper);
      if (modified && lower != sym) return Type(lower, modified);
      if (Find(sym, 1, code, level))
        group = 1;
      else
        code = ScratchFor(sym), level = 0;
    }
    if (group) {
      XkbLockGroup(D, XkbUseCoreKbd, group);
      XSync(D, False);
    }
    KeyCode shift = CodeOf(XK_Shift_L);
    if (level == 1 && !modified) Send(shift, true);
    Send(code, true);
    Send(code, false);
    if (level == 1 && !modified) Send(shift, false);
    if (group) {
      XSync(D, False);
      XkbLockGroup(D, XkbUseCoreKbd, 0);
    }
  }

  // A key code for sym among those no key uses: each character keeps its key while there are
  // spare ones; when they run out, the key used longest ago is given the new character, and
  // only once the program has long taken in its last press (a map that changes under a key the
  // program has not read yet would change that key's meaning). The program sees the keyboard
  // map change before the key (both travel on its one connection, in order).
  KeyCode ScratchFor(KeySym sym) {
    using namespace std::chrono;
    for (TScratch& k : Scratch)
      if (k.Sym == sym) {
        k.Used = steady_clock::now();
        return k.Code;
      }
    KeyCode code = 0;
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(D, static_cast<KeyCode>(MinCode), MaxCode - MinCode + 1, &perCode);
    for (int c = MaxCode; c >= MinCode && !code; --c) {
      bool empty = true;
      for (int i = 0; i < perCode; ++i)
        if (map[(c - MinCode) * perCode + i] != NoSymbol) empty = false;
      if (empty) code = static_cast<KeyCode>(c);
    }
    XFree(map);
    TScratch* slot = nullptr;
    if (code) {
      Scratch.push_back({code, sym, steady_clock::now()});
      slot = &Scratch.back();
    } else {
      if (Scratch.empty()) {
        const char* name = XKeysymToString(sym);
        throw std::runtime_error(std::string("no spare key code to type ") + (name ? name : "an unnamed key") +
                                 " on");
      }
      slot = &*std::min_element(Scratch.begin(), Scratch.end(),
                                [](const TScratch& x, const TScratch& y) { return x.Used < y.Used; });
      const auto since = steady_clock::now() - slot->Used;
      if (since < milliseconds(300)) std::this_thread::sleep_for(milliseconds(300) - since);
      slot->Sym = sym;
      slot->Used = steady_clock::now();
    }
    KeySym pair[2] = {sym, sym};
    XChangeKeyboardMapping(D, slot->Code, 2, pair, 1);
    XSync(D, False);
    // Gives the program time to read the new map before the key arrives.
    Sleep(25);
    return slot->Code;
  }
};

TXInput::TXInput() : F(new TImpl) {
  F->D = XOpenDisplay(nullptr);
  if (!F->D) {
    delete F;
    throw std::runtime_error("no X display (DISPLAY not set or the server is gone)");
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(F->D, &event, &error, &major, &minor)) {
    XCloseDisplay(F->D);
    delete F;
    throw std::runtime_error("the X server has no XTest extension");
  }
  XDisplayKeycodes(F->D, &F->MinCode, &F->MaxCode);
}

TXInput::~TXInput() {
  XCloseDisplay(F->D);
  delete F;
}

void TXInput::Sync() { XSync(F->D, False); }

std::vector<unsigned long> TXInput::ScreenPixels(int x, int y, int width, int height) {
  std::vector<unsigned long> pixels;
  if (width <= 0 || height <= 0) return pixels;
  XImage* image = XGetImage(F->D, DefaultRootWindow(F->D), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(std::size_t(width) * std::size_t(height));
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) pixels.push_back(XGetPixel(image, column, row) & 0xffffff);
  XDestroyImage(image);
  return pixels;
}

void TXInput::Cover(int x, int y, int width, int height, unsigned long rgb) {
  Uncover();
  if (width <= 0 || height <= 0) return;
  const int screen = DefaultScreen(F->D);
  XColor colour{};
  colour.red = static_cast<unsigned short>((rgb >> 16 & 0xff) * 0x101);
  colour.green = static_cast<unsigned short>((rgb >> 8 & 0xff) * 0x101);
  colour.blue = static_cast<unsigned short>((rgb & 0xff) * 0x101);
  colour.flags = DoRed | DoGreen | DoBlue;
  XAllocColor(F->D, DefaultColormap(F->D, screen), &colour);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = colour.pixel;
  F->Cover = XCreateWindow(F->D, DefaultRootWindow(F->D), x, y, unsigned(width), unsigned(height), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(F->D, F->Cover);
  XSync(F->D, False);
}

void TXInput::Uncover() {
  if (!F->Cover) return;
  XDestroyWindow(F->D, F->Cover);
  F->Cover = 0;
  XSync(F->D, False);
}

unsigned long TXInput::FocusWindow() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(F->D, &focus, &revert);
  return focus == PointerRoot ? 0 : static_cast<unsigned long>(focus);
}

int TXInput::ShownTopWindows() {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(F->D, DefaultRootWindow(F->D), &root, &parent, &children, &count)) return 0;
  int shown = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(F->D, children[i], &a) && a.map_state == IsViewable) ++shown;
  }
  if (children) XFree(children);
  return shown;
}

void TXInput::Probe(unsigned long window, long magic, long serial) {
  // The input sent so far is carried out (its events made) before the message goes.
  XSync(F->D, False);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XA_INTEGER;
  e.xclient.format = 32;
  e.xclient.data.l[0] = magic;
  e.xclient.data.l[1] = serial;
  // No event mask: the message goes to the client that made the window.
  XSendEvent(F->D, window, False, 0, &e);
  XSync(F->D, False);
}

namespace {
// The X button mask of a button (1 to 5); 0 for the buttons the core state has no bit for.
unsigned ButtonMask(int button) {
  return button >= 1 && button <= 5 ? static_cast<unsigned>(Button1Mask) << (button - 1) : 0u;
}
}  // namespace

bool TXInput::PointerDelivered() {
  Display* d = F->D;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &x, &y, &mask)) return true;
  const unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
  // A release the server has not carried out: the pointer is held since the press.
  if ((mask & buttons) != F->Held) return false;
  if (!F->Held) return true;
  // A button held on purpose (a drag): the moves after the press wait in the server while
  // the pointer is frozen, and the server's pointer stays where it was until they are carried
  // out (it moves when the server hands a move on, not when it takes one in).
  return F->LastX < 0 || (rootX == F->LastX && rootY == F->LastY);
}

void TXInput::MoveTo(int x, int y) {
  XTestFakeMotionEvent(F->D, -1, x, y, CurrentTime);
  // The server keeps the pointer on the screen.
  const int screen = DefaultScreen(F->D);
  F->LastX = std::clamp(x, 0, DisplayWidth(F->D, screen) - 1);
  F->LastY = std::clamp(y, 0, DisplayHeight(F->D, screen) - 1);
  Sync();
}

void TXInput::Press(int button) {
  XTestFakeButtonEvent(F->D, static_cast<unsigned>(button), True, CurrentTime);
  F->Held |= ButtonMask(button);
  Sync();
}

void TXInput::Release(int button) {
  XTestFakeButtonEvent(F->D, static_cast<unsigned>(button), False, CurrentTime);
  F->Held &= ~ButtonMask(button);
  Sync();
}

namespace {
// Longer than the time within which a second press is a double click (400 ms by default).
constexpr auto kDoubleClickTime = std::chrono::milliseconds(450);
}  // namespace

void TXInput::Click(int x, int y, int button) {
  const auto now = std::chrono::steady_clock::now();
  TImpl::TLastClick& last = TImpl::LastClick();
  if (button == last.Button && std::abs(x - last.X) <= 8 && std::abs(y - last.Y) <= 8 &&
      now - last.At < kDoubleClickTime)
    std::this_thread::sleep_for(kDoubleClickTime - (now - last.At));
  MoveTo(x, y);
  Sleep(30);
  Press(button);
  Sleep(20);
  Release(button);
  last = {button, x, y, std::chrono::steady_clock::now()};
}

void TXInput::DoubleClick(int x, int y) {
  const auto now = std::chrono::steady_clock::now();
  TImpl::TLastClick& last = TImpl::LastClick();
  if (1 == last.Button && std::abs(x - last.X) <= 8 && std::abs(y - last.Y) <= 8 && now - last.At < kDoubleClickTime)
    std::this_thread::sleep_for(kDoubleClickTime - (now - last.At));
  MoveTo(x, y);
  Sleep(30);
  // The two presses and releases go to the server in one piece: the server stamps each event
  // with its time as it carries it out, and on a loaded machine a pause of this thread between
  // them could outlast the double click's time.
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(F->D, 1, True, CurrentTime);
    XTestFakeButtonEvent(F->D, 1, False, CurrentTime);
  }
  Sync();
  // A click after this one is a new one, however soon.
  last.Button = 0;
}

void TXInput::Wheel(int steps) {
  const int button = steps > 0 ? 4 : 5;
  for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) {
    Press(button);
    Release(button);
  }
}

namespace {
KeySym ModifierSym(const std::string& m) {
  if (m == "ctrl") return XK_Control_L;
  if (m == "shift") return XK_Shift_L;
  if (m == "alt") return XK_Alt_L;
  throw std::runtime_error("unknown modifier " + m);
}
}  // namespace

void TXInput::Hold(const std::string& modifier) {
  F->Send(F->CodeOf(ModifierSym(modifier)), true);
  Sync();
}

void TXInput::Release(const std::string& modifier) {
  F->Send(F->CodeOf(ModifierSym(modifier)), false);
  Sync();
}

void TXInput::Key(const std::string& combo) {
  std::vector<KeySym> mods;
  std::string rest = combo;
  for (;;) {
    const size_t plus = rest.find('+');
    if (plus == std::string::npos || plus == 0) break;
    const std::string m = rest.substr(0, plus);
    rest = rest.substr(plus + 1);
    mods.push_back(ModifierSym(m));
  }
  const KeySym sym = XStringToKeysym(rest.c_str());
  if (sym == NoSymbol) throw std::runtime_error("unknown key " + rest);
  for (KeySym m : mods) F->Send(F->CodeOf(m), true);
  F->Type(sym, !mods.empty());
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) F->Send(F->CodeOf(*it), false);
  Sync();
}

void TXInput::Type(const std::string& utf8, int pauseMs) {
  for (char32_t c : Utf32(utf8)) {
    F->Type(KeysymOf(c), false);
    Sync();
    if (pauseMs > 0) Sleep(pauseMs);
  }
}

}  // namespace xinput
