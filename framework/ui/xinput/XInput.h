// Input as an operator makes it: key presses and mouse clicks sent through the X server with the
// XTest extension, on a connection of their own, so they reach the program's windows by the same
// road a keyboard and a mouse take (focus, activation, the window manager, event routing).
// Characters of the second layout (Russian beside the Latin one, as tools/with-openbox.sh sets
// the keyboard up) are typed with that layout switched on for the key, as a typist switches;
// characters of neither are typed on a spare key the map is given for the moment.
// The X headers stay in XInput.cpp: their names clash with the program's own.
#pragma once

#include <string>
#include <vector>

namespace xinput {

void Sleep(int ms);

// The keyboard and mouse of the X server named by DISPLAY; for one thread.
class TXInput {
 public:
  TXInput();  // throws std::runtime_error without a display or without XTest
  ~TXInput();
  TXInput(const TXInput&) = delete;
  TXInput& operator=(const TXInput&) = delete;

  // Waits until the server has carried out everything sent so far.
  void Sync();
  // The window the server gives the keyboard to now (an X window id; 0 for none).
  unsigned long FocusWindow();
  // How many windows the screen shows at its top level (the window manager's frames, its own
  // menus and window lists, pop-ups), whichever client shows them.
  int ShownTopWindows();
  // Sends a probe message (magic, serial) to the window `window` of another client, after
  // everything sent so far: that client gets it after the events this input made for it.
  void Probe(unsigned long window, long magic, long serial);
  // Whether the server has handed on every pointer event sent through this connection. A window
  // manager that raises and focuses the window a button is pressed on (openbox does) holds the
  // pointer still from the press until it has done so, in its own time: the events sent
  // meanwhile wait in the server, while a probe message and keys go on at once. Until then the
  // server shows a button held that this connection has let go or, while this connection holds
  // a button, the pointer short of where this connection last moved it.
  bool PointerDelivered();

  void MoveTo(int x, int y);
  void Press(int button);
  void Release(int button);
  // A click of a button (1 left, 2 middle, 3 right) at a screen point: the pointer moves there
  // first, as a hand would, and rests a moment so the window sees it enter. A click where the
  // one before it was, sooner than a double click's time after it, waits out that time first:
  // two clicks meant one by one are never taken for a double click.
  void Click(int x, int y, int button = 1);
  void DoubleClick(int x, int y);
  // A wheel turn: positive steps away from the user (up), negative towards.
  void Wheel(int steps);

  // A modifier ("ctrl", "shift" or "alt") pressed down and held until Release(name), for a click
  // with Shift or Ctrl held as a hand makes it.
  void Hold(const std::string& modifier);
  void Release(const std::string& modifier);

  // A key by its keysym name, with modifiers before it: "ctrl+n", "alt+Down", "shift+Tab",
  // "Return", "F1", "ctrl+Delete".
  void Key(const std::string& combo);
  // Types UTF-8 text key by key, with Shift where the character needs it.
  void Type(const std::string& utf8, int pauseMs = 0);

  // What the screen shows in the rectangle, as the X server has it (0xRRGGBB per pixel, row by
  // row): what a program that does not paint its windows leaves there shows too. Empty when it
  // cannot be read.
  std::vector<unsigned long> ScreenPixels(int x, int y, int width, int height);

  // Lays a window of the colour `rgb` (0xRRGGBB) over the screen's rectangle, above the windows
  // shown and past the window manager, as another program's window passing over them; it takes
  // no input. Uncover takes it away again: the X server then asks the programs whose windows lay
  // under it to paint what it uncovered, which shows only once a program has done so. One cover
  // at a time; the connection's end takes it away too.
  void Cover(int x, int y, int width, int height, unsigned long rgb);
  void Uncover();

 private:
  struct TImpl;
  TImpl* F;
};

}  // namespace xinput
