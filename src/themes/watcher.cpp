/*
 * Turns inotify events below the themes folder into channel messages. ThemeWatcher::start opens
 * the descriptors, watches the tree and only then starts the thread, which sleeps in poll until
 * inotify or the wake descriptor is readable. Each batch that holds a change sends one ThemeChange
 * and asks for a repaint. Once the thread runs, the folder map belongs to it alone; destroying the
 * state stops and joins it before anything it uses is closed.
 */
#include "themes/watcher.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include <fmt/format.h>

#include "base/fileops.h"
#include "services/crash.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

// What counts as a change; reads and closes after reading never do.
constexpr uint32_t change_events = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

struct ThemeWatcher::State {
    int inotify = -1;
    int wake = -1;
    Sender<ThemeChange> changes;
    std::function<void()> repaint;
    std::unordered_map<int, fs::path> folders; // watch descriptor → folder; the watcher thread's own
    std::jthread thread;

    ~State() {
        thread = {}; // stop and join before the descriptors go
        if (inotify >= 0)
            ::close(inotify);
        if (wake >= 0)
            ::close(wake);
    }

    // The kernel gives a folder that is already watched the same descriptor again, so a repeated
    // call replaces the stored path instead of adding an entry. That is how a folder renamed
    // inside the tree gets its new path.
    bool watch(const fs::path& folder) {
        const int wd =
            ::inotify_add_watch(inotify, folder.c_str(), change_events | IN_ONLYDIR | IN_DONT_FOLLOW);
        if (wd < 0)
            return false;
        folders[wd] = folder;
        return true;
    }

    // A folder and the folders below it; links are not followed.
    void watch_tree(const fs::path& folder) {
        // The watch comes before the listing, so a subfolder made meanwhile shows up in the
        // listing or as an event. The loop keeps this order further down, as the iterator enters a
        // folder only on the next increment.
        if (!watch(folder))
            return;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                watch(it->path());
    }

    // One read's worth of events; true when any of them is a change.
    bool take_events() {
        alignas(inotify_event) char buffer[16 * 1024];
        bool changed = false;
        // The descriptor is non-blocking, so the loop drains the queue until read has nothing
        // left, and a burst of saves ends in one result.
        for (;;) {
            const ssize_t n = ::read(inotify, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            for (ssize_t pos = 0; pos < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
                // Records vary in length: the header is 16 bytes and len counts the name with its
                // zero padding, so a len of 16 moves on by 32.
                pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // The kernel dropped events here, so what changed is unknown and counts as a
                // change; the record belongs to no folder.
                if ((event->mask & IN_Q_OVERFLOW) != 0) {
                    changed = true;
                    continue;
                }
                // The kernel has removed this watch, for instance because its folder was deleted.
                // The number is forgotten, and this record alone is no change.
                if ((event->mask & IN_IGNORED) != 0) {
                    folders.erase(event->wd);
                    continue;
                }
                changed = true;
                if ((event->mask & IN_ISDIR) != 0 && (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0 &&
                    event->len > 0) {
                    auto parent = folders.find(event->wd);
                    if (parent != folders.end())
                        watch_tree(parent->second / event->name);
                }
            }
        }
        return changed;
    }

    void run(const std::stop_token& stop) {
        // Poll has no timeout, so a stop request must make a descriptor readable. Nobody reads the
        // counter back, so a stop that lands just before poll still ends it at once.
        std::stop_callback on_stop(stop, [this] {
            const uint64_t one = 1;
            (void)!::write(wake, &one, sizeof(one));
        });
        while (!stop.stop_requested()) {
            pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if ((fds[1].revents & POLLIN) != 0)
                break;
            // New folders are watched before the message goes out, so files saved into them count.
            if ((fds[0].revents & POLLIN) != 0 && take_events()) {
                // Sent before the repaint is asked for, so the message is already waiting when
                // that frame looks.
                changes.send(ThemeChange{});
                if (repaint)
                    repaint();
            }
            if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0)
                break;
        }
    }
};

ThemeWatcher::ThemeWatcher(std::unique_ptr<State> state) : state_(std::move(state)) {}

ThemeWatcher::~ThemeWatcher() = default;

Result<std::unique_ptr<ThemeWatcher>> ThemeWatcher::start(const fs::path& folder, Sender<ThemeChange> changes,
                                                          std::function<void()> repaint) {
    auto state = std::make_unique<State>();
    state->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    state->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->inotify < 0 || state->wake < 0)
        return fail(fmt::format("Couldn't watch the themes folder ({})", std::strerror(errno)));
    // Watched once by itself because watch_tree reports nothing: a failure on the top folder has
    // to fail the start.
    if (!state->watch(folder))
        return fail(fmt::format("Couldn't watch the themes folder ({})", std::strerror(errno)));
    state->watch_tree(folder);
    state->changes = std::move(changes);
    state->repaint = std::move(repaint);
    // Moving the unique_ptr later leaves the State where it is, so the thread's pointer stays
    // good.
    State* raw = state.get();
    try {
        state->thread = spawn_thread("theme-watcher", [raw](const std::stop_token& stop) { raw->run(stop); });
    } catch (const std::system_error& e) {
        return fail(fmt::format("Couldn't watch the themes folder ({})", e.what()));
    }
    return std::unique_ptr<ThemeWatcher>(new ThemeWatcher(std::move(state)));
}

std::optional<ThemeWatch> set_up_themes_folder(const fs::path& data_dir, std::function<void()> repaint) {
    const fs::path folder = data_dir / "themes";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        return std::nullopt;
    // Only a README that cannot be examined at all is written; the user's own is kept.
    struct stat st {};
    const fs::path readme = folder / "README.txt";
    if (::lstat(readme.c_str(), &st) != 0)
        (void)write_file_atomic(readme, themes_readme);
    auto [tx, rx] = make_channel<ThemeChange>();
    auto watcher = ThemeWatcher::start(folder, std::move(tx), std::move(repaint));
    if (!watcher)
        return std::nullopt;
    return ThemeWatch{std::move(*watcher), std::move(rx)};
}

} // namespace vorna
