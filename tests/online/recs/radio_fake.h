/*
 * Answers the radio's requests from a fake server with fixed data. A test passes its server to
 * add_routes and builds a radio from seed_song; the two belong together through artist id 10,
 * under which the related and radio routes are registered. A track search is taken apart by
 * quoted, looked up in catalogue and answered through track_json and list_json, which also build
 * the top-song and radio replies. The up-next pages are read from disk by fixture. No route is
 * added for accounts, and the inline definitions let several sources include this header.
 */
#pragma once
// Hand-written catalogue and YouTube Music replies for radio tests: a seed by artist 10 whose
// up-next queue (two replies) holds three catalogue songs, two related artists with top songs and
// the artist's catalogue radio.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fakes/fake_server.h"
#include "library/track.h"
#include "online/recs/radio.h"

namespace vorna::test::radio {

inline const std::string deezer = "api.deezer.com";
inline const std::string accounts = "accounts.example.test";
inline const std::string music = "music.youtube.com";

// A file that can't be opened gives an empty string, so the reply built from it has an empty body.
inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORNA_TEST_DIR) + "/fixtures/youtube_music/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Song {
    int id;
    int duration;
    int artist;
};
// The catalogue, by title and artist name.
inline const std::map<std::string, Song> catalogue = {
    {"Night Drive", {5001, 210, 800}},
    {"Slow Fade", {5002, 245, 802}},
    {"Harbour Lights", {5003, 178, 800}},
};

// The text is placed in the JSON as it is, so titles and names must be free of quotes and
// backslashes.
inline std::string track_json(int id, const std::string& title, int duration, int artist, const std::string& name) {
    return fmt::format(R"({{"id":{},"title":"{}","duration":{},"rank":{},"explicit_lyrics":false,)"
                       R"("artist":{{"id":{},"name":"{}"}},"album":{{"id":1,"title":"Album"}},"type":"track"}})",
                       id, title, duration, 10000 - id, artist, name);
}

inline std::string list_json(const std::vector<std::string>& items) {
    std::string out = R"({"data":[)";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + fmt::format(R"(],"total":{}}})", items.size());
}

// `key:"value"` out of a catalogue query.
inline std::string quoted(const std::string& q, const std::string& key) {
    const size_t at = q.find(key + ":\"");
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size() + 2;
    // With track:"Night Drive" this returns Night Drive. If the closing quote is missing, the rest
    // of the string is returned.
    return q.substr(from, q.find('"', from) - from);
}

inline void add_routes(fakes::FakeServer& fake) {
    fake.on(deezer, "/search/track", [](const fakes::RecordedRequest& r) {
        const std::string title = quoted(r.query("q"), "track");
        const std::string artist = quoted(r.query("q"), "artist");
        // Only the title has to match; the artist name is sent back as it was asked, paired with
        // the artist id from the catalogue.
        const auto it = catalogue.find(title);
        if (it == catalogue.end())
            return fakes::Reply::json(list_json({}));
        return fakes::Reply::json(
            list_json({track_json(it->second.id, title, it->second.duration, it->second.artist, artist)}));
    });
    fake.on(deezer, "/artist/10/related",
            fakes::Reply::json(R"({"data":[{"id":700,"name":"Stone Choir"},{"id":701,"name":"Low Tide"}]})"));
    for (int id : {700, 701})
        fake.on(deezer, fmt::format("/artist/{}/top", id), [id](const fakes::RecordedRequest& r) {
            std::vector<std::string> songs;
            // The limit parameter is required, as std::stoi throws on an empty string. Up to 10
            // songs per artist keep the ids apart: 7000 to 7009 and 7010 to 7019.
            for (int i = 0; i < std::stoi(r.query("limit")); ++i)
                songs.push_back(track_json(id * 10 + i, fmt::format("Top {} of {}", i, id), 200, id,
                                           id == 700 ? "Stone Choir" : "Low Tide"));
            return fakes::Reply::json(list_json(songs));
        });
    fake.on(deezer, "/artist/10/radio",
            fakes::Reply::json(list_json({track_json(9001, "Radio One", 190, 900, "Far Star"),
                                          track_json(9002, "Radio Two", 190, 901, "Near Moon")})));
    // Two replies on one path, the first page followed by its continuation.
    fake.on(music, std::string(radio_next_path),
            std::vector<fakes::Reply>{fakes::Reply::json(fixture("next_first.json")),
                                      fakes::Reply::json(fixture("next_continuation.json"))});
}

inline Track seed_song() {
    Track t;
    t.id = "dz:1";
    t.title = "Seed Song";
    t.duration = 200;
    t.artist = ArtistRef{"10", "Seed Artist", std::nullopt};
    return t;
}

} // namespace vorna::test::radio
