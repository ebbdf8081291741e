// xselection_owner: a program apart from the one under test that holds an X selection with a
// text, as another desktop program does once its user copies (CLIPBOARD) or selects (PRIMARY):
// the operator scenarios put text on the desktop's clipboard through it, so the program reads it
// from the X server as it reads any other program's.
//
//   xselection_owner CLIPBOARD|PRIMARY FILE
//
// The UTF-8 text is read from FILE. "ready" is printed once the selection is held; requests are
// answered until another client takes the selection (then it ends) or the process is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CLIPBOARD|PRIMARY FILE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = XInternAtom(d, argv[1], False);
  const Atom targets = XInternAtom(d, "TARGETS", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom plainUtf8 = XInternAtom(d, "text/plain;charset=utf-8", False);
  const Atom plain = XInternAtom(d, "text/plain", False);
  const Atom textAtom = XInternAtom(d, "TEXT", False);
  XSetSelectionOwner(d, selection, w, CurrentTime);
  if (XGetSelectionOwner(d, selection) != w) {
    std::fprintf(stderr, "the selection could not be taken\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionClear) break;
    if (e.type != SelectionRequest) continue;
    const XSelectionRequestEvent& r = e.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r.display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    // An old client names no property: the target is the property then.
    const Atom property = r.property == None ? r.target : r.property;
    reply.property = property;
    if (r.target == targets) {
      const Atom offered[] = {targets, utf8, plainUtf8, plain, textAtom, XA_STRING};
      XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), sizeof offered / sizeof offered[0]);
    } else if (r.target == utf8 || r.target == plainUtf8 || r.target == plain || r.target == textAtom ||
               r.target == XA_STRING) {
      // The scenarios' texts are short: one property holds them whole.
      const Atom type = r.target == plainUtf8 || r.target == plain ? r.target : utf8;
      XChangeProperty(d, r.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    } else {
      reply.property = None;
    }
    XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
  }
  XCloseDisplay(d);
  return 0;
}
