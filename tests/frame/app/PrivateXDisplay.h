/*
 * Starts a throwaway X server, points this process at it and answers questions about its top-level
 * windows. Constructing the class does nothing until its start method has succeeded; the
 * connection it then hands out is what the free functions take. Those functions share one stacking
 * query, so they see only direct children of the root window and each call works on a fresh
 * snapshot. As windows change while programs run, callers wrap the queries in the polling helper.
 */
#pragma once
// A private Xvfb display for the tests of other programs' windows, and what those tests
// read of its windows. Include it after every Qt header: the X11 headers define macros
// that Qt uses as names.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace privatex {

// The condition is tested before the clock, so it runs at least once even with a timeout of 0. A
// slow condition can overrun the limit, since the time is looked at only between calls.
template <typename F>
inline bool WaitUntil(F done, int timeoutMs = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// An Xvfb of its own, on the display number it picks; DISPLAY points at it meanwhile.
class PrivateDisplay {
public:
    bool Start(std::string& error, const char* screen = "640x480x24") {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // _exit skips the exit handlers and buffered output inherited from the test process.
            // Ending also closes the child's write end, which the parent sees as end of file.
            _exit(127);
        }
        // Without this the parent would hold a write end itself, and the read below would block
        // for ever if Xvfb ended without writing a number.
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            error = "Xvfb did not start";
            return false;
        }
        if (const char* old = std::getenv("DISPLAY")) saved_ = old;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // A null name makes Xlib read DISPLAY, so the variable must be set first; a number read as
        // 5 gives ":5".
        display_ = XOpenDisplay(nullptr);
        return display_ != nullptr;
    }
    ~PrivateDisplay() {
        // The connection closes while the server still lives: Xlib ends the whole process on a
        // lost connection.
        if (display_ != nullptr) XCloseDisplay(display_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (saved_.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", saved_.c_str(), 1);
    }
    Display* display() const { return display_; }

private:
    pid_t pid_ = -1;
    Display* display_ = nullptr;
    std::string saved_;
};

// The root's children from bottom to top.
inline std::vector<Window> Stacking(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> order;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        order.assign(children, children + count);
        if (children != nullptr) XFree(children);
    }
    return order;
}

inline Window WindowOfProcess(Display* display, long pid) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    for (Window w : Stacking(display)) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data != nullptr) {
            // Xlib returns 32-bit format items as C longs, whatever the size of long.
            const long owner = count == 1 ? *reinterpret_cast<long*>(data) : 0;
            XFree(data);
            if (owner == pid) return w;
        }
    }
    return 0;
}

inline bool Mapped(Display* display, Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display, w, &a) != 0 && a.map_state == IsViewable;
}

// True when `upper` lies above `lower` among the root's children.
inline bool StackedAbove(Display* display, Window upper, Window lower) {
    const std::vector<Window> order = Stacking(display);
    // -1 means not found, so a missing window gives false. With order {A, B, C}, C above A
    // compares 2 > 0.
    int u = -1, l = -1;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        if (order[static_cast<std::size_t>(i)] == upper) u = i;
        if (order[static_cast<std::size_t>(i)] == lower) l = i;
    }
    return u >= 0 && l >= 0 && u > l;
}

// The root's children whose title (WM_NAME) begins with `title`.
inline std::vector<Window> WindowsTitledFrom(Display* display, const std::string& title) {
    std::vector<Window> found;
    for (Window w : Stacking(display)) {
        char* name = nullptr;
        if (XFetchName(display, w, &name) != 0 && name != nullptr) {
            // Searching backwards from position 0 can match only at the start, so an empty title
            // matches each named window.
            if (std::string(name).rfind(title, 0) == 0) found.push_back(w);
            XFree(name);
        }
    }
    return found;
}

// The root's children titled `title` (WM_NAME).
inline std::vector<Window> WindowsTitled(Display* display, const std::string& title) {
    std::vector<Window> found;
    for (Window w : Stacking(display)) {
        char* name = nullptr;
        if (XFetchName(display, w, &name) != 0 && name != nullptr) {
            if (title == name) found.push_back(w);
            XFree(name);
        }
    }
    return found;
}

}  // namespace privatex
