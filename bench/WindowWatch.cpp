// Waits for a top-level window whose title starts with a given text to be mapped on the display and
// prints the wall-clock time it saw that happen (microseconds since the epoch), then exits.
//
//   window_watch TITLE_PREFIX [TIMEOUT_SECONDS]
//
// It listens for the display's own events instead of asking the display again and again: polling
// from another process costs the CPU that the program being timed needs, and bends the result.
// Prints "ready" on its first line once it listens; exit status 1 on a timeout, 2 on bad use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
long long nowMicroseconds()
{
    timeval tv {};
    gettimeofday (&tv, nullptr);
    return (long long) tv.tv_sec * 1000000 + tv.tv_usec;
}

bool titleStartsWith (Display* display, Window window, const std::string& prefix)
{
    // The window may already be gone again; its errors must not end the watch.
    XTextProperty property {};
    if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
        return false;
    const std::string title (reinterpret_cast<const char*> (property.value), property.nitems);
    XFree (property.value);
    return title.compare (0, prefix.size(), prefix) == 0;
}

int ignoreErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf (stderr, "usage: %s TITLE_PREFIX [TIMEOUT_SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string prefix = argv[1];
    const long long timeoutUs = (argc == 3 ? std::atoll (argv[2]) : 60) * 1000000LL;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "window_watch: cannot open display\n");
        return 2;
    }
    XSetErrorHandler (ignoreErrors);
    const Window root = DefaultRootWindow (display);
    XSelectInput (display, root, SubstructureNotifyMask);
    XSync (display, False);
    std::printf ("ready\n");
    std::fflush (stdout);

    const long long start = nowMicroseconds();
    pollfd fd { ConnectionNumber (display), POLLIN, 0 };
    for (;;)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == MapNotify && titleStartsWith (display, event.xmap.window, prefix))
            {
                std::printf ("%lld\n", nowMicroseconds());
                XCloseDisplay (display);
                return 0;
            }
        }
        const long long left = start + timeoutUs - nowMicroseconds();
        if (left <= 0)
            break;
        poll (&fd, 1, (int) (left / 1000 + 1));
    }
    XCloseDisplay (display);
    return 1;
}
