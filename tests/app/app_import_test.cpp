// Imports on the App's side: starting one from the dialog's text, Cancel, and the result becoming
// a playlist with its toast.
#include <gtest/gtest.h>

#include <thread>

#include "app/pages/page_test_support.h"
#include "app/share_code.h"

namespace vorna {
namespace {

// Covers an import from the text in the dialog to the finished playlist. Some tests hand a
// ready-made result to the App through deliver(), which installs a pending import and drains it at
// once, and so check only what the App makes of it. The others call start_import(), take the
// captured job out of jobs, run its body by hand and drain the channels themselves. In both ways
// import_rx marks the import in progress, and dropping it is what ends or cancels one.
Track song(std::string id, std::string title = "T") {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.artist.name = "A";
    return t;
}

// Replaces the waits and the song fetch of the import job, so that a body run on the test's thread
// finishes quickly and without the network. The environment is put into options in the
// constructor, before a test calls start_pages().
class AppImport : public test::PagesHarness {
protected:
    std::vector<Track> fetched;
    AppImport() {
        ImportEnv env;
        env.sleep = [](std::chrono::milliseconds) {};
        // Waits a real millisecond, unlike sleep above, so a loop around it doesn't spin at full
        // speed.
        env.ticker_sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        env.get_song = [](uint64_t n) -> Result<Track> { return song("dz:" + std::to_string(n), "Fetched"); };
        options.import_env = env;
    }
    // Needs a started App. The message is in the channel before the drain, so its effects can be
    // checked as soon as this returns. An import that was already pending is replaced.
    void deliver(ImportMessage message) {
        auto [tx, rx] = make_channel<ImportMessage>();
        tx.send(std::move(message));
        app->import_rx = PendingImport{std::move(rx), std::make_shared<ImportProgress>(),
                                       std::make_shared<std::atomic<bool>>(false)};
        app->drain_channels(ctx());
    }
    // Each song is paired with the video id known for it, if there is one. matched is passed
    // separately and not counted from the songs, so a caller must keep the two in agreement.
    ImportMessage result(std::string name, std::vector<std::pair<Track, std::optional<std::string>>> songs,
                         uint64_t matched, std::optional<std::string> owner = {}, std::optional<std::string> note = {}) {
        auto r = std::make_shared<ImportResult>();
        r->name = std::move(name);
        r->songs = std::move(songs);
        r->matched = matched;
        r->owner = std::move(owner);
        r->note = std::move(note);
        return r;
    }
    size_t import_jobs() const {
        return static_cast<size_t>(std::count_if(jobs.begin(), jobs.end(), [](const Job& j) { return j.label == "import"; }));
    }
};

TEST_F(AppImport, ResultsBecomePlaylistsWithTheirToasts) {
    options.unix_now = [] { return uint64_t{1700000000}; };
    start_pages();
    app->import_dialog_open = true;
    app->import_link = "https://x";
    // Three songs with two matched give the "1 not found" of the toast. The repeated dz:1 stays in
    // the track list, but added is keyed by id and so has two entries. The name loses its outer
    // spaces and line break.
    deliver(result("  Road trip \n", {{song("dz:1"), "aaaaaaaaaaa"}, {song("imp:x:1"), std::nullopt}, {song("dz:1"), std::nullopt}}, 2));
    ASSERT_EQ(app->saved.playlists.size(), 1u);
    const LocalPlaylist& p = app->saved.playlists[0];
    EXPECT_EQ(p.name, "Road trip");
    EXPECT_EQ(p.tracks.size(), 3u);
    EXPECT_EQ(p.added.size(), 2u);
    EXPECT_EQ(p.added.at("dz:1"), 1700000000u);
    EXPECT_FALSE(p.public_id);
    EXPECT_FALSE(app->import_dialog_open);
    EXPECT_TRUE(app->import_link.empty());
    EXPECT_FALSE(app->import_rx);
    EXPECT_EQ(app->page, Page::local(0));
    ASSERT_TRUE(app->toast_slot);
    EXPECT_EQ(app->toast_slot->text, "Imported \u201cRoad trip\u201d: 3 songs (1 not found on Deezer, they'll still play)");
    {
        std::lock_guard lock(app->found_video_ids->mutex);
        // The second dz:1 came without a video id and doesn't remove the one that came with the
        // first.
        EXPECT_EQ(app->found_video_ids->ids.at("dz:1"), "aaaaaaaaaaa");
    }

    struct Case {
        std::string name;
        std::optional<std::string> owner, note;
        std::string playlist, toast;
    } cases[] = {
        {"Road trip", "Mia", std::nullopt, "Road trip (imported)", "Imported \u201cRoad trip (imported)\u201d from Mia: 1 songs"},
        {"Road trip", std::nullopt, std::nullopt, "Road trip (imported)", "Imported \u201cRoad trip (imported)\u201d: 1 songs"},
        {" \t", std::nullopt, "Second line.", "Imported playlist", "Imported \u201cImported playlist\u201d: 1 songs\nSecond line."},
    };
    // The cases share one library, so their order counts. "Road trip" is taken by the playlist
    // above and gets the suffix, and the second case gets the very same name again: the suffix
    // isn't numbered. A name of blanks only falls back to "Imported playlist", and a note goes on
    // a second line of the toast.
    for (const Case& c : cases) {
        deliver(result(c.name, {{song("dz:2"), std::nullopt}}, 1, c.owner, c.note));
        EXPECT_EQ(app->saved.playlists.back().name, c.playlist);
        EXPECT_EQ(app->toast_slot->text, c.toast);
    }
}

TEST_F(AppImport, FailuresKeepTheDialogWithItsLink) {
    start_pages();
    app->import_dialog_open = true;
    app->import_link = "https://soundcloud.com/a/sets/b";
    // The error text becomes the toast as it is. The dialog and its link stay, so the user can try
    // again without pasting it anew.
    deliver(fail(std::string("SoundCloud's page has changed; Vorna couldn't read it.")));
    EXPECT_TRUE(app->import_dialog_open);
    EXPECT_EQ(app->import_link, "https://soundcloud.com/a/sets/b");
    EXPECT_EQ(app->toast_slot->text, "SoundCloud's page has changed; Vorna couldn't read it.");
    EXPECT_TRUE(app->saved.playlists.empty());

    {
        auto [tx, rx] = make_channel<ImportMessage>();
        // The sender dies at the end of this block with nothing sent. The drain then finds a
        // closed channel instead of a message and has to supply a text of its own.
        app->import_rx = PendingImport{std::move(rx), std::make_shared<ImportProgress>(),
                                       std::make_shared<std::atomic<bool>>(false)};
    } // the job ended without a word
    app->drain_channels(ctx());
    EXPECT_FALSE(app->import_rx);
    EXPECT_EQ(app->toast_slot->text, "The import stopped unexpectedly. Please try again.");
    EXPECT_TRUE(app->import_dialog_open);
}

// Goes through three kinds of text: a share link opens its page without any job, plain words are
// refused with a toast, and a playlist link starts a job that is then cancelled.
TEST_F(AppImport, TheHostStartsJobsOpensShareLinksAndRefusesWords) {
    start_pages();
    app->import_dialog_open = true;
    app->import_link = "  https://share.vorna.app/p.html?id=ABCDEFGHIJ  ";
    app->start_import(ctx());
    EXPECT_FALSE(app->import_dialog_open);
    EXPECT_TRUE(app->import_link.empty());
    EXPECT_EQ(app->page, Page::public_playlist("ABCDEFGHIJ"));
    EXPECT_EQ(import_jobs(), 0u);

    app->import_dialog_open = true;
    app->import_link = "not a link";
    app->start_import(ctx());
    EXPECT_TRUE(app->import_dialog_open);
    EXPECT_EQ(app->toast_slot->text, std::string(import_not_a_link_text));
    EXPECT_FALSE(app->import_rx);
    EXPECT_EQ(import_jobs(), 0u);

    app->import_link = "https://soundcloud.com/a/sets/b\n";
    app->start_import(ctx());
    ASSERT_TRUE(app->import_rx);
    EXPECT_EQ(import_jobs(), 1u);
    // Keeps its own reference to the flag, because cancel_import() drops import_rx and with it the
    // App's way to reach it.
    auto flag = app->import_rx->cancel;
    app->cancel_import();
    EXPECT_FALSE(app->import_rx);
    EXPECT_TRUE(flag->load());
    EXPECT_EQ(app->import_link, "https://soundcloud.com/a/sets/b\n");
    // The cancelled job ends by itself; nobody reads it.
    auto job = std::find_if(jobs.begin(), jobs.end(), [](const Job& j) { return j.label == "import"; });
    // Clears the toast left by the refused words, so that one appearing below could only come from
    // the cancelled job.
    app->toast_slot.reset();
    job->body();
    app->drain_channels(ctx());
    EXPECT_FALSE(app->toast_slot);
    EXPECT_TRUE(app->saved.playlists.empty());
}

// Sends a playlist through the clipboard and back into the same library. The local file is left
// out, as its path means nothing elsewhere, so three songs become two. "Road" is still there,
// which is why the copy gets the suffix.
TEST_F(AppImport, ACopiedShareCodeImportsBack) {
    Saved lib;
    lib.profile.name = "Mirae";
    lib.playlists.resize(1);
    lib.playlists[0].name = "Road";
    Track mine = song("imp:spotify:a-b-0", "Mine");
    mine.cover_big = "https://c.test/x.jpg";
    mine.duration = 200;
    lib.playlists[0].tracks = {song("dz:42"), song("local:/music/a.mp3"), mine};
    // Must come before start_pages(), as the App loads the library when it starts.
    stored_library(lib);
    start_pages();
    app->copy_share_code(0, ctx());
    app->import_dialog_open = true;
    app->import_link = runner->clipboard_text;
    app->start_import(ctx());
    ASSERT_EQ(import_jobs(), 1u);
    auto job = std::find_if(jobs.begin(), jobs.end(), [](const Job& j) { return j.label == "import"; });
    job->body();
    app->drain_channels(ctx());
    ASSERT_EQ(app->saved.playlists.size(), 2u);
    const LocalPlaylist& back = app->saved.playlists[1];
    EXPECT_EQ(back.name, "Road (imported)");
    ASSERT_EQ(back.tracks.size(), 2u);
    EXPECT_EQ(back.tracks[0].id, "dz:42");
    // The song gets a new imp:shared id that contains its artist and title in lower case. Its
    // cover and duration of 200 s come back from the code itself.
    EXPECT_EQ(back.tracks[1].id, "imp:shared:a-mine-1");
    EXPECT_EQ(back.tracks[1].cover_big, "https://c.test/x.jpg");
    EXPECT_EQ(back.tracks[1].duration, 200u);
    EXPECT_EQ(app->toast_slot->text, "Imported \u201cRoad (imported)\u201d from Mirae: 2 songs");
    EXPECT_FALSE(app->import_dialog_open);
}

} // namespace
} // namespace vorna
