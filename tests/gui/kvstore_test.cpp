// app.ron: texts under keys in the record notation, written whole on flush.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "gui/kvstore.h"
#include "support/held_renames.h"
#include "support/temp.h"

namespace vorna::gui {
namespace {

using vorna::test::read_file;
using vorna::test::TempDir;

// A text just over the size the store leaves on disk, made of `item` repeated.
std::string large_text(std::string_view item) {
    std::string text;
    while (text.size() < KvStore::spill_bytes + 10)
        text += item;
    return text;
}

TEST(GuiKvStore, RoundTripsTextsWithAnyCharacters) {
    std::map<std::string, std::string, std::less<>> values{{"vorna_state_v1", "(liked:[],volume:0.8)"},
                                                           {"quote\"and\\slash", "line\nbreak\ttab"},
                                                           {"ünï", "♪ ok"},
                                                           {"", ""}};
    auto text = KvStore::encode(values);
    auto back = KvStore::decode(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, values);
    EXPECT_TRUE(KvStore::decode("{}\n"));
    EXPECT_TRUE(KvStore::decode("{ \"a\": \"b\", } // comment"));
    for (std::string_view bad : {"", "{", "{\"a\":1}", "{\"a\" \"b\"}", "[\"a\"]", "{\"a\":\"b\"} x"})
        EXPECT_FALSE(KvStore::decode(bad)) << bad;
}

TEST(GuiKvStore, FlushWritesOnlyChangesAndLoadReadsThemBack) {
    TempDir dir;
    auto file = dir / "data" / "app.ron";
    KvStore store(file);
    ASSERT_TRUE(store.load()) << "a missing file is an empty store";
    EXPECT_FALSE(store.get("k"));
    ASSERT_TRUE(store.flush());
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";

    store.set("k", "v1");
    store.set("other", "x");
    ASSERT_TRUE(store.flush());
    EXPECT_FALSE(store.dirty());
    KvStore again(file);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.get("k"), "v1");
    EXPECT_EQ(again.get("other"), "x");

    auto before = std::filesystem::last_write_time(file);
    again.set("k", "v1");
    EXPECT_FALSE(again.dirty()) << "the same value is no change";
    again.remove("other");
    ASSERT_TRUE(again.flush());
    KvStore third(file);
    ASSERT_TRUE(third.load());
    EXPECT_FALSE(third.get("other"));
    (void)before;

    std::ofstream(file) << "{\"broken\": ";
    KvStore broken(file);
    auto loaded = broken.load();
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(broken.get("k"));
    EXPECT_NE(read_file(file).find("broken"), std::string::npos) << "a file that does not read is left alone";
}

// The library text is megabytes: once on disk the store keeps only where it stands.
TEST(GuiKvStore, LargeTextsStayOnDiskAndReadBackWhole) {
    TempDir dir;
    auto file = dir / "app.ron";
    std::string library = "(liked:[";
    while (library.size() < KvStore::spill_bytes + 10)
        library += "(id:\"12345\",title:\"Song \\\"quoted\\\" ♪\"),";
    library += "])";

    KvStore store(file);
    store.set("vorna_state_v1", library);
    store.set("ui", "small");
    EXPECT_GE(store.held_bytes(), library.size()) << "not on disk yet";
    ASSERT_TRUE(store.flush());
    EXPECT_LT(store.held_bytes(), 100u);
    EXPECT_EQ(store.get("vorna_state_v1"), library);

    store.set("vorna_state_v1", library);
    EXPECT_FALSE(store.dirty()) << "the same text is no change, even when only on disk";
    store.set("ui", "changed"); // the large text is written again from the file
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.get("vorna_state_v1"), library);
    EXPECT_EQ(store.get("ui"), "changed");

    KvStore again(file);
    ASSERT_TRUE(again.load());
    EXPECT_GE(again.held_bytes(), library.size()) << "held as read until taken";
    EXPECT_EQ(again.take("vorna_state_v1"), library);
    EXPECT_LT(again.held_bytes(), 100u);
    EXPECT_EQ(again.get("vorna_state_v1"), library);
    EXPECT_EQ(again.get("ui"), "changed");
    std::string changed = library;
    changed[10] = 'X';
    again.set("vorna_state_v1", changed);
    EXPECT_TRUE(again.dirty());
    ASSERT_TRUE(again.flush());
    KvStore third(file);
    ASSERT_TRUE(third.load());
    EXPECT_EQ(third.take("vorna_state_v1"), changed);

    // The file replaced under the store: its remembered place no longer holds that text.
    std::string other = read_file(file);
    std::replace(other.begin(), other.end(), 'S', 'Z');
    vorna::test::write_file(file, other);
    EXPECT_FALSE(third.get("vorna_state_v1"));
    third.set("ui", "after");
    ASSERT_TRUE(third.flush()) << "the rest is still written";
    KvStore fourth(file);
    ASSERT_TRUE(fourth.load());
    EXPECT_EQ(fourth.get("ui"), "after");
    EXPECT_FALSE(fourth.get("vorna_state_v1"));
    third.set("vorna_state_v1", library); // the next save puts it back
    ASSERT_TRUE(third.flush());
    KvStore fifth(file);
    ASSERT_TRUE(fifth.load());
    EXPECT_EQ(fifth.get("vorna_state_v1"), library);
}

// A large text read by load is handed over as it was read, once: no second read of the file, no copy
// left behind. Until then a write of the file writes it from memory and lets it go.
TEST(GuiKvStore, ALargeTextReadAtLoadIsHandedOverOnce) {
    TempDir dir;
    auto file = dir / "app.ron";
    const std::string library = large_text("(title:\"Song \\\"quoted\\\" ♪\"),");
    {
        KvStore first(file);
        first.set("vorna_state_v1", library);
        first.set("ui", "small");
        ASSERT_TRUE(first.flush());
    }

    KvStore store(file);
    ASSERT_TRUE(store.load());
    // The file changed under the store after its load: what was read is what is handed over.
    const std::string before = read_file(file);
    std::string other = before;
    std::replace(other.begin(), other.end(), 'S', 'Z');
    vorna::test::write_file(file, other);
    EXPECT_EQ(store.get("vorna_state_v1"), library) << "a look is a copy";
    EXPECT_EQ(store.take("vorna_state_v1"), library);
    EXPECT_LT(store.held_bytes(), 100u);
    EXPECT_FALSE(store.get("vorna_state_v1")) << "from now on read back, and the file no longer holds it";
    EXPECT_EQ(store.take("ui"), "small") << "a small text stays";
    EXPECT_EQ(store.get("ui"), "small");

    vorna::test::write_file(file, before);
    KvStore unread(file);
    ASSERT_TRUE(unread.load());
    unread.set("ui", "changed");
    ASSERT_TRUE(unread.flush());
    EXPECT_LT(unread.held_bytes(), 100u) << "written, then left on disk";
    EXPECT_EQ(unread.take("vorna_state_v1"), library);
    KvStore back(file);
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.take("vorna_state_v1"), library);
    EXPECT_EQ(back.get("ui"), "changed");
}

// The saver thread writes the library's text while the UI thread flushes on its own timer: the UI's
// flush neither waits for that write nor writes the file itself, and its change still lands.
TEST(GuiKvStore, AFlushDuringAnotherThreadsWriteReturnsAndItsChangeIsWrittenNext) {
    TempDir dir;
    auto file = dir / "app.ron";
    const std::string library = large_text("(title:\"Song ♪\"),");
    KvStore store(file);
    store.set("vorna_state_v1", library);
    store.set("ui", "1");
    ASSERT_TRUE(store.flush());

    std::string changed = library;
    changed[1] = 'X';
    Result<void> saved = fail("not run");
    {
        vorna::test::HeldRenames held("app.ron");
        std::thread saver([&] { saved = store.set_and_flush("vorna_state_v1", changed); });
        ASSERT_TRUE(held.wait_arrived(1));
        store.set("ui", "2");
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(held.arrived(), 1) << "not written on this thread";
        EXPECT_TRUE(store.dirty());
        EXPECT_EQ(store.get("ui"), "2");
        held.release();
        saver.join();
        EXPECT_TRUE(held.never_timed_out());
        EXPECT_EQ(held.arrived(), 2) << "the saver's flush wrote once more for the change made meanwhile";
    }
    EXPECT_TRUE(saved);
    EXPECT_FALSE(store.dirty());
    EXPECT_LT(store.held_bytes(), 100u) << "the large text was left on disk";
    EXPECT_EQ(store.get("vorna_state_v1"), changed) << "read back from where the last write put it";

    KvStore again(file);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.take("vorna_state_v1"), changed);
    EXPECT_EQ(again.get("ui"), "2");
}

} // namespace
} // namespace vorna::gui
