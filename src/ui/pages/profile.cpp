/*
 * Draws the profile page once per frame from the App's saved library and, while an account session
 * exists, from the user's own public page. profile_page_ui runs top to bottom: header, action row,
 * bio, then the sections that have something to show. The header and the playlist rows only report
 * clicks, through a flag and OwnPlaylistRequests, and the page acts on those after the drawing
 * that raised them. The one piece of state kept here between frames is the ranking held inside
 * top_artists. The editor is opened by placing a working copy in app.profile_edit, which the
 * dialogs host picks up.
 */
#include "ui/pages/profile.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/app.h"
#include "app/share_link.h"
#include "base/paths.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "library/changes.h"
#include "library/taste.h"
#include "online/accounts/accounts.h"
#include "ui/pages/public_panel.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/card_grid.h"
#include "widgets/focus.h"
#include "widgets/media_card.h"
#include "widgets/scaffold.h"
#include "widgets/text.h"

namespace vorna {

namespace {

constexpr Color header_base = Color::rgb(14, 13, 20);
constexpr Color label_colour = Color::rgb(205, 205, 218);
constexpr Color name_colour = Color::rgb(245, 245, 250);
constexpr Color white = Color::rgb(255, 255, 255);

// Weighted mix of 82% base and 18% accent. Adding 0.5 before the cast rounds to nearest, since the
// cast truncates: base 14 with accent 200 gives 11.48 + 36 + 0.5 = 47.98, stored as 47. Two
// channels of 255 sum to 255.5, which the clamp brings back into range.
uint8_t mix_channel(uint8_t base, uint8_t accent) {
    return static_cast<uint8_t>(std::clamp(0.82 * base + 0.18 * accent + 0.5, 0.0, 255.0));
}

// Scales alpha along with the colour channels, so the result is also more transparent: 200 becomes
// 50 and an alpha of 255 becomes 64.
Color quarter(Color c) {
    auto q = [](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * 0.25 + 0.5, 0.0, 255.0)); };
    return Color{q(c.r), q(c.g), q(c.b), q(c.a)};
}

// A public playlist as a card that opens its Public page.
PlaylistInfo listed_view(const Listed& listed, const std::string& owner) {
    return PlaylistInfo{"vorna:" + listed.id, listed.name, listed.cover, owner, listed.count};
}

// The 12 strongest played artists. Sorting thousands of them every frame would cost more than the
// whole page, so the order is kept until the list changes or a minute passes (UI thread only).
const std::vector<Visit>& top_artists(const std::vector<Visit>& played, uint64_t now) {
    // What the ranking was computed from, beside the result. No real time divides to a minute of
    // UINT64_MAX, so the first call computes even for an empty list, whose data and size could
    // equal the defaults.
    struct Kept {
        const Visit* data = nullptr;
        size_t size = 0;
        uint64_t minute = UINT64_MAX;
        uint64_t first_time = 0;
        std::vector<Visit> top;
    };
    static Kept kept;
    const uint64_t minute = now / 60;
    // The first entry's time catches a change at the front of the list that leaves both the buffer
    // address and the size as they were.
    const uint64_t first_time = played.empty() ? 0 : played.front().last;
    if (kept.data != played.data() || kept.size != played.size() || kept.minute != minute ||
        kept.first_time != first_time) {
        kept.top.clear();
        // The order holds pointers into `played`, so the chosen visits are copied; keeping the
        // pointers would leave them dangling once the list reallocates.
        const auto order = sort_by_play_score(played, now);
        for (size_t i = 0; i < order.size() && i < 12; ++i)
            kept.top.push_back(*order[i]);
        kept.data = played.data();
        kept.size = played.size();
        kept.minute = minute;
        kept.first_time = first_time;
    }
    // The reference points into the static cache: its contents are replaced by the next call that
    // recomputes, so callers should use it within the frame.
    return kept.top;
}

void placed_text(gui::Ui& ui, ImVec2 top_left, const gui::Galley& g) {
    ui.painter().text(top_left, g);
}

// Paints the banner from back to front: fill, gradient, shadow, avatar, hover overlay, texts.
// `open_editor` is set on a click and never cleared here, so the caller must start it at false.
void header(App& app, gui::Ui& ui, const Profile& profile, bool& open_editor) {
    const LookColors& c = look().colors;
    const ThemeLook& lk = look();
    const gui::Response area = ui.allocate(ImVec2(ui.available_width(), 232), gui::SenseHover);
    const ImRect r = area.rect;
    gui::Painter p = ui.painter();
    const Color fill{mix_channel(header_base.r, c.button.r), mix_channel(header_base.g, c.button.g),
                     mix_channel(header_base.b, c.button.b), mix_channel(header_base.a, c.button.a)};
    p.rect_filled(r, lk.radius_lg, fill);
    // One point smaller on each side, so the plain fill stays visible as a thin edge around the
    // gradient.
    ImRect inner = r;
    inner.Expand(-1);
    gradient_rect(ui, inner, quarter(c.button), Color{0, 0, 0, 0});

    // A 184 point square centred in the 232 point banner, which leaves 24 points above and below,
    // the same as the left margin. The 92 used for the shadow and the overlay is its radius, so
    // these numbers change together.
    const ImRect avatar(ImVec2(r.Min.x + 24, r.GetCenter().y - 92),
                        ImVec2(r.Min.x + 24 + 184, r.GetCenter().y + 92));
    ImRect shadow = avatar;
    shadow.Translate(ImVec2(0, 10));
    p.shadow(shadow, 92, 28, Color{0, 0, 0, 110});
    paint_avatar(ui, avatar, profile);
    const gui::Response pic = ui.interact(avatar, ui.make_id("profile-avatar"), gui::SenseClick);
    if (pic.hovered) {
        ui.set_hand_cursor();
        if (hover_effects_on()) {
            p.circle_filled(avatar.GetCenter(), 92, Color{0, 0, 0, 140});
            p.icon_text(avatar.GetCenter(), icon(0xE3B4), font(family_proportional, 40), white);
        }
    }

    const float x = avatar.Max.x + 28;
    // At least one point, so a window narrower than the avatar and its margins never passes a zero
    // or negative width to the text layout.
    const float width = std::max(1.0f, r.Max.x - x - 24);
    gui::Ctx& ctx = ui.ctx();
    const gui::Galley label =
        ellipsis_text(ui, uppercase_text(tr("Profile")), font(family_semibold, 11.5f), label_colour, width);
    placed_text(ui, ImVec2(x, avatar.Max.y - 112), label);
    const std::string shown_name = profile.name.empty() ? std::string(tr("Your profile")) : profile.name;
    const gui::Galley name = ellipsis_text(ui, shown_name, font(family_bold, 52), name_colour, width);
    // The name is placed by its bottom edge, 30 points above the avatar's, so a taller font grows
    // upwards and keeps its distance from the subtitle below.
    const ImVec2 name_at(x, avatar.Max.y - 30 - name.size.y);
    placed_text(ui, name_at, name);
    // Only the area of the laid-out text reacts, not the whole line; an elided name is clickable
    // up to its ellipsis.
    const gui::Response name_hit =
        ui.interact(ImRect(name_at, ImVec2(name_at.x + name.size.x, name_at.y + name.size.y)),
                    ui.make_id("profile-name"), gui::SenseClick);
    const gui::Galley sub = ellipsis_text(
        ui, profile_subtitle(app.saved.playlists.size(), app.saved.liked.size(), profile.created),
        font(family_proportional, 13.5f), label_colour, width);
    placed_text(ui, ImVec2(x, avatar.Max.y - 20), sub);
    (void)ctx;
    if (pic.clicked || name_hit.clicked)
        open_editor = true;
}

} // namespace

// Expects a square rect: radius, icon and initial are all derived from the width alone.
void paint_avatar(gui::Ui& ui, const ImRect& rect, const Profile& profile) {
    const float w = rect.GetWidth();
    if (profile.picture) {
        const std::string uri = file_uri(*profile.picture);
        // A corner radius of half the width turns the square cover into a circle: 184 points give
        // 92. The radius is capped at 255.
        cover_image(ui, rect, uri, std::min(std::floor(w / 2), 255.0f));
        return;
    }
    gui::Painter p = ui.painter();
    p.circle_filled(rect.GetCenter(), w / 2, look().colors.button);
    const std::string initial = profile_initial(profile.name);
    if (initial.empty())
        p.icon_text(rect.GetCenter(), icon(0xE4C2), font(family_proportional, 0.5f * w), white);
    else
        p.icon_text(rect.GetCenter(), initial, font(family_bold, 0.45f * w), white);
}

std::string profile_subtitle(size_t playlists, size_t liked, uint64_t created) {
    // Only the playlist word switches between singular and plural; 0 takes the plural, and the
    // liked count has one fixed wording.
    std::string out = fmt::format("{} {} · {} {}", playlists, tr(playlists == 1 ? "playlist" : "playlists"),
                                  liked, tr("liked songs"));
    // `created` is in seconds, so dividing by 86400 gives whole days: 1700000000 becomes day
    // 19675, which falls in 2023. Zero means no known date and leaves the part out.
    if (created != 0)
        out += fmt::format(" · {} {}", tr("Member since"), civil_from_days(int64_t(created / 86400)).year);
    return out;
}

std::string profile_initial(const std::string& name) {
    if (name.empty())
        return {};
    size_t pos = 0;
    // Decodes a whole character rather than a byte, so a name starting with a non-ASCII letter is
    // not cut in the middle of its UTF-8 sequence. The upper-casing then works on a string because
    // one character can become several, as ß becomes SS.
    const char32_t first = next_char(name, pos);
    std::string one;
    append_utf8(one, first);
    return uppercase_text(one);
}

// Typing changes only this copy; the saved profile stays as it is until profile_editor_step saves
// it. Calling this while an editor is open replaces its copy, and unsaved input with it.
void open_profile_editor(App& app) {
    const Profile& p = app.saved.profile;
    app.profile_edit = ProfileEdit{p.name, p.bio, p.picture, false};
}

void profile_page_actions(App& app, const Profile&, const std::optional<Session>& session, gui::Ui& ui) {
    gui::Ctx& ctx = ui.ctx();
    if (pill_button(ui, icon(0xE3B4), "Edit profile").clicked)
        open_profile_editor(app);
    // The remaining items all need the account's username, so a signed-out user gets the edit
    // button alone.
    if (!session)
        return;
    const std::string link = profile_link(session->username);
    if (pill_button(ui, icon(0xE2E2), "Copy link").clicked) {
        ctx.copy_text(link);
        app.toast(std::string(tr("Link copied")), ctx);
    }
    // The suffix continues a query string, so it relies on profile_link returning a link that
    // already has one. The copied link above goes out without it.
    if (pill_button(ui, icon(0xE288), "Open on the website").clicked)
        ctx.open_url(link + "&me=1");
    const gui::Galley handle =
        gui::layout_elided(ctx, "@" + session->username, font(family_medium, 13), look().colors.subtext, 400);
    ImRect r = ui.reserve(handle.size);
    ui.painter().text(r.Min, handle);
}

// Reports clicks by index and changes nothing itself. The index also salts the widget ids, which
// keeps rows with equal names apart.
void own_playlist_row(gui::Ui& ui, const std::string& name, size_t index, size_t songs,
                      const std::optional<std::string>& cover, OwnPlaylistRequests& requests) {
    const LookColors& c = look().colors;
    const std::string salt = "own-" + std::to_string(index);
    const gui::Response art = ui.allocate(ImVec2(48, 48), gui::SenseClick, ui.make_id(salt + "-cover"));
    cover_image(ui, art.rect, cover ? std::optional<std::string_view>(*cover) : std::nullopt,
                look().radius_sm);
    hand_on_hover(ui, art);
    // The text block stops 180 points before the right edge, and the share button's area below
    // begins at that same point. Both numbers must match, or a long title would run under the
    // button.
    gui::Ui block = ui.child(ImRect(ui.cursor(), ImVec2(ui.max_rect().Max.x - 180, ui.cursor().y + 48)),
                             gui::Dir::TopDown, false, salt + "-text");
    block.set_item_spacing_y(0);
    block.add_space(6);
    const gui::Galley title =
        ellipsis_text(block, name, font(family_semibold, 14), c.text, block.available_width());
    const gui::Response title_hit = block.allocate(title.size, gui::SenseClick, ui.make_id(salt + "-name"));
    block.painter().text(title_hit.rect.Min, title);
    hand_on_hover(block, title_hit);
    const gui::Galley count =
        gui::layout_elided(block.ctx(), fmt::format("{} {}", songs, tr(songs == 1 ? "song" : "songs")),
                           font(family_proportional, 12), c.subtext, block.available_width());
    ImRect cr = block.reserve(count.size);
    block.painter().text(cr.Min, count);
    gui::Ui right = ui.child(ImRect(ImVec2(ui.max_rect().Max.x - 180, ui.cursor().y), ui.max_rect().Max),
                             gui::Dir::RightToLeft, true, salt + "-share");
    if (pill_button(right, icon(0xED52), "Copy share code").clicked)
        requests.copy_code = index;
    // Cover and title both open the playlist; the song count is plain text and takes no click.
    if (art.clicked || title_hit.clicked)
        requests.open = index;
}

void profile_page_ui(App& app, gui::Ui& ui) {
    gui::Ctx& ctx = ui.ctx();
    // A copy, so the header, the actions and the bio show the same data even if a call made while
    // drawing changes app.saved.
    const Profile profile = app.saved.profile;
    const auto session = load_account_session();
    bool open_editor = false;

    ui.add_space(8);
    header(app, ui, profile, open_editor);
    ui.add_space(18);
    ui.row(34, gui::Dir::LeftToRight, true,
           [&](gui::Ui& row) { profile_page_actions(app, profile, session, row); });
    if (!profile.bio.empty()) {
        ui.add_space(6);
        const gui::Galley bio = ellipsis_text(ui, profile.bio, font(family_proportional, 13.5f),
                                              look().colors.subtext, ui.available_width());
        ImRect br = ui.reserve(bio.size);
        ui.painter().text(br.Min, bio);
    }

    // Top artists: only this computer knows them.
    const std::vector<Visit>& top = top_artists(app.saved.played_artists, app.unix_now());
    if (!top.empty()) {
        section_heading(ui, "Top artists");
        const gui::Galley note = gui::layout_elided(
            ctx, tr("Only visible to you"), font(family_proportional, 12), look().colors.subtext, 1e6f);
        ImRect nr = ui.reserve(note.size);
        ui.painter().text(nr.Min, note);
        ui.add_space(4);
        const CardGridOutcome out = place_card_grid(ui, top, app.saved.playlists, app.saved.played_artists);
        // A card that maps to no page gives an empty optional, and the click then does nothing.
        if (auto page = out.open ? page_for_card(*out.open, app.saved.playlists) : std::nullopt)
            app.navigate(std::move(*page), ctx);
    }

    if (!app.saved.playlists.empty()) {
        section_heading(ui, "Playlists");
        // Filled by the rows and acted on after the loop. Each drawn row holds a reference into
        // app.saved.playlists, so no app call that could change that list runs while one is in
        // use.
        OwnPlaylistRequests requests;
        for (size_t i = 0; i < app.saved.playlists.size(); ++i) {
            // A row out of view keeps its height and draws nothing: a large library has hundreds.
            const ImRect spot(ui.cursor(), ImVec2(ui.cursor().x + ui.available_width(), ui.cursor().y + 48));
            const bool drawn = gui::culled_part(ui, gui::make_id(ui.make_id("own-row"), i), spot, [&] {
                const LocalPlaylist& list = app.saved.playlists[i];
                // Looked up inside the callback, so rows out of view do not pay for finding their
                // cover.
                const auto cover = playlist_cover(app.saved.playlists, i);
                ui.row(48, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
                    own_playlist_row(row, list.name, i, list.tracks.size(), cover, requests);
                });
            });
            if (!drawn)
                ui.reserve(ImVec2(spot.GetWidth(), 48));
            ui.add_space(6);
        }
        if (requests.copy_code)
            app.copy_share_code(*requests.copy_code, ctx);
        if (requests.open)
            app.navigate(Page::local(*requests.open), ctx);
    }

    if (session) {
        // Captured by value in the job, which can outlive this frame: it lets the finished look-up
        // ask for a new frame, in which the result is drawn.
        gui::RepaintHandle repaint = ctx.repaint();
        // The look-up starts once the store's lock is let go, so a launcher that runs it at once
        // cannot wait on that lock.
        std::optional<std::string> fetch;
        const auto page = own_page_for_frame(user_page_store(), session->username,
                                             [&](std::string name) { fetch = std::move(name); });
        if (fetch)
            app.start_job("own public page", [name = std::move(*fetch), repaint]() mutable {
                fetch_user_page_thread(std::move(name), [repaint] { repaint.request_repaint(); });
            });
        // With no page yet, or one without playlists, the section is left out together with its
        // heading.
        if (page && !page->playlists.empty()) {
            section_heading(ui, "Public playlists");
            std::vector<PlaylistInfo> views;
            views.reserve(page->playlists.size());
            for (const Listed& l : page->playlists)
                views.push_back(listed_view(l, session->username));
            const CardGridOutcome out = playlist_card_grid(ui, views, false);
            if (auto page = out.open ? page_for_card(*out.open, app.saved.playlists) : std::nullopt)
                app.navigate(std::move(*page), ctx);
        }
    }

    if (!app.saved.recent.empty()) {
        // The smaller of 10 and the real count, so the iterator range below stays inside the list:
        // with 3 recent tracks, n is 3.
        const size_t n = std::min<size_t>(10, app.saved.recent.size());
        const std::vector<Track> recent(app.saved.recent.begin(), app.saved.recent.begin() + n);
        if (section_heading(ui, "Recently played", "Show all"))
            app.navigate(Page(Page::Kind::Recent), ctx);
        app.song_list(ui, "profile_recent", recent, false, 0);
    }

    if (open_editor)
        open_profile_editor(app);
}

} // namespace vorna
