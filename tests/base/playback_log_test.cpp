#include <gtest/gtest.h>

#include "base/playback_log.h"

using namespace vorna;

// The log shows where a song comes from, never a secret a link carries.
TEST(PlaybackLog, HostKeepsQueriesAndLoginsOut) {
    struct Case {
        const char* link;
        const char* host;
    };
    for (Case c : {Case{"https://cdn.example.com?sig=secret", "cdn.example.com"},
                   Case{"https://cdn.example.com:8443#token=secret", "cdn.example.com:8443"},
                   Case{"https://me:secret@cdn.example.com:8443/a.mp3", "cdn.example.com:8443"},
                   Case{"https://a.example?u=https://b.example/x", "a.example"},
                   Case{"https://host.example", "host.example"}, Case{"https://", ""}, Case{"no link", "?"}})
        EXPECT_EQ(song_host(c.link), c.host) << c.link;
}
