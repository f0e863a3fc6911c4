/*
 * Gathers what a diagnostics page shows: whether four web services answer, which tool versions are
 * installed, how much disk space each kind of data takes, and a plain-text report of it all. The
 * slow work runs in jobs handed to a launcher; each job sends its result through a channel and
 * asks for a repaint. The poll functions then move waiting results into DiagnosticsState without
 * blocking, so jobs never touch that state themselves. A filled receiver slot means a run is under
 * way: the start functions do nothing while it is set, and polling empties it when the run is
 * over.
 */
#include "services/diag.h"

#include <algorithm>
#include <chrono>
#include <sys/utsname.h>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/paths.h"
#include "base/perf.h"
#include "base/problems.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "base/version.h"
#include "net/net.h"
#include "online/deezer/deezer_request.h"
#include "online/lyrics/lyrics.h"
#include "online/youtube/youtube.h"
#include "online/ytdlp/ytdlp_run.h"
#include "online/ytdlp/ytdlp_tools.h"
#include "platform/child_process.h"
#include "services/crash.h"
#include "services/json_walk.h"
#include "services/update.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

// 2 MiB (2 × 1,048,576 bytes), the limit given to the read of one probe's answer.
constexpr size_t probe_body_limit = 2u << 20;
// The limit handed to run_ytdlp for a version query, used for both tools.
constexpr uint64_t tool_run_seconds = 30;

// Returns a view into the caller's text, so that text must outlive the result. Blank or empty
// input gives an empty view.
std::string_view trim(std::string_view s) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

// The thread is detached, so nobody can join it and a body must own or share everything it uses. A
// thread the system refuses comes back as false rather than as an exception, which lets the caller
// settle its own state.
DiagJobLauncher detached_diag_jobs() {
    return [](std::string label, std::function<void()> body) {
        try {
            spawn_thread(std::move(label), std::move(body)).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
}

// The position in this array is the probe's identity: judge_probe picks its rule by it, results
// carry it back, and the text report pairs names with checks by it. Reordering or inserting an
// entry means changing judge_probe too.
std::array<ServiceProbe, 4> service_probes() {
    return {{
        {"Deezer (music info)", fmt::format("{}/chart/0/tracks?limit=1", deezer_api_base)},
        {"YouTube (audio)", fmt::format("{}/generate_204", youtube_web_origin)},
        {"LRCLIB (lyrics)", fmt::format("{}/search?q=hello", lrclib_base)},
        {"GitHub (updates)", release_api_url()},
    }};
}

// Decides from the body alone whether the service gave the kind of answer the program can use.
// Index 1 asks for a page that has no content, so there a completed reply is enough and the body
// is not parsed.
ServiceCheck judge_probe(size_t index, std::string_view body) {
    if (index == 1)
        return check::Working{};
    // Walked, not built into a tree: a probe's answer may be megabytes. A member named twice counts
    // as the last one, as the tree has it.
    using Kind = JsonValue::Kind;
    Kind top = Kind::Null;
    bool data_list = false; // Deezer's songs: a list under "data"
    size_t data_songs = 0;
    std::optional<std::string> tag;
    // The walk reports each value with its path, down to two steps. For {"data":[{},{}]} it sees
    // the top object, then "data", which sets data_list and zeroes the count, then two elements,
    // which leave data_songs at 2.
    auto enter = [&](std::span<const JsonStep> path, const JsonValue& v) {
        if (path.empty()) {
            top = v.kind;
        } else if (path.size() == 1 && path[0].is("data")) {
            // Starting again here is what makes a repeated "data" replace the earlier one, count
            // included.
            data_list = v.is(Kind::Array);
            data_songs = 0;
        } else if (path.size() == 2 && path[0].is("data") && path[1].element) {
            // Counts list elements only; members of an object under "data" have no element step
            // and are passed over.
            ++data_songs;
        } else if (path.size() == 1 && path[0].is("tag_name")) {
            // A later "tag_name" that is not a string clears an earlier good one, in keeping with
            // the last-member rule.
            tag = v.is(Kind::String) ? std::optional<std::string>(v.text) : std::nullopt;
        }
    };
    if (!walk_json(body, 2, enter))
        return check::Failed{std::string(tr("It answered, but not with what Vorna expects"))};
    switch (index) {
    case 0:
        if (data_list && data_songs > 0)
            return check::Working{};
        return check::Failed{std::string(tr("It answered, but with no songs"))};
    case 2:
        if (top == Kind::Array)
            return check::Working{};
        return check::Failed{std::string(tr("It answered, but not with lyrics"))};
    default:
        // The 0 is a placeholder: probe_service fills in the measured time afterwards.
        if (tag)
            return check::Working{fmt::format("{} {}", tr("Newest release:"), *tag), 0};
        return check::Failed{std::string(tr("It answered, but without a release"))};
    }
}

// Runs on the job's thread and blocks until the answer is read. Network errors and standard
// exceptions alike become a Failed result, so the job still has something to send and its row
// leaves the running state.
ServiceCheck probe_service(size_t index, const std::string& url) {
    const auto started = std::chrono::steady_clock::now();
    try {
        Request request;
        request.url = url;
        request.drop_headers = {"Accept"}; // the User-Agent is the only header of ours
        auto reply = api_agent().send(request);
        if (!reply)
            return check::Failed{net_error_text(reply.error())};
        auto body = reply->read_all(probe_body_limit);
        if (!body)
            return check::Failed{
                fmt::format("{} ({})", tr("The answer was cut off"), net_error_text(body.error()))};
        ServiceCheck result = judge_probe(index, *body);
        // Only a working result carries a time. It covers sending, reading the whole body and
        // judging it, not just the first response.
        if (auto* working = std::get_if<check::Working>(&result))
            working->ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - started)
                                                    .count());
        return result;
    } catch (const std::exception& e) {
        return check::Failed{e.what()};
    }
}

void start_self_test(DiagnosticsState& state, gui::RepaintHandle repaint, const DiagJobLauncher& launch) {
    if (state.self_test)
        return;
    auto [sender, receiver] = make_channel<SelfTestResult>();
    // Must come before the launches, because a refused launch writes its failure straight into its
    // own entry below.
    state.checks.assign(4, check::Running{});
    const auto probes = service_probes();
    for (size_t i = 0; i < probes.size(); ++i) {
        // Each job holds its own copy of the sender, URL and repaint handle, since it may outlive
        // this call. The result is sent before the repaint is requested, so the frame that follows
        // can find it.
        auto body = [sender = sender, i, url = probes[i].url, repaint]() {
            (void)sender.send(SelfTestResult{i, probe_service(i, url)});
            repaint.request_repaint();
        };
        // A probe whose thread was refused fails at once instead of staying "Checking…".
        if (!launch("self-test", std::move(body)))
            state.checks[i] = check::Failed{std::string(tr("Couldn't start the check."))};
    }
    // From here the test counts as running. The local sender goes away on return, leaving only the
    // jobs' copies, so the channel closes when the last job is gone. If every launch was refused
    // it is closed already, and the next poll clears the slot.
    state.self_test = std::move(receiver);
}

// Takes every result waiting now, so several probes that finish between two frames show together.
// With nothing waiting but jobs still alive, it returns and keeps the receiver for a later call.
void poll_self_test(DiagnosticsState& state) {
    if (!state.self_test)
        return;
    for (;;) {
        SelfTestResult result;
        const RecvStatus status = state.self_test->try_recv(result);
        if (status == RecvStatus::Value) {
            // The index comes from the message, so it is checked against the current list before
            // use.
            if (result.index < state.checks.size())
                state.checks[result.index] = std::move(result.state);
            continue;
        }
        if (status == RecvStatus::Disconnected)
            state.self_test.reset();
        return;
    }
}

std::string service_check_text(const ServiceCheck& c) {
    if (std::holds_alternative<check::Running>(c))
        return std::string(tr("Checking…"));
    if (const auto* failed = std::get_if<check::Failed>(&c))
        return failed->reason;
    const auto& working = std::get<check::Working>(c);
    // From one second up the time is shown in seconds with one decimal: 999 gives "999 ms", 1500
    // gives "1.5 s".
    const std::string timing = working.ms >= 1000
                                   ? fmt::format("{:.1f} s", static_cast<double>(working.ms) / 1000.0)
                                   : fmt::format("{} ms", working.ms);
    if (working.detail.empty())
        return fmt::format("{} ({})", tr("Working"), timing);
    return fmt::format("{} ({}) · {}", tr("Working"), timing, working.detail);
}

ScanTools default_scan_tools() {
    const ToolPaths paths = tool_paths();
    ScanTools tools;
    tools.ytdlp = paths.ytdlp;
    tools.deno = paths.deno;
    // Never waits: none means the tools are in use elsewhere. On success the caller receives the
    // unlock function and owes one call to it.
    tools.try_lock = []() -> std::optional<std::function<void()>> {
        if (!tools_lock().try_lock())
            return std::nullopt;
        return std::function<void()>([] { tools_lock().unlock(); });
    };
    return tools;
}

// Asks the program itself for its version, so it blocks while the child runs. A missing file, a
// failed start and a failed run each give a message in place of a version. With prefix "deno ",
// the output "deno 1.2.3\nmore" becomes "1.2.3".
std::string tool_status_text(const fs::path& program, std::string_view prefix) {
    std::error_code ec;
    if (!fs::is_regular_file(program, ec))
        return std::string(tr("Not installed yet (downloaded the first time you play a song)"));
    auto child = spawn_hidden_process(program, {"--version"}, ChildInput::None);
    if (!child)
        return fmt::format("{} ({})", tr("Installed, but it doesn't start"), child.error());
    auto output = run_ytdlp(std::move(*child), tool_run_seconds);
    if (!output)
        return fmt::format("{} ({})", tr("Installed, but it doesn't start"), output.error());
    std::string_view line = *output;
    if (const size_t lf = line.find('\n'); lf != std::string_view::npos)
        line = line.substr(0, lf);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    line = trim(line);
    // The empty check is needed to end the loop: every text starts with an empty prefix, and
    // removing zero characters would repeat forever.
    while (!prefix.empty() && line.starts_with(prefix))
        line.remove_prefix(prefix.size());
    return to_valid_utf8(line);
}

// Builds, for example, "Example OS 5 (kernel 6.1.0), x86_64" from the os-release file and uname.
// An unreadable file or one without a name gives "Linux" as the name; if uname fails, the name is
// dropped and the line is "linux, unknown".
std::string system_line(const fs::path& os_release) {
    struct utsname u {};
    const bool have_uname = ::uname(&u) == 0;
    const std::string machine = have_uname ? u.machine : "unknown";
    std::string pretty;
    if (auto text = read_data_file(os_release, 64 * 1024)) {
        size_t at = 0;
        while (at < text->size()) {
            // The final line may lack a line feed; its end is then the end of the text, and the
            // step past it stops the loop.
            size_t end = text->find('\n', at);
            if (end == std::string::npos)
                end = text->size();
            std::string_view line(text->data() + at, end - at);
            if (line.starts_with("PRETTY_NAME=")) {
                std::string_view v = trim(line.substr(12));
                // The length check keeps a lone quote from matching itself as both opening and
                // closing quote. Only one matching pair is removed, and escapes inside are left as
                // they are.
                if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                    v = v.substr(1, v.size() - 2);
                pretty = to_valid_utf8(v);
            }
            at = end + 1;
        }
    }
    if (!have_uname)
        return fmt::format("{}, {}", "linux", machine);
    if (pretty.empty())
        pretty = "Linux";
    return fmt::format("{} (kernel {}), {}", pretty, u.release, machine);
}

// Walks whole folders and starts child processes, so it belongs on a job's thread, not on a frame.
StorageReport scan_storage(const fs::path& downloads, const ScanTools& tools) {
    StorageReport report;
    // One hold of the lock covers both version queries. An empty try_lock function is treated like
    // a busy lock, so the tools are then not run at all.
    if (auto release = tools.try_lock ? tools.try_lock() : std::nullopt) {
        report.ytdlp = tool_status_text(tools.ytdlp, "");
        report.deno = tool_status_text(tools.deno, "deno ");
        (*release)();
    } else {
        report.ytdlp = report.deno = std::string(tr("Being set up or updated right now"));
    }
    const fs::path data = data_dir();
    const fs::path cache = data / "cache";
    const fs::path tools_folder = tools_dir();
    const uint64_t audio = folder_size(cache / "audio");
    const uint64_t art = folder_size(cache / "art");
    const uint64_t lyrics = folder_size(cache / "lyrics");
    const uint64_t whole_cache = folder_size(cache);
    const uint64_t tools_cache = folder_size(tools_folder / "cache");
    const uint64_t tools_all = folder_size(tools_folder);
    const uint64_t parts = audio + art + lyrics;
    // Anything but a regular file counts as 0, symbolic links included, as they are not followed.
    // The error check after file_size matters because a failed call returns the largest possible
    // number, which would spoil the sum.
    auto file_length = [](const std::optional<fs::path>& p) -> uint64_t {
        if (!p)
            return 0;
        std::error_code ec;
        const auto status = fs::symlink_status(*p, ec);
        if (ec || !fs::is_regular_file(status))
            return 0;
        const auto n = fs::file_size(*p, ec);
        return ec ? 0 : n;
    };
    const uint64_t library = file_length(ui_state_path()) + file_length(data / "library.ron") +
                             file_length(data / "window.json") + file_length(data / "account.json");
    // Groups are made not to overlap. With a cache of 100, of which audio, art and lyrics take 85,
    // and a tools cache of 10, "Other cache" is 15 + 10 = 25, and those 10 are taken off the
    // tools' own group. The comparisons guard unsigned subtraction: folders are measured one after
    // another and may change in between, and a negative difference would wrap to a huge size.
    report.groups = {
        {"Downloaded songs", folder_size(downloads)},
        {"Played songs kept", audio},
        {"Album art cache", art},
        {"Lyrics cache", lyrics},
        {"Other cache", (whole_cache > parts ? whole_cache - parts : 0) + tools_cache},
        {"yt-dlp and Deno", tools_all > tools_cache ? tools_all - tools_cache : 0},
        {"Library and settings", library},
        {"Backups", folder_size(data / "backups")},
        {"Crash reports", folder_size(data / "crash-reports")},
    };
    // Largest first; groups of equal size, such as several empty ones, keep the order listed
    // above.
    std::stable_sort(report.groups.begin(), report.groups.end(),
                     [](const StorageGroup& a, const StorageGroup& b) { return a.bytes > b.bytes; });
    report.system = system_line();
    return report;
}

// The job owns the only sender and its own copy of the path. However it ends, the channel closes
// with it, and a scan that threw is seen by the poll as a disconnect.
void start_storage_scan(std::optional<Receiver<StorageReport>>& slot, gui::RepaintHandle repaint,
                        const fs::path& downloads, const DiagJobLauncher& launch, ScanTools tools) {
    if (slot)
        return;
    auto [sender, receiver] = make_channel<StorageReport>();
    auto body = [sender = std::move(sender), downloads, repaint, tools = std::move(tools)]() {
        try {
            (void)sender.send(scan_storage(downloads, tools));
        } catch (const std::exception&) {
            // The page keeps its last report; the closed channel ends the scan.
        }
        repaint.request_repaint();
    };
    if (!launch("storage scan", std::move(body)))
        return; // the refused thread dropped the sender: nothing is running
    // Set only after the launch succeeded, so a refused scan leaves the slot empty and can be
    // started again.
    slot = std::move(receiver);
}

// A scan sends one report, so the first value also ends it. A disconnect without a value clears
// the slot but leaves the earlier report in place.
void poll_storage_scan(DiagnosticsState& state) {
    if (!state.storage_scan)
        return;
    StorageReport report;
    switch (state.storage_scan->try_recv(report)) {
    case RecvStatus::Value:
        state.storage = std::move(report);
        state.storage_scan.reset();
        break;
    case RecvStatus::Disconnected:
        state.storage_scan.reset();
        break;
    default:
        break;
    }
}

// Can be called at any moment, also before a scan or test has run. Without a scan the system and
// tool lines are blank and no groups are listed; without a test that section is left out.
std::string diagnostics_report_text(const DiagnosticsState& state) {
    std::string out = "Vorna diagnostics\n\n";
    const StorageReport empty;
    const StorageReport& storage = state.storage ? *state.storage : empty;
    const char* mode = "Normal";
    if (perf_mode() == Mode::Gaming)
        mode = "Gaming";
    else if (perf_mode() == Mode::UltraLow)
        mode = "UltraLow";
    out += fmt::format("Vorna: {}\n", program_version);
    out += fmt::format("System: {}\n", storage.system);
    out += fmt::format("Graphics: {}\n", state.graphics ? *state.graphics : std::string("Unknown"));
    out += fmt::format("Performance mode: {}\n", mode);
    out += fmt::format("yt-dlp: {}\n", storage.ytdlp);
    out += fmt::format("Deno: {}\n", storage.deno);
    out += "\nStorage:\n";
    for (const auto& g : storage.groups)
        out += fmt::format("  {}: {}\n", g.caption, format_bytes(g.bytes));
    if (!state.checks.empty()) {
        out += "\nSelf-test:\n";
        const auto probes = service_probes();
        // Bounded by both lists, as names come from the probes and results from the state, matched
        // by position.
        for (size_t i = 0; i < state.checks.size() && i < probes.size(); ++i) {
            const ServiceCheck& c = state.checks[i];
            const char* tag = std::holds_alternative<check::Running>(c)   ? "…"
                              : std::holds_alternative<check::Working>(c) ? "ok"
                                                                          : "FAILED";
            out += fmt::format("  {} [{}]: {}\n", probes[i].name, tag, service_check_text(c));
        }
    }
    const auto problems = recent_problems();
    out += fmt::format("\nRecent problems ({}):\n", problems.size());
    // Walked from the back, so the last entry of the list is printed first.
    for (auto line = problems.rbegin(); line != problems.rend(); ++line)
        out += fmt::format("  {}\n", *line);
    out += fmt::format("\nCrash reports saved: {}\n", list_crash_reports().size());
    return out;
}

} // namespace vorna
