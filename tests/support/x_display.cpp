/*
 * Loads Xlib and XTest at run time, opens one connection to the display and drives it for a test.
 * The constructor fills Calls with function pointers and the connection, and the other methods go
 * through that one object. Apart from loaded() and windows_of(), the methods use the connection
 * without testing it, so ok() has to be true before they are called. A Win from windows_of()
 * carries the id and size that pixels() and grab() read back later. Input methods end their
 * requests with a sync, so the server has processed them before the caller goes on.
 */
#include "support/x_display.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <stb_image_write.h>

// After every other header: Xlib's macros (None, Bool, Status) clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vorna::test {

using namespace std::chrono_literals;

// The decltype of each Xlib declaration gives its pointer the exact signature without linking the
// library. Members initialise in declaration order, so lib and tst must stay above the pointers
// looked up in them.
struct XDisplay::Calls {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* tst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    // A library that failed to load gives null pointers here. Passing its null handle on to dlsym
    // would search the whole process instead, since glibc takes null as RTLD_DEFAULT.
    template <class F> F get(void* from, const char* name) {
        return from ? reinterpret_cast<F>(dlsym(from, name)) : nullptr;
    }
    decltype(&XOpenDisplay) open = get<decltype(&XOpenDisplay)>(lib, "XOpenDisplay");
    decltype(&XCloseDisplay) close = get<decltype(&XCloseDisplay)>(lib, "XCloseDisplay");
    decltype(&XInternAtom) atom = get<decltype(&XInternAtom)>(lib, "XInternAtom");
    decltype(&XQueryTree) tree = get<decltype(&XQueryTree)>(lib, "XQueryTree");
    decltype(&XGetWindowProperty) property = get<decltype(&XGetWindowProperty)>(lib, "XGetWindowProperty");
    decltype(&XFree) free = get<decltype(&XFree)>(lib, "XFree");
    decltype(&XSendEvent) send = get<decltype(&XSendEvent)>(lib, "XSendEvent");
    decltype(&XSync) sync = get<decltype(&XSync)>(lib, "XSync");
    decltype(&XGetGeometry) geometry = get<decltype(&XGetGeometry)>(lib, "XGetGeometry");
    decltype(&XTranslateCoordinates) translate =
        get<decltype(&XTranslateCoordinates)>(lib, "XTranslateCoordinates");
    decltype(&XGetImage) image = get<decltype(&XGetImage)>(lib, "XGetImage");
    decltype(&XKeysymToKeycode) keycode = get<decltype(&XKeysymToKeycode)>(lib, "XKeysymToKeycode");
    decltype(&XStringToKeysym) keysym = get<decltype(&XStringToKeysym)>(lib, "XStringToKeysym");
    decltype(&XSetInputFocus) focus = get<decltype(&XSetInputFocus)>(lib, "XSetInputFocus");
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    using Key = int (*)(Display*, unsigned, int, unsigned long);
    // XTest's own header isn't included, so these three signatures are written by hand and must
    // match the library. The last argument of each is a delay in milliseconds.
    Motion motion = get<Motion>(tst, "XTestFakeMotionEvent");
    Button button = get<Button>(tst, "XTestFakeButtonEvent");
    Key key = get<Key>(tst, "XTestFakeKeyEvent");
    Display* d = nullptr;

    // All or nothing: a single missing symbol counts as no library, so callers need one check
    // rather than one per pointer. A function added above belongs in this list too.
    bool loaded() const {
        return open && close && atom && tree && property && free && send && sync && geometry && translate &&
               image && keycode && keysym && focus && motion && button && key;
    }
};

XDisplay::XDisplay() : x_(std::make_unique<Calls>()) {
    if (!x_->loaded())
        return;
    // A null name makes Xlib read $DISPLAY.
    x_->d = x_->open(nullptr);
    // A busy server may turn a connection away (its queue of new ones full): asked again, it takes it.
    for (int i = 0; !x_->d && std::getenv("DISPLAY") && i < 100; ++i) {
        // At most 100 pauses of 100 ms, so about 10 s of waiting. With DISPLAY unset the loop
        // doesn't run at all.
        std::this_thread::sleep_for(100ms);
        x_->d = x_->open(nullptr);
    }
}

XDisplay::~XDisplay() {
    if (x_->d)
        x_->close(x_->d);
}

bool XDisplay::loaded() const {
    return x_->loaded();
}
bool XDisplay::ok() const {
    return x_->loaded() && x_->d;
}

// Looks only at the root's direct children, so a window that a manager has put inside a frame
// isn't reached through its own property.
std::vector<XDisplay::Win> XDisplay::windows_of(pid_t pid) {
    std::vector<Win> out;
    Display* d = x_->d;
    if (!d)
        return out;
    // True means "only if it exists": None comes back when no client has ever used the name, and
    // then no window can carry the property.
    Atom net_pid = x_->atom(d, "_NET_WM_PID", True);
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    if (net_pid == None || !x_->tree(d, root, &root, &parent, &children, &n))
        return out;
    for (unsigned i = 0; i < n; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Xlib hands back format 32 items as longs, 8 bytes each on 64-bit Linux, hence the read
        // through unsigned long before narrowing to pid_t.
        if (x_->property(d, children[i], net_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) == Success &&
            data && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            Win w;
            w.id = children[i];
            Window r = 0, child = 0;
            int gx = 0, gy = 0;
            unsigned bw = 0, depth = 0;
            // The geometry's position is relative to the parent, so the screen position comes from
            // translating the window's own (0, 0) to the root. A window that fails either call is
            // left out.
            if (x_->geometry(d, w.id, &r, &gx, &gy, &w.w, &w.h, &bw, &depth) &&
                x_->translate(d, w.id, root, 0, 0, &w.x, &w.y, &child))
                out.push_back(w);
        }
        if (data)
            x_->free(data);
    }
    if (children)
        x_->free(children);
    return out;
}

// XQueryTree lists children from the bottom of the stack up, so with several windows this is the
// lowest one.
std::optional<XDisplay::Win> XDisplay::window_of(pid_t pid) {
    auto all = windows_of(pid);
    if (all.empty())
        return std::nullopt;
    return all.front();
}

void XDisplay::move_to(int x, int y) {
    // Screen -1 is the one the pointer is already on.
    x_->motion(x_->d, -1, x, y, 0);
    x_->sync(x_->d, False);
}

void XDisplay::press(bool down, unsigned button) {
    x_->button(x_->d, button, down ? True : False, 0);
    x_->sync(x_->d, False);
}

void XDisplay::click(int x, int y) {
    move_to(x, y);
    std::this_thread::sleep_for(120ms);
    press(true);
    std::this_thread::sleep_for(60ms);
    press(false);
    std::this_thread::sleep_for(250ms);
}

// The modifier goes down first and comes up last, so the server sees the whole press of k with it
// held.
void XDisplay::tap(KeySymbol modifier, KeySymbol k) {
    Display* d = x_->d;
    const unsigned mod = x_->keycode(d, modifier), code = x_->keycode(d, k);
    x_->key(d, mod, True, 0);
    x_->key(d, code, True, 0);
    x_->key(d, code, False, 0);
    x_->key(d, mod, False, 0);
    x_->sync(d, False);
}

void XDisplay::tap(KeySymbol k) {
    Display* d = x_->d;
    const unsigned code = x_->keycode(d, k);
    x_->key(d, code, True, 0);
    x_->key(d, code, False, 0);
    x_->sync(d, False);
}

void XDisplay::hold(KeySymbol k, bool down) {
    x_->key(x_->d, x_->keycode(x_->d, k), down ? True : False, 0);
    x_->sync(x_->d, False);
}

void XDisplay::type(const std::string& text) {
    Display* d = x_->d;
    for (char ch : text) {
        const std::string name(1, ch);
        // The character serves as its own keysym name, which holds for letters and digits.
        const unsigned code = x_->keycode(d, x_->keysym(name.c_str()));
        x_->key(d, code, True, 0);
        x_->key(d, code, False, 0);
        x_->sync(d, False);
        std::this_thread::sleep_for(40ms);
    }
    std::this_thread::sleep_for(200ms);
}

void XDisplay::focus(WindowId w) {
    x_->focus(x_->d, w, RevertToParent, CurrentTime);
    x_->sync(x_->d, False);
}

bool XDisplay::close_window(WindowId w) {
    Display* d = x_->d;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = x_->atom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(x_->atom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The result tells only that it was sent, not that the window closed.
    const bool sent = x_->send(d, w, False, NoEventMask, &e) != 0;
    x_->sync(d, False);
    return sent;
}

std::optional<XDisplay::Pixels> XDisplay::pixels(const Win& w) {
    // The size is the one recorded in w, so a resized window needs a fresh Win.
    XImage* img = x_->image(x_->d, w.id, 0, 0, w.w, w.h, AllPlanes, ZPixmap);
    if (!img)
        return std::nullopt;
    Pixels out{int(w.w), int(w.h), std::vector<uint8_t>(size_t(w.w) * w.h * 4)};
    for (unsigned y = 0; y < w.h; ++y)
        for (unsigned x = 0; x < w.w; ++x) {
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x123456
            // gives 0x12, 0x34, 0x56. XGetPixel and XDestroyImage are macros that call through the
            // image itself, so neither is in Calls.
            const unsigned long p = XGetPixel(img, int(x), int(y));
            uint8_t* o = out.rgba.data() + (size_t(y) * w.w + x) * 4;
            o[0] = static_cast<uint8_t>((p >> 16) & 0xff);
            o[1] = static_cast<uint8_t>((p >> 8) & 0xff);
            o[2] = static_cast<uint8_t>(p & 0xff);
            o[3] = 255;
        }
    XDestroyImage(img);
    return out;
}

bool XDisplay::grab(const Win& w, const std::filesystem::path& png) {
    const auto px = pixels(w);
    return px && write_png(*px, png);
}

bool write_png(const XDisplay::Pixels& px, const std::filesystem::path& png) {
    if (png.has_parent_path())
        std::filesystem::create_directories(png.parent_path());
    // Rows are packed with no padding, so the stride is width * 4. stb returns 0 on failure.
    return stbi_write_png(png.c_str(), px.width, px.height, 4, px.rgba.data(), px.width * 4) != 0;
}

} // namespace vorna::test
