// Cover links rewritten to their bigger picture (SoundCloud's "-large." and iTunes' "100x100bb"),
// in every shape a reply may send: several or overlapping markers, none, and links at and past the
// length limit, which hold before and after the rewrite.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "online/imports/import.h"
#include "online/imports/import_soundcloud.h"
#include "online/imports/itunes.h"

using namespace vorna;

namespace {

std::optional<std::string> soundcloud_cover(const std::string& artwork) {
    const std::string page = fmt::format(
        R"(<script>window.__sc_hydration = [{{"hydratable":"playlist","data":{{"title":"L","tracks":)"
        R"([{{"id":1,"title":"A - B","artwork_url":"{}"}}]}}}}];</script>)",
        artwork);
    auto read = read_soundcloud_page(page);
    if (!read || read->second.size() != 1)
        return "unreadable";
    return read->second[0].song.cover;
}

TEST(ReplaceEach, LeftToRightWithoutOverlaps) {
    struct Case {
        std::string text, from, to, out;
    } cases[] = {
        {"a-large.jpg", "-large.", "-t500x500.", "a-t500x500.jpg"},
        {"-large.-large.x-large.", "-large.", "-L.", "-L.-L.x-L."},
        {"aaaaa", "aa", "b", "bba"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"nothing", "-large.", "-t500x500.", "nothing"},
        {"", "x", "y", ""},
        {"text", "", "y", "text"},
        {"abcabc", "abc", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replace_each(c.text, c.from, c.to), c.out) << c.text << " " << c.from;
}

TEST(ReplaceEach, SoundCloudArtworkAtAndPastTheLinkLimit) {
    const std::string base = "https://i1.sndcdn.com/a";
    // Each "-large." grows by three bytes: the link is measured after the rewrite.
    auto padded = [&](size_t bytes, std::string_view tail) {
        return base + std::string(bytes - base.size() - tail.size(), 'x') + std::string(tail);
    };
    std::string full;
    while (base.size() + full.size() + 7 <= outside_link_limit)
        full += "-large.";
    struct Case {
        std::string name, artwork;
        std::optional<std::string> cover;
    } cases[] = {
        {"one marker", base + "-large.jpg", base + "-t500x500.jpg"},
        {"no marker", base + ".jpg", base + ".jpg"},
        {"at the limit, no marker", padded(outside_link_limit, ".jpg"), padded(outside_link_limit, ".jpg")},
        {"past the limit", padded(outside_link_limit + 1, ".jpg"), std::nullopt},
        {"grows past the limit", padded(outside_link_limit - 2, "-large."), std::nullopt},
        {"grows to the limit", padded(outside_link_limit - 3, "-large."),
         padded(outside_link_limit, "-t500x500.")},
        {"markers only, grown past the limit", base + full, std::nullopt},
        {"markers far past the limit", base + std::string(40000, '-') + full + full + full, std::nullopt},
        {"not a web link", "file:///a-large.jpg", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soundcloud_cover(c.artwork), c.cover) << c.name;
    // A few markers within the limit are all rewritten.
    const std::string few = base + "-large.-large.-large.jpg";
    EXPECT_EQ(soundcloud_cover(few), base + "-t500x500.-t500x500.-t500x500.jpg");
}

TEST(ReplaceEach, ItunesCoverBecomesTheBigPicture) {
    const std::vector<ItunesItem> items = {
        {"Band", "Song", "https://is1.mzstatic.com/x/100x100bb.jpg?100x100bb"},
    };
    EXPECT_EQ(itunes_pick_cover(items, "Band", "Song"), "https://is1.mzstatic.com/x/600x600bb.jpg?600x600bb");
}

} // namespace
