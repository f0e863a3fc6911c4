/*
 * Runs openbox on the test's display and talks to it over a separate X connection, so that a test
 * can change another process's window as a user would and read back the outcome. The constructor
 * loads libX11, starts openbox and waits until it manages the screen; a failure is kept as text in
 * failure_, and the lookups and open_other then return nothing. Requests go out as messages that
 * the manager handles in its own time, so a caller has to poll state() for the effect. The four
 * request methods don't look at failure_ and need a successful start.
 */
#include "support/window_manager.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

// After every other header: Xlib's macros (None, Bool, Status) clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace vorna::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Looks Xlib's functions up at run time, with their types taken from the headers, so the lookup
// itself needs no link to the library. Members are initialised in the order they are declared, so
// lib has to stay ahead of the pointers found through it.
struct WindowManager::Calls {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    template <class F> F get(const char* name) {
        return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    }
    decltype(&XOpenDisplay) open = get<decltype(&XOpenDisplay)>("XOpenDisplay");
    decltype(&XCloseDisplay) close = get<decltype(&XCloseDisplay)>("XCloseDisplay");
    decltype(&XInternAtom) atom_of = get<decltype(&XInternAtom)>("XInternAtom");
    decltype(&XGetWindowProperty) property = get<decltype(&XGetWindowProperty)>("XGetWindowProperty");
    decltype(&XGetSelectionOwner) owner = get<decltype(&XGetSelectionOwner)>("XGetSelectionOwner");
    decltype(&XFree) free = get<decltype(&XFree)>("XFree");
    decltype(&XSendEvent) send = get<decltype(&XSendEvent)>("XSendEvent");
    decltype(&XSync) sync = get<decltype(&XSync)>("XSync");
    decltype(&XGetGeometry) geometry = get<decltype(&XGetGeometry)>("XGetGeometry");
    decltype(&XTranslateCoordinates) translate =
        get<decltype(&XTranslateCoordinates)>("XTranslateCoordinates");
    decltype(&XCreateSimpleWindow) create = get<decltype(&XCreateSimpleWindow)>("XCreateSimpleWindow");
    decltype(&XStoreName) name = get<decltype(&XStoreName)>("XStoreName");
    decltype(&XMapWindow) map = get<decltype(&XMapWindow)>("XMapWindow");
    Display* d = nullptr;

    bool loaded() const {
        // One missing function is enough to fail. The methods below call the pointers unchecked,
        // so this must hold before they are used.
        return open && close && atom_of && property && owner && free && send && sync && geometry &&
               translate && create && name && map;
    }
    ~Calls() {
        if (d)
            close(d);
    }

    // False stands for only_if_exists: a name the server doesn't know yet becomes a new atom
    // instead of None.
    Atom atom(const char* name) { return atom_of(d, name, False); }
    Window root() { return DefaultRootWindow(d); }

    // A property's 32-bit items (longs, as Xlib hands them over).
    std::vector<unsigned long> items(Window w, Atom name, Atom type) {
        std::vector<unsigned long> out;
        Atom got = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads at most 1024 items from the start. A missing property still counts as Success but
        // has format 0, so the result is empty, the same as after a failed call.
        if (property(d, w, name, 0, 1024, False, type, &got, &format, &n, &after, &data) == Success && data &&
            format == 32) {
            const auto* v = reinterpret_cast<unsigned long*>(data);
            // Each item fills a whole long even where that has 64 bits, so n counts longs and not
            // four-byte words.
            out.assign(v, v + n);
        }
        // Xlib may hand over a buffer even when the format is not the one wanted, so it is freed
        // outside the check.
        if (data)
            free(data);
        return out;
    }

    // A request to the manager about one of its clients, as pagers and task bars send them.
    void ask(Window w, Atom type, std::vector<long> data) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        // A client message holds five longs. Items left out stay 0 from the initialiser above.
        for (size_t i = 0; i < data.size() && i < 5; ++i)
            e.xclient.data.l[i] = data[i];
        // Goes to the root window, where a manager listens, with the client named inside the
        // event. XSync then waits until the server has taken the request, not until the manager
        // has acted on it.
        send(d, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        sync(d, False);
    }

    bool managed() {
        // Two signs must agree: some window owns the WM_S0 selection, and the root's property
        // names that same window. A property left behind by a manager that has ended is not
        // enough, as its selection has no owner.
        const Window owner_window = owner(d, atom("WM_S0"));
        if (owner_window == None)
            return false;
        const auto check = items(root(), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
        return !check.empty() && check.front() == owner_window;
    }
};

namespace {

// posix_spawn, unlike posix_spawnp, doesn't search PATH, so the full path is found here.
std::optional<fs::path> find_program(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // Steps past the colon: "/a:/b" tries /a, then /b, and then rest is empty and the loop
        // ends.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return std::nullopt;
}

bool wait_for_end(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // A negative result means there is no such child left to wait for, which counts as ended
        // too.
        if (r == pid || r < 0)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

} // namespace

WindowManager::WindowManager(const fs::path& home) : x_(std::make_unique<Calls>()) {
    // The null name makes Xlib use DISPLAY. The loaded() check has to come first, as open may
    // itself be null.
    if (!x_->loaded() || !(x_->d = x_->open(nullptr))) {
        failure_ = "libX11 is missing or the display did not open";
        return;
    }
    const auto openbox = find_program("openbox");
    if (!openbox) {
        failure_ = "openbox is not installed (scripts/setup installs it)";
        return;
    }
    // A display takes only one window manager at a time, so openbox could not take over here.
    if (x_->managed()) {
        failure_ = "another window manager already runs on this display";
        return;
    }
    // Its settings and caches in the test's folder: the stock configuration, nothing of the user's.
    fs::create_directories(home);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        // With the XDG variables gone, those folders fall back to places under the new HOME. The
        // old HOME is left out so that the name isn't in the list twice.
        if (!v.starts_with("HOME=") && !v.starts_with("XDG_CONFIG_HOME=") &&
            !v.starts_with("XDG_CACHE_HOME=") && !v.starts_with("XDG_DATA_HOME="))
            env.emplace_back(v);
    }
    env.push_back("HOME=" + home.string());
    // These pointers lead into env's strings, so env must not grow after this point; the null
    // entry marks the end of the list.
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = openbox->string(), sm = "--sm-disable";
    char* argv[] = {path.data(), sm.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        // After a failed spawn the value of pid_ is unspecified; -1 keeps the destructor from
        // signalling it.
        pid_ = -1;
        failure_ = "openbox did not start";
        return;
    }
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (!x_->managed()) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has already collected the process, so its number may be given to another one
            // and must not be signalled later.
            pid_ = -1;
            failure_ = "openbox ended at its start";
            return;
        }
        if (std::chrono::steady_clock::now() > end) {
            // pid_ stays set here, so the destructor still ends the running openbox.
            failure_ = "openbox did not take the screen in time";
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(300ms); // the rest of its start: client list, work area
}

WindowManager::~WindowManager() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // SIGTERM gives openbox ten seconds to leave by itself; SIGKILL can't be ignored, so the
    // blocking wait after it returns and leaves no zombie. x_ is destroyed after this body, which
    // closes the connection last.
    if (!wait_for_end(pid_, 10s)) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<WindowManager::WindowId> WindowManager::window_of(pid_t pid) {
    if (failure_)
        return std::nullopt;
    const Atom net_pid = x_->atom("_NET_WM_PID");
    // Only windows the manager has listed are searched, so a program that has just started may not
    // be found yet. The process number is one the client sets itself; windows without it are
    // passed over.
    for (unsigned long w : x_->items(x_->root(), x_->atom("_NET_CLIENT_LIST"), XA_WINDOW)) {
        const auto p = x_->items(w, net_pid, XA_CARDINAL);
        if (!p.empty() && static_cast<pid_t>(p.front()) == pid)
            return w;
    }
    return std::nullopt;
}

std::optional<WindowManager::State> WindowManager::state(WindowId w) {
    if (failure_)
        return std::nullopt;
    State s;
    Window root = 0, child = 0;
    int gx = 0, gy = 0;
    unsigned border = 0, depth = 0;
    // XGetGeometry gives a position relative to the parent, which is the manager's frame for a
    // decorated window, so gx and gy go unused. Translating the window's corner (0, 0) to the root
    // gives the place on screen: a window at (1, 20) in a frame at (100, 50) is at (101, 70).
    if (!x_->geometry(x_->d, w, &root, &gx, &gy, &s.w, &s.h, &border, &depth) ||
        !x_->translate(x_->d, w, x_->root(), 0, 0, &s.x, &s.y, &child))
        return std::nullopt;
    bool vert = false, horz = false;
    for (unsigned long a : x_->items(w, x_->atom("_NET_WM_STATE"), XA_ATOM)) {
        vert = vert || a == x_->atom("_NET_WM_STATE_MAXIMIZED_VERT");
        horz = horz || a == x_->atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        s.fullscreen = s.fullscreen || a == x_->atom("_NET_WM_STATE_FULLSCREEN");
        s.minimized = s.minimized || a == x_->atom("_NET_WM_STATE_HIDDEN");
    }
    // A window stretched in one direction only doesn't count as maximized.
    s.maximized = vert && horz;
    const Atom wm_state = x_->atom("WM_STATE");
    // The WM_STATE property has its own name as its type, hence the same atom twice. Its first
    // item is the state, a second sign of a minimized window beside the hidden flag.
    const auto icccm = x_->items(w, wm_state, wm_state);
    s.minimized = s.minimized || (!icccm.empty() && icccm.front() == IconicState);
    const auto active = x_->items(x_->root(), x_->atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    s.active = !active.empty() && active.front() == w;
    return s;
}

std::optional<WindowManager::State> WindowManager::work_area() {
    if (failure_)
        return std::nullopt;
    const auto area = x_->items(x_->root(), x_->atom("_NET_WORKAREA"), XA_CARDINAL);
    // The property holds x, y, width and height for each desktop in turn; the first four items are
    // the first desktop's.
    if (area.size() < 4)
        return std::nullopt;
    State s;
    s.x = static_cast<int>(area[0]);
    s.y = static_cast<int>(area[1]);
    s.w = static_cast<unsigned>(area[2]);
    s.h = static_cast<unsigned>(area[3]);
    return s;
}

void WindowManager::maximize(WindowId w) {
    // _NET_WM_STATE_ADD, both ways, from a pager (the user's own request).
    x_->ask(w, x_->atom("_NET_WM_STATE"),
            {1, long(x_->atom("_NET_WM_STATE_MAXIMIZED_VERT")),
             long(x_->atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 2});
}

void WindowManager::fullscreen(WindowId w) {
    // 1 adds the state, 0 fills the place of a second state, and 2 names a pager as the sender.
    x_->ask(w, x_->atom("_NET_WM_STATE"), {1, long(x_->atom("_NET_WM_STATE_FULLSCREEN")), 0, 2});
}

void WindowManager::minimize(WindowId w) {
    x_->ask(w, x_->atom("WM_CHANGE_STATE"), {IconicState});
}

void WindowManager::activate(WindowId w) {
    // From a pager, with no time stamp: the manager's focus stealing rules don't hold it back.
    x_->ask(w, x_->atom("_NET_ACTIVE_WINDOW"), {2, 0, 0});
}

std::optional<WindowManager::WindowId> WindowManager::open_other() {
    if (failure_)
        return std::nullopt;
    // Made on the test's connection, it goes when the connection closes, after the manager.
    const Window w = x_->create(x_->d, x_->root(), 0, 0, 200, 100, 0, 0, 0xffffff);
    x_->name(x_->d, w, "other window");
    x_->map(x_->d, w);
    // Sends the buffered requests, so the server knows the window before the wait begins.
    x_->sync(x_->d, False);
    const Atom list = x_->atom("_NET_CLIENT_LIST");
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        // Being in the client list shows that the manager has taken the window over, so state()
        // and the requests can be used on it.
        for (unsigned long c : x_->items(x_->root(), list, XA_WINDOW))
            if (c == w)
                return w;
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

} // namespace vorna::test
