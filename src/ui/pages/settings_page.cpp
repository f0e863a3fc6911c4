/*
 * Draws the whole settings page as one column of sections and applies what changed. The controls
 * write straight into app.saved, so the page copies the settings before drawing, compares them
 * afterwards and calls App::apply_settings once with the old values. Every section goes through
 * section(), which skips those out of view and keeps their height. Clearing the caches is only
 * noted while drawing and carried out after the last section. Chooser answers are taken before the
 * copy is made, and the layer that blocks the pointer during a chooser is added after all the
 * content.
 */
#include "ui/pages/settings_page.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/app.h"
#include "base/paths.h"
#include "base/tr.h"
#include "gui/controls.h"
#include "gui/layers.h"
#include "gui/loaders.h"
#include "gui/popup.h"
#include "net/account.h"
#include "services/discord.h"
#include "services/discord_ipc.h"
#include "themes/visuals.h"
#include "ui/pages/seams.h"
#include "ui/pages/settings_backups.h"
#include "ui/pages/settings_equalizer.h"
#include "ui/pages/settings_links.h"
#include "ui/pages/settings_rows.h"
#include "ui/pages/settings_themes.h"
#include "widgets/focus.h"

namespace vorna::pages {

namespace {

// For Discord states that are a problem; the ordinary states use the subtext colour.
constexpr Color warm = Color::rgb(255, 170, 120);

// The key is what Settings::perf_keep stores, so renaming one loses the user's tick for it. The
// label is only shown. Items with gaming set are offered in Gaming Mode, and the ultra-low mode
// offers all of them.
struct PauseItem {
    std::string_view key, label;
    bool gaming;
};
constexpr std::array<PauseItem, 5> pause_items = {{
    {"animations", "Animations and moving backgrounds", true},
    {"preloading", "Loading pages ahead", true},
    {"lookups", "Background lookups (view counts, featured artists)", true},
    {"live_progress", "Smooth progress bar", true},
    {"list_artwork", "Covers in song lists and the song-colored background", false},
}};

// The section a start-up switch asked for: brought to the top of the view once the page has been
// laid out (the scroll area knows its height from the frame before).
void heading_at(gui::Ui& ui, App& app, std::string_view english, bool translate = true) {
    // Taken before the heading adds its space, so that space is scrolled into view as well.
    const ImVec2 before = ui.cursor();
    settings_heading(ui, translate ? tr(english) : english);
    // Compared with the English name, so a start-up switch works in any interface language.
    if (!app.settings_section || *app.settings_section != english)
        return;
    // The first two frames only ask for another one, and the third scrolls. The count lives in the
    // context's memory and goes back to 0 for a later request.
    int& frames = ui.ctx().memory().get_or<int>(gui::make_id(0x73656374u, "settings_section_frames"), 0);
    if (++frames < 3) {
        ui.ctx().request_repaint();
        return;
    }
    // A rectangle taller than any view: the smallest scroll that shows its top puts it at the top.
    gui::scroll_to_rect(ui, ImRect(before, ImVec2(before.x + 1, before.y + 100000.0f)), false, 0);
    // Ends the request, which also lets section() skip sections out of view again.
    app.settings_section.reset();
    frames = 0;
}

std::pair<std::string, Color> discord_line(const std::optional<DiscordState>& st) {
    using K = DiscordState::Kind;
    const LookColors& c = look().colors;
    // A missing state reads the same as one that is still looking. It has to be handled first
    // because the switch below dereferences st.
    if (!st || st->kind == K::Looking || st->kind == K::Stopped)
        return {std::string(tr("Looking for the Discord app\u2026")), c.subtext};
    switch (st->kind) {
    case K::NotRunning:
        return {std::string(tr("Discord isn't open. Open the Discord desktop app; Vorna finds it within 20 seconds. "
                               "Using Legcord or Vesktop? Turn on Rich Presence (arRPC) in its settings. The Discord "
                               "website can't show it.")),
                warm};
    case K::NoAccess:
        return {std::string(
                    tr("Linux wouldn't let Vorna reach Discord. This happens when Discord runs as another "
                       "user, for example started with sudo: open it normally, as yourself.")),
                warm};
    case K::ConnectFailed:
        return {fmt::format("{} {}", tr("Couldn't reach Discord:"), st->text), warm};
    case K::Connected:
        return {std::string(st->showing ? tr("Connected to Discord. Your status shows the song that's playing.")
                                        : tr("Connected to Discord. Your status shows up when a song plays.")),
                c.subtext};
    case K::Failed:
        return {fmt::format("{} {}", tr("Discord didn't accept the status:"), st->text), warm};
    default:
        return {std::string(tr("Looking for the Discord app\u2026")), c.subtext};
    }
}

// Turns the state of the updater into one line of text. Idle gives an empty string, which
// updates_section replaces with "Installed version". std::visit needs a match for each
// alternative, so a new state has to get its text here.
std::string update_status_text(const UpdateState& state) {
    struct V {
        std::string operator()(const update::Idle&) const { return ""; }
        std::string operator()(const update::Checking&) const { return std::string(tr("Checking\u2026")); }
        std::string operator()(const update::UpToDate&) const {
            return std::string(tr("You have the newest version."));
        }
        std::string operator()(const update::Available& a) const {
            return fmt::format("{} {} {}", "Vorna", a.release.version, tr("is available."));
        }
        std::string operator()(const update::Downloading& d) const {
            // There may be no progress value yet, which counts as 0. A value that isn't finite
            // also becomes 0, since clamp would let NaN through; 0.427 reads "43%".
            float p = d.progress ? d.progress->load() : 0.0f;
            if (!std::isfinite(p))
                p = 0;
            return fmt::format("{} {:.0f}%", tr("Downloading\u2026"), std::clamp(p, 0.0f, 1.0f) * 100.0f);
        }
        std::string operator()(const update::Installing&) const { return std::string(tr("Installing\u2026")); }
        std::string operator()(const update::Failed& f) const { return f.error; }
        std::string operator()(const update::DownloadFailed& f) const { return f.error; }
    };
    return std::visit(V{}, state);
}

void account_section(App& app, gui::Ui& ui) {
    // Without an accounts address there is nothing to sign in to, so not even the heading is drawn
    // and the section has no height.
    if (accounts_base_url().empty())
        return;
    heading_at(ui, app, "Account");
    account_rows(ui, app);
}

void themes_section(App& app, gui::Ui& ui) {
    Settings& s = app.saved.settings;
    heading_at(ui, app, "Themes");
    const std::vector<Theme>* themes = settings_links().themes ? &settings_links().themes(app) : nullptr;
    // Static because list is a reference and the empty fallback must outlive this statement. It
    // stands in when the table has no themes entry.
    static const std::vector<Theme> none;
    const std::vector<Theme>& list = themes ? *themes : none;
    const Theme* cur = current_theme(list, s.theme);
    const std::string cur_name = cur ? cur->name : std::string();
    // A scheme belongs to its theme, so picking another theme clears the chosen scheme instead of
    // carrying its name over.
    if (auto picked = theme_picker_ui(ui, s.scheme, s.found_secret_theme, list, cur_name)) {
        s.theme = *picked;
        s.scheme.clear();
    }
    ui.add_space(10);
    // The lookup below dereferences its result, so an empty list must stop here. The theme is
    // looked up again because a pick above may have changed s.theme, and the rest of the section
    // should describe the new one.
    if (list.empty())
        return;
    // Nothing below changes the list: a reference, not a copy of every scheme and note each frame.
    const Theme& theme = *current_theme(list, s.theme);
    const LookColors& c = look().colors;
    if (!theme.author.empty() || !theme.description.empty()) {
        const std::string by = theme.author.empty() ? std::string() : fmt::format("{} {}. ", tr("By"), theme.author);
        wrapped_label(ui, by + theme.description, font(family_proportional, 12.5f), c.subtext);
        ui.add_space(6);
    }
    settings_row(ui, tr("Color scheme"), tr("Each theme can have several color schemes."),
                 [&](gui::Ui& cu) { scheme_picker(cu, theme, s.scheme); });
    const std::filesystem::path folder = data_dir() / "themes";
    settings_row(ui, tr("Theme files"),
                 fmt::format("{} {}", tr("Add your own themes here. Vorna reloads a theme as soon as you save it:"),
                             folder.string()),
                 [&](gui::Ui& cu) {
                     theme_files_buttons_ui(cu, folder, theme, [&](std::string t) { app.toast(std::move(t), cu.ctx()); });
                 });
    if (theme.folder)
        wrapped_label(ui, theme.folder->string(), font(family_proportional, 11.5f), c.text_faint);
    if (!theme.problems.empty()) {
        const std::string title =
            fmt::format("{} {} ({})", icon(0xE4E0), tr("Theme notes"), theme.problems.size());
        if (gui::collapsing_header(ui, ui.make_id("theme_notes"), title))
            theme_notes_ui(ui, theme.problems);
    }
}

void playback_section(App& app, gui::Ui& ui) {
    Settings& s = app.saved.settings;
    heading_at(ui, app, "Playback");
    settings_row(ui, tr("Crossfade songs"), tr("Fade each song into the next."),
                 [&](gui::Ui& c) { crossfade_toggle(c, s.crossfade_secs); });
    // Read after the toggle has run, so the length control appears or goes in the same frame as
    // the click.
    if (s.crossfade_secs > 0)
        crossfade_length_ui(ui, s.crossfade_secs);
    // The row gets translated texts, while setting_toggle gets the English title.
    auto toggle_row = [&](std::string_view title, std::string_view desc, bool& v) {
        settings_row(ui, tr(title), tr(desc), [&](gui::Ui& c) { setting_toggle(c, v, title); });
    };
    toggle_row("Explicit songs",
               "Play the uncensored version of a song when there is one. Off: Vorna picks the clean version instead.",
               s.explicit_);
    toggle_row("Gapless playback", "Start the next song with no silence in between.", s.gapless);
    toggle_row("Automix", "Allow seamless transitions between songs: skips silent endings and blends into the next song.",
               s.automix);
    toggle_row("Mono audio", "Plays the same sound from left and right speakers.", s.mono);
    toggle_row("Equalizer", "Shape the sound with presets or by dragging the points.", s.eq_enabled);
    if (s.eq_enabled) {
        // The card: 18 px inside, filled with `card`, the large radius.
        const LookColors& c = look().colors;
        const float w = std::max(ui.available_width(), 120.0f);
        const ImVec2 at = ui.cursor();
        // The background is painted before the content, so the height must be known in advance:
        // padding, presets row, gap, graph, gap, reset row and padding add up to 310. It has to
        // follow any change to the layout in equalizer_section_ui.
        const float h = 18 + 28 + 10 + 200 + 8 + 28 + 18;
        const ImRect card(at, ImVec2(at.x + w, at.y + h));
        ui.painter().rect_filled(card, look().radius_lg, c.card);
        gui::Ui inner = ui.child(ImRect(card.Min.x + 18, card.Min.y + 18, card.Max.x - 18, card.Max.y - 18),
                                 gui::Dir::TopDown, false, "eq_card");
        // No vertical spacing between items, or the rows would no longer fit the sum above.
        inner.set_item_spacing(ImVec2(ui.item_spacing().x, 0));
        equalizer_section_ui(inner, s.eq_gains, s.eq_preset, s.eq_custom);
        // The editor was drawn in a child, so the card's space still has to be taken here for the
        // next row to start below it.
        ui.reserve(ImVec2(w, h));
    }
}

void storage_section(App& app, gui::Ui& ui, bool& clear_clicked) {
    Settings& s = app.saved.settings;
    heading_at(ui, app, "Storage");
    // Walking the cache folders reads the disk, so the total is kept in App and measured again
    // only after clear_caches has reset it.
    if (!app.cache_size) {
        uint64_t total = 0;
        for (const auto& f : cache_folders())
            total += folder_size(f);
        app.cache_size = total;
        ++app.settings_disk_reads;
    }
    // The button stands on the left of || so that it is drawn whatever the flag holds. The click
    // is only passed up, and search_page's counterpart here, settings_page_ui, clears the caches
    // after drawing.
    settings_row(ui, tr("Cache"),
                 fmt::format("{} {}", tr("Temporary files Vorna can download again:"), format_bytes(*app.cache_size)),
                 [&](gui::Ui& c) { clear_clicked = settings_button(c, tr("Clear cache")) || clear_clicked; });
    settings_row(ui, tr("Space for saved pictures"),
                 tr("Covers and artist photos are kept so they aren't downloaded again. The oldest go first when this "
                    "fills up."),
                 [&](gui::Ui& c) { art_cache_choices(c, s.art_cache_mb); });
    settings_row(ui, tr("Space for played songs"),
                 tr("Songs you've played are kept for a while, so they start at once next time. The ones you haven't "
                    "played for longest go first."),
                 [&](gui::Ui& c) { replay_cache_choices(c, s.replay_cache_mb); });
    settings_row(ui, tr("Offline storage location"), s.offline_folder().string(),
                 [&](gui::Ui& c) { offline_location_buttons(c, app); });
}

void performance_section(App& app, gui::Ui& ui) {
    Settings& s = app.saved.settings;
    heading_at(ui, app, "Performance");
    settings_row(ui, tr("Mode"),
                 tr("Gaming Mode pauses the extras while you play a game (Ctrl+G). Ultra-low resource also drops "
                    "pictures in lists and redraws less. Music plays exactly the same in every mode."),
                 [&](gui::Ui& c) { perf_mode_choices(c, s.perf_mode); });
    if (s.perf_mode == Mode::Normal)
        return;
    wrapped_label(ui, tr("Paused in this mode (tick one to keep it on):"), font(family_semibold, 12.5f),
                  look().colors.subtext);
    for (const PauseItem& item : pause_items) {
        // A skipped item keeps its entry in perf_keep, so a tick made in the ultra-low mode is
        // still there after a spell in Gaming Mode.
        if (s.perf_mode == Mode::Gaming && !item.gaming)
            continue;
        // A ticked box means the key is in perf_keep, so that extra stays on. The list is touched
        // only when the box differs from it, which keeps a key from being added twice.
        const bool held = std::find(s.perf_keep.begin(), s.perf_keep.end(), item.key) != s.perf_keep.end();
        bool ticked = held;
        gui::check_box(ui, ticked, tr(item.label));
        if (ticked && !held)
            s.perf_keep.emplace_back(item.key);
        else if (!ticked && held)
            std::erase(s.perf_keep, std::string(item.key));
    }
    ui.add_space(6);
}

void discord_section(App& app, gui::Ui& ui) {
    // A build without an application id has nothing to show in Discord.
    if (discord_application_id().empty())
        return;
    Settings& s = app.saved.settings;
    // The heading is a product name, so it isn't translated.
    heading_at(ui, app, "Discord", false);
    settings_row(ui, tr("Show what you're listening to"),
                 tr("Your Discord profile shows the song, artists and cover while Vorna plays. Vorna talks to the "
                    "Discord app on this PC, so it needs to be open."),
                 [&](gui::Ui& c) { setting_toggle(c, s.discord_status, "Show what you're listening to"); });
    if (!s.discord_status)
        return;
    // Asked for anew in each frame the section is drawn, since the connection changes without any
    // input to this page.
    const auto [text, color] = discord_line(discord_state());
    discord_status_line(ui, text, color);
    wrapped_label(ui,
                  tr("Connected but nothing shows? In Discord, open User Settings \u2192 Activity Privacy and turn on "
                     "\u201cShare my activity\u201d."),
                  font(family_proportional, 12), look().colors.text_faint);
    ui.add_space(8);
    // Wakes the page about once a second so that a new connection state shows without the mouse
    // moving. It isn't requested while the status is off or the section is skipped.
    ui.ctx().request_repaint_after(1.0);
}

void data_section(App& app, gui::Ui& ui) {
    heading_at(ui, app, "Your data");
    wrapped_label(ui,
                  tr("Vorna backs up your likes, playlists and history once a day and keeps the last seven. Backups "
                     "stay on this PC."),
                  font(family_proportional, 13), look().colors.subtext);
    ui.add_space(10);
    backup_buttons_ui(ui, app);
    // Runs before the list is drawn, so an answer that has arrived shows in this frame. It is
    // called only when the section is drawn; a page just opened draws each section once to measure
    // it, which starts the listing.
    refresh_backup_list(app, ui.ctx());
    backup_list_ui(ui, app);
}

void updates_section(App& app, gui::Ui& ui) {
    Settings& s = app.saved.settings;
    heading_at(ui, app, "Updates");
    settings_row(ui, tr("Check for updates"),
                 tr("Each time it opens, Vorna asks GitHub whether there's a newer version. Nothing is installed until "
                    "you choose Update now, and only if it's signed by Vorna."),
                 [&](gui::Ui& c) { setting_toggle(c, s.check_updates, "Check for updates"); });
    const std::string status = update_status_text(app.update.state);
    // A failed download can be tried again, so it offers the install just like a newly found
    // version. While a download or an install is running this is false.
    const bool can_install = std::holds_alternative<update::Available>(app.update.state) ||
                             std::holds_alternative<update::DownloadFailed>(app.update.state);
    settings_row(ui, fmt::format("Vorna {}", VORNA_VERSION),
                 status.empty() ? std::string(tr("Installed version")) : status,
                 [&](gui::Ui& c) { update_controls(c, app, can_install); });
}

void troubleshooting_section(App& app, gui::Ui& ui) {
    heading_at(ui, app, "Troubleshooting");
    settings_row(ui, tr("Diagnostics"),
                 tr("Versions, storage, a self-test and recent problems, for when something isn't working."),
                 [&](gui::Ui& c) {
                     if (settings_button(c, tr("Open")))
                         app.navigate(Page(Page::Kind::Diagnostics), c.ctx());
                 });
    settings_row(ui, tr("Report a problem"), tr("Tell the Vorna team what went wrong. Only the developer can read it."),
                 [&](gui::Ui& c) {
                     // The button comes first in the condition: with the entry tested first, an
                     // empty one would leave the button undrawn.
                     if (settings_button(c, tr("Report")) && settings_links().open_report)
                         settings_links().open_report(app);
                 });
    settings_row(ui, tr("First-time setup"),
                 tr("Go through the welcome steps again: account, artists, settings and theme."), [&](gui::Ui& c) {
                     if (settings_button(c, tr("Run again")) && settings_links().run_setup_again)
                         settings_links().run_setup_again(app);
                 });
}

// While a chooser is open the window takes no pointer input: a transparent layer over everything.
void chooser_layer(App& app, gui::Ctx& ctx) {
    if (!app.chooser_open())
        return;
    // The layer covers the whole window and senses clicks and drags, so they end here and not in
    // the page. A window without size still gets a rectangle of 1 by 1.
    const gui::ViewportInfo& v = ctx.info();
    const ImRect all(0, 0, std::max(v.width, 1.0f), std::max(v.height, 1.0f));
    gui::area(ctx, "chooser_block", all, gui::Layer::Overlay, true, [&](gui::Ui& layer) {
        (void)layer.interact(all, layer.make_id("block"), gui::SenseClick | gui::SenseDrag);
    });
}

// A section out of view is not drawn at all: it takes the height it had when last drawn, so the
// scroll range and everything below stay where they were. Its rows and controls are then absent
// from the accessibility log, as single rows out of view already are: the log lists what is on
// screen. Tab still walks into it. While a start-up switch looks for its heading every section is
// drawn.
template <typename Draw>
void section(gui::Ui& ui, App& app, std::string_view key, Draw&& draw) {
    // The key is a fixed English word, so a section's stored height doesn't depend on the language
    // or on its place in the page.
    const gui::Id id = gui::make_id(ui.id(), key);
    // -1 means never measured. Such a section is drawn in full once, because its height can't be
    // guessed.
    float& height = ui.ctx().memory().get_or<float>(id, -1.0f);
    const ImVec2 at = ui.cursor();
    if (height >= 0 && !app.settings_section) {
        const ImRect r(at, ImVec2(at.x + std::max(ui.available_width(), 1.0f), at.y + height));
        // culled_part returns false when it left the section out, and the stored height is then
        // added in its place. When it did draw, the height is measured again below.
        if (!gui::culled_part(ui, gui::make_id(id, "part"), r, draw)) {
            ui.add_space(height);
            return;
        }
    } else {
        draw();
    }
    // Measured from the cursor on each draw, so a section that grows or shrinks, as the backup
    // list does with "Show all", corrects its height. One that starts at 500 and ends at 740
    // stores 240.
    height = ui.cursor().y - at.y;
}

} // namespace

void settings_heading(gui::Ui& ui, std::string_view text) {
    ui.add_space(22);
    const FontId f = font(family_bold, 17);
    const ImVec2 sz = gui::text_size(ui.ctx(), text, f);
    // The space is taken before the visibility test, so a heading out of view skips only its
    // painting and the layout stays the same.
    const ImRect r = ui.reserve(sz);
    if (ui.is_visible(r))
        ui.painter().text(r.Min, gui::layout_elided(ui.ctx(), text, f, look().colors.text, sz.x + 1));
    ui.add_space(8);
}

// Empties the folders on disk and then what the program holds in memory from them. The message
// appears even if some files couldn't be removed.
void clear_caches(App& app, gui::Ctx& ctx) {
    for (const auto& f : cache_folders()) {
        std::error_code ec;
        std::filesystem::remove_all(f, ec); // what can't be removed stays and is measured again
    }
    ctx.loaders().forget_all();
    {
        // The links are guarded by a mutex, and the block ends its lock before the toast is made.
        std::lock_guard lock(app.ready_links->mutex);
        app.ready_links->links.clear();
    }
    // Makes storage_section measure the folders again the next time it is drawn.
    app.cache_size.reset();
    app.toast(std::string(tr("Cache cleared")), ctx);
}

void settings_page_ui(App& app, gui::Ui& page) {
    gui::Ctx& ctx = page.ctx();
    gui::set_control_look(look_controls(look())); // the toolkit controls draw in the look's colours
    // Comes before the copy below, so that copy already holds whatever a chooser answer changed,
    // and the comparison at the end sees only later changes.
    app.poll_choosers(ctx);
    page_title(page, "Settings");
    // A full copy, because the controls edit the settings in place and apply_settings needs the
    // old values.
    const Settings before = app.saved.settings;
    // Autoplay is stored beside the settings, not in them, so it has to be compared separately.
    const bool autoplay_before = app.saved.autoplay;

    const ImRect m = page.max_rect();
    // The column uses the page's width up to 860 px: a page of 1400 gets 860, one of 600 gets 600.
    const float width = std::min(std::max(page.available_width(), 1.0f), 860.0f);
    gui::Ui ui = page.child(ImRect(page.cursor(), ImVec2(page.cursor().x + width, m.Max.y)), gui::Dir::TopDown, false,
                            "settings");
    ui.set_cursor(page.cursor());
    Settings& s = app.saved.settings;
    // Set by storage_section through a reference and acted on after the page is drawn. If that
    // section is skipped it stays false.
    bool clear_clicked = false;

    section(ui, app, "Account", [&] { account_section(app, ui); });
    section(ui, app, "Language", [&] {
        heading_at(ui, app, "Language");
        settings_row(ui, tr("Choose language"), tr("Changes apply right away."),
                     [&](gui::Ui& c) { language_picker(c, s.language); });
    });
    section(ui, app, "Themes", [&] { themes_section(app, ui); });
    section(ui, app, "Autoplay", [&] {
        heading_at(ui, app, "Autoplay");
        settings_row(ui, tr("Autoplay"), tr("When your queue ends, keep playing similar songs."),
                     [&](gui::Ui& c) { setting_toggle(c, app.saved.autoplay, "Autoplay"); });
    });
    section(ui, app, "Audio quality", [&] {
        heading_at(ui, app, "Audio quality");
        settings_row(ui, tr("Streaming quality"),
                     tr("Low uses less data. High is the best YouTube offers (usually 128 kbps AAC)."),
                     [&](gui::Ui& c) { quality_combo(c, "stream_q", s.stream_quality); });
        settings_row(ui, tr("Download"), tr("Quality of songs you download for offline listening."),
                     [&](gui::Ui& c) { quality_combo(c, "download_q", s.download_quality); });
    });
    section(ui, app, "Your Library", [&] {
        heading_at(ui, app, "Your Library");
        // The row's callback only notes the click; the dialog is opened after the row is finished.
        bool import_clicked = false;
        settings_row(ui, tr("Import a playlist"), tr("Bring in a playlist from YouTube, Spotify or SoundCloud."),
                     [&](gui::Ui& c) { import_clicked = settings_button(c, tr("Import")); });
        if (import_clicked)
            app.import_dialog_open = true;
        // There may be no Music folder, in which case the text ends after the colon.
        const auto music = music_dir();
        settings_row(ui, tr("Show Local Files"),
                     fmt::format("{} {}", tr("Songs from your Music folder:"), music ? music->string() : std::string()),
                     [&](gui::Ui& c) { setting_toggle(c, s.show_local_files, "Show Local Files"); });
    });

    section(ui, app, "Playback", [&] { playback_section(app, ui); });
    section(ui, app, "Storage", [&] { storage_section(app, ui, clear_clicked); });
    section(ui, app, "Performance", [&] { performance_section(app, ui); });

    auto toggle_row = [&](std::string_view title, std::string_view desc, bool& v) {
        settings_row(ui, tr(title), tr(desc), [&](gui::Ui& c) { setting_toggle(c, v, title); });
    };
    section(ui, app, "Mini player", [&] {
        heading_at(ui, app, "Mini player");
        toggle_row("Show the mini player",
                   "A small window with the song and controls that stays on top of games (Ctrl+M). Drag it anywhere. "
                   "Over a game it shows in borderless or windowed mode, not exclusive full screen.",
                   s.mini_open);
        toggle_row("Always on top", "Keep it above other windows.", s.mini_on_top);
        toggle_row("Show the lyric being sung",
                   "For songs with synced lyrics, the mini player shows the current line instead of the artists.",
                   s.mini_lyrics);
    });
    section(ui, app, "Compatibility", [&] {
        heading_at(ui, app, "Compatibility");
        toggle_row("High contrast mode", "Stronger colors and borders, easier to read.", s.high_contrast);
        toggle_row("Moving background",
                   "In themes with a song-colored background, let it drift slowly while music plays.",
                   s.moving_background);
        toggle_row("Reduce motion", "Turns off moving backgrounds and menu fades.", s.reduce_motion);
    });

    section(ui, app, "Discord", [&] { discord_section(app, ui); });
    section(ui, app, "Your data", [&] { data_section(app, ui); });
    section(ui, app, "Updates", [&] { updates_section(app, ui); });
    section(ui, app, "Troubleshooting", [&] { troubleshooting_section(app, ui); });
    ui.add_space(30);
    // The sections were laid out in a child, so the page learns their total height only here.
    // Without it the page would take no space for them.
    page.reserve(ImVec2(width, std::max(ui.cursor().y - page.cursor().y, 1.0f)));

    // Added after the content so that it covers the controls drawn above.
    chooser_layer(app, ctx);
    // Waits until here so that every section has been drawn from the same state.
    if (clear_clicked)
        clear_caches(app, ctx);
    // One call covers all the changes of the frame. Dragging an equaliser point therefore applies
    // in each frame where a gain changes, and a frame without a change applies nothing.
    if (app.saved.settings != before || app.saved.autoplay != autoplay_before)
        app.apply_settings(before, ctx);
}

} // namespace vorna::pages
