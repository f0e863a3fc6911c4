// Saving while the UI goes on: the UI thread hands the library over and returns; the saver writes
// library.ron and the spare copy in app.ron, the newest library only, and everything it holds before
// the App goes.
#include <algorithm>
#include <filesystem>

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

} // namespace
} // namespace vorna
