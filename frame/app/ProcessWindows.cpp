// Kept apart from Qt: the X11 headers define macros (None, Bool, Status) that clash with it.
#include "frame/app/ProcessWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/Trace.h"

namespace {

// Windows nest this deep at most under a window manager's frames.
constexpr int kTreeDepth = 6;
// _NET_ACTIVE_WINDOW's source indication: a pager, which window managers obey without
// their focus-stealing prevention.
constexpr long kSourcePager = 2;

// Owns one connection to the X server for the length of a call. It cannot be copied, because two
// owners would close the same connection twice.
class DisplayConnection {
public:
    // A null name takes the display from the DISPLAY environment variable. The result is null when
    // it cannot be opened, so callers test get() before using it.
    DisplayConnection() : display_(XOpenDisplay(nullptr)) {}
    ~DisplayConnection() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
    Display* get() const { return display_; }

private:
    Display* display_;
};

// The 32-bit items of a property, empty when it is not there.
std::vector<unsigned long> CardinalProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // The length is counted in 32-bit units, so at most 1024 items are read and later ones are
    // left out. False keeps the property on the window.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &actualFormat, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        // When the property has another type, Xlib still reports success but delivers no items, so
        // the type and format decide.
        if (actualType == type && actualFormat == 32) {
            // Xlib delivers 32-bit items as an array of long, which takes 8 bytes each on 64-bit
            // Linux. Reading them as 32-bit integers would split every item in two.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

bool HasProperty(Display* display, Window window, Atom property) {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A length of zero asks only whether the property exists. The call succeeds for a missing one
    // too and then gives type 0, hence the second test.
    const bool found = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &actualType,
                                          &actualFormat, &count, &after, &data) == Success &&
                       actualType != 0;
    if (data != nullptr) XFree(data);
    return found;
}

// The window's title: _NET_WM_NAME (UTF-8) when it has one, else WM_NAME.
std::string WindowTitle(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // 1024 units are 4096 bytes here, and a longer title is cut there. Such a title cannot equal
    // the full text it is compared with.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &actualType, &actualFormat, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (actualType == utf8 && actualFormat == 8) title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    // An empty _NET_WM_NAME counts as none and falls through to the older property.
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// The top-level client windows that `wanted` picks: those that either carry WM_STATE (a
// window manager manages them) or are children of the root (none does).
void FindWindows(Display* display, Window window, Window root, const std::function<bool(Window)>& wanted, Atom wmState,
                 int depth, std::vector<Window>& found) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window whose children cannot be listed contributes nothing, and the search goes on with
    // its siblings.
    if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) {
        const Window child = children[i];
        // With a manager that puts clients in frames, the frame is a child of the root and is
        // tested by `wanted` alone. If it does not match, the search enters it and finds the
        // client by its WM_STATE.
        if ((window == root || HasProperty(display, child, wmState)) && wanted(child)) {
            found.push_back(child);
            // A match is not searched further, so windows inside it are not added as well.
            continue;
        }
        // The root's children are examined at depth 0 and the last level at depth 6, seven levels
        // in all.
        if (depth < kTreeDepth) FindWindows(display, child, root, wanted, wmState, depth + 1, found);
    }
    if (children != nullptr) XFree(children);
}

// Asks for each window to come to the front; the number asked.
int Raise(Display* display, Window root, const std::vector<Window>& windows) {
    if (windows.empty()) return 0;
    const Atom activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    bool managerActivates = false;
    // The root's _NET_SUPPORTED lists what the window manager handles. When it is absent the loop
    // does not run and the direct way is used.
    for (unsigned long atom : CardinalProperty(display, root, supported, XA_ATOM)) {
        if (atom == activeWindow) managerActivates = true;
    }
    for (const Window window : windows) {
        if (managerActivates) {
            // The window manager restores a minimised window and raises it where it stands.
            XEvent event;
            std::memset(&event, 0, sizeof event);
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = activeWindow;
            event.xclient.format = 32;
            event.xclient.data.l[0] = kSourcePager;
            event.xclient.data.l[1] = CurrentTime;
            // Sent to the root with these masks, the message reaches the window manager, which
            // listens there; the target window is named inside the event.
            XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            // No window manager to ask: mapped again (when minimised) and put on top, never
            // moved or resized.
            XMapRaised(display, window);
        }
    }
    // Waits until the server has handled the requests. The number returned counts windows asked,
    // not windows that really came to the front.
    XSync(display, False);
    return static_cast<int>(windows.size());
}

// Asks each window to close, as its close box would: through the window manager when it
// offers _NET_CLOSE_WINDOW, else with WM_DELETE_WINDOW to a window that takes it. A
// window that takes neither is left alone: it is never killed. The number asked.
int Close(Display* display, Window root, const std::vector<Window>& windows) {
    const Atom closeWindow = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    bool managerCloses = false;
    for (unsigned long atom : CardinalProperty(display, root, supported, XA_ATOM)) {
        if (atom == closeWindow) managerCloses = true;
    }
    int asked = 0;
    for (const Window window : windows) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.format = 32;
        if (managerCloses) {
            event.xclient.message_type = closeWindow;
            // The time comes first and the source second, the reverse of the order in
            // _NET_ACTIVE_WINDOW.
            event.xclient.data.l[0] = CurrentTime;
            event.xclient.data.l[1] = kSourcePager;
            XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            ++asked;
            continue;
        }
        Atom* taken = nullptr;
        int count = 0;
        bool takesDelete = false;
        // Zero means the window declares no protocols; the list is allocated by Xlib only on
        // success, so it is freed inside this branch.
        if (XGetWMProtocols(display, window, &taken, &count) != 0) {
            for (int i = 0; i < count; ++i) takesDelete = takesDelete || taken[i] == deleteWindow;
            XFree(taken);
        }
        if (!takesDelete) continue;
        event.xclient.message_type = protocols;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty mask the event goes to the client that created the window, which decides
        // itself whether to close.
        XSendEvent(display, window, False, NoEventMask, &event);
        ++asked;
    }
    XSync(display, False);
    return asked;
}

using WindowAction = int (*)(Display*, Window, const std::vector<Window>&);

// Collects the matching windows first and then acts on the whole list, so raising or closing
// cannot disturb the tree walk. The connection lives until the action returns.
int ActOnWindows(const char* caller, const std::function<bool(Display*, Window)>& wanted, WindowAction action) {
    DisplayConnection connection;
    Display* display = connection.get();
    if (display == nullptr) {
        platform::Trace(std::string("<") + caller + "> No display to reach windows on");
        return 0;
    }
    const Window root = DefaultRootWindow(display);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    std::vector<Window> windows;
    FindWindows(
        display, root, root, [&](Window w) { return wanted(display, w); }, wmState, 0, windows);
    return action(display, root, windows);
}

// The returned function refers to the caller's string and does not copy it, so it must not be kept
// after that string is gone. Both callers use it up within one call.
std::function<bool(Display*, Window)> TitledAs(const std::string& title) {
    return [&title](Display* display, Window window) { return WindowTitle(display, window) == title; };
}

}  // namespace

int RaiseProcessWindows(std::int64_t pid) {
    if (pid <= 0) return 0;
    return ActOnWindows(
        "RaiseProcessWindows",
        [pid](Display* display, Window window) {
            const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
            const std::vector<unsigned long> owner = CardinalProperty(display, window, pidAtom, XA_CARDINAL);
            // A window without _NET_WM_PID does not match. A process with several matching windows
            // gets them all raised.
            return !owner.empty() && static_cast<long>(owner[0]) == static_cast<long>(pid);
        },
        Raise);
}

int RaiseWindowsTitled(const std::string& title) {
    // An empty title would match every untitled window, since WindowTitle answers those with an
    // empty string.
    if (title.empty()) return 0;
    return ActOnWindows("RaiseWindowsTitled", TitledAs(title), Raise);
}

int CloseWindowsTitled(const std::string& title) {
    // The same test matters more here, as untitled windows of other programs would be asked to
    // close.
    if (title.empty()) return 0;
    return ActOnWindows("CloseWindowsTitled", TitledAs(title), Close);
}

std::vector<std::uint64_t> InStackingOrder(const std::vector<std::uint64_t>& windows) {
    if (windows.empty()) return {};
    DisplayConnection connection;
    Display* display = connection.get();
    // A failure gives an empty list and not the input order, so the result can be shorter than the
    // input.
    if (display == nullptr) return {};
    const Window root = DefaultRootWindow(display);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return {};
    // XQueryTree lists children from the bottom up, so a higher index is nearer the front and the
    // result runs from back to front.
    const std::vector<Window> stacking(children, children + count);
    if (children != nullptr) XFree(children);
    // Each window's place: that of its ancestor among the root's children (a window
    // manager's frame, or the window itself).
    const auto place = [&](Window window) -> long {
        // Climbs from the window through its parents until one is in the list. A client inside a
        // frame at index 3 is not found itself, but its parent is, so its place is 3.
        for (int depth = 0; depth <= kTreeDepth && window != 0; ++depth) {
            for (std::size_t i = 0; i < stacking.size(); ++i) {
                if (stacking[i] == window) return static_cast<long>(i);
            }
            Window up = 0;
            Window* below = nullptr;
            unsigned int n = 0;
            if (XQueryTree(display, window, &rootReturn, &up, &below, &n) == 0) return -1;
            if (below != nullptr) XFree(below);
            // The parent is the root but the window is not in the list, so it came there after the
            // list was taken and has no place.
            if (up == root) return -1;
            window = up;
        }
        return -1;
    };
    std::vector<std::pair<long, std::size_t>> places;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const long p = place(static_cast<Window>(windows[i]));
        // Windows without a place sort after the placed ones. With 8 root children and places 5,
        // none and 2 for A, B and C, the pairs are (5,0), (8,1) and (2,2), giving C, A, B. Equal
        // places keep the input order through the index.
        places.emplace_back(p < 0 ? static_cast<long>(stacking.size()) : p, i);
    }
    std::stable_sort(places.begin(), places.end());
    std::vector<std::uint64_t> ordered;
    for (const auto& [p, i] : places) ordered.push_back(windows[i]);
    return ordered;
}
