// The accounts server's pages: public playlists and other users' pages, their texts and links, and
// the pages drawn by the router with clicks: first with the pages' table of the accounts client's
// calls filled by the test, then with the program's own loaders and calls against the fake server.
#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>
#include <imgui/imgui_internal.h>

#include "app/app.h"
#include "app/share_link.h"
#include "base/tr.h"
#include "fakes/fake_accounts.h"
#include "net/account.h"
#include "online/deezer/deezer_pages.h"
#include "router_harness.h"
#include "ui/pages/online.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna {
namespace {

using namespace pages;

// A free name comes back as it is, and a taken one gets the first free number, counted from 2.
// With "Road trip" and "Road trip (2)" held the answer is (3), and once (3) is added it is (4).
TEST(OnlinePagesTexts, CopyNamesJoinMonthsAndDetails) {
    std::vector<LocalPlaylist> own(2);
    own[0].name = "Road trip";
    own[1].name = "Road trip (2)";
    EXPECT_EQ(copy_name("Road trip", own), "Road trip (3)");
    EXPECT_EQ(copy_name("Night", own), "Night");
    own.push_back(LocalPlaylist{"Road trip (3)"});
    EXPECT_EQ(copy_name("Road trip", own), "Road trip (4)");

    // The first second of the month, so one second less must fall in February. In the Los Angeles
    // zone this moment is still 16:00 on 29 February, so a month taken from local time would read
    // "Feb 2024" and fail the first check.
    const uint64_t march_2024 = 1709251200; // 2024-03-01 00:00 UTC
    setenv("TZ", "America/Los_Angeles", 1);
    EXPECT_EQ(joined_month(march_2024), "Mar 2024") << "by the UTC day, whatever the local zone";
    EXPECT_EQ(joined_month(march_2024 - 1), "Feb 2024");
    unsetenv("TZ");
    // Zero is formatted like any other time and not taken as a missing date.
    EXPECT_EQ(joined_month(0), "Jan 1970");

    // The detail line is built from parts joined by " · ". An empty bio leaves no part and no
    // stray separator, and the count takes the singular only for one: 0 and 2 read "playlists".
    UserView u;
    u.username = "mira";
    u.created = march_2024;
    EXPECT_EQ(user_detail(u), "0 public playlists · Joined Mar 2024");
    u.playlists.push_back(ListedView{"AbCdEf1234", "Late", std::nullopt, 3});
    EXPECT_EQ(user_detail(u), "1 public playlist · Joined Mar 2024");
    u.bio = "Synths & coffee";
    EXPECT_EQ(user_detail(u), "Synths & coffee · 1 public playlist · Joined Mar 2024");

    // The listed entry is given no owner's name here, so the card takes its creator from the
    // second argument. Its id gains the "vorna:" prefix, the form in which the saved library also
    // keeps a liked public playlist.
    const PlaylistInfo card = public_playlist_view(u.playlists[0], "mira");
    EXPECT_EQ(card.id, "vorna:AbCdEf1234");
    EXPECT_EQ(card.creator, "mira");
    EXPECT_EQ(card.nb_tracks, 3u);
}

// The id and the name go into the link as query values, percent-encoded. The flag for one's own
// page adds a second parameter after the name.
TEST(OnlinePagesTexts, ShareLinksCarryTheirValuesEncoded) {
    EXPECT_EQ(public_share_link("AbCdEf1234"), "https://share.vorna.app/p.html?id=AbCdEf1234");
    EXPECT_EQ(user_share_link("mira", false), "https://share.vorna.app/u.html?name=mira");
    EXPECT_EQ(user_share_link("mira", true), "https://share.vorna.app/u.html?name=mira&me=1");
    // A name from a reply cannot add to the link or cut it.
    EXPECT_EQ(user_share_link("a&me=1#x?y", false), "https://share.vorna.app/u.html?name=a%26me%3D1%23x%3Fy");
    // The slash becomes %2F while the dots stay, so the id remains one query value and does not
    // read as a path.
    EXPECT_EQ(public_share_link("../me"), "https://share.vorna.app/p.html?id=..%2Fme");
}

// A song and its pictures are judged apart: a local id drops the whole song, while a picture that
// is not a web address is only cleared and its song stays. Three songs go in and two come out.
TEST(OnlinePagesTexts, SomeoneElsesPlaylistBringsNoLocalFilesOrLocalPictures) {
    PublicView v;
    v.cover = "file:///etc/passwd";
    Track good, local, odd;
    good.id = "dz:1";
    good.cover_small = "https://pics/1.jpg";
    good.cover_big = "file:///dev/zero";
    local.id = "local:/home/someone/private.mp3";
    odd.id = "yt:abcdefghijk";
    odd.artist.picture = "smb://lan/pic.jpg";
    v.tracks = {good, local, odd};
    const PublicView safe = safe_public_view(v);
    EXPECT_EQ(safe.cover, std::nullopt);
    // The local song is gone and the others keep their order, so index 1 is now the third song put
    // in.
    ASSERT_EQ(safe.tracks.size(), 2u);
    EXPECT_EQ(safe.tracks[0].cover_small, "https://pics/1.jpg");
    EXPECT_EQ(safe.tracks[0].cover_big, std::nullopt);
    EXPECT_EQ(safe.tracks[1].id, "yt:abcdefghijk");
    EXPECT_EQ(safe.tracks[1].artist.picture, std::nullopt);
}

// Draws the public playlist and user pages with the accounts client's calls replaced by lambdas
// over this fixture's fields. The lambdas read the fields at the time of the call, so a test can
// change the user or the signed-in name and see it in the next frame without a new load.
class OnlinePages : public test::RouterHarness {
protected:
    PublicView view;
    UserView user;
    // The signed-in name the pages are told; empty means signed out.
    std::optional<std::string> me;
    // The playlist ids passed to the report call, in order.
    std::vector<std::string> reports;

    OnlinePages() {
        view.id = "AbCdEf1234";
        view.name = "Road trip";
        view.description = "Songs for the long drive north, with the windows down";
        view.username = "mira";
        for (int i = 0; i < 3; ++i)
            view.tracks.push_back(test::song("dz:" + std::to_string(50 + i), "Mile " + std::to_string(i)));
        user.username = "mira";
        user.created = 1709251200;
        user.playlists.push_back(ListedView{"AbCdEf1234", "Road trip", std::nullopt, 3});
        // The table is shared state that lives longer than this fixture. It is emptied first, so
        // that only the entries set below are filled.
        OnlineSeams& s = online_seams();
        s = {};
        // Any data under the page's key reads as the page's record here.
        s.public_of = [this](const PageData&) { return std::optional<PublicView>(view); };
        s.user_of = [this](const PageData&) { return std::optional<UserView>(user); };
        s.report_playlist = [this](App&, const std::string& id, gui::Ctx&) { reports.push_back(id); };
        s.signed_in_name = [this](const App&) { return me; };
    }
    // The lambdas hold a pointer to this fixture, so they must be gone from the shared table
    // before its fields are.
    ~OnlinePages() override { online_seams() = {}; }

    void ready(const std::string& key) {
        // An empty record is enough to count as loaded: the router goes straight to drawing the
        // page, and the seams supply what it shows.
        app->page_cache[key] = PageEntry{PageEntry::Ready{std::make_shared<const PageData>()}};
    }
    // The view's playlist, loaded, with that description.
    void show(std::string description) {
        // For tests that clear the public_of seam, so that the page reads a real record. Each call
        // puts a new PageData object under the same key, which is how a page already open gets a
        // new description.
        Public p{view.id, view.name, std::move(description), view.username, std::nullopt, 0, 0, view.tracks};
        app->page_cache["public:AbCdEf1234"] =
            PageEntry{PageEntry::Ready{std::make_shared<const PageData>(PageData{std::move(p)})}};
    }
};

TEST_F(OnlinePages, APublicPlaylistPlaysSharesAndSavesCopies) {
    start_router();
    // Both names are taken before the copy is made, so the first copy must be "Road trip (3)" and
    // the second "Road trip (4)".
    app->saved.playlists.push_back(LocalPlaylist{"Road trip"});
    app->saved.playlists.push_back(LocalPlaylist{"Road trip (2)"});
    ready("public:AbCdEf1234");
    // The data is already in the cache, so a single frame both draws the page and carries out the
    // request to play.
    app->open_and_play(Page::public_playlist("AbCdEf1234"), ctx());
    frame();
    EXPECT_TRUE(drew("Road trip"));
    EXPECT_TRUE(drew(" · 3 songs"));
    EXPECT_TRUE(drew("Songs for the long drive north, with the windows down"));
    ASSERT_TRUE(app->now_playing) << "opened with Play: the first song starts";
    EXPECT_EQ(app->now_playing->id, "dz:50");

    ASSERT_TRUE(click("Copy link"));
    EXPECT_EQ(runner->clipboard_text, "https://share.vorna.app/p.html?id=AbCdEf1234");
    EXPECT_EQ(app->toast_slot->text, "Link copied");
    ASSERT_TRUE(click("Open on the website"));
    EXPECT_EQ(runner->opened_urls, std::vector<std::string>{"https://share.vorna.app/p.html?id=AbCdEf1234"});

    ASSERT_TRUE(click("Save a copy"));
    ASSERT_EQ(app->saved.playlists.size(), 3u);
    EXPECT_EQ(app->saved.playlists[2].name, "Road trip (3)");
    EXPECT_EQ(app->saved.playlists[2].tracks.size(), 3u);
    // The dates of adding run beside the songs, one for each, so a copy of three songs needs three
    // of them.
    EXPECT_EQ(app->saved.playlists[2].added.size(), 3u);
    // The copy is an ordinary local playlist, with no tie to the public one it came from.
    EXPECT_FALSE(app->saved.playlists[2].public_id);
    EXPECT_EQ(app->toast_slot->text, "Saved a copy: “Road trip (3)”");
    ASSERT_TRUE(click("Save a copy"));
    EXPECT_EQ(app->saved.playlists.back().name, "Road trip (4)");

    // Saving keeps a reference to the public playlist among the liked ones, under its prefixed id,
    // unlike the copy above with its own songs.
    ASSERT_TRUE(click("Save to your library"));
    ASSERT_EQ(app->saved.liked_playlists.size(), 1u);
    EXPECT_EQ(app->saved.liked_playlists[0].id, "vorna:AbCdEf1234");

    // Nobody is signed in here, so the creator's name opens the public user page; for the owner it
    // opens the profile page instead.
    ASSERT_TRUE(click("mira"));
    EXPECT_EQ(app->page, Page::user("mira"));
}

TEST_F(OnlinePages, OnesOwnPlaylistHasNoHeartOrCopyAndReportGoesToTheAccountsClient) {
    // The same name as the playlist's creator, which is what makes the playlist one's own.
    me = "mira";
    start_router();
    ready("public:AbCdEf1234");
    app->navigate(Page::public_playlist("AbCdEf1234"), ctx());
    frame();
    EXPECT_EQ(widget("Save a copy"), nullptr);
    EXPECT_EQ(widget("Save to your library"), nullptr);
    ASSERT_NE(widget("Copy link"), nullptr);
    ASSERT_NE(widget("Open on the website"), nullptr);

    // The menu's entries exist only once a frame has drawn the open menu, hence the frame between
    // the two clicks.
    ASSERT_TRUE(click("More"));
    frame();
    ASSERT_TRUE(click("Report playlist"));
    EXPECT_EQ(reports, std::vector<std::string>{"AbCdEf1234"});
    EXPECT_EQ(app->account_jobs, 0u) << "the seam starts the job, not the page";
}

TEST_F(OnlinePages, AUserPageListsThePublicPlaylistsOrSaysThereAreNone) {
    start_router();
    ready("user:mira");
    app->navigate(Page::user("mira"), ctx());
    frame();
    EXPECT_TRUE(drew("@mira"));
    EXPECT_TRUE(drew("1 public playlist · Joined Mar 2024"));
    EXPECT_TRUE(drew("Public playlists"));
    ASSERT_TRUE(click("Open on the website"));
    EXPECT_EQ(runner->opened_urls.back(), "https://share.vorna.app/u.html?name=mira");
    // The card's label is its title and its subtitle joined, so this finds the card and not some
    // other text with the playlist's name.
    ASSERT_TRUE(click("Road trip, Playlist · mira")) << "the card";
    EXPECT_EQ(app->page, Page::public_playlist("AbCdEf1234"));

    // The cached entry stays as it was; the page shows the change because the seam reads the field
    // again when it draws.
    user.playlists.clear();
    app->navigate(Page::user("mira"), ctx());
    frame();
    EXPECT_TRUE(drew("No public playlists"));
    EXPECT_TRUE(drew("Nothing public yet."));
    // Only the signed-in name changes, and one frame on the same page is enough to bring the hint
    // meant for the owner.
    me = "mira";
    frame();
    EXPECT_TRUE(drew("Open one of your playlists and press “Make public”."));
    ASSERT_TRUE(click("Open on the website"));
    EXPECT_EQ(runner->opened_urls.back(), "https://share.vorna.app/u.html?name=mira&me=1");
}

// A long description, read from the page's data, paints only its rows in view, each where it would
// lie were all painted: walked down to its end, every frame paints a short unbroken run of rows a line
// apart, and together they read as the whole text. The buttons follow its last row as they follow a
// one-line description, and new data brings its own text.
TEST_F(OnlinePages, ALongDescriptionPaintsItsRowsInViewAndKeepsItsPlace) {
    // Without this seam the page reads its record from the cached PageData, so the text given to
    // show() is the text drawn.
    online_seams().public_of = nullptr;
    start_router();
    // The same notes joined twice: by line breaks as the page gets them, and by spaces as the
    // painted rows read when joined, since a row carries neither its line break nor the space it
    // was wrapped at.
    std::string text, words;
    for (int i = 0; i < 300; ++i) {
        std::string note = "Note" + std::to_string(i);
        for (int w = 0; i % 4 == 0 && w < 80; ++w)
            note += " lorem"; // a paragraph over a few rows
        text += (i ? "\n" : "") + note;
        words += (i ? " " : "") + note;
    }
    show(text);
    app->navigate(Page::public_playlist("AbCdEf1234"), ctx());
    frame();

    struct Row {
        std::string text;
        float top;
    };
    // The description's rows in the order they were painted, known by their first word. Rows wrap
    // between words, so each starts with "Note" or "lorem", and no other text on the page does.
    auto rows = [&] {
        std::vector<Row> out;
        for (const gui::Shape& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text && (s.text.starts_with("Note") || s.text.starts_with("lorem")))
                out.push_back({s.text, s.rect.Min.y});
        return out;
    };
    ImGuiWindow* window = nullptr;
    {
        // ImGui's functions work on the current context, so the page's own context is made current
        // for the lookup.
        gui::ContextScope scope(ctx().imgui());
        window = ImGui::FindWindowByName("##pages");
    }
    ASSERT_NE(window, nullptr);
    // The frame after the scroll applies; where it went.
    auto scroll_to = [&](float y) {
        {
            gui::ContextScope scope(ctx().imgui());
            // ImGui keeps this as a target, applies it when the window next begins, and limits it
            // to what can be scrolled. The caller therefore gets the position reached, which near
            // the end is less than the one asked for.
            ImGui::SetScrollY(window, y);
        }
        frame();
        frame();
        return window->Scroll.y;
    };
    std::map<long, std::string> seen; // by the row's place in the whole text
    // The top of the first row and the distance between rows, both measured unscrolled; later
    // positions are checked against these two.
    float first_top = 0, pitch = 0;
    std::vector<Row> r;
    // Steps of 500 until the window stops short of the request. Were the lowest position 1200, the
    // stops would be 0, 500, 1000 and 1200, the last one asked for as 1500; its rows are checked
    // before the loop ends.
    for (float y = 0;; y += 500) {
        const float at = scroll_to(y);
        r = rows();
        ASSERT_GE(r.size(), 2u) << "at " << at;
        EXPECT_LT(r.size(), 60u) << "at " << at << ": rows far out of view are painted";
        if (y == 0) {
            first_top = r[0].top;
            pitch = r[1].top - r[0].top;
        }
        for (const Row& row : r) {
            // Adding the scroll back gives the row's place in the whole text. With the first top
            // at 200, a pitch of 18 and a scroll of 500, a row painted at 96 lies at 96 + 500 -
            // 200 = 396, which is row 22.
            const float place = row.top + at - first_top;
            const long k = std::lround(place / pitch);
            // Rounding always finds some row number, so the distance to it is checked too: a row
            // may be off by half a pixel and no more.
            EXPECT_NEAR(place, static_cast<float>(k) * pitch, 0.5f) << "at " << at << ": " << row.text;
            // emplace keeps the text stored first, so a row seen again from another scroll
            // position must read the same as before.
            const auto [it, fresh] = seen.emplace(k, row.text);
            EXPECT_EQ(it->second, row.text) << "at " << at << ": row " << k;
        }
        if (at < y)
            break;
    }
    ASSERT_EQ(seen.begin()->first, 0);
    // The keys are distinct and start at 0, so the last one plus one equals their count only when
    // there is no gap between them.
    EXPECT_EQ(seen.rbegin()->first + 1, static_cast<long>(seen.size())) << "a row was never painted";
    std::string read;
    // The map goes through its keys in rising order, so the rows join in reading order whatever
    // order they were seen in.
    for (const auto& [k, row] : seen)
        read += (k ? " " : "") + row;
    EXPECT_EQ(read, words);
    // Measured at the lowest scroll position, where the last painted row is the last of the text.
    // Both tops move together with the scroll, so their difference can be compared with the short
    // description's.
    const float after_long = widget("Copy link")->rect.Min.y - r.back().top;

    show("Note for the road");
    frame();
    frame();
    r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "Note for the road");
    EXPECT_NEAR(after_long, widget("Copy link")->rect.Min.y - r[0].top, 0.01f);
}

// A description of many short lines is laid out as one text, with no kept layout for each of its
// lines, and its rows follow the glyphs a bake brings and a narrower window: each row in view is as
// wide as its text measures with the glyphs there are now, and together they read as the text's
// beginning.
TEST_F(OnlinePages, ADescriptionOfManyShortLinesKeepsNoLayoutForEachAndFollowsGlyphsAndWidth) {
    online_seams().public_of = nullptr;
    start_router();
    // Until the glyphs asked for are baked, and the frame after.
    auto settle = [&] {
        // At least two frames, so that a new text is drawn and its glyphs asked for before
        // pending() is trusted, and at most 20, so that a bake that never ends cannot hang the
        // test.
        for (int i = 0; i < 20 && (i < 2 || ctx().fonts().pending()); ++i)
            frame();
        frame();
    };
    show("Note for the road");
    app->navigate(Page::public_playlist("AbCdEf1234"), ctx());
    settle();
    // Taken on the same page with a one-line description, so the layouts kept for the rest of the
    // page are in both counts and cancel out.
    const size_t kept_for_one_line = kept_layout_count(ctx());

    std::string text, words;
    for (int i = 0; i < 2000; ++i) {
        std::string note = "Note" + std::to_string(i);
        if (i % 3 == 1)
            note += " 日本語の歌";
        for (int w = 0; i % 50 == 7 && w < 60; ++w)
            note += " lorem"; // a paragraph over a few rows
        text += (i ? "\n" : "") + note;
        words += (i ? " " : "") + note;
    }
    show(text);
    settle();
    EXPECT_EQ(kept_layout_count(ctx()), kept_for_one_line) << "a kept layout for each line";

    // The description's font; its size also tells the description's rows from other texts that
    // start with the same words.
    const FontId f = font(family_proportional, 13.5f);
    auto check_rows = [&] {
        std::string read;
        float widest = 0;
        size_t n = 0;
        for (const gui::Shape& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text && s.size == f.size &&
                (s.text.starts_with("Note") || s.text.starts_with("lorem") || s.text.starts_with("日本語"))) {
                // The width laid out must equal a fresh measurement. A row still laid out with the
                // widths from before a bake would differ here.
                EXPECT_FLOAT_EQ(s.rect.GetWidth(), gui::text_size(ctx(), s.text, f).x) << s.text;
                read += (n++ ? " " : "") + s.text;
                widest = std::max(widest, s.rect.GetWidth());
            }
        EXPECT_GT(n, 20u);
        // The page is not scrolled, so the rows in view must be the beginning of the text, with
        // none missing between them.
        EXPECT_EQ(read, words.substr(0, read.size()));
        // The character just after the last row read is a space in the joined text; a letter here
        // would mean a row cut inside a word.
        EXPECT_EQ(words[read.size()], ' ') << "rows end where words do";
        return widest;
    };
    const float widest = check_rows();
    gui::ViewportInfo info = ctx().info();
    info.width *= 0.6f;
    runner->runtime().set_info(gui::main_viewport, info);
    settle();
    // The second call repeats all the row checks at 0.6 of the width and also gives the widest row
    // to compare.
    EXPECT_LT(check_rows(), widest - 100) << "wrapped at the narrower width";
}

TEST_F(OnlinePages, WhileLoadingOrFailedTheRouterShowsItsStates) {
    // Set before the router starts. The loader fails at once, but its result reaches the page only
    // when finish() runs the job, so the frame before that shows the loading state.
    loaders.public_playlist = [](std::string) { return PageOutcome(fail(std::string("That playlist link isn't right."))); };
    start_router();
    jobs.clear(); // the home page's own load at start
    app->navigate(Page::public_playlist("bad"), ctx());
    frame();
    EXPECT_FALSE(drew("Road trip"));
    finish();
    frame();
    EXPECT_TRUE(drew("Something went wrong"));
    EXPECT_TRUE(drew("That playlist link isn't right."));
}

// The program's own loaders and calls, against the fake accounts server.
class OnlinePagesFromServer : public test::RouterHarness {
protected:
    const std::string host = "accounts.example.test";
    fakes::FakeServer web{{host}};
    // Members are built in this order and destroyed in reverse: the network override and the
    // accounts both use the server, so it must come before them and go after them.
    fakes::ScopedNetEnv net{web};
    fakes::FakeAccounts accounts{web, host};

    OnlinePagesFromServer() {
        // Sends the client's calls to the fake host and keeps the session in memory; both are set
        // before anything touches the session.
        env.set("VORNA_DEBUG_ACCOUNTS", "https://" + host);
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
        // The session is process-wide, so one left by an earlier test is cleared before the pages
        // ask who is signed in.
        forget_account_session_copy();
        store_account_session(std::nullopt);
        // With the table empty the pages use the program's own functions in place of a test's
        // lambdas.
        online_seams() = {};
        const PageLoaders real = default_page_loaders();
        // Only these two loaders are the real ones; the other pages keep the harness's.
        loaders.public_playlist = real.public_playlist;
        loaders.user = real.user;
        accounts.add_user({"mira", "secret123", "mira@example.com", "Synths & coffee", "file:///etc/passwd", 1709251200});
        fakes::FakePublic road{"AbCdEf1234", "mira", "Road trip"};
        road.description = "Songs for the long drive north";
        road.cover = "file:///dev/zero";
        // One song is kept whole, one names a local file and is dropped, and one loses only its
        // picture, so the page counts two songs.
        road.tracks = nlohmann::json::array({
            {{"id", "dz:50"}, {"title", "Mile One"}, {"duration", 200}, {"artist", {{"id", "7"}, {"name", "Band"}}}},
            {{"id", "local:/home/mira/private.mp3"}, {"title", "Private"}, {"duration", 100}},
            {{"id", "dz:51"}, {"title", "Mile Two"}, {"duration", 210}, {"cover_small", "smb://lan/x.jpg"}},
        });
        accounts.add_public(road);
        Saved s;
        s.account_asked = true;
        stored_library(s);
    }
    ~OnlinePagesFromServer() override {
        store_account_session(std::nullopt);
        forget_account_session_copy();
    }
    // Opens the page and runs its load (the home page's own load at start is dropped).
    void open_loaded(Page p) {
        jobs.clear();
        app->navigate(std::move(p), ctx());
        frame();
        // Goes on until the queue is empty, as one finished job may queue another.
        while (!jobs.empty())
            finish();
        frame();
        frame();
    }
    void run_jobs() {
        while (!jobs.empty()) {
            // The batch is moved out before it runs, because a job may add to the queue, and
            // growing a vector while looping over it would break the loop. Jobs added meanwhile
            // run in the next round.
            auto now = std::move(jobs);
            jobs.clear();
            for (auto& j : now)
                j.body();
        }
        frame();
    }
};

TEST_F(OnlinePagesFromServer, APublicPlaylistShowsTheServersSongsAndReportsOnce) {
    start_router();
    open_loaded(Page::public_playlist("AbCdEf1234"));
    EXPECT_TRUE(drew("Road trip"));
    EXPECT_TRUE(drew(" · 2 songs")) << "the song naming someone's file is left out";
    EXPECT_TRUE(drew("Songs for the long drive north"));
    EXPECT_TRUE(drew("Mile One"));
    EXPECT_TRUE(drew("Mile Two"));
    EXPECT_FALSE(drew("Private"));
    ASSERT_NE(widget("Save a copy"), nullptr) << "signed out, nothing is one's own";

    ASSERT_TRUE(click("Save a copy"));
    ASSERT_EQ(app->saved.playlists.size(), 1u);
    // The copy is made from the filtered record, so neither the local song nor the picture's
    // address reaches the saved library.
    EXPECT_EQ(test::ids_of(app->saved.playlists[0].tracks), (std::vector<std::string>{"dz:50", "dz:51"}));
    EXPECT_EQ(app->saved.playlists[0].tracks[1].cover_small, std::nullopt);

    ASSERT_TRUE(click("More"));
    frame();
    ASSERT_TRUE(click("Report playlist"));
    // The job is counted from the click, before it has run, and the count falls back to 0 when it
    // is done.
    EXPECT_EQ(app->account_jobs, 1u);
    run_jobs();
    EXPECT_EQ(app->account_jobs, 0u);
    const auto posts = accounts.calls_to("POST", "/report");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(posts[0].body),
              (nlohmann::json{{"playlist", "AbCdEf1234"}, {"reason", "Reported from Vorna"}}));
    ASSERT_TRUE(app->toast_slot);
    EXPECT_EQ(app->toast_slot->text, "Thanks. We'll take a look.");

    // Signed in as the owner, the playlist is one's own: no heart and no copy.
    store_account_session(Session{accounts.issue_token("mira"), "mira", "mira@example.com"});
    // Whose playlist it is gets decided at each draw, so signing in changes the buttons without
    // loading the page again.
    frame();
    EXPECT_EQ(widget("Save a copy"), nullptr);
    EXPECT_EQ(widget("Save to your library"), nullptr);

    ASSERT_TRUE(click("mira"));
    EXPECT_EQ(app->page, Page(Page::Kind::Profile)) << "one's own name opens the profile page";
}

TEST_F(OnlinePagesFromServer, AUserPageShowsTheServersUserAndPlaylists) {
    // A second public playlist beside the fixture's own, which gives the plural count and a card
    // to open.
    accounts.add_public({"Zz9zZz9zZz", "mira", "Late night"});
    start_router();
    open_loaded(Page::user("mira"));
    EXPECT_TRUE(drew("@mira"));
    EXPECT_TRUE(drew("Synths & coffee · 2 public playlists · Joined Mar 2024"));
    EXPECT_TRUE(drew("Public playlists"));
    EXPECT_EQ(widget("Edit profile"), nullptr);
    ASSERT_TRUE(click("Copy link"));
    EXPECT_EQ(runner->clipboard_text, "https://share.vorna.app/u.html?name=mira");
    ASSERT_TRUE(click("Open on the website"));
    EXPECT_EQ(runner->opened_urls.back(), "https://share.vorna.app/u.html?name=mira");

    // Signed in meanwhile as the page's user: the profile's own buttons.
    store_account_session(Session{accounts.issue_token("mira"), "mira", "mira@example.com"});
    frame();
    ASSERT_TRUE(click("Open on the website"));
    EXPECT_EQ(runner->opened_urls.back(), "https://share.vorna.app/u.html?name=mira&me=1");
    ASSERT_TRUE(click("Edit profile"));
    ASSERT_TRUE(app->account_dialog);
    EXPECT_EQ(app->account_dialog->mode, AccountMode::PublicProfile);
    EXPECT_EQ(app->account_dialog->bio, "Synths & coffee");
    // Closed directly, so that the next click is made on the page again.
    app->account_dialog.reset();

    ASSERT_TRUE(click("Late night, Playlist · mira"));
    EXPECT_EQ(app->page, Page::public_playlist("Zz9zZz9zZz"));
}

TEST_F(OnlinePagesFromServer, FailedAndEmptyRepliesShowTheirStates) {
    accounts.add_user({"bob", "pw", "bob@example.com", "", std::nullopt, 1700000000});
    start_router();
    open_loaded(Page::user("bob"));
    EXPECT_TRUE(drew("No public playlists"));
    EXPECT_TRUE(drew("Nothing public yet."));

    // Three ways for a load to fail: an error status, a body that is not JSON, and JSON whose
    // duration is a string where a number is needed, which refuses the whole record.
    struct Case {
        const char* what;
        fakes::Reply reply;
    } cases[] = {
        {"500", fakes::Reply::text("", 500)},
        {"HTML", fakes::Reply::text("<html>hi</html>")},
        {"bad record", fakes::Reply::json(R"({"id":"AbCdEf1234","tracks":[{"id":"dz:1","duration":"61"}]})")},
    };
    for (auto& c : cases) {
        accounts.force("GET", "/playlists/{id}", c.reply);
        // Without an empty cache the next case would show the previous outcome and send no
        // request. Going home first makes the open below a real change of page.
        app->page_cache.clear();
        app->navigate(Page(Page::Kind::Home), ctx());
        open_loaded(Page::public_playlist("AbCdEf1234"));
        EXPECT_TRUE(drew("Something went wrong")) << c.what;
        EXPECT_FALSE(drew("Road trip")) << c.what;
    }
    accounts.clear_forced();
    // Still on the page of the last failed case; pressing the button must send exactly one more
    // request, hence the count from before.
    const size_t before = accounts.calls_to("GET", "/playlists/AbCdEf1234").size();
    ASSERT_TRUE(click("Try again"));
    while (!jobs.empty())
        finish();
    frame();
    frame();
    EXPECT_EQ(accounts.calls_to("GET", "/playlists/AbCdEf1234").size(), before + 1);
    EXPECT_TRUE(drew("Road trip"));
}

} // namespace
} // namespace vorna
