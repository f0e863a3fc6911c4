/*
 * Runs the desktop's file choosers beside the drawing loop and opens folders in its file manager.
 * start() looks a program up on PATH, spawns it and gives the child to a reader thread, which
 * drains the pipes, waits for the exit and turns exit code and output into an answer. The reader
 * publishes that answer under the mutex of Running, and poll() joins the reader before handing it
 * out. A start that fails stores its answer in ready_ instead, so both ways end in poll().
 * open_folder() shares just the PATH lookup and leaves its child to a detached thread.
 */
#include "platform/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/child_process.h"

extern char** environ;

namespace vorna {

namespace {

// Both cases of each extension, so a chooser that matches case by case still finds "X.JSON".
std::string patterns_of(const FileFilter& f) {
    // {"json", "7z"} gives "*.json *.JSON *.7z *.7Z"; an extension without letters, such as "001",
    // is listed once. Only ASCII letters change case.
    std::string out;
    for (const std::string& e : f.extensions) {
        std::string lower, upper;
        for (char c : e) {
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        if (!out.empty())
            out += ' ';
        out += "*." + lower;
        if (upper != lower)
            out += " *." + upper;
    }
    return out;
}

// The final slash makes zenity start inside the folder instead of preselecting it as an entry of
// its parent.
std::string folder_arg(const std::filesystem::path& p) {
    std::string s = p.string();
    if (!s.empty() && s.back() != '/')
        s += '/';
    return s;
}

} // namespace

// Any program other than "kdialog" gets zenity's options. kdialog takes its start path by
// position, ahead of the filter, so an empty one is passed as "." to keep the filter in its place.
std::vector<std::string> chooser_arguments(std::string_view program, const ChooserRequest& r) {
    std::vector<std::string> a;
    if (program == "kdialog") {
        switch (r.kind) {
        case ChooserKind::Open:
            a = {"--getopenfilename", r.start_folder.empty() ? "." : r.start_folder.string()};
            break;
        case ChooserKind::Save:
            a = {"--getsavefilename", r.proposed_name.empty() ? "." : r.proposed_name};
            break;
        // Folder choosers return early for both programs: a file filter has no meaning there.
        case ChooserKind::Folder:
            return {"--getexistingdirectory", r.start_folder.empty() ? "." : r.start_folder.string()};
        }
        if (r.filter)
            a.push_back(r.filter->name + " (" + patterns_of(*r.filter) + ")");
        return a;
    }
    a = {"--file-selection"};
    switch (r.kind) {
    case ChooserKind::Open:
        if (!r.start_folder.empty())
            a.push_back("--filename=" + folder_arg(r.start_folder));
        break;
    case ChooserKind::Save:
        a.push_back("--save");
        a.push_back("--confirm-overwrite");
        a.push_back("--filename=" + r.proposed_name);
        break;
    case ChooserKind::Folder:
        a.push_back("--directory");
        if (!r.start_folder.empty())
            a.push_back("--filename=" + folder_arg(r.start_folder));
        return a;
    }
    // The same filter reads "Vorna backup | *.json *.JSON" for zenity and "Vorna backup (*.json
    // *.JSON)" for kdialog.
    if (r.filter)
        a.push_back("--file-filter=" + r.filter->name + " | " + patterns_of(*r.filter));
    return a;
}

std::optional<std::filesystem::path> find_on_path(std::string_view program) {
    const char* env = std::getenv("PATH");
    std::string_view path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets an empty last part count, which means the current folder: for "/bin:" the second
    // round starts at 5, equal to the size, and looks in ".".
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string dir(path.substr(start, end - start));
        if (dir.empty())
            dir = ".";
        std::filesystem::path candidate = std::filesystem::path(dir) / std::string(program);
        struct stat st {};
        // stat() follows links, so a linked program is found. The regular-file test is needed
        // because a folder usually passes X_OK too.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// Shared by the owner and the reader thread. It lives on the heap so that the reader's raw pointer
// stays valid when the unique_ptr moves into running_, and it is freed after the reader was
// joined.
struct FileDialogs::Running {
    std::mutex mutex;
    pid_t pid = -1;     // guarded by mutex; -1 once reaped
    bool done = false;  // guarded by mutex
    ChooserAnswer answer; // guarded by mutex, complete once done
    std::thread reader;
};

FileDialogs::FileDialogs(std::function<void()> wake) : wake_(std::move(wake)) {}

// Killing the group closes the write ends of the pipes, which ends the reader's loop. The lock is
// released before the join because the reader needs it to publish. The reader may still call wake
// meanwhile, so whatever wake uses must outlive this object.
FileDialogs::~FileDialogs() {
    if (running_) {
        {
            std::lock_guard lock(running_->mutex);
            if (running_->pid > 0)
                ::kill(-running_->pid, SIGKILL);
        }
        if (running_->reader.joinable())
            running_->reader.join();
    }
}

// A finished chooser still counts as busy until poll() has taken its answer.
bool FileDialogs::busy() const {
    return running_ != nullptr || ready_.has_value();
}

bool FileDialogs::start(const ChooserRequest& request) {
    if (busy())
        return false;
    std::string program;
    std::optional<std::filesystem::path> found;
    for (std::string_view name : {"zenity", "kdialog"})
        if ((found = find_on_path(name))) {
            program = std::string(name);
            break;
        }
    if (!found) {
        ready_ = ChooserAnswer{ChooserAnswer::Kind::Failed, request.purpose, {},
                               "neither zenity nor kdialog is installed"};
        return true;
    }
    // Standard input is not piped, so there is nothing to write or close before reading.
    Result<ChildProcess> child = spawn_process(*found, chooser_arguments(program, request), ChildInput::None);
    if (!child) {
        ready_ = ChooserAnswer{ChooserAnswer::Kind::Failed, request.purpose, {}, child.error()};
        return true;
    }
    auto running = std::make_unique<Running>();
    running->pid = child->pid();
    Running* state = running.get();
    std::function<void()> wake = wake_;
    running->reader = std::thread([state, wake, program, purpose = request.purpose,
                                   proc = std::move(*child)]() mutable {
        int out = proc.take_output(), err = proc.take_error();
        std::string output;
        char buf[4096];
        // Both pipes are drained, though standard error is thrown away: a chooser that filled an
        // unread pipe would block and not exit.
        pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
        int open = 2;
        while (open > 0) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                // A hang-up is read as well, since bytes may still be waiting; the read that
                // returns 0 closes the pipe.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    // A path is short; anything past 1 MiB is not an answer we keep.
                    if (i == 0 && output.size() < (1u << 20))
                        output.append(buf, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    ::close(fds[i].fd);
                    // poll() skips negative descriptors, so the other pipe can go on alone.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        // Descriptors are left open here only when poll() itself failed.
        for (pollfd& f : fds)
            if (f.fd >= 0)
                ::close(f.fd);
        // Waiting comes after the draining; the other way round, a child stuck on a full pipe
        // would never end.
        Result<uint32_t> code = proc.wait();
        ChooserAnswer a;
        a.purpose = purpose;
        if (!code) {
            a.kind = ChooserAnswer::Kind::Failed;
            a.error = program + ": " + code.error();
        } else if (*code == 0) {
            // One newline is removed and no more, because a file name may itself end in one.
            if (!output.empty() && output.back() == '\n')
                output.pop_back();
            if (output.empty()) {
                a.kind = ChooserAnswer::Kind::Cancelled;
            } else {
                a.kind = ChooserAnswer::Kind::Chosen;
                a.path = std::filesystem::path(output);
            }
        } else if (*code == 1) {
            // Exit code 1 is how both programs report a dismissed dialog. Other codes are
            // failures; a chooser killed by SIGKILL gives 128 + 9 = 137.
            a.kind = ChooserAnswer::Kind::Cancelled;
        } else {
            a.kind = ChooserAnswer::Kind::Failed;
            a.error = program + " ended with " + std::to_string(*code);
        }
        {
            std::lock_guard lock(state->mutex);
            state->pid = -1;
            state->answer = std::move(a);
            state->done = true;
        }
        // Called without the lock. wake must not call poll() itself, which would join the very
        // thread it runs on.
        if (wake)
            wake();
    });
    running_ = std::move(running);
    return true;
}

std::optional<ChooserAnswer> FileDialogs::poll() {
    if (ready_) {
        // A moved-from optional still holds a value, so without the reset busy() would stay true.
        std::optional<ChooserAnswer> a = std::move(ready_);
        ready_.reset();
        return a;
    }
    if (!running_)
        return std::nullopt;
    {
        // Once done is seen, the reader has at most its wake call left, so the join is short and
        // the answer can then be read without the lock.
        std::lock_guard lock(running_->mutex);
        if (!running_->done)
            return std::nullopt;
    }
    running_->reader.join();
    ChooserAnswer a = std::move(running_->answer);
    running_.reset();
    return a;
}

Result<void> open_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    // An absolute path also keeps a folder named like an option from being read as one by
    // xdg-open.
    std::filesystem::path target = std::filesystem::absolute(folder, ec);
    if (ec)
        target = folder;
    std::optional<std::filesystem::path> program = find_on_path("xdg-open");
    if (!program)
        return fail("Couldn't open " + target.string() + " (xdg-open is not installed)");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A new program inherits the signal mask and ignored signals, so an ignored SIGPIPE would
    // otherwise carry over to the file manager.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group with the child's own id, apart from signals sent to this program's
    // group.
    posix_spawnattr_setpgroup(&attr, 0);
    std::string prog = program->string(), arg = target.string();
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, prog.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0)
        return fail("Couldn't open " + target.string() + " (" + std::strerror(rc) + ")");
    // Reaped in the background so no zombie stays; nobody waits for it.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
    // Success means that xdg-open was started; its exit code is not looked at. That holds too when
    // the reaping thread could not be created.
    return {};
}

} // namespace vorna
