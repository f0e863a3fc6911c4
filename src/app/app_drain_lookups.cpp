// Results of the small look-ups: credits for the open dialog, the catalogue id behind an artist
// name, and the channels whose handling comes with their own features (suggestions,
// accounts, imports), which are emptied here so nothing piles up.
#include "app/app.h"
#include "app/drain_steps.h"
#include "app/song_copies.h"

namespace vorna::drain {

namespace {

// Takes the one message of a one-shot entry: a value, nothing yet, or the job gone without one.
template <typename T> RecvStatus take_one(std::optional<Receiver<T>>& entry, T& out) {
    if (!entry)
        return RecvStatus::Empty;
    return entry->try_recv(out);
}

constexpr const char* credits_stopped_text = "The credits couldn't be loaded.";

} // namespace

void credits_result(App& app) {
    CreditsResult result;
    RecvStatus status = take_one(app.credits_rx, result);
    if (status == RecvStatus::Empty)
        return;
    app.credits_rx.reset();
    if (!app.credits_song)
        return;
    if (status != RecvStatus::Value)
        app.credits_state = App::CreditsFailed{credits_stopped_text};
    else if (result)
        app.credits_state = *result;
    else
        app.credits_state = App::CreditsFailed{result.error()};
}

void artist_lookup_result(App& app, gui::Ctx& ctx) {
    if (!app.artist_lookup_rx)
        return;
    std::optional<std::string> id;
    RecvStatus status = app.artist_lookup_rx->second.try_recv(id);
    if (status == RecvStatus::Empty)
        return;
    std::string name = std::move(app.artist_lookup_rx->first);
    app.artist_lookup_rx.reset();
    // A job gone without an answer, or an answer that is no plain catalogue id, is no match.
    if (status != RecvStatus::Value || !id || !all_ascii_digits(*id)) {
        app.search_text = name;
        app.navigate(Page::search(name), ctx);
        return;
    }
    app.saved.artist_ids[name] = *id;
    app.liked_snapshot.reset();
    auto fix = [&](ArtistRef& a) {
        if (a.name == name && !all_ascii_digits(a.id))
            a.id = *id;
    };
    walk_song_copies(app, [&](Track& t) {
        fix(t.artist);
        for (ArtistRef& f : t.featured)
            fix(f);
    });
    app.navigate(Page::artist(*id), ctx);
}

void suggestions_result(App& app) { app.take_suggestions(); }

} // namespace vorna::drain
