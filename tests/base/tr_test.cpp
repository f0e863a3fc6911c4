/*
 * Checks the translated text table and the lookups built on it. The table tests hold every row to
 * shared rules: unique keys, matching placeholders and each language's punctuation. The map tests
 * use their own TextMap, so they control when it is first built, while the tr and tr_fill tests go
 * through the process-wide map and the shared ui_language value. Index 0 is English, which is also
 * the key of a row; 1 to 4 select the translations in the same row.
 */
#include "base/tr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace vorna;

namespace {

// Counts matches that don't overlap, because each search resumes after the whole of the last
// match. The part must not be empty: the position would then never advance and the loop would not
// end.
size_t count_of(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Sets the process-wide UI language for one test and puts English back afterwards.
class UiLanguage : public ::testing::Test {
protected:
    // This runs after a failed assertion too, so a language left by one test can't change what the
    // next one reads.
    void TearDown() override { ui_language.store(0); }
    static void set(uint8_t language) { ui_language.store(language); }
};

} // namespace

TEST(TextTable, EveryRowHasFiveTextsAndAUniqueKey) {
    std::set<std::string_view> keys;
    for (const TextRow& row : text_table) {
        for (std::string_view text : row)
            EXPECT_FALSE(text.empty()) << row[0];
        // The second member of insert's result is false when the key was already in the set, which
        // names the repeated row at once.
        EXPECT_TRUE(keys.insert(row[0]).second) << "repeated key: " << row[0];
    }
    EXPECT_EQ(keys.size(), text_table_rows);
}

TEST(TextTable, TranslationsKeepPlaceholdersAndTypography) {
    std::vector<std::string_view> templates;
    for (const TextRow& row : text_table) {
        const std::string_view en = row[0];
        const size_t holes = count_of(en, "{}");
        if (holes > 0)
            templates.push_back(en);
        // Starts at 1, since column 0 is the English text the others are compared with.
        for (size_t lang = 1; lang < ui_language_count; ++lang) {
            const std::string_view t = row[lang];
            EXPECT_EQ(count_of(t, "{}"), holes) << en << " / " << t;
            EXPECT_EQ(t.find("..."), std::string_view::npos) << t;
            // Only the presence of the character is compared, not how often it occurs, so a
            // translation may use it a different number of times.
            EXPECT_EQ(count_of(en, "…") > 0, count_of(t, "…") > 0) << t;
            EXPECT_EQ(count_of(en, "Vorna") > 0, count_of(t, "Vorna") > 0) << t;
        }
        // French sets a blank before ":" and "?"; Spanish questions open with "¿".
        for (size_t i = 0; i < row[3].size(); ++i) {
            // Looking at single bytes is enough: in UTF-8 an ASCII mark can't occur inside a
            // longer character. The test for i > 0 keeps i - 1 from wrapping and makes a mark at
            // the very start fail.
            if (row[3][i] == ':' || row[3][i] == '?') {
                EXPECT_TRUE(i > 0 && row[3][i - 1] == ' ') << row[3];
            }
        }
        EXPECT_EQ(count_of(row[1], "?"), count_of(row[1], "¿")) << row[1];
    }
    // Sorting makes the check independent of the table's row order. The order is by bytes, so the
    // expected texts starting with "{" come after the letters, and "…" comes last. A new template
    // row has to be added at its place in this list.
    std::sort(templates.begin(), templates.end());
    EXPECT_EQ(templates,
              (std::vector<std::string_view>{
                  "Charts · {}", "Couldn't copy the picture ({})", "Couldn't decode this song ({})",
                  "Couldn't make the copy ({})", "Couldn't open the file chooser ({})",
                  "Couldn't read your library file ({}). Vorna won't save changes until it can be read.",
                  "Couldn't start the installer ({})", "Couldn't use that folder ({})", "Downloading {} songs",
                  "Listeners of {} also listen to", "No audio output device found ({})", "Other artists named {}",
                  "Play {}", "Results for “{}”", "Songs like {}",
                  "Vorna can't lock its data folder: {} can't be used. Make sure the folder can be written and that "
                  "nothing else stands at that name, then start Vorna again.",
                  "{} Orbit",
                  "{} Radio",
                  "…and {} more"}));
}

TEST(TextTable, OnlyTheNamedRowsAreTheSameInEveryLanguage) {
    std::vector<std::string_view> same;
    for (const TextRow& row : text_table)
        if (std::all_of(row.begin(), row.end(), [&](std::string_view t) { return t == row[0]; }))
            same.push_back(row[0]);
    std::sort(same.begin(), same.end());
    EXPECT_EQ(same,
              (std::vector<std::string_view>{"Automix", "EP", "Instrumental", "Playlist", "Playlists"}));
}

TEST(TextMap, EnglishReturnsTheArgumentAndNeverBuildsTheMap) {
    TextMap map;
    const std::string missing = "Couldn't reach the server (HTTP 502)";
    for (std::string_view text :
         {std::string_view("Liked Songs"), std::string_view(missing), std::string_view()}) {
        std::string_view got = map.lookup(0, text);
        // Comparing addresses proves that the argument itself came back and not an equal text from
        // elsewhere. It holds for the default view too, whose null pointer must be returned
        // unchanged.
        EXPECT_EQ(got.data(), text.data());
        EXPECT_EQ(got.size(), text.size());
    }
    EXPECT_FALSE(map.built());
    // The first lookup in another language is what builds the map, even though the three English
    // ones before it did not.
    map.lookup(2, "Liked Songs");
    EXPECT_TRUE(map.built());
}

// The process-wide map is checked in a fresh process, so that lookups of other tests cannot have built it.
TEST(TrDeathTest, EnglishLookupsNeverBuildTheProcessMap) {
    // In this style the child starts the test binary again and runs just this test. The "fast"
    // style forks the running process instead, and the child would inherit a map that was already
    // built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 only if both texts came back as expected and the
    // map is still unbuilt.
    EXPECT_EXIT(
        {
            ui_language.store(0);
            bool same = tr("Liked Songs").data() != nullptr && tr("not a row") == "not a row";
            std::exit(same && !tr_map_built() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Keys match byte for byte, with no trimming or case folding: "Liked Songs" and "liked songs" are
// two rows with their own translations. A text without a row comes back as it was given.
TEST(TextMap, LooksUpExactBytesOnly) {
    TextMap map;
    struct Case {
        uint8_t language;
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {1, "Liked Songs", "Canciones que te gustan"},
        {1, "liked songs", "canciones que te gustan"},
        {1, "Liked Songs ", "Liked Songs "}, // trailing blank: not a key
        {1, "LIKED SONGS", "LIKED SONGS"},
        {1, "", ""},
        {1, "{} Radio", "Radio de {}"},
        {4, "{} Radio", "{} Radio"},
        {3, "{} Orbit", "Orbite {}"},
        {1, "Nothing queued. Right-click a song → “Add to queue”.",
         "Nada en cola. Haz clic derecho en una canción → “Añadir a la cola”."},
        {4, "Gaming Mode on: extras paused, music unchanged",
         "Spielmodus an: Extras pausiert, Musik unverändert"},
        {2, "Temporary files Vorna can download again:",
         "Arquivos temporários que o Vorna pode baixar de novo:"},
        {3, "Clear the cache from Settings › Storage.", "Videz le cache dans Réglages › Stockage."},
        {1, "DD/MM/YYYY", "DD/MM/AAAA"},
        {3, "DD/MM/YYYY", "JJ/MM/AAAA"},
        {4, "DD/MM/YYYY", "TT.MM.JJJJ"},
        {4, "MM/DD/YYYY", "MM/DD/YYYY"}, // the English placeholder is no row
        {2, "Couldn't connect. Check your internet connection.",
         "Couldn't connect. Check your internet connection."},
        {5, "Liked Songs", "Liked Songs"}, // an index past the last language reads as English
    };
    // The language is cast to int because a uint8_t would be printed as a character.
    for (const auto& c : cases)
        EXPECT_EQ(map.lookup(c.language, c.text), c.expected) << int(c.language) << " " << c.text;
}

TEST(TextMap, HitsPointIntoTheTable) {
    TextMap map;
    const std::string key = "Songs like {}"; // a copy: the answer must not borrow the argument
    std::string_view got = map.lookup(2, key);
    const TextRow* row = std::find_if(text_table.begin(), text_table.end(),
                                      [](const TextRow& r) { return r[0] == "Songs like {}"; });
    // Must stop the test here, since the next line dereferences the row.
    ASSERT_NE(row, text_table.end());
    EXPECT_EQ(got.data(), (*row)[2].data());
}

TEST(TextMap, ConcurrentFirstLookupsAllSeeTheBuiltMap) {
    // Only the first lookup of a map can race to build it, so each round starts with a new one.
    for (int round = 0; round < 20; ++round) {
        TextMap map;
        // Sized before the threads start, so the vector never reallocates and each thread writes
        // only its own element.
        std::vector<std::string> answers(8);
        {
            // A jthread joins when it is destroyed, so the end of this block waits for all eight
            // before the answers are read.
            std::vector<std::jthread> threads;
            for (size_t i = 0; i < answers.size(); ++i)
                threads.emplace_back([&, i] {
                    // Gives 1, 2, 3, 4, 1, 2, 3, 4. Language 0 is left out because it would not
                    // build the map.
                    uint8_t language = static_cast<uint8_t>(1 + i % 4);
                    answers[i] = std::string(map.lookup(language, "Liked Songs"));
                });
        }
        // Row 5 must stay the "Liked Songs" row; a row inserted above it breaks this check. For i
        // = 6 the column is 1 + 6 % 4 = 3, the same language the thread asked for.
        for (size_t i = 0; i < answers.size(); ++i)
            EXPECT_EQ(answers[i], text_table[5][1 + i % 4]) << i;
        EXPECT_TRUE(map.built());
    }
}

TEST_F(UiLanguage, TrFollowsTheLanguageAtTheNextLookup) {
    EXPECT_EQ(tr("Liked Songs"), "Liked Songs");
    set(1);
    EXPECT_EQ(tr("Liked Songs"), "Canciones que te gustan");
    set(4);
    EXPECT_EQ(tr("Liked Songs"), "Lieblingssongs");
    EXPECT_TRUE(tr_map_built());
    set(0);
    // English must come back even though the map is built by now.
    EXPECT_EQ(tr("Liked Songs"), "Liked Songs");
}

TEST_F(UiLanguage, TemplatesAreTranslatedBeforeTheValueGoesIn) {
    struct Case {
        uint8_t language;
        std::string_view templ;
        std::string_view value;
        std::string expected;
    } cases[] = {
        {0, "{} Radio", "Daft Punk", "Daft Punk Radio"},
        {1, "{} Radio", "Daft Punk", "Radio de Daft Punk"},
        {4, "{} Radio", "Daft Punk", "Daft Punk Radio"},
        {1, "Listeners of {} also listen to", "Bad Bunny", "Quienes escuchan a Bad Bunny también escuchan"},
        {4, "Other artists named {}", "Nirvana", "Andere Künstler namens Nirvana"},
        // A value that looks like a placeholder or a format field is put in as it stands.
        {1, "Songs like {}", "{} and {:>5}", "Canciones como {} and {:>5}"},
        // A value that is itself a row of the table is not translated.
        {1, "{} Orbit", "Radio", "Órbita de Radio"},
    };
    for (const auto& c : cases) {
        set(c.language);
        // The template is the key, so it has to be looked up while it still holds "{}": "{} Radio"
        // becomes "Radio de {}" and only then takes the value. Filling it first would give a text
        // that has to be a row itself to be translated.
        EXPECT_EQ(tr_fill(c.templ, c.value), c.expected);
    }
}

// Braces have no escape form here. In "{{}}" the first "{}" found starts at the second brace, so
// the outer pair stays and the result is "{x}". An empty value simply removes the placeholder.
TEST(FillTemplate, ReplacesEveryPlaceholderAndNothingElse) {
    EXPECT_EQ(fill_template("{} and {}", "x"), "x and x");
    EXPECT_EQ(fill_template("no hole", "x"), "no hole");
    EXPECT_EQ(fill_template("{", "x"), "{");
    EXPECT_EQ(fill_template("{{}}", "x"), "{x}");
    EXPECT_EQ(fill_template("{}", ""), "");
}
