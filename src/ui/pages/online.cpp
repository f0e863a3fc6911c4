/*
 * Draws a public playlist and a user's profile from the record the page-data step hands over. Each
 * frame an arm takes that record, turns it into a view, drops links that are not http or https,
 * and passes the view to its page function. The playlist's view is built once for each record and
 * shared by pointer, and the wrapped description keeps that pointer to tell that its text is
 * unchanged. Entries set in the seam table replace the record conversion, the name lookup, the
 * report and the profile's buttons.
 */
#include "ui/pages/online.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "app/app.h"
#include "app/share_link.h"
#include "base/tr.h"
#include "gui/popup.h"
#include "library/changes.h"
#include "net/account.h"
#include "net/net.h"
#include "online/deezer/deezer_pages.h"
#include "ui/pages/catalogue_lists.h"
#include "ui/pages/collection_header.h"
#include "ui/pages/hero.h"
#include "ui/pages/home.h"
#include "ui/pages/public_panel.h"
#include "ui/pages/router.h"
#include "widgets/buttons.h"
#include "widgets/card_grid.h"
#include "widgets/focus.h"
#include "widgets/menu.h"
#include "widgets/scaffold.h"
#include "widgets/text.h"

namespace vorna::pages {

namespace {

// The prefix test is case-sensitive, and an absent link counts as no web link.
bool web_link(const std::optional<std::string>& link) {
    return link && (link->starts_with("https://") || link->starts_with("http://"));
}

// Takes the link by value so that a kept one is moved through; web_link reads it before the move.
std::optional<std::string> web_only(std::optional<std::string> link) {
    return web_link(link) ? std::move(link) : std::nullopt;
}

// Signed out means false for every name. A lookup set in the seam table decides alone: when it
// gives none, the stored session is not asked.
bool own_name(const App& app, std::string_view name) {
    if (online_seams().signed_in_name) {
        const auto me = online_seams().signed_in_name(app);
        return me && *me == name;
    }
    const auto session = load_account_session();
    return session && session->username == name;
}

// The description's lines as its paragraphs wrap, kept while the text, the width and the font stay,
// so that a frame paints only the lines in view.
struct DescriptionLayout {
    // Held, so that no other text takes its place: while the pointer is the same, so is the text.
    std::shared_ptr<const std::string> text;
    // The words are passed in again at update and for each line, so they must be the text the
    // lines were last updated with.
    WrappedParagraphs lines;
};

// Words laid out over as many lines as the width needs; a line break starts a new line. Each line
// takes its own place as if all were placed, the lines out of view in one place each side of them.
void wrapped_label(gui::Ui& ui, const std::shared_ptr<const std::string>& text, const FontId& f,
                   Color color) {
    gui::Ctx& ctx = ui.ctx();
    const std::string& words = *text;
    // At least 1, so that the wrapping never gets a zero or negative width.
    const float width = std::max(1.0f, ui.available_width());
    DescriptionLayout& m = ctx.memory().get_or_transient<DescriptionLayout>(ui.make_id("public_description"),
                                                                            DescriptionLayout{}, ctx.time());
    // Must be read before the new pointer is stored. Equal pointers settle it without reading the
    // text; a new view with the same words still counts as the same text, so reloaded data does
    // not force a new layout.
    const bool same_text = m.text && (m.text == text || *m.text == words);
    m.text = text;
    m.lines.update(ctx, words, !same_text, f, width);
    const size_t lines = m.lines.size();
    if (lines == 0)
        return;
    const float spacing = ui.item_spacing().y;
    const float top = ui.cursor().y;
    const ImRect clip = ui.clip_rect();
    // Where line i starts, as if every line before it were placed.
    auto start_of = [&](size_t i) { return top + m.lines.height_before(i) + spacing * static_cast<float>(i); };
    auto lines_before = [&](float y) {
        size_t lo = 0, hi = lines;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (start_of(mid + 1) <= y)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo; // the lines that end before y
    };
    // A line more each side, for glyphs that reach past their row.
    const size_t above = lines_before(clip.Min.y);
    // The count is the index of the line at the bottom edge. One more makes it an exclusive end,
    // and the second is the spare line.
    const size_t last = std::min(lines, lines_before(clip.Max.y) + 2);
    // The test for 0 keeps the unsigned count from wrapping, and the bound by last keeps the range
    // from turning round.
    const size_t first = std::min(last, above > 0 ? above - 1 : 0);
    // One reserved place stands for all the lines skipped. The layout adds its own spacing after
    // it, so one spacing is taken off: three lines of 20 with spacing 4 span 72, 68 is reserved,
    // and the next line starts at 72. Using the widest line keeps the width the same at any scroll
    // position.
    auto skip = [&](size_t from, size_t to) {
        if (to > from)
            ui.reserve(ImVec2(m.lines.widest(), start_of(to) - start_of(from) - spacing));
    };
    skip(0, first);
    for (size_t i = first; i < last; ++i) {
        const gui::Galley g = m.lines.line(words, i, color);
        ui.painter().text(ui.reserve(g.size).Min, g);
    }
    skip(last, lines);
}

// The pages' forms of the accounts records a loader left in the cache.
std::optional<PublicView> public_view_of(const PageData& data) {
    // None when the record is of another kind, which the arm takes as nothing to draw.
    const Public* p = data.get<Public>();
    if (!p)
        return std::nullopt;
    return PublicView{p->id, p->name, p->description, p->username, p->cover, p->tracks};
}

std::optional<UserView> user_view_of(const PageData& data) {
    const UserPage* page = data.get<UserPage>();
    if (!page)
        return std::nullopt;
    // The playlists start empty here and are filled below in the record's order.
    UserView view{page->user.username, page->user.bio, page->user.avatar, page->user.created, {}};
    view.playlists.reserve(page->playlists.size());
    for (const Listed& l : page->playlists)
        view.playlists.push_back(ListedView{l.id, l.name, l.cover, l.count});
    return view;
}

std::optional<PublicView> public_of(const PageData& data) {
    return online_seams().public_of ? online_seams().public_of(data) : public_view_of(data);
}

// A fixed key rather than one made from the ui, so the context holds one such entry: showing
// another playlist replaces the view kept before.
constexpr gui::Id shown_public_salt = 0x7076776e; // "pvwn"

// The page's view of its data, made once for each data that arrives: a frame then copies neither
// the songs nor the description. What the table's reader gives is read again each frame.
std::shared_ptr<const PublicView> shown_public(gui::Ctx& ctx, const PageDataBox& data) {
    struct Shown {
        // Weak, so this entry does not keep replaced page data alive. Once that data is gone
        // lock() gives null, which differs from the live data passed in, so the view is built
        // again.
        std::weak_ptr<const PageData> data;
        std::shared_ptr<const PublicView> view;
    };
    Shown& shown = ctx.memory().get_or_transient<Shown>(shown_public_salt, Shown{}, ctx.time());
    const bool own = !online_seams().public_of;
    // With a reader set in the seam table the first test is true each frame, and the view is
    // always rebuilt.
    if (!own || shown.data.lock() != data) {
        auto view = public_of(*data);
        // A view from the table's reader is stored with an empty box, so it is never taken for the
        // view of real data later.
        shown.data = own ? data : PageDataBox();
        // A record that does not convert is remembered as null too, so the conversion is not tried
        // again until other data arrives.
        shown.view = view ? std::make_shared<const PublicView>(safe_public_view(std::move(*view))) : nullptr;
    }
    return shown.view;
}

// Not cached, unlike the playlist's view: the user page gets a fresh copy each frame, which its
// arm may then change.
std::optional<UserView> user_of(const PageData& data) {
    return online_seams().user_of ? online_seams().user_of(data) : user_view_of(data);
}

} // namespace

// One table for the program, made on the first call. Callers get a reference, so an entry set
// through it holds for the calls that follow.
OnlineSeams& online_seams() {
    static OnlineSeams seams;
    return seams;
}

PublicView safe_public_view(PublicView view) {
    view.cover = web_only(std::move(view.cover));
    // Goes first, so the links of dropped songs are not looked at. The remaining songs keep their
    // order.
    std::erase_if(view.tracks, [](const Track& t) { return t.id.starts_with("local:"); });
    for (Track& t : view.tracks) {
        t.cover_small = web_only(std::move(t.cover_small));
        t.cover_big = web_only(std::move(t.cover_big));
        t.artist.picture = web_only(std::move(t.artist.picture));
        if (t.artwork) {
            LegacyArtwork& a = *t.artwork;
            a.small = web_only(std::move(a.small));
            a.large = web_only(std::move(a.large));
        }
    }
    return view;
}

PlaylistInfo public_playlist_view(const ListedView& listed, std::string_view owner) {
    PlaylistInfo p;
    // Must match the id built in public_playlist_page, since the heart finds a liked playlist by
    // comparing ids: public id "ab12" is "vorna:ab12" in both places.
    p.id = "vorna:" + listed.id;
    p.title = listed.name;
    p.creator = std::string(owner);
    p.picture = listed.cover;
    p.nb_tracks = listed.count;
    return p;
}

// Names are compared exactly, letter case included. Each try starts again from the given name, so
// with "Mix" and "Mix (2)" taken, "Mix" gives "Mix (3)" and not "Mix (2) (2)". Own playlists are
// also looked up by name elsewhere, so a copy needs one of its own.
std::string copy_name(std::string_view name, const std::vector<LocalPlaylist>& playlists) {
    const auto taken = [&](const std::string& n) {
        return std::any_of(playlists.begin(), playlists.end(), [&](const LocalPlaylist& p) { return p.name == n; });
    };
    std::string candidate(name);
    for (uint64_t k = 2; taken(candidate); ++k)
        candidate = fmt::format("{} ({})", name, k);
    return candidate;
}

std::string save_public_copy(App& app, const PublicView& view, uint64_t now) {
    LocalPlaylist copy;
    // Chosen before the copy joins the list; afterwards the name would count as taken by the copy
    // itself.
    copy.name = copy_name(view.name, app.saved.playlists);
    copy.tracks = view.tracks;
    // The times are kept by song id, so a song listed twice has one entry.
    for (const Track& t : view.tracks)
        copy.added[t.id] = now;
    app.saved.playlists.push_back(std::move(copy));
    app.save_now = true;
    // Read from the list because the local copy has been moved from.
    return app.saved.playlists.back().name;
}

std::string joined_month(uint64_t created) {
    using namespace std::chrono;
    // The division drops the time of day: 1709251199 is the last second of 29 February 2024 and
    // gives "Feb 2024", one second more gives "Mar 2024", and 0 gives "Jan 1970".
    const sys_days day{days{static_cast<int64_t>(created / 86400)}};
    const year_month_day ymd{day};
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return fmt::format("{} {:04}", tr(months[static_cast<unsigned>(ymd.month()) - 1]), static_cast<int>(ymd.year()));
}

// With one playlist and the bio "Hi" the text is "Hi · 1 public playlist · Joined Mar 2024"; an
// empty bio leaves no separator in front.
std::string user_detail(const UserView& user) {
    const size_t n = user.playlists.size();
    std::string detail = fmt::format("{} {} · {} {}", n, tr(n == 1 ? "public playlist" : "public playlists"),
                                     tr("Joined"), joined_month(user.created));
    if (!user.bio.empty())
        detail = fmt::format("{} · {}", user.bio, detail);
    return detail;
}

void public_playlist_page(App& app, gui::Ui& ui, const std::shared_ptr<const PublicView>& shown) {
    gui::Ctx& ctx = ui.ctx();
    const PublicView& view = *shown;
    const LookColors& c = look().colors;
    const size_t n = view.tracks.size();
    const std::string detail = fmt::format(" · {} {}", n, tr(n == 1 ? "song" : "songs"));
    const std::string kind(tr("Public playlist"));
    const std::string glyph = icon(0xE6AA);
    HeroItem item;
    if (view.cover)
        item.cover = *view.cover;
    item.kind = kind;
    item.title = view.name;
    item.detail = detail;
    item.icon = glyph;
    item.links.push_back(view.username);
    if (page_hero(ui, item).link_clicked)
        app.navigate(Page::user(view.username), ctx);
    app.play_if_pending(ctx, view.tracks);

    if (!view.description.empty()) {
        // This pointer aims at the description but shares ownership of the whole view. The layout
        // can therefore hold the text past this frame without a copy, and the pointer stays equal
        // while the same view is shown.
        wrapped_label(ui, std::shared_ptr<const std::string>(shown, &view.description),
                      font(family_proportional, 13.5f), c.subtext);
        ui.add_space(8);
    }

    // The owner gets neither the heart nor Save a copy.
    const bool mine = own_name(app, view.username);
    // The record the heart stores in the liked playlists, so it carries all that a card needs
    // without this page's data.
    PlaylistInfo info;
    info.id = "vorna:" + view.id;
    info.title = view.name;
    info.creator = view.username;
    info.picture = view.cover;
    info.nb_tracks = n;
    // Set inside the row and its menu, and acted on once the row is laid out.
    bool save = false, report = false;
    ui.row(52, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        row_play_buttons(app, row, view.tracks);
        row.add_space(6);
        if (!mine) {
            // Read before the click is handled, so the heart shows its new state from the next
            // frame.
            const bool liked = std::any_of(app.saved.liked_playlists.begin(), app.saved.liked_playlists.end(),
                                           [&](const PlaylistInfo& p) { return p.id == info.id; });
            if (library_heart_button(row, liked).clicked)
                app.toast(std::string(tr(toggle_like_playlist(app.saved, info))), ctx);
            row.add_space(6);
        }
        if (pill_button(row, icon(0xE2E2), "Copy link").clicked) {
            // Takes the bare public id, without the "vorna:" prefix of the liked record.
            ctx.copy_text(public_share_link(view.id));
            app.toast(std::string(tr("Link copied")), ctx);
        }
        row.add_space(6);
        if (pill_button(row, icon(0xE288), "Open on the website").clicked)
            ctx.open_url(public_share_link(view.id));
        if (!mine) {
            row.add_space(6);
            save = pill_button(row, icon(0xE1CA), "Save a copy").clicked;
        }
        row.add_space(6);
        gui::Response more = more_button(row, 20, "More");
        gui::popup_below(row, more, row.make_id("public_more"), [&](gui::Ui& menu) {
            menu_popup_style(menu);
            if (menu_item(menu, icon(0xE244), "Report playlist"))
                report = true;
        });
    });
    ui.add_space(10);
    if (save) {
        // The name may have gained a number, so the message shows the one really used.
        const std::string name = save_public_copy(app, view, pages_now(app));
        app.toast(fmt::format("{} “{}”", tr("Saved a copy:"), name), ctx);
    }
    if (report) {
        if (online_seams().report_playlist)
            online_seams().report_playlist(app, view.id, ctx);
        else
            app.report_playlist(view.id, ctx);
    }
    app.song_list(ui, "public", view.tracks, false, 0);
}

void user_page(App& app, gui::Ui& ui, const UserView& user) {
    gui::Ctx& ctx = ui.ctx();
    const bool is_me = own_name(app, user.username);
    const std::string title = "@" + user.username;
    const std::string detail = user_detail(user);
    const std::string kind(tr("Profile"));
    const std::string glyph = icon(0xE4C2);
    HeroItem item;
    if (user.avatar)
        item.cover = *user.avatar;
    item.kind = kind;
    item.title = title;
    item.detail = detail;
    item.icon = glyph;
    item.round = true;
    page_hero(ui, item);

    ui.row(40, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        // The profile's own button function takes the accounts record, so one is put together from
        // the view's fields, without the playlists.
        if (online_seams().user_page_actions)
            online_seams().user_page_actions(ctx, row, user, app, is_me);
        else
            user_page_actions(ctx, row, User{user.username, user.bio, user.created, user.avatar}, app, is_me);
    });
    ui.add_space(8);

    // Ends the page here, so neither the heading nor an empty grid is drawn. The hint differs
    // because only the owner can make a playlist public.
    if (user.playlists.empty()) {
        empty_state(ui, icon(0xE6AA), "No public playlists",
                    is_me ? "Open one of your playlists and press “Make public”." : "Nothing public yet.");
        return;
    }
    section_heading(ui, "Public playlists");
    std::vector<PlaylistInfo> cards;
    cards.reserve(user.playlists.size());
    // The listed record does not name its owner, so the page's user is filled in as creator.
    for (const ListedView& l : user.playlists)
        cards.push_back(public_playlist_view(l, user.username));
    act_on_cards(app, playlist_card_grid(ui, cards, false), ctx);
}

// Draws nothing of its own while the step gives no data, or when the data is not a public
// playlist.
void public_page_arm(App& app, gui::Ui& ui) {
    if (const auto data = page_data_step(app, ui))
        if (const auto view = shown_public(ui.ctx(), data))
            public_playlist_page(app, ui, view);
}

void user_page_arm(App& app, gui::Ui& ui) {
    if (const auto data = page_data_step(app, ui))
        if (auto user = user_of(*data)) {
            // The links are filtered here, on this frame's copy, because user_of does not do it;
            // for playlists shown_public does it when it builds the view.
            user->avatar = web_only(std::move(user->avatar));
            for (ListedView& l : user->playlists)
                l.cover = web_only(std::move(l.cover));
            user_page(app, ui, *user);
        }
}

} // namespace vorna::pages
