// A small X11 tool for the end-to-end test and the documentation screenshots, for what
// xdotool cannot do on a server without a window manager:
//   vt-xtool close WINDOW        asks WINDOW to close, as a window manager does when the user
//                                clicks its close box (a WM_DELETE_WINDOW message)
//   vt-xtool mean X Y W H        prints the mean brightness (0 to 255) of that area of the
//                                screen, to tell a status picture's states apart
//   vt-xtool cover WINDOW        maps a window of its own over WINDOW, a little larger on
//                                every side, prints "covered" once the server has it on top,
//                                and keeps it there until the tool is ended (a signal, or
//                                the X server gone): the window under it is fully obscured
// Exits 0 on success, 1 when the display cannot be opened or the request fails, 2 on bad
// usage.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int UsageError = 2;

int Usage() {
    std::fputs("usage: vt-xtool close WINDOW | mean X Y W H | cover WINDOW\n", stderr);
    return UsageError;
}

bool ParseNumber(const char* text, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);  // decimal, or 0x... as xdotool and xwininfo print
    return end != text && *end == '\0';
}

int CloseWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0) {
        std::fputs("vt-xtool: the close message could not be sent\n", stderr);
        return 1;
    }
    XSync(display, False);
    return 0;
}

// The share of `mask` in `pixel`, scaled to 0..255.
double Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    const unsigned long top = mask >> shift;
    return 255.0 * static_cast<double>((pixel & mask) >> shift) / static_cast<double>(top);
}

int PrintMeanBrightness(Display* display, int x, int y, unsigned width, unsigned height) {
    const Window root = DefaultRootWindow(display);
    XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fputs("vt-xtool: the area could not be read\n", stderr);
        return 1;
    }
    double sum = 0;
    for (unsigned row = 0; row < height; ++row) {
        for (unsigned column = 0; column < width; ++column) {
            const unsigned long pixel =
                XGetPixel(image, static_cast<int>(column), static_cast<int>(row));
            // Rec. 601 weights: how bright the pixel looks.
            sum += 0.299 * Channel(pixel, image->red_mask) +
                   0.587 * Channel(pixel, image->green_mask) +
                   0.114 * Channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    std::printf("%.0f\n", sum / (static_cast<double>(width) * height));
    return 0;
}

int RunMean(Display* display, char** args) {
    unsigned long x = 0, y = 0, width = 0, height = 0;
    if (!ParseNumber(args[0], x) || !ParseNumber(args[1], y) || !ParseNumber(args[2], width) ||
        !ParseNumber(args[3], height) || width == 0 || height == 0) {
        return Usage();
    }
    return PrintMeanBrightness(display, static_cast<int>(x), static_cast<int>(y),
                               static_cast<unsigned>(width), static_cast<unsigned>(height));
}

// Wider than the window by its frame, if it has one: nothing of it shows around the cover.
constexpr int CoverMargin = 16;

int Cover(Display* display, Window target) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, target, &attributes) == 0) {
        std::fputs("vt-xtool: no such window\n", stderr);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, target, root, 0, 0, &x, &y, &child);
    // Placed where asked and above every window: no window manager moves or restacks it.
    XSetWindowAttributes cover{};
    cover.override_redirect = True;
    cover.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window window =
        XCreateWindow(display, root, x - CoverMargin, y - CoverMargin,
                      static_cast<unsigned>(attributes.width + 2 * CoverMargin),
                      static_cast<unsigned>(attributes.height + 2 * CoverMargin), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &cover);
    XSelectInput(display, window, StructureNotifyMask);
    XMapRaised(display, window);
    XEvent event{};
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify);
    XSync(display, False);
    std::puts("covered");
    std::fflush(stdout);
    // The window goes with the connection when the process ends.
    for (;;) {
        XNextEvent(display, &event);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const bool closeCall = command == "close" && argc == 3;
    const bool meanCall = command == "mean" && argc == 6;
    const bool coverCall = command == "cover" && argc == 3;
    if (!closeCall && !meanCall && !coverCall) {
        return Usage();
    }
    unsigned long window = 0;
    if ((closeCall || coverCall) && !ParseNumber(argv[2], window)) {
        return Usage();
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("vt-xtool: cannot open the display\n", stderr);
        return 1;
    }
    if (coverCall) {
        return Cover(display, window);  // until it is ended
    }
    const int result = closeCall ? CloseWindow(display, window) : RunMean(display, argv + 2);
    XCloseDisplay(display);
    return result;
}
