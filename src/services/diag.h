#pragma once
// The diagnostics page's data: the four service checks ("Run self-test"), the storage scan with the
// tool and system lines, and the copyable diagnostics report. Jobs send their results over channels;
// the UI thread polls them while the page is drawn.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "gui/repaint.h"

namespace vorna {

// Starts one background job under a label; false when the system refused a thread.
using DiagJobLauncher = std::function<bool(std::string label, std::function<void()> body)>;
// A detached thread.
DiagJobLauncher detached_diag_jobs();

namespace check {
struct Running {};
struct Working {
    std::string detail;
    uint64_t ms = 0;
};
struct Failed {
    std::string reason;
};
} // namespace check
using ServiceCheck = std::variant<check::Running, check::Working, check::Failed>;

struct SelfTestResult {
    size_t index = 0;
    ServiceCheck state;
};

// The probed services in their fixed order (English names; the page shows them through tr).
struct ServiceProbe {
    const char* name;
    std::string url;
};
std::array<ServiceProbe, 4> service_probes();

struct StorageGroup {
    std::string caption; // English; the page translates it
    uint64_t bytes = 0;
};

struct StorageReport {
    std::string system;
    std::string ytdlp;
    std::string deno;
    std::vector<StorageGroup> groups; // nine, largest first
};

// App.diagnostics: touched only on the UI thread.
struct DiagnosticsState {
    std::optional<Receiver<StorageReport>> storage_scan;
    std::optional<Receiver<SelfTestResult>> self_test;
    std::vector<ServiceCheck> checks; // empty before the first run, then four in table order
    std::optional<StorageReport> storage;
    std::optional<std::string> graphics; // the adapter line of the first frame
};

// Service checks.
void start_self_test(DiagnosticsState& state, gui::RepaintHandle repaint,
                     const DiagJobLauncher& launch = detached_diag_jobs());
// The probe itself (index into service_probes, or any address in tests).
ServiceCheck probe_service(size_t index, const std::string& url);
// How a probe's reply body is judged.
ServiceCheck judge_probe(size_t index, std::string_view body);
void poll_self_test(DiagnosticsState& state);
std::string service_check_text(const ServiceCheck& check);

// Storage scan.
struct ScanTools {
    std::filesystem::path ytdlp;
    std::filesystem::path deno;
    // Tries the tools lock without waiting; the returned release is called when done. None when busy.
    std::function<std::optional<std::function<void()>>()> try_lock;
};
ScanTools default_scan_tools();
void start_storage_scan(std::optional<Receiver<StorageReport>>& slot, gui::RepaintHandle repaint,
                        const std::filesystem::path& downloads, const DiagJobLauncher& launch = detached_diag_jobs(),
                        ScanTools tools = default_scan_tools());
StorageReport scan_storage(const std::filesystem::path& downloads, const ScanTools& tools);
void poll_storage_scan(DiagnosticsState& state);
std::string tool_status_text(const std::filesystem::path& program, std::string_view prefix);

// "Debian GNU/Linux 12 (kernel 6.1.0), x86_64": from os-release's PRETTY_NAME and uname.
std::string system_line(const std::filesystem::path& os_release = "/etc/os-release");

// The copyable report (English, one line feed after every line).
std::string diagnostics_report_text(const DiagnosticsState& state);

} // namespace vorna
