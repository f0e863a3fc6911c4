// How the lyrics readers, the YouTube reply and title readers and the text helpers every reader
// uses grow with their input: each is timed at n and 8n bytes in the shapes a hostile reply, page
// or tool output can take (one long line, deep or flat nesting, many tiny records, long runs of one
// escape, many lines, no final newline). A linear reader shows a ratio near 8.
#include <benchmark/benchmark.h>

#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/text.h"
#include "base/unicode.h"
#include "library/track.h"
#include "online/lyrics/azlyrics.h"
#include "online/lyrics/lyrics.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_json.h"
#include "online/youtube/youtube_video.h"
#include "support/scaling.h"

using namespace vorna;
using vorna::bench::add_scaling;
using vorna::bench::repeat_to;

namespace {

// The tables give n in bytes and the larger input is 8n, so a case at 1024 * KiB also runs on
// about 8 MiB.
constexpr size_t KiB = 1024;

// An input of `unit` repeated between `head` and `tail`.
auto rep(std::string unit, std::string head = {}, std::string tail = {}) {
    // The strings are captured by value, because the maker is called when the benchmark runs, long
    // after rep() has returned. `bytes` covers head and tail too, and the tail is added whole, so
    // closing brackets survive at any size: rep("{},", "[", "{}]") at 10 bytes gives "[{},{},{}]".
    // A unit that does not fit evenly makes the text run over by less than one unit.
    return [=](size_t bytes) { return repeat_to(bytes, unit, head, tail); };
}

// Two parts of about half the size each: `first` repeated, then `second` repeated.
auto halves(std::string first, std::string second, std::string head = {}, std::string tail = {}) {
    // Each half is filled up to bytes / 2 on its own, the first counting the head and the second
    // the tail. halves("a", "b") at 8 bytes gives "aaaabbbb", which split_half() takes apart
    // exactly. Where a unit does not divide its half, the halves differ in length and the split
    // lands a little beside the join.
    return [=](size_t bytes) {
        return repeat_to(bytes / 2, first, head) + repeat_to(bytes / 2, second, {}, tail);
    };
}

// The synced lyrics of an LRCLIB record.
void read_lrc(std::string_view text) {
    lyrics::Record r;
    // This copy is part of the timed run. It grows in step with the text, so it does not hide a
    // reader that grows faster.
    r.synced_lyrics = std::string(text);
    benchmark::DoNotOptimize(parse_synced_lyrics(r));
}

// A "/search" reply as the look-up reads it: the choice made record by record.
void read_search_reply(std::string_view text) {
    // The number stays the same for both sizes, so the reply's text is the only thing that grows.
    benchmark::DoNotOptimize(lyrics::read_chosen_record(text, 200));
}

void read_cache(std::string_view text) {
    // Two shapes reach this reader: a long `synced` list beside a null `plain`, and an empty
    // `synced` list beside one long `plain` string of escapes.
    benchmark::DoNotOptimize(lyrics::read_saved(text));
}

// An AZLyrics page as the fallback reads it: the names it states, then the lyrics block.
void read_page(std::string_view page) {
    // Both calls are timed as one, so the ratio is that of their sum. Faster growth in either one
    // shows only once it outweighs the other's time.
    benchmark::DoNotOptimize(page_song_names(page));
    benchmark::DoNotOptimize(azlyrics_lyrics_text(page));
}

// A text and its mirror image in the other half of the input, for the two-sided measures.
std::pair<std::string_view, std::string_view> split_half(std::string_view input) {
    // Splits by bytes, not characters; with an odd length the second part gets the extra byte.
    // Both views point into the input and hold no text of their own.
    return {input.substr(0, input.size() / 2), input.substr(input.size() / 2)};
}

// The fields other than title and artist are fixed, so the cost of a score varies with the two
// texts alone.
Track song_titled(std::string_view title, std::string_view artist = "Artist") {
    Track t;
    t.id = "dz:1";
    t.title = title;
    t.artist.name = artist;
    t.duration = 200;
    return t;
}

void read_web_reply(std::string_view body) {
    // The 20 is the same at n and 8n, so that the two times differ by the reply's size alone.
    benchmark::DoNotOptimize(read_web_candidates(body, 20));
}

void read_music_reply(std::string_view body) {
    // The text becomes a tree, the rows are collected from the tree, and each row is read into an
    // entry; the run times all three steps together. The same renderer name goes to both calls, so
    // a change to one needs the same change to the other.
    auto tree = read_youtube_json(body, "musicResponsiveListItemRenderer");
    // A reply that gives no tree ends the run here without an error, and the case then times the
    // first step alone. A slip in a shape's head or tail would thus show as a cheap reader, not as
    // a failure.
    if (!tree)
        return;
    std::vector<SearchEntry> found;
    // The collected items are pointers, so the tree is kept in this scope until the last row is
    // read.
    for (const nlohmann::json* item : collect_renderers(*tree, "musicResponsiveListItemRenderer"))
        if (auto e = read_music_list_item(*item))
            found.push_back(std::move(*e));
    benchmark::DoNotOptimize(found);
}

void read_queue_reply(std::string_view body) {
    auto tree = read_youtube_json(body, "playlistPanelVideoRenderer");
    if (!tree)
        return;
    // The span below only views this vector, so the vector has to outlive the loop.
    const std::vector<const nlohmann::json*> all = collect_renderers(*tree, "playlistPanelVideoRenderer");
    std::span<const nlohmann::json* const> entries(all);
    // Made anew for each run, since the reader is run several times on one input and ids left from
    // an earlier run would change the work of the next. In the "many entries" shape each entry
    // carries the same id, "v".
    std::unordered_set<std::string> seen;
    // The same `entries` and `seen` go into each call, so the loop's progress lies in what the
    // parser does to them. It ends at the first call that gives no item.
    while (auto item = parse_music_song_item(entries, seen))
        benchmark::DoNotOptimize(item);
}

// ---- Lyrics ----

const bool lyrics_cases = add_scaling({
    {"synced lyrics", "a line of < with no closer", 64 * KiB, rep("<", "[00:01.00]x"), read_lrc},
    {"synced lyrics", "a line of [ with no closer", 64 * KiB, rep("[", "[00:01.00]x"), read_lrc},
    {"synced lyrics", "openers before one far closer", 64 * KiB, rep("<[", "[00:01.00]x", ">]"), read_lrc},
    {"synced lyrics", "openers each before digits", 64 * KiB, rep("<0000000", "[00:01.00]x", ">"), read_lrc},
    {"synced lyrics", "many stamps before a long text", 16 * KiB, halves("[00:01.00]", "a"), read_lrc},
    {"synced lyrics", "many stamps, no text", 256 * KiB, rep("[0:0]"), read_lrc},
    {"synced lyrics", "many word stamps", 256 * KiB, rep("<00:01.00>w ", "[00:01.00]"), read_lrc},
    {"synced lyrics", "one long line", 1024 * KiB, rep("words ", "[00:01.00]"), read_lrc},
    {"synced lyrics", "many lines", 256 * KiB, rep("[00:01.00]a line of words\r\n"), read_lrc},
    {"synced lyrics", "many tiny lines, no final newline", 256 * KiB, rep("\n[0:1]a", "", "\n[0:1]z"),
     read_lrc},
    {"synced lyrics", "many lines in reverse order", 256 * KiB,
     [](size_t bytes) {
         // Minutes count down, so each line's stamp is earlier than the one before it and the
         // lines arrive in the reverse of their time order.
         std::string out;
         // A line is 7 bytes plus the minute's digits, so at least 8, and starting at bytes / 8
         // keeps the unsigned minute from passing below 0. At 256 KiB it starts at 32768 with 12
         // bytes a line and stops after 21,846 lines, at minute 10923.
         for (size_t minute = bytes / 8; out.size() < bytes; --minute)
             out += "[" + std::to_string(minute) + ":00]a\n";
         return out;
     },
     read_lrc},
    {"synced lyrics", "many offset lines", 256 * KiB, rep("[offset:+1]\n", "[00:01]x\n"), read_lrc},
    {"synced lyrics", "one stamp of a long number", 1024 * KiB, rep("0", "[", ":00]x"), read_lrc},

    {"LRCLIB reply", "many tiny records", 256 * KiB, rep("{},", "[", "{}]"), read_search_reply},
    {"LRCLIB reply", "many tiny records by position", 256 * KiB, rep("[],", "[", "[]]"), read_search_reply},
    {"LRCLIB reply", "long run of one escape", 1024 * KiB, rep("\\n", "[{\"syncedLyrics\":\"", "\"}]"),
     read_search_reply},
    {"LRCLIB reply", "long run of unicode escapes", 1024 * KiB,
     rep("\\u00e9", "[{\"plainLyrics\":\"", "\"}]"), read_search_reply},
    {"LRCLIB reply", "deep nesting", 256 * KiB, rep("[", "[{\"x\":", ""), read_search_reply},
    {"LRCLIB reply", "flat nesting", 1024 * KiB, rep("0,", "[{\"x\":[", "0]}]"), read_search_reply},

    {"lyrics cache", "many timed lines", 256 * KiB,
     rep("[0,\"\"],", "{\"at\":1,\"lyrics\":{\"synced\":[",
         "[0,\"\"]],\"plain\":null,\"instrumental\":false}}"),
     read_cache},
    {"lyrics cache", "long run of one escape", 1024 * KiB,
     rep("\\\"", "{\"at\":1,\"lyrics\":{\"synced\":[],\"plain\":\"", "\",\"instrumental\":false}}"),
     read_cache},

    {"AZLyrics page", "many <b> with no end", 1024 * KiB, rep("<b>"), read_page},
    {"AZLyrics page", "many <b> before one end", 1024 * KiB, rep("<b>", "", "</b>"), read_page},
    {"AZLyrics page", "many tiny bold names", 1024 * KiB, rep("<b>x</b>"), read_page},
    {"AZLyrics page", "many <div> before one end", 1024 * KiB, rep("<div>", "", "</div>"), read_page},
    {"AZLyrics page", "many tiny blocks", 1024 * KiB, rep("<div>a<br>b<br>c<br>d</div>"), read_page},
    {"AZLyrics page", "a block of < with no >", 1024 * KiB, rep("<", "<div>", "</div>"), read_page},
    {"AZLyrics page", "a block of open comments", 1024 * KiB, rep("<!--", "<div>", "</div>"), read_page},
    {"AZLyrics page", "a block of many lines", 1024 * KiB, rep("a line of words<br>\r\n", "<div>", "</div>"),
     read_page},
    {"AZLyrics page", "a long run of &", 1024 * KiB, rep("&", "<div>", "</div>"), read_page},
    {"AZLyrics page", "a long run of entities", 1024 * KiB, rep("&amp;&#233;&#x41;", "<div>", "</div>"),
     read_page},
    {"AZLyrics page", "bold text of many tags", 1024 * KiB, rep("<i>", "<b>", "</b>"), read_page},

    {"jaro_winkler", "two long different texts", 4 * KiB, halves("a", "b"),
     [](std::string_view in) {
         // The halves share no character. Jaro looks for each character's partner in a window
         // about half as wide as the longer text, so a direct search goes through the window in
         // vain each time and its cost grows with the square of the length. At 8n each side is 16
         // KiB.
         auto [a, b] = split_half(in);
         benchmark::DoNotOptimize(jaro_winkler(a, b));
     }},
    {"jaro_winkler", "two long alike texts", 4 * KiB, halves("abcdefgh", "hgfedcba"),
     [](std::string_view in) {
         // Both halves hold the same eight letters equally often but in opposite order, so
         // partners are plentiful and many of them are out of order.
         auto [a, b] = split_half(in);
         benchmark::DoNotOptimize(jaro_winkler(a, b));
     }},
    {"azlyrics names", "long page names", 4 * KiB, halves("a", "b"),
     [](std::string_view in) {
         // Each half is passed twice: the first and third arguments are equal, and so are the
         // second and fourth.
         auto [a, b] = split_half(in);
         benchmark::DoNotOptimize(azlyrics_names_match(a, b, a, b));
     }},
});

// ---- YouTube ----

const bool youtube_cases = add_scaling({
    {"video title", "many video groups", 64 * KiB, rep("(video)"),
     [](std::string_view in) { benchmark::DoNotOptimize(clean_import_title(in, "Channel - Topic")); }},
    {"video title", "many square video groups", 64 * KiB, rep("[hd]", "Artist - Song "),
     [](std::string_view in) { benchmark::DoNotOptimize(clean_import_title(in, "Channel")); }},
    {"video title", "nested groups", 256 * KiB, halves("(", ")", "Song "),
     [](std::string_view in) { benchmark::DoNotOptimize(clean_import_title(in, "Channel")); }},
    {"video title", "one opener with no closer", 1024 * KiB, rep("a ", "Song (video "),
     [](std::string_view in) { benchmark::DoNotOptimize(clean_import_title(in, "Channel")); }},
    {"video title", "many separators", 1024 * KiB, rep(" - "),
     [](std::string_view in) { benchmark::DoNotOptimize(clean_import_title(in, "Channel")); }},
    {"video title", "long channel of marks", 1024 * KiB, rep(" - TopicVEVO"),
     [](std::string_view in) { benchmark::DoNotOptimize(clean_import_title("Song", in)); }},
    {"video title key", "deep brackets", 1024 * KiB, halves("([", "])", "Song "),
     [](std::string_view in) { benchmark::DoNotOptimize(yt_title_key(in)); }},

    {"titles_match", "two long different titles", 4 * KiB, halves("a", "b"),
     [](std::string_view in) {
         // One side is all "a" and the other all "b", so the two titles have no character in
         // common.
         auto [a, b] = split_half(in);
         benchmark::DoNotOptimize(titles_match(a, b));
     }},
    {"titles_match", "two long near titles", 4 * KiB, halves("abcdefgh", "abcdefgx"),
     [](std::string_view in) {
         // The titles have equal length and differ in each eighth character only, "h" against "x",
         // so they stay close from start to end without being equal.
         auto [a, b] = split_half(in);
         benchmark::DoNotOptimize(titles_match(a, b));
     }},
    {"titles_match", "a song title that almost lies in the found one", 4 * KiB,
     [](size_t bytes) { return repeat_to(bytes / 4, "a", "", "b") + repeat_to(bytes * 3 / 4, "a"); },
     [](std::string_view in) {
         // The only "b" ends the first title, so it marks the split and stays with that title. At
         // 4 KiB the first is 1,023 "a" and the "b", the second 3,072 "a": a plain search for the
         // first in the second agrees on 1,023 characters at each start before it fails on the
         // last.
         benchmark::DoNotOptimize(titles_match(in.substr(0, in.find('b') + 1), in.substr(in.find('b') + 1)));
     }},
    {"titles_match", "a found title that almost lies in the song's", 4 * KiB,
     [](size_t bytes) { return repeat_to(bytes * 3 / 4, "a", "", "c") + repeat_to(bytes / 4, "a", "", "b"); },
     [](std::string_view in) {
         // The longer text comes first this time and ends at the only "c". The second ends in a
         // "b" that the first does not have, so a search for it in the first comes close at many
         // places and never succeeds.
         benchmark::DoNotOptimize(titles_match(in.substr(0, in.find('c') + 1), in.substr(in.find('c') + 1)));
     }},
    {"titles_match", "a long censored title", 4 * KiB, halves("ab", "a*"),
     [](std::string_view in) {
         // The second title has a "*" at each place where the first has a "b": 1,024 of them in 2
         // KiB at the smaller size.
         auto [a, b] = split_half(in);
         benchmark::DoNotOptimize(titles_match(a, b));
     }},
    {"candidate score", "a long title and channel", 4 * KiB, halves("ab live ", "ba remix "),
     [](std::string_view in) {
         // The units are 8 and 9 bytes long, so the halves are not quite equal: at 4 KiB they hold
         // 2,048 and 2,052 bytes, and the split at 2,050 gives the first part two bytes, "ba", of
         // the second. The texts still differ almost throughout.
         auto [a, b] = split_half(in);
         SearchEntry c;
         // Eleven characters, the length of a YouTube video id, as in several of the reply shapes
         // below.
         c.id = "abcdefghijk";
         c.title = std::string(b);
         c.channel = std::string(b);
         // The song has the first part as both title and artist, the candidate the second as both
         // title and channel, so each field is long. Building the two is timed along with the
         // score.
         benchmark::DoNotOptimize(score_youtube_candidate(song_titled(a, a), c));
     }},
    {"yt-dlp video reply", "a long title", 2 * KiB, halves("a", "b", "{\"title\":\"", "\"}"),
     [](std::string_view in) {
         // The wanted title is all "c" and half as long as the reply, whose title holds only "a"
         // and "b". At 2 KiB that is 1,024 characters against a title of 2,036 (1,014 "a" and
         // 1,022 "b"), with none in common.
         benchmark::DoNotOptimize(ytdlp_reply_is_other_song(std::string(in.size() / 2, 'c'), in));
     }},

    {"YouTube web reply", "many tiny records", 256 * KiB, rep("{},", "[", "{}]"), read_web_reply},
    {"YouTube web reply", "many tiny arrays", 256 * KiB, rep("[],", "[", "[]]"), read_web_reply},
    {"YouTube web reply", "deep nesting", 256 * KiB, rep("[{\"a\":", "", ""), read_web_reply},
    {"YouTube web reply", "flat nesting", 1024 * KiB, rep("0,", "[", "0]"), read_web_reply},
    {"YouTube web reply", "many renderers", 1024 * KiB,
     rep("{\"videoRenderer\":{\"videoId\":\"abcdefghijk\",\"title\":{\"runs\":[{\"text\":\"t\"}]}}},", "[",
         "0]"),
     read_web_reply},
    {"YouTube web reply", "renderer given many times", 1024 * KiB,
     rep("\"videoRenderer\":{\"videoId\":\"x\"},", "{", "\"y\":0}"), read_web_reply},
    {"YouTube web reply", "long run of one escape", 1024 * KiB, rep("\\u00e9", "[\"", "\"]"), read_web_reply},
    {"YouTube web reply", "a title of many runs", 1024 * KiB,
     rep("{\"text\":\"a\"},", "{\"videoRenderer\":{\"videoId\":\"abcdefghijk\",\"title\":{\"runs\":[",
         "0]}}}"),
     read_web_reply},
    {"YouTube Music reply", "many song rows", 1024 * KiB,
     rep("{\"musicResponsiveListItemRenderer\":{\"playlistItemData\":{\"videoId\":\"abcdefghijk\"},"
         "\"badges\":[{\"x\":\"MUSIC_EXPLICIT_BADGE\"}]}},",
         "[", "0]"),
     read_music_reply},
    {"YouTube Music reply", "a subtitle of many bullets", 1024 * KiB,
     rep(" \\u2022 ",
         "{\"musicResponsiveListItemRenderer\":{\"playlistItemData\":{\"videoId\":\"v\"},"
         "\"flexColumns\":[{},{\"musicResponsiveListItemFlexColumnRenderer\":{\"text\":{\"runs\":[{"
         "\"text\":\"",
         "1:00\"}]}}}]}}"),
     read_music_reply},
    {"YouTube Music reply", "a renderer of many empty records", 1024 * KiB,
     rep("{},", "{\"musicResponsiveListItemRenderer\":{\"x\":[", "{}]}}"), read_music_reply},
    {"YouTube Music reply", "a renderer of many empty lists", 1024 * KiB,
     rep("[],", "{\"musicResponsiveListItemRenderer\":{\"x\":[", "[]]}}"), read_music_reply},
    {"YouTube reply tree", "many empty records", 1024 * KiB, rep("{},", "[", "{}]"),
     [](std::string_view body) { benchmark::DoNotOptimize(read_youtube_json(body)); }},
    {"YouTube Music queue", "many entries", 1024 * KiB,
     rep("{\"playlistPanelVideoRenderer\":{\"videoId\":\"v\",\"title\":{\"runs\":[{\"text\":\"t\"}]},"
         "\"longBylineText\":{\"runs\":[{\"text\":\"a\"}]}}},",
         "[", "0]"),
     read_queue_reply},
    {"YouTube Music queue", "a byline of many names", 1024 * KiB,
     rep("a,&",
         "[{\"playlistPanelVideoRenderer\":{\"videoId\":\"v\",\"title\":{\"runs\":[{\"text\":\"t\"}]},"
         "\"longBylineText\":{\"runs\":[{\"text\":\"",
         "\"}]}}}]"),
     read_queue_reply},
    {"clock length", "many parts", 1024 * KiB, rep("1:"),
     [](std::string_view in) { benchmark::DoNotOptimize(parse_clock_length(in)); }},
});

// ---- Text helpers ----

const bool text_cases = add_scaling({
    {"match_key", "one long line", 1024 * KiB, rep("Beyoncé A$AP 東京 "),
     [](std::string_view in) { benchmark::DoNotOptimize(match_key(in)); }},
    {"fold_text", "ill-formed bytes", 1024 * KiB, rep("\xFF\xC3"),
     [](std::string_view in) { benchmark::DoNotOptimize(fold_text(in)); }},
    {"normalize_for_match", "many capital sigmas", 1024 * KiB, rep("AΣ'"),
     [](std::string_view in) { benchmark::DoNotOptimize(normalize_for_match(in)); }},
    {"normalize_for_match", "many tiny words", 1024 * KiB, rep("a "),
     [](std::string_view in) { benchmark::DoNotOptimize(normalize_for_match(in)); }},
    {"cut_at_feat_marker", "no marker", 1024 * KiB, rep("(fea "),
     [](std::string_view in) { benchmark::DoNotOptimize(cut_at_feat_marker(in)); }},
    {"cut_at_feat_marker", "ill-formed bytes", 1024 * KiB, rep("\xFF(fe"),
     [](std::string_view in) { benchmark::DoNotOptimize(cut_at_feat_marker(in)); }},
    {"name_match_grade", "two long names", 1024 * KiB, halves("ab ", "ba "),
     [](std::string_view in) {
         // Both halves come out 524,289 bytes long at 1 MiB, so the split falls between two words.
         // One name repeats the word "ab" and the other "ba": the same letters, but no whole word
         // shared.
         auto [a, b] = split_half(in);
         benchmark::DoNotOptimize(name_match_grade(a, b));
     }},
    {"has_version_mismatch", "two long texts", 16 * KiB,
     [](size_t bytes) { return repeat_to(bytes / 2, "song ", "", "live|") + repeat_to(bytes / 2, " live"); },
     [](std::string_view in) {
         // The bar belongs to neither text. Before it stands a long run of "song" with a single
         // "live" at the very end; after it, nothing but "live" repeated. The one version word of
         // the first text is thus found only after all the rest of it.
         const size_t bar = in.find('|');
         benchmark::DoNotOptimize(has_version_mismatch(in.substr(0, bar), in.substr(bar + 1)));
     }},
    {"has_version_mismatch", "many version words on both sides", 64 * KiB, rep("live remix cover "),
     [](std::string_view in) { benchmark::DoNotOptimize(has_version_mismatch(in, in)); }},

    {"lowercase_text", "capital sigmas each before a long run", 1024 * KiB, rep("AΣ''''''''''''''"),
     [](std::string_view in) { benchmark::DoNotOptimize(lowercase_text(in)); }},
    {"lowercase_text", "many capital sigmas", 1024 * KiB, rep("Σ"),
     [](std::string_view in) { benchmark::DoNotOptimize(lowercase_text(in)); }},
    {"uppercase_text", "one long line", 1024 * KiB, rep("straße "),
     [](std::string_view in) { benchmark::DoNotOptimize(uppercase_text(in)); }},
    {"to_valid_utf8", "ill-formed bytes", 1024 * KiB, rep("\xE2\x82"),
     [](std::string_view in) { benchmark::DoNotOptimize(to_valid_utf8(in)); }},
    {"trim_white_space", "all white space", 1024 * KiB, rep("\xE3\x80\x80 "),
     [](std::string_view in) { benchmark::DoNotOptimize(trim_white_space(in)); }},
    {"join_words", "many tiny words", 1024 * KiB, rep("a \t"),
     [](std::string_view in) { benchmark::DoNotOptimize(join_words(in)); }},
    {"to_code_points", "one long line", 1024 * KiB, rep("aé東"),
     [](std::string_view in) { benchmark::DoNotOptimize(to_code_points(in)); }},
});

} // namespace
