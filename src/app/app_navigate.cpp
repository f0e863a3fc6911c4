// Navigation: every change of page goes through App::navigate, which keeps the back and forward
// history, resets what belongs to one page and asks for the new page's data. Around it the entry
// points that turn an artist, a song, the search box or a pasted link into a page.
#include <algorithm>
#include <exception>

#include "app/app.h"
#include "app/share_link.h"
#include "base/text.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "net/account.h"

namespace vorna {

namespace {

// Where App::open_and_play leaves its marker in the toolkit's memory.
constexpr gui::Id play_marker_id = 0x706c6179; // "play"

// Searched for in the output of match_key, not in the raw text, so it has to be spelled the way
// match_key writes it.
constexpr std::string_view hidden_theme_word = "wobblewobble";
constexpr std::string_view hidden_theme_name = "Wobble";
constexpr std::string_view hidden_theme_toast =
    "Wobble unlocked! You found a secret theme. It's in Settings → Themes now.";

// Folds only A to Z: "ABBA" equals "abba", while "É" and "é" differ. The size check comes first
// because std::equal reads as many characters from b as a has.
bool equal_ascii_case(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

} // namespace

// Makes a new visit, which ends the forward history; go_back and go_forward therefore swap pages
// themselves instead of calling this. Redirects are settled first, so the history and the load see
// the final page.
void App::navigate(Page target, gui::Ctx& ctx) {
    if (target.kind == Page::Kind::Artist) {
        if (const auto it = artist_redirects.find(target.text); it != artist_redirects.end())
            target = Page::artist(it->second);
    } else if (target.kind == Page::Kind::User) {
        // The signed-in user's own name leads to the Profile page instead of the public user page.
        if (const auto session = load_account_session(); session && session->username == target.text)
            target = Page(Page::Kind::Profile);
    }
    // Has to follow the redirects: an old artist id that leads to the page already shown then adds
    // no history entry and resets nothing.
    if (target == page)
        return;

    // The found flag makes this happen once, so a later search for the word doesn't replace the
    // theme chosen since.
    if (target.kind == Page::Kind::Search && !saved.settings.found_secret_theme &&
        match_key(target.text).find(hidden_theme_word) != std::string::npos) {
        saved.settings.found_secret_theme = true;
        saved.settings.theme = std::string(hidden_theme_name);
        saved.settings.scheme.clear();
        apply_theme(ctx);
        save_now = true;
        toast(std::string(tr(hidden_theme_toast)), ctx);
    }

    Page old = std::exchange(page, std::move(target));
    const bool old_search = old.kind == Page::Kind::Search;
    const bool new_search = page.kind == Page::Kind::Search;
    if (old_search && !new_search)
        remember_search(old.text);
    // One search after another replaces the page in place. Going from an album through searches
    // "a", "ab" and "abc" leaves only the album in back, so a single Back leaves the search.
    if (!(old_search && new_search))
        back.push_back(std::move(old));
    forward.clear();

    // What belongs to one page.
    album_highlight.reset();
    selected_rows.clear();
    // The library lists' search, genre and order start afresh (Back and Forward keep them).
    collection_filter = {};
    library_search_open = false;
    details_queue.clear();
    // The pending marks are removed while the queue still names the songs; clearing it first would
    // leave ids marked as pending with no look-up queued for them.
    for (const Track& song : youtube_lookup_queue)
        youtube_lookups_pending.erase(song.id);
    youtube_lookup_queue.clear();
    if (page.kind == Page::Kind::Settings)
        cache_size.reset();

    load_current_page(ctx);
}

void App::go_back(gui::Ctx& ctx) {
    if (back.empty())
        return;
    // With back [A, B] and C shown, this leaves B shown, C in forward and a moved-from entry in
    // back, which the next line removes to give [A].
    forward.push_back(std::exchange(page, std::move(back.back())));
    back.pop_back();
    load_current_page(ctx);
}

void App::go_forward(gui::Ctx& ctx) {
    if (forward.empty())
        return;
    back.push_back(std::exchange(page, std::move(forward.back())));
    forward.pop_back();
    load_current_page(ctx);
}

void App::open_artist(const ArtistRef& artist, gui::Ctx& ctx) {
    if (all_ascii_digits(artist.id)) {
        navigate(Page::artist(artist.id), ctx);
        return;
    }
    // Second choice, after an id that is already numeric: the answer of an earlier look-up. Only a
    // name without one costs a job.
    if (const auto it = saved.artist_ids.find(artist.name); it != saved.artist_ids.end()) {
        navigate(Page::artist(it->second), ctx);
        return;
    }
    if (trim_white_space(artist.name).empty())
        return;
    start_artist_lookup(artist.name, ctx);
}

void App::start_artist_lookup(std::string name, gui::Ctx& ctx) {
    // A newer look-up replaces the older one's receiver, so a late answer to it is lost.
    auto [tx, rx] = make_channel<std::optional<std::string>>();
    // The name is copied here because the job's lambda moves it away below; this copy is what the
    // answer is filed under.
    artist_lookup_rx.emplace(name, std::move(rx));
    auto find = options_.find_artist_id;
    const bool started = launch_page_job(
        "artist-lookup", [find = std::move(find), name = std::move(name), tx = std::move(tx), repaint = ctx.repaint()] {
            std::optional<std::string> id;
            try {
                // With no finder set, id stays empty, and the receiving side handles that like a
                // failed look-up by opening a search for the name.
                if (find)
                    id = find(name);
            } catch (const std::exception&) {
                id.reset();
            }
            (void)tx.send(std::move(id));
            repaint.request_repaint();
        });
    if (!started)
        artist_lookup_rx.reset();
}

void App::open_song_album(const Track& song, gui::Ctx& ctx) {
    const double at = ctx.time();
    if (song.album && all_ascii_digits(song.album->id)) {
        navigate(Page::album(song.album->id), ctx);
    } else {
        // Stored before navigate, which asks for the new page's data straight away.
        song_page_tracks.insert_or_assign(song.id, song);
        navigate(Page::song(song.id), ctx);
    }
    // Set after navigate, which clears the highlight on a change of page; the other order would
    // lose it.
    album_highlight = song.id;
    album_highlight_at = at;
}

void App::remember_search(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty())
        return;
    auto& searches = saved.recent_searches;
    // Erasing first moves a repeated search to the front in its newest spelling: with [abba,
    // queen], "Queen" gives [Queen, abba].
    std::erase_if(searches, [trimmed](const std::string& s) { return equal_ascii_case(s, trimmed); });
    searches.insert(searches.begin(), std::string(trimmed));
    if (searches.size() > 10)
        searches.resize(10);
}

void App::open_pasted_link(gui::Ctx& ctx) {
    const std::string trimmed(trim_white_space(search_text));
    if (trimmed.empty())
        return;
    // A recognised link empties the search box; other text stays there and becomes the search.
    if (parse_share_link(trimmed, ctx))
        search_text.clear();
    else
        navigate(Page::search(trimmed), ctx);
}

// False means the text is no share link and nothing has changed, so callers can go on to treat it
// as something else.
bool App::parse_share_link(std::string_view text, gui::Ctx& ctx) {
    auto target = share_link_page(text);
    if (!target)
        return false;
    navigate(std::move(*target), ctx);
    return true;
}

void App::open_and_play(Page target, gui::Ctx& ctx) {
    // Taken before target is moved from; take_play_marker compares it with the text of the page
    // then shown.
    std::string marker = page_debug_text(target);
    navigate(std::move(target), ctx);
    ctx.memory().insert(play_marker_id, std::move(marker));
}

bool App::take_play_marker(gui::Ctx& ctx) {
    const auto* marker = ctx.memory().get<std::string>(play_marker_id);
    // A marker for another page stays where it is. A matching one is removed below, so playback is
    // triggered once per request.
    if (!marker || *marker != page_debug_text(page))
        return false;
    ctx.memory().remove(play_marker_id);
    return true;
}

void App::drain_pages(gui::Ctx& ctx) {
    while (auto message = page_rx.try_recv())
        store_page_data(std::move(*message));

    if (artist_lookup_rx) {
        std::optional<std::string> answer;
        const RecvStatus status = artist_lookup_rx->second.try_recv(answer);
        // Still running: the entry stays for the next pass.
        if (status == RecvStatus::Empty)
            return;
        // The name is moved out before the reset destroys it.
        std::string name = std::move(artist_lookup_rx->first);
        artist_lookup_rx.reset();
        // A look-up that ended without an answer counts as no match.
        if (status == RecvStatus::Value && answer && all_ascii_digits(*answer)) {
            // Remembered so that open_artist can go straight to the page next time.
            saved.artist_ids[name] = *answer;
            navigate(Page::artist(std::move(*answer)), ctx);
        } else {
            search_text = name;
            navigate(Page::search(std::move(name)), ctx);
        }
    }
}

} // namespace vorna
