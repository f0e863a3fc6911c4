/*
 * Runs resolver code against fakes: song() and video_json() make the inputs, plain_calls()
 * supplies replaceable search and matching functions, and ResolverFixture installs them afresh for
 * each test. SetUp sets the data folder first, then creates the tools and the call overrides. A
 * test swaps single functions through use_calls() and afterwards reads from asked_videos() which
 * videos the resolver tried.
 */
#pragma once
// What the stream resolver's tests share: a data folder and a tools folder of their own with the
// fake yt-dlp and Deno, plain searches and title matching given by the test, and songs.
#include <gtest/gtest.h>

#include "base/text.h"
#include "fakes/fake_ytdlp.h"
#include "library/track.h"
#include "online/youtube/youtube_calls.h"
#include "support/temp.h"

namespace vorna::test {

inline Track song(std::string id, std::string title, std::string artist, uint32_t duration = 200) {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.artist.name = std::move(artist);
    t.duration = duration;
    return t;
}

// A video reply of yt-dlp -J.
inline std::string video_json(const std::string& title, const std::string& url = "https://media.example/a.m4a",
                              const std::string& ext = "m4a") {
    // The title, link and extension are pasted in unescaped, so a quote or backslash in one of
    // them would break the JSON.
    return R"({"title": ")" + title + R"(", "duration": 201.5, "url": ")" + url + R"(", "ext": ")" + ext +
           R"(", "filesize": 4000, "http_headers": {"User-Agent": "UA", "Accept-Encoding": "gzip"}})";
}

inline YoutubeCalls plain_calls() {
    YoutubeCalls c;
    // Found titles name the song when they hold its match key.
    c.titles_match = [](std::string_view song, std::string_view found) {
        // An empty key is refused because searching for an empty text succeeds at position 0 and
        // would match every title.
        std::string a = match_key(song), b = match_key(found);
        return !a.empty() && b.find(a) != std::string::npos;
    };
    c.rank = [](const Track&, const std::vector<SearchEntry>& found) {
        // Keeps the found order, drops ids that are not 11 characters long, and keeps only the
        // first of several equal ids.
        std::vector<SearchEntry> out;
        for (const SearchEntry& e : found)
            if (e.id.size() == 11 && std::none_of(out.begin(), out.end(), [&](auto& o) { return o.id == e.id; }))
                out.push_back(e);
        return out;
    };
    c.confident = [](const Track&, const SearchEntry& e) { return e.channel && *e.channel == "confident"; };
    c.music_search = [](const std::string&) -> Result<std::vector<SearchEntry>> { return fail("music down"); };
    c.web_search = [](const ToolPaths&, const std::string&, uint32_t) -> Result<std::vector<SearchEntry>> {
        return fail("web down");
    };
    return c;
}

struct ResolverFixture : ::testing::Test {
    TempDir tmp;
    ScopedEnv env;
    std::unique_ptr<fakes::FakeTools> tools;
    std::unique_ptr<ScopedYoutubeCalls> calls;

    void SetUp() override {
        env.set("VORNA_DATA_DIR", (tmp / "data").string());
        tools = std::make_unique<fakes::FakeTools>(tmp / "tools");
        calls = std::make_unique<ScopedYoutubeCalls>(plain_calls());
    }
    void use_calls(YoutubeCalls c) {
        // Ends the old override before the new one is made. A bare assignment would construct the
        // second object while the first still lives, and run the first one's destructor last.
        calls.reset();
        // Functions the test left empty keep their plain version, so a test names only what it
        // changes.
        YoutubeCalls base = plain_calls();
        if (c.music_search)
            base.music_search = c.music_search;
        if (c.web_search)
            base.web_search = c.web_search;
        if (c.rank)
            base.rank = c.rank;
        if (c.confident)
            base.confident = c.confident;
        if (c.titles_match)
            base.titles_match = c.titles_match;
        calls = std::make_unique<ScopedYoutubeCalls>(std::move(base));
    }
    // The video ids yt-dlp was asked for, in order (watch links and batch input).
    std::vector<std::string> asked_videos() const {
        std::vector<std::string> out;
        for (auto& r : tools->starts()) {
            if (r.contains("tool"))
                continue;
            auto argv = r["argv"].get<std::vector<std::string>>();
            // A run carries its links either as a batch on stdin or as its last argument.
            std::vector<std::string> links;
            if (r.contains("stdin"))
                links = r["stdin"].get<std::vector<std::string>>();
            else if (!argv.empty())
                links.push_back(argv.back());
            for (auto& l : links)
                if (auto at = l.find("watch?v="); at != std::string::npos)
                    out.push_back(l.substr(at + 8));
        }
        return out;
    }
};

} // namespace vorna::test
