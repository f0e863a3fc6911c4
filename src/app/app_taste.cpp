// The taste profile: rebuilt from the library when it changed, with the related artists of the
// strongest artists asked for about once a day.
#include <thread>

#include "app/app.h"
#include "online/deezer/deezer_fetch.h"

namespace vorna {

namespace {

// The catalogue's related artists of each seed, paced 150 ms apart.
TasteList catalogue_related_artists(const std::vector<std::string>& seeds) {
    return build_taste_related(
        seeds,
        [](const std::string& id) {
            std::vector<std::string> ids;
            for (const ArtistInfo& a : deezer_related_artists(id, 12))
                ids.push_back(a.id);
            return ids;
        },
        [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); });
}

} // namespace

std::shared_ptr<const TasteProfile> App::load_home_feed(gui::Ctx& ctx) {
    const uint64_t now = unix_now();

    // A finished related-artists request.
    if (home_feed_rx) {
        RelatedArtistsMessage list;
        const RecvStatus got = home_feed_rx->try_recv(list);
        // A job that ended without a word counts as an empty answer, so a request starts again.
        if (got == RecvStatus::Value || got == RecvStatus::Disconnected) {
            home_feed_rx.reset();
            apply_taste_result(saved, got == RecvStatus::Value ? std::move(list) : RelatedArtistsMessage{}, now);
        }
    }

    const uint64_t fingerprint = taste_fingerprint_of(saved, now);
    if (fingerprint != home_feed_hash) {
        home_feed_hash = fingerprint;
        home_cache = std::make_shared<const TasteProfile>(build_taste_profile(saved, now));
    }

    if (!home_feed_rx && taste_refresh_due(saved.taste_related_at, now)) {
        std::vector<std::string> seeds = taste_seeds(home_cache->artist_scores);
        if (!seeds.empty()) {
            saved.taste_related_at = now;
            auto [tx, rx] = make_channel<RelatedArtistsMessage>();
            home_feed_rx = std::move(rx);
            gui::RepaintHandle repaint = ctx.repaint();
            auto fetch = options_.related_artists ? options_.related_artists : catalogue_related_artists;
            if (!start_job("related-artists", [fetch, seeds = std::move(seeds), tx = std::move(tx), repaint] {
                    RelatedArtistsMessage list;
                    try {
                        list = fetch(seeds);
                    } catch (...) {
                        list.clear(); // a failed request counts as an empty answer
                    }
                    tx.send(std::move(list));
                    repaint.request_repaint();
                }))
                home_feed_rx.reset();
        }
    }
    return home_cache;
}

} // namespace vorna
