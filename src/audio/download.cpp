/*
 * Downloads a song over ranged HTTP requests into a temporary file, moves the finished file into
 * place, builds safe names for it and clears away temporary files left by dead processes. The
 * first request shows whether the server honours ranges and how long the song is. That decides
 * whether the rest is already there, is fetched by parallel workers, or is read chunk by chunk.
 * The workers share one open file and one job record, and the first failure stops them all. The
 * process id in a temporary name is what later tells a running download from an abandoned one.
 */
#include "audio/download.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include "audio/http_stream.h"
#include "base/fileops.h"
#include "base/unicode.h"
#include "net/ranged.h"

namespace vorna {

namespace {

using std::chrono::milliseconds;

// Takes the error number as an argument so callers can save errno before a cleanup call overwrites
// it.
std::string save_error(int err) {
    return fmt::format("Couldn't save the song ({})", std::system_category().message(err));
}

// Owns one file descriptor, with -1 meaning none, and closes it on destruction. Copying is
// disabled because two owners would close the same descriptor twice.
class OutFile {
public:
    OutFile() = default;
    ~OutFile() { close(); }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    Result<void> create(const std::filesystem::path& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return fail(save_error(errno));
        return {};
    }
    // Pieces of one file are written from several workers; pwrite keeps offsets apart.
    Result<void> write_at(const char* data, size_t n, uint64_t offset) {
        // pwrite may store fewer bytes than asked, so the loop moves data, offset and remaining
        // count on by what was written. A call interrupted by a signal is simply repeated.
        while (n > 0) {
            ssize_t done = ::pwrite(fd_, data, n, static_cast<off_t>(offset));
            if (done < 0) {
                if (errno == EINTR)
                    continue;
                return fail(save_error(errno));
            }
            data += done;
            n -= static_cast<size_t>(done);
            offset += static_cast<uint64_t>(done);
        }
        return {};
    }
    // Reports write errors that only show up at flush or close time, which the plain close()
    // ignores.
    Result<void> sync_and_close() {
        if (::fsync(fd_) != 0) {
            // Saved first, since close() may change errno.
            int err = errno;
            close();
            return fail(save_error(err));
        }
        int fd = fd_;
        // Cleared before the close call, so the destructor cannot close the number again after
        // another thread has been given it for a new file.
        fd_ = -1;
        if (::close(fd) != 0)
            return fail(save_error(errno));
        return {};
    }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

void nap(const DownloadTiming& t, milliseconds d) {
    if (t.sleep)
        t.sleep(d);
    else
        std::this_thread::sleep_for(d);
}

// Whole seconds read as seconds, anything else as milliseconds: 30000 gives "no data for 30 s",
// 1500 gives "no data for 1500 ms".
std::string stall_text(milliseconds limit) {
    if (limit.count() % 1000 == 0)
        return fmt::format("no data for {} s", limit.count() / 1000);
    return fmt::format("no data for {} ms", limit.count());
}

// Hands every slice of a body to `sink` until the body ends; a silent body fails after the stall
// limit. The error is "Download interrupted ({})" or the sink's own.
Result<void> read_body(Response& body, const DownloadTiming& t,
                       const std::function<Result<void>(std::span<const char>)>& sink) {
    std::vector<char> chunk(stream_read_size);
    milliseconds silent{0};
    const milliseconds slice{100};
    for (;;) {
        // Waits in slices, the last one cut to what remains of the limit. With a limit of 250 ms
        // the waits are 100, 100 and 50 ms. The floor of 1 ms keeps the wait positive when the
        // limit is zero.
        milliseconds wait = std::max(std::min(slice, t.stall_limit - silent), milliseconds(1));
        auto got = body.read(chunk, wait);
        if (!got) {
            if (got.error().kind == NetError::Kind::Timeout) {
                silent += wait;
                if (silent < t.stall_limit)
                    continue;
                return fail(download_interrupted_text(
                    NetError{NetError::Kind::Timeout, 0, stall_text(t.stall_limit)}));
            }
            return fail(download_interrupted_text(got.error()));
        }
        if (*got == 0)
            return {};
        // Any arriving bytes restart the count, so the limit measures one silent gap and not the
        // length of the whole transfer.
        silent = milliseconds(0);
        if (auto r = sink(std::span<const char>(chunk.data(), *got)); !r)
            return r;
    }
}

// One request with the attempts and waits of a download; `stop` ends the attempts early.
Result<RangedOutcome> request_with_retries(const std::string& link, const HeaderList& headers, uint64_t start,
                                           std::optional<uint64_t> end, const DownloadTiming& t,
                                           const std::atomic<bool>* stop = nullptr) {
    // A placeholder that is always replaced, because the first attempt runs even when there are no
    // waits.
    Result<RangedOutcome> last = fail("");
    // One attempt more than there are waits: the four default waits allow five attempts with 4
    // seconds of pauses between them. Only opening the response is retried here; a body that
    // breaks later is the caller's concern.
    for (size_t attempt = 0; attempt <= t.waits.size(); ++attempt) {
        if (attempt > 0) {
            if (stop && stop->load())
                break;
            nap(t, t.waits[attempt - 1]);
        }
        last = net_get_from(link, headers, start, end);
        // A song with nothing at offset 0 is an error and is tried again. At a later offset the
        // same answer is a valid result, which the chunk loop in download_into reads as the end of
        // the song.
        if (last && std::holds_alternative<PastEnd>(*last) && start == 0)
            last = fail(past_end_text);
        if (last)
            return last;
    }
    return last;
}

// State shared by the workers of one download. The piece list and total are set before the threads
// start and only read afterwards. bytes_done starts at piece_size because the first piece is
// already in the file by then.
struct PieceJob {
    std::vector<PieceSpan> pieces;
    std::atomic<size_t> next_index{0};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> bytes_done{piece_size};
    uint64_t total = 0;
    std::mutex error_mutex; // guards first_error
    std::optional<std::string> first_error;
};

// One piece: request and whole body, checked for its exact length, with the download's attempts.
Result<std::string> fetch_piece(const std::string& link, const HeaderList& headers, const PieceSpan& span,
                                const DownloadTiming& t, const std::atomic<bool>& stop) {
    // Both ends of a span are included, so 0 to 1048575 is 1048576 bytes.
    const uint64_t length = span.end - span.start + 1;
    std::string error;
    for (size_t attempt = 0; attempt <= t.waits.size(); ++attempt) {
        if (attempt > 0) {
            if (stop.load())
                break;
            nap(t, t.waits[attempt - 1]);
        }
        auto body = opened_or_fail(net_get_from(link, headers, span.start, span.end));
        if (!body) {
            error = body.error();
            continue;
        }
        // Fresh for each attempt, so bytes of a broken body never mix with those of the next. The
        // piece reaches the file only after its length has been checked.
        std::string bytes;
        bytes.reserve(length);
        auto read = read_body(body->body, t, [&](std::span<const char> part) -> Result<void> {
            if (bytes.size() + part.size() > length + 1)
                return fail(download_short_piece_text);
            bytes.append(part.data(), part.size());
            return {};
        });
        if (!read) {
            error = read.error();
            continue;
        }
        if (bytes.size() != length) {
            error = download_short_piece_text;
            continue;
        }
        return bytes;
    }
    return fail(error);
}

void download_worker(PieceJob& job, const std::string& link, const HeaderList& headers, OutFile& file,
                     const DownloadProgressFn& progress, const DownloadTiming& t) {
    for (;;) {
        if (job.stop.load())
            return;
        // The atomic increment gives each piece to exactly one worker. The index may run past the
        // end of the list, which is how a worker learns that nothing is left.
        const size_t index = job.next_index.fetch_add(1);
        if (index >= job.pieces.size())
            return;
        const PieceSpan& span = job.pieces[index];
        Result<void> outcome;
        auto bytes = fetch_piece(link, headers, span, t, job.stop);
        if (!bytes)
            outcome = fail(bytes.error());
        else
            outcome = file.write_at(bytes->data(), bytes->size(), span.start);
        if (!outcome) {
            // Set before the error is recorded, so other workers take no further piece and skip
            // their remaining retries. Only the first error is kept; later ones are often just
            // consequences of the stop.
            job.stop.store(true);
            std::lock_guard lock(job.error_mutex);
            if (!job.first_error)
                job.first_error = outcome.error();
            return;
        }
        // fetch_add returns the old count, so this worker's bytes are added again to get the share
        // including its own piece. Workers report independently, so the calls can arrive out of
        // order.
        const uint64_t done = job.bytes_done.fetch_add(bytes->size()) + bytes->size();
        if (progress)
            progress(static_cast<float>(static_cast<double>(done) /
                                        static_cast<double>(std::max<uint64_t>(job.total, 1))));
    }
}

Result<uint64_t> download_workers(const std::string& link, const HeaderList& headers, uint64_t total,
                                  OutFile& file, const DownloadProgressFn& progress,
                                  const DownloadTiming& t) {
    PieceJob job;
    job.pieces = plan_pieces(total);
    job.total = total;
    {
        // The inner scope matters: leaving it joins every jthread. Only then is it valid to read
        // first_error without the lock, and to let go of the job and arguments the threads hold by
        // reference.
        std::vector<std::jthread> workers;
        const size_t count = std::min(max_download_workers, job.pieces.size());
        for (size_t i = 0; i < count; ++i)
            workers.emplace_back([&] { download_worker(job, link, headers, file, progress, t); });
    }
    if (job.first_error)
        return fail(*job.first_error);
    return job.bytes_done.load();
}

Result<uint64_t> download_into(const std::string& link, const HeaderList& headers,
                               std::optional<uint64_t> announced_size, OutFile& file,
                               const DownloadProgressFn& progress, const DownloadTiming& t) {
    auto first = opened_or_fail(request_with_retries(link, headers, 0, piece_size - 1, t));
    if (!first)
        return fail(first.error());

    // Serves as both the byte count and the next write offset for the sequential parts of the
    // download.
    uint64_t written = 0;
    auto append = [&](std::span<const char> part) -> Result<void> {
        if (auto r = file.write_at(part.data(), part.size(), written); !r)
            return r;
        written += part.size();
        return {};
    };
    if (auto r = read_body(first->body, t, append); !r)
        return fail(r.error());

    // The length the server gives now wins over the one announced earlier.
    std::optional<uint64_t> total = first->total ? first->total : announced_size;
    if (!first->partial) {
        // The server sent the whole file.
    } else if (total) {
        if (written < *total) {
            // The workers count on from piece_size, so the sum is right only if exactly that much
            // has been written. A shorter first piece would leave a hole in the file.
            if (written != piece_size)
                return fail(download_short_piece_text);
            auto done = download_workers(link, headers, *total, file, progress, t);
            if (!done)
                return done;
            written = *done;
        }
    } else {
        // With no known length, chunks are requested one after another until the song ends. After
        // a first piece of 1048576 bytes the next range is 1048576 to 5242879.
        for (;;) {
            auto chunk = request_with_retries(link, headers, written, written + download_chunk - 1, t);
            if (!chunk)
                return fail(chunk.error());
            if (std::holds_alternative<PastEnd>(*chunk))
                break;
            auto& body = std::get<RangedBody>(*chunk);
            const uint64_t before = written;
            if (auto r = read_body(body.body, t, append); !r)
                return fail(r.error());
            if (body.total) {
                total = body.total;
                if (progress)
                    progress(static_cast<float>(static_cast<double>(written) /
                                                static_cast<double>(std::max<uint64_t>(*body.total, 1))));
                if (written >= *body.total)
                    break;
            }
            // Less than was asked for is taken as the end of the song. If a total has become known
            // by then, the check below still turns a short song into a failure.
            if (written - before < download_chunk)
                break;
        }
    }
    if (total && written < *total)
        return fail(download_ended_early_text);
    return written;
}

// Separates downloads within this process; the process id in the name separates processes.
std::atomic<uint64_t> temp_counter{0};

// Cuts a text to at most `bytes` bytes on a character boundary, then drops white space and dots
// left hanging at the cut.
std::string cut_bytes(std::string text, size_t bytes) {
    if (text.size() <= bytes)
        return text;
    // text[keep] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
    // lies inside a character, so it moves back. Cutting "aé" (3 bytes) to 2 leaves "a".
    size_t keep = bytes;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
        --keep;
    text.resize(keep);
    while (!text.empty() && (text.back() == ' ' || text.back() == '.' || text.back() == '\t'))
        text.pop_back();
    return text;
}

std::string ascii_alnum(std::string_view text, size_t limit) {
    std::string out;
    for (char c : text) {
        if (out.size() >= limit)
            break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += c;
    }
    return out;
}

} // namespace

Result<uint64_t> download_song_file(const std::string& link, const HeaderList& headers,
                                    std::optional<uint64_t> announced_size, const std::filesystem::path& dest,
                                    const DownloadProgressFn& progress, const DownloadTiming& timing) {
    OutFile file;
    if (auto r = file.create(dest); !r)
        return fail(r.error());
    auto written = download_into(link, headers, announced_size, file, progress, timing);
    if (written) {
        // A failed flush or close counts as a failed download, so the file is deleted below like
        // any other incomplete one.
        if (auto r = file.sync_and_close(); !r)
            written = fail(r.error());
    }
    if (!written) {
        file.close();
        remove_file(dest);
    }
    return written;
}

Result<uint64_t> download_song_to(const std::string& link, const HeaderList& headers,
                                  std::optional<uint64_t> announced_size,
                                  const std::filesystem::path& final_path, const DownloadProgressFn& progress,
                                  const DownloadTiming& timing) {
    std::error_code ec;
    if (final_path.has_parent_path()) {
        std::filesystem::create_directories(final_path.parent_path(), ec);
        if (ec)
            return fail(fmt::format("Couldn't save the song ({})", ec.message()));
    }
    // A name of this download alone, so two downloads of one song never share a temporary file.
    auto temp = final_path;
    // The suffix goes after the full name in the same folder, which keeps the rename within one
    // file system. download_part_pid parses this exact form, so both must change together.
    temp += fmt::format(".{}-{}.part", ::getpid(), temp_counter.fetch_add(1));
    auto written = download_song_file(link, headers, announced_size, temp, progress, timing);
    if (!written)
        return written;
    if (*written == 0) {
        remove_file(temp);
        return fail(download_empty_text);
    }
    if (!rename_file(temp, final_path)) {
        // Read before remove_file can change it. EIO stands in when no error number was set.
        int err = errno;
        remove_file(temp);
        return fail(save_error(err ? err : EIO));
    }
    sync_folder(final_path.has_parent_path() ? final_path.parent_path() : std::filesystem::path("."));
    return written;
}

// Works from the end of the name, as the song name may itself contain dots: "a.m4a.123-4.part"
// loses its suffix, the last dot leaves "123-4", and the result is 123.
std::optional<pid_t> download_part_pid(std::string_view name) {
    constexpr std::string_view suffix = ".part";
    if (!name.ends_with(suffix))
        return std::nullopt;
    name.remove_suffix(suffix.size());
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    const std::string_view tag = name.substr(dot + 1); // "{pid}-{n}"
    const size_t dash = tag.find('-');
    auto digits = [](std::string_view t) {
        // Nineteen digits always fit in 64 bits, so the conversion below cannot overflow and
        // throw.
        return !t.empty() && t.size() <= 19 &&
               std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !digits(tag.substr(0, dash)) || !digits(tag.substr(dash + 1)))
        return std::nullopt;
    const uint64_t pid = std::stoull(std::string(tag.substr(0, dash)));
    // Zero and negative ids address process groups in kill, so neither may get through to
    // is_live_instance.
    if (pid == 0 || pid > static_cast<uint64_t>(std::numeric_limits<pid_t>::max()))
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool is_live_instance(pid_t pid) {
    if (pid == ::getpid())
        return true;
    // Signal 0 sends nothing and only tests whether the process exists. EPERM means it exists but
    // belongs to another user.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // A live id may have been reused by another program since the download was killed.
    std::error_code a, b;
    const auto theirs = std::filesystem::read_symlink(fmt::format("/proc/{}/exe", pid), a);
    const auto ours = std::filesystem::read_symlink("/proc/self/exe", b);
    return !a && !b && theirs == ours;
}

size_t remove_stale_download_parts(const std::filesystem::path& folder,
                                   const std::function<bool(pid_t)>& live) {
    size_t removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // A folder that cannot be opened sets ec and the loop does not run, giving 0. An error while
    // moving on ends the scan with the count so far.
    for (; !ec && it != end; it.increment(ec)) {
        const auto pid = download_part_pid(it->path().filename().native());
        if (!pid)
            continue;
        std::error_code sc;
        // symlink_status does not follow links, so a symbolic link with a part name is left alone.
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(it->path(), sc)))
            continue;
        if (live ? live(*pid) : is_live_instance(*pid))
            continue;
        if (remove_file(it->path()))
            ++removed;
    }
    return removed;
}

std::string file_name_part(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        bool bad = false;
        char32_t c = unicode_detail::decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                            pos, bad);
        // Invalid UTF-8, control characters (NUL among them) and reserved punctuation each become
        // "_". With trailing dots dropped below, "AC/DC..." becomes "AC_DC".
        const bool forbidden = bad || c < 32 || (c >= 127 && c <= 159) || c == U'"' || c == U'*' ||
                               c == U'/' || c == U':' || c == U'<' || c == U'>' || c == U'?' || c == U'\\' ||
                               c == U'|';
        if (forbidden)
            cleaned += '_';
        else
            append_utf8(cleaned, c);
    }
    std::string_view trimmed = trim_white_space(cleaned);
    while (!trimmed.empty() && trimmed.back() == '.')
        trimmed.remove_suffix(1);
    std::string out;
    size_t chars = 0;
    pos = 0;
    // Counts characters, not bytes, so the result can be well over 80 bytes long;
    // download_file_name applies the byte limit.
    while (pos < trimmed.size() && chars < 80) {
        size_t from = pos;
        next_char(trimmed, pos);
        out.append(trimmed.substr(from, pos - from));
        ++chars;
    }
    return out;
}

std::string download_file_name(const Track& song, std::string_view extension) {
    // Ids are short in practice; the bound only keeps a strange one from taking the whole name.
    const std::string id = ascii_alnum(song.id, 96);
    const std::string ext = ascii_alnum(extension, 16);
    std::string artist = file_name_part(song.artist.name);
    std::string title = file_name_part(song.title);

    const size_t fixed = 3 + 2 + id.size() + 2 + ext.size(); // " - ", " [", "].", id, extension
    // Cannot go below zero: id and extension are bounded at 96 and 16, so fixed is at most 119 and
    // at least 111 bytes remain.
    const size_t room = max_download_name_bytes - fixed;
    if (artist.size() + title.size() > room) {
        // The title gives way first; a very long artist name keeps at most half of the room.
        const size_t artist_keep =
            std::min(artist.size(), std::max(room / 2, room - std::min(room, title.size())));
        artist = cut_bytes(std::move(artist), artist_keep);
        title = cut_bytes(std::move(title), room - artist.size());
    }
    std::string name = fmt::format("{} - {} [{}].{}", artist, title, id, ext);
    // A leading dot would hide the file.
    if (!name.empty() && name.front() == '.')
        name.front() = '_';
    return name;
}

} // namespace vorna
