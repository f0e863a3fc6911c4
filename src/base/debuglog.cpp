#include "base/debuglog.h"

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "base/fileops.h"

namespace vorna {
namespace fs = std::filesystem;

void debug_log_write(const LogMessage& message) {
    std::error_code ec;
    fs::create_directories(message.path.parent_path(), ec);
    struct stat st {};
    if (::stat(message.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) > debug_log_limit)
        remove_file(message.path);
    int fd = ::open(message.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0600); // a log of an older version, readable by others

    std::string text = message.line;
    text += '\n';
    // One write per line, so lines of different runs or programs never interleave mid-line.
    [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
}

void debug_log_thread(Receiver<LogMessage> messages) {
    while (auto message = messages.recv())
        debug_log_write(*message);
}

void debug_log_sender(fs::path path, std::string line) {
    static std::once_flag started;
    static Sender<LogMessage>* sender = nullptr;
    std::call_once(started, [] {
        auto [tx, rx] = make_channel<LogMessage>();
        // Never destroyed: the writer lives as long as the process.
        sender = new Sender<LogMessage>(std::move(tx));
        std::thread(debug_log_thread, std::move(rx)).detach();
    });
    sender->send({std::move(path), std::move(line)});
}

} // namespace vorna
