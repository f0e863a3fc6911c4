// Saving while the UI goes on: the UI thread hands the library over and returns; the saver writes
// library.ron and the spare copy in app.ron, the newest library only, and everything it holds before
// the App goes.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_harness.h"
#include "base/fileops.h"
#include "base/problems.h"
#include "library/writer.h"
#include "support/held_renames.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

class AppSave : public test::AppHarness {
protected:
    // The volume in library.ron and in the spare copy in app.ron, as a new run reads them.
    std::optional<float> file_volume() {
        auto file = Saved::parse(test::read_file(dir / "library.ron"));
        return file ? std::optional(file->volume) : std::nullopt;
    }
    std::optional<float> stored_volume() {
        gui::KvStore reread(dir / "data" / "app.ron");
        if (!reread.load())
            return std::nullopt;
        auto text = reread.get(library_storage_key);
        auto stored = text ? Saved::parse(*text) : Result<Saved>(tl::unexpected(std::string("none")));
        return stored ? std::optional(stored->volume) : std::nullopt;
    }
};

TEST_F(AppSave, SavesReturnWhileAWriteIsHeldAndOnlyTheLastOfThemIsWrittenNext) {
    start();
    test::HeldRenames held("library.ron");
    const uint64_t before = library_save_generation.load();
    for (float volume : {0.1f, 0.2f, 0.3f, 0.4f}) {
        app->saved.volume = volume;
        app->save_state(*store);
        if (volume == 0.1f)
            ASSERT_TRUE(held.wait_arrived(1)) << "the first save reaches its write";
    }
    EXPECT_FALSE(fs::exists(dir / "library.ron")) << "every save returned before the first write ended";
    EXPECT_EQ(held.arrived(), 1) << "the later ones wait behind it";

    held.release();
    app->finish_saves();
    EXPECT_TRUE(held.never_timed_out());
    EXPECT_EQ(held.arrived(), 2);
    EXPECT_EQ(library_save_generation.load(), before + 2) << "0.2 and 0.3 were replaced before they began";
    EXPECT_EQ(file_volume(), 0.4f);
    EXPECT_EQ(stored_volume(), 0.4f);
}

TEST_F(AppSave, TheSaveAtQuitIsWrittenBeforeTheAppGoes) {
    start();
    {
        test::HeldRenames held("library.ron");
        app->saved.volume = 0.1f;
        app->save_state(*store);
        ASSERT_TRUE(held.wait_arrived(1));
        // What the toolkit does when the window closes, while the earlier write is still held.
        app->saved.volume = 0.6f;
        runner->runtime().save();
        held.release();
        runner.reset();
        EXPECT_TRUE(held.never_timed_out());
    }
    EXPECT_EQ(file_volume(), 0.6f);
    EXPECT_EQ(stored_volume(), 0.6f);
}

TEST_F(AppSave, AFailedWriteIsToldOnceAndBothFilesAreWrittenAtTheNextSave) {
    start();
    runner->step();
    const auto save = [&] {
        app->save_now = true;
        runner->step();
        app->finish_saves();
        runner->step(); // the frame that tells of a failure
    };
    const std::string told = "Couldn't save your library (replacing library.ron: ";
    {
        ScopedFileFaults faults({.rename = [](const fs::path&, const fs::path& to) {
            return to.filename() == "library.ron" || to.filename() == "app.ron";
        }});
        app->saved.volume = 0.3f;
        save();
        ASSERT_TRUE(app->toast_slot);
        EXPECT_TRUE(app->toast_slot->text.starts_with(told)) << app->toast_slot->text;
        const auto problems = recent_problems();
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&](const std::string& p) { return p.find(told) != std::string::npos; }));
        EXPECT_FALSE(fs::exists(dir / "library.ron"));
        EXPECT_TRUE(store->dirty()) << "app.ron is written at the next flush";

        app->toast_slot.reset();
        save();
        EXPECT_FALSE(app->toast_slot) << "told once per run of failures";
    }
    save(); // nothing changed, yet both files are written now
    EXPECT_FALSE(app->toast_slot);
    EXPECT_EQ(file_volume(), 0.3f);
    EXPECT_EQ(stored_volume(), 0.3f);
    EXPECT_FALSE(store->dirty());
}

// A song playing with nothing else going on; the saves come as the toolkit's every 15 s would.
class AppSavePlaying : public AppSave {
protected:
    static constexpr auto tick = std::chrono::seconds(15);
    double played = 0; // seconds into the song

    static Track song(const std::string& id) {
        Track t;
        t.id = id;
        t.title = "T" + id;
        t.duration = 3600;
        t.artist.name = "Band";
        return t;
    }
    void play(const std::string& id) {
        app->queue = {song(id)};
        app->queue_pos = 0;
        app->now_playing = app->queue[0];
        app->playback_ended = false;
        app->resume_at.reset(); // the song restored from the case before
        set_paused(false);
        played = 0;
        move_to(0);
    }
    void set_paused(bool paused) {
        std::lock_guard lock(app->player->state->mutex);
        app->player->state->state.paused = paused;
    }
    void move_to(double secs) {
        played = secs;
        std::lock_guard lock(app->player->state->mutex);
        app->player->state->state.pending_seek =
            std::chrono::duration_cast<Duration>(std::chrono::duration<double>(secs));
    }
    // 15 s later, the song 15 s further when it plays, then the save, waited for.
    void periodic_save(bool moving = true) {
        clock += tick;
        if (moving)
            move_to(played + 15);
        app->save_state(*store);
        app->finish_saves();
    }
    // What a new run would read from each file now, as a kill would leave them.
    std::optional<Saved> in_file() {
        auto file = Saved::parse(test::read_file(dir / "library.ron"));
        return file ? std::optional(std::move(*file)) : std::nullopt;
    }
    std::optional<Saved> in_store() {
        gui::KvStore reread(dir / "data" / "app.ron");
        if (!reread.load())
            return std::nullopt;
        auto text = reread.get(library_storage_key);
        auto stored = text ? Saved::parse(*text) : Result<Saved>(tl::unexpected(std::string("none")));
        return stored ? std::optional(std::move(*stored)) : std::nullopt;
    }
    std::optional<float> file_position() {
        auto s = in_file();
        return s ? std::optional(s->last_position) : std::nullopt;
    }
    std::optional<float> stored_position() {
        auto s = in_store();
        return s ? std::optional(s->last_position) : std::nullopt;
    }
};

TEST_F(AppSavePlaying, APositionAloneIsWrittenOncePerSpacingAndAKillLosesNoMoreThanThat) {
    start();
    play("1");
    ASSERT_FALSE(app->player->is_paused());
    app->save_state(*store);
    app->finish_saves();
    ASSERT_EQ(file_position(), 0.0f);
    const uint64_t first = library_save_generation.load();

    const double spacing = std::chrono::duration<double>(position_save_spacing).count();
    const auto writes_within_spacing = [&] {
        uint64_t writes = 0;
        for (double t = 15; t + 15 < spacing; t += 15) {
            periodic_save();
            writes = library_save_generation.load() - first;
        }
        return writes;
    };
    EXPECT_EQ(writes_within_spacing(), 0u) << "the moving position alone writes nothing within the spacing";
    EXPECT_EQ(file_position(), 0.0f);
    EXPECT_EQ(stored_position(), 0.0f) << "nor the spare copy";

    // Twenty minutes of listening: whenever the program is killed, both files hold a position at
    // most the spacing behind, and the library is written once per spacing at most.
    const uint64_t before = library_save_generation.load();
    for (int i = 0; i < 80; ++i) {
        periodic_save();
        for (auto position : {file_position(), stored_position()}) {
            ASSERT_TRUE(position);
            EXPECT_LE(played - *position, spacing) << "at " << played << " s";
        }
    }
    // The save that ends a spacing comes one period early, so that none comes late.
    const double writes = double(library_save_generation.load() - before);
    EXPECT_LE(writes, 80 * 15 / (spacing - 15) + 1);
    EXPECT_GE(writes, 80 * 15 / spacing - 1);

    // Quitting writes the position of that moment.
    periodic_save();
    ASSERT_NE(file_position(), float(played));
    runner->runtime().save();
    runner.reset();
    wait_for_library_writes(std::chrono::seconds(5));
    EXPECT_EQ(file_position(), float(played));
    EXPECT_EQ(stored_position(), float(played));
}

TEST_F(AppSavePlaying, AnythingButThePositionIsWrittenAtTheNextSave) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool(const Saved&)> stored;
        bool at_played = true; // the position saved is where the song is
    };
    const std::vector<Case> cases = {
        {"a pause", [this] { set_paused(true); }, [](const Saved&) { return true; }},
        {"the end of the queue", [this] { app->playback_ended = true; },
         [](const Saved& s) { return s.last_position == 0.0f; }, false},
        {"another song", [this] { play("2"); },
         [](const Saved& s) { return s.last_track && s.last_track->id == "2"; }},
        {"a library change", [this] { app->saved.volume = 0.25f; },
         [](const Saved& s) { return s.volume == 0.25f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        play("1");
        move_to(100);
        app->save_state(*store);
        app->finish_saves();
        periodic_save();
        periodic_save();
        ASSERT_EQ(file_position(), 100.0f) << "held";
        c.change();
        periodic_save(false);
        for (auto saved : {in_file(), in_store()}) {
            ASSERT_TRUE(saved);
            EXPECT_TRUE(c.stored(*saved));
            if (c.at_played) {
                EXPECT_EQ(saved->last_position, float(played));
            }
        }
        runner.reset();
        wait_for_library_writes(std::chrono::seconds(5));
    }
}

TEST_F(AppSavePlaying, AFailedWriteIsTriedAgainAtTheNextSaveWhilePlaying) {
    start();
    play("1");
    app->save_state(*store);
    app->finish_saves();
    for (const char* failing : {"library.ron", "app.ron"}) {
        SCOPED_TRACE(failing);
        {
            ScopedFileFaults faults({.rename = [failing](const fs::path&, const fs::path& to) {
                return to.filename() == failing;
            }});
            app->saved.volume = failing == std::string("app.ron") ? 0.3f : 0.2f;
            periodic_save();
        }
        periodic_save(); // the position alone moved, but the last write failed
        EXPECT_EQ(file_volume(), app->saved.volume);
        EXPECT_EQ(stored_volume(), app->saved.volume);
        EXPECT_EQ(file_position(), float(played));
        EXPECT_EQ(stored_position(), float(played));
    }
}

} // namespace
} // namespace vorna
