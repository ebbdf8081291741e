// Reaching the user-interface thread from another thread, and what the window system shows.
//
// A program that drives its own windows from a second thread the way a person would (input sent
// through the window system, then the result looked at) needs three things of this layer: a call
// run on the user-interface thread while that thread goes on with its event loops (modal ones
// included), a message loop that runs until the driver is done, and a look at the top-level
// windows on screen, the platform's own dialogs (message boxes, file and print dialogs) among
// them, whose controls have no framework object to ask. Nothing here sends input.
#pragma once

#include <functional>
#include <vector>

#include "framework/base/System.h"
#include "framework/base/Types.h"

// Runs f on the user-interface thread and waits for it; called on that thread it runs f at once.
// An exception f raises is raised again in the caller. f runs from whatever event loop the
// thread is in (a modal dialog's included), so it must not itself wait for input.
void RunOnUiThread(const std::function<void()>& f);

// Runs the message loop on the user-interface thread until done() holds; done is asked every
// pollMs milliseconds, from the loop.
void RunMessageLoopUntil(const std::function<bool()>& done, int pollMs = 5);

// A hidden window of this program that another X client can send a probe message to (an X
// window id; 0 where the platform is not X). The window system hands the program its events in
// the order it made them, so once the program has taken in a probe sent after some input, it has
// taken in that input too. Called on the user-interface thread; the window lasts while the
// application does.
unsigned long InputProbeWindow();
// The greatest serial of the probe messages the program has taken in so far (0 before any);
// safe to ask from any thread.
long InputProbesSeen();
// What the program was doing when it took in its newest probe, for a driver that must tell a
// program at rest from one whose handler waits: how many event loops of the user-interface
// thread were running (the one that took the probe in and every one it runs inside), and how
// many modal windows and pop-ups showed then. Each modal window and each pop-up a handler waits
// on runs one loop; a loop more than those is a handler waiting in a nested loop of its own (on a
// timer, a process, a progress window), with work still to come. Safe to ask from any thread.
struct TProbeAnswer {
  long Serial = 0;
  int Loops = 0;
  int ModalWindows = 0;
};
TProbeAnswer LastInputProbe();
// The event loops of the user-interface thread running now. Called on that thread.
int RunningEventLoops();
// The magic word a probe message carries first; its second word is the serial.
constexpr long kInputProbeMagic = 0x42525052;  // "BRPR"
// Waits until the window system has carried out every request this program has made of it so
// far (windows shown, hidden, moved), without handling any event meanwhile. Called on the
// user-interface thread; nothing where the platform is not X.
void SyncWithWindowSystem();

// Closes an open pop-up menu, else the innermost modal window: a form gets the modal result
// Cancel, a platform dialog is rejected. False when neither shows. The window goes when its
// event loop next turns, and it may ask a question of its own first.
bool CloseModalWindow();

// Where the keyboard is, for a person reading a test's failure: the title of the window that has
// it and the class and name of the widget with the focus ("nothing" when no window of the
// program has it).
AnsiString KeyboardFocusDescription();

// Whether `window` (an X window id) is one this program made, shown or not, gone or not: the X
// server hands each of its clients ids of their own.
bool IsProgramsXWindow(unsigned long window);

// Whether a window of this program has the keyboard now (the window system has told it so).
bool ProgramHasKeyboard();
// Whether `window` (an X window id, as the X server names the window it gives the keyboard to)
// is the shown window this program knows has the keyboard: the server and the program agree,
// and keys sent now reach that window (while a modal window shows, only when it is that one or
// a pop-up of it: a window it blocks drops the keys).
bool KeyboardWindowIs(unsigned long window);

// A top-level window as the screen shows it.
struct TShownWindow {
  AnsiString Caption;       // the title
  AnsiString Text;          // the texts of its labels, one per line (a message box's message)
  TRect Bounds;             // the client area in screen coordinates
  bool Modal = false;       // it blocks input to the other windows
  bool Innermost = false;   // the modal window shown last: the one that takes the input now
  bool Active = false;      // it has the keyboard
  bool Popup = false;       // a drop-down or tip: no frame, never active
};

// The shown top-level windows, in the order the platform lists them.
std::vector<TShownWindow> ShownWindows();

// A control of a shown top-level window whose caption contains windowCaption (any window when
// it is empty), found by what the person reads on it: a button, check box or radio button by its
// text (the "&" of its access key ignored), a label by its text, or any control by its internal
// name. The kind narrows the search: "button", "label", "edit" (one-line text input), "combo",
// "menu" (a menu bar's title or an item of an open menu, by its text), "any". Its screen
// rectangle, or an empty one when there is none.
TRect FindShownControl(const AnsiString& windowCaption, const AnsiString& kind, const AnsiString& textOrName);

// The items the shown lists of a shown top-level window whose caption contains windowCaption show
// at their top level (a file dialog's listing of its folder, a list box's lines), in the lists'
// order; empty when there is no such window or list.
std::vector<AnsiString> ShownListItems(const AnsiString& windowCaption);

// The text of the one-line input or combo box that has the keyboard ("" when none).
AnsiString FocusedInputText();

// The caption of the item an open pop-up menu shows lit (under the pointer, or reached by the
// keys), without its access key mark and short cut; with no menu open, the menu bar title the
// keys lit (F10); "" when nothing is lit.
AnsiString LitMenuItem();

// Writes the whole screen as it shows into a PNG file, each shown top-level window drawn from
// its own contents over the screen's picture (a screen without a compositor may report a window
// it shows without its contents); false when the platform cannot read the screen or the file
// cannot be written.
bool SaveScreenToPng(const AnsiString& fileName);
