// A stand-in for a program with one X window (the partner's route program, the place-name
// program, the starter): the window names its process (_NET_WM_PID), is titled "Waylane"
// or the text of STANDIN_TITLE, and stays until it is asked to close (WM_DELETE_WINDOW)
// or killed. Used by the partner, place-name and exit tests.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 40, 30, 200, 120, 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    const char* title = std::getenv("STANDIN_TITLE");
    XStoreName(display, window, title != nullptr && *title != '\0' ? title : "Waylane");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    XFlush(display);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            XCloseDisplay(display);
            return 0;
        }
    }
}
