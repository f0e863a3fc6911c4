// Self-update from the App's side: the automatic checks, "Check now", "Update now" and the
// problem report's result.
#include <fmt/format.h>

#include "app/app.h"
#include "base/perf.h"
#include "base/tr.h"

namespace vorna {

namespace {

constexpr double first_check_after = 4.0;
constexpr double later_check_after = 15.0;
constexpr uint64_t check_interval = 86400;

bool check_can_follow(const UpdateState& state) {
    return std::holds_alternative<update::Idle>(state) || std::holds_alternative<update::UpToDate>(state) ||
           std::holds_alternative<update::Failed>(state);
}

} // namespace

void App::update_step(gui::Ctx& ctx) {
    if (!options_.update_checks)
        return;
    Settings& settings = saved.settings;
    const UpdateCheckTimes times{ctx.time(), unix_now(), perf_paused(perf::lookups)};
    if (update_check_due(update, settings.check_updates, first_update_check_done, settings.update_checked_at,
                         times)) {
        start_update_check(ctx);
        return;
    }
    if (!settings.check_updates || update.rx)
        return;
    // An idle window draws no frames, so it wakes itself when the next check falls due.
    if (!first_update_check_done) {
        if (std::holds_alternative<update::Idle>(update.state) && times.ui_clock <= first_check_after)
            ctx.request_repaint_after(first_check_after - times.ui_clock + 0.01);
    } else if (check_can_follow(update.state) && !times.lookups_paused) {
        const uint64_t passed =
            times.unix_now >= settings.update_checked_at ? times.unix_now - settings.update_checked_at : 0;
        double wait = passed >= check_interval ? 0.0 : static_cast<double>(check_interval - passed);
        wait = std::max(wait, later_check_after - times.ui_clock);
        ctx.request_repaint_after(std::max(wait, 0.0) + 0.01);
    }
}

void App::start_update_check(gui::Ctx& ctx) {
    vorna::start_update_check(update, ctx.repaint(),
                              [this](std::string label, std::function<void()> body) {
                                  return start_job(std::move(label), std::move(body));
                              });
}

void App::start_update_install(gui::Ctx& ctx) {
    const ReleaseInfo* release = nullptr;
    if (const auto* available = std::get_if<update::Available>(&update.state))
        release = &available->release;
    else if (const auto* failed = std::get_if<update::DownloadFailed>(&update.state))
        release = &failed->release;
    if (!release)
        return;
    const std::optional<std::filesystem::path> program =
        options_.program_path ? options_.program_path() : running_program();
    if (!release->signature || !installed_copy(program)) {
        // A copy the installer did not put there (a package, an unpacked folder) updates by hand.
        ctx.open_url(safe_release_page(*release));
        toast(std::string(release->signature ? tr("Download the installer from the release page")
                                             : tr("This update isn't signed, so download it from the release page")),
              ctx);
        return;
    }
    auto start = begin_update_install(update);
    if (!start)
        return;
    const DownloadChecks checks = options_.download_checks ? *options_.download_checks : DownloadChecks{};
    const gui::RepaintHandle repaint = ctx.repaint();
    auto body = [start = std::move(*start), repaint, checks]() mutable {
        download_update(start.release, start.progress, std::move(start.sender), repaint, checks);
    };
    ReleaseInfo kept = *release;
    if (!start_job("update download", std::move(body))) {
        update.rx.reset();
        update.state = update::DownloadFailed{std::move(kept), "Download interrupted (no thread could be started)"};
    }
}

void App::start_problem_report(bool is_problem, std::string_view message, std::string_view details,
                               gui::Ctx& ctx) {
    // A newer report replaces the one in flight; that one's result is no longer shown.
    report_rx = send_report(is_problem, message, details);
    // The crash notice closes silently: only its result is told.
    if (is_problem)
        toast(std::string(tr("Sending your report…")), ctx);
}

void App::poll_problem_report(gui::Ctx& ctx) {
    if (!report_rx)
        return;
    ReportResult result;
    switch (report_rx->try_recv(result)) {
    case RecvStatus::Value:
        report_rx.reset();
        if (result)
            toast(std::string(tr("Report sent. Thank you!")), ctx);
        else
            toast(fmt::format("{} {}", tr("Couldn't send the report:"), result.error()), ctx);
        break;
    case RecvStatus::Disconnected:
        // The sender ended without a word: say so instead of waiting for good.
        report_rx.reset();
        toast(fmt::format("{} {}", tr("Couldn't send the report:"),
                          "The report couldn't be sent right now. Please try again later."),
              ctx);
        break;
    case RecvStatus::Empty:
    case RecvStatus::Timeout:
        break;
    }
}

} // namespace vorna
