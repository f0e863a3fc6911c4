// VORNA_DEBUG_CAPTURE: window captures for tests and for looking at what the program drew.
//
// A PNG path: one capture of the main window once it has drawn five frames, the start-up intro is
// over and the page has settled. A folder (an existing one, or a path ending in "/"): a PNG each
// time the page, the setup step or the topmost dialog changes and the window has settled again,
// for as long as the program runs. Settled: the page's data is not loading, no picture is on its
// way, no font bake is pending and nothing changed for half a second; after 15 s the window is captured as it is.
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "app/app.h"
#include "ui/capture.h"
#include "base/fileops.h"
#include "base/paths.h"
#include "gui/fonts.h"
#include "gui/loaders.h"
#include "base/picture.h"
#include "gui/runner.h"
#include "painter/painter.h"
#include "ui/dialogs/host.h"

namespace vorna {

namespace {

namespace fs = std::filesystem;

constexpr double settle_secs = 0.5;
constexpr double longest_wait_secs = 15;
constexpr painter::CaptureItem debug_capture_item = 0x766f726e61000000; // "vorna" and a count

struct DebugCapture {
    std::string setting;            // the variable's text this state was made from
    std::optional<fs::path> target;
    bool folder = false;
    bool done = false;              // a single capture was written
    std::string moment;             // what the window shows: page, setup step, dialog
    std::optional<double> since;    // when the moment began (UI clock)
    std::optional<double> calm_since; // when the window last became settled
    bool asked = false;             // a screenshot of this moment was asked for
    uint64_t count = 0;             // captures asked for so far
    std::map<painter::CaptureItem, fs::path> waiting; // screenshots asked for, by item

    explicit DebugCapture(std::string value) : setting(std::move(value)) {
        if (setting.empty())
            return;
        std::error_code ec;
        folder = setting.back() == '/' || fs::is_directory(setting, ec);
        target = fs::path(setting);
        if (folder)
            fs::create_directories(*target, ec);
    }
};
// Made again when the variable changes (tests set it for one window run).
DebugCapture& debug_capture() {
    static DebugCapture c{""}; // UI thread only
    std::string now = env_var("VORNA_DEBUG_CAPTURE").value_or("");
    if (now != c.setting)
        c = DebugCapture(std::move(now));
    return c;
}

// A file-name part of any text: letters and digits kept, runs of anything else one "-".
std::string name_part(std::string_view text) {
    std::string out;
    for (char ch : text) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (plain)
            out += ch;
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    return out.substr(0, 60);
}

void write_png(const fs::path& path, const painter::ScreenshotEvent& shot) {
    Pixels pixels{shot.image->width, shot.image->height, 4, shot.image->rgba};
    auto png = encode_png(pixels);
    if (!png || !write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())))
        std::fputs(fmt::format("capture: couldn't write {}\n", path.string()).c_str(), stderr);
}

} // namespace

std::string debug_capture_moment(const App& app) {
    std::string m = "page " + page_debug_text(app.page);
    if (app.setup)
        m += fmt::format(" setup {}", app.setup->step);
    if (const std::string dialog = ui::topmost_dialog_name(app); !dialog.empty())
        m += " dialog " + dialog;
    return m;
}

bool debug_capture_settled(const App& app, gui::Ctx& ctx) {
    if (app.intro.has_value())
        return false;
    if (page_cache_key(app.page, app.chart_genre)) {
        const PageEntry* entry = app.current_page_entry();
        if (!entry || entry->loading())
            return false;
    }
    if (app.page.kind == Page::Kind::LocalFiles && app.local_scanning && app.local_tracks.empty())
        return false;
    // Text is captured at its own size, not the nearest one drawing while a bake runs.
    return !ctx.loaders().has_pending() && !ctx.fonts().pending();
}

void debug_capture_frame(App& app, gui::Ctx& ctx) {
    DebugCapture& c = debug_capture();
    if (!c.target)
        return;
    for (const auto& shot : ctx.screenshots()) {
        auto it = c.waiting.find(shot.item);
        if (it == c.waiting.end() || !shot.image)
            continue;
        write_png(it->second, shot);
        c.waiting.erase(it);
        if (!c.folder)
            c.done = true;
    }
    if (c.done)
        return;
    if (ctx.frame() < 5)
        return ctx.request_repaint(); // an idle window draws no frames of its own
    const double t = ctx.time();
    const std::string moment = debug_capture_moment(app);
    if (moment != c.moment || !c.since) {
        c.moment = moment;
        c.since = t;
        c.calm_since.reset();
        c.asked = false;
    }
    if (c.asked) {
        if (!c.waiting.empty())
            ctx.request_repaint();
        return;
    }
    ctx.request_repaint();
    // Over the longest wait only the intro still holds the capture back.
    const bool late = t - *c.since >= longest_wait_secs && !app.intro.has_value();
    if (debug_capture_settled(app, ctx)) {
        if (!c.calm_since)
            c.calm_since = t;
    } else {
        c.calm_since.reset();
    }
    if (!late && !(c.calm_since && t - *c.calm_since >= settle_secs))
        return;
    c.asked = true;
    const painter::CaptureItem item = debug_capture_item + c.count;
    fs::path path = *c.target;
    if (c.folder)
        path /= fmt::format("{:03}-{}.png", c.count, name_part(c.moment));
    ++c.count;
    c.waiting.emplace(item, std::move(path));
    ctx.request_screenshot(item);
}

} // namespace vorna
