// The page-data cache and loader: a page with outside data asks for its key; a miss starts one
// background job whose answer the drain stores. Nothing here waits for the network.
#include <algorithm>
#include <chrono>
#include <exception>
#include <unordered_set>

#include <fmt/format.h>

#include "app/app.h"
#include "base/perf.h"
#include "base/problems.h"

namespace vorna {

namespace {

// Stand-in order of the played artists until the taste profile's play score is in the program:
// count ÷ (days since last play ÷ 14 + 1), highest first.
std::vector<size_t> played_artist_order(const std::vector<Visit>& visits, uint64_t now) {
    std::vector<std::pair<double, size_t>> scored;
    scored.reserve(visits.size());
    for (size_t i = 0; i < visits.size(); ++i) {
        const Visit& v = visits[i];
        const double elapsed = v.last > now ? 0.0 : static_cast<double>(now - v.last);
        scored.emplace_back(static_cast<double>(v.count) / (elapsed / 86400.0 / 14.0 + 1.0), i);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<size_t> order;
    order.reserve(scored.size());
    for (const auto& [score, i] : scored)
        order.push_back(i);
    return order;
}

// Runs one loader on its job thread and always sends one message: a loader that throws sends its
// failure, so no entry stays Loading.
void run_page_job(const std::function<PageOutcome()>& task, const std::string& key,
                  const Sender<PageDataMessage>& sender, const gui::RepaintHandle& repaint, bool prefetch,
                  const std::shared_ptr<std::atomic<uint64_t>>& prefetches) {
    PageOutcome outcome = fail(std::string(page_job_failed_text));
    try {
        outcome = task();
    } catch (const std::exception& e) {
        record_problem(fmt::format("The page load of {} failed: {}", key, e.what()));
    } catch (...) {
        record_problem(fmt::format("The page load of {} failed", key));
    }
    if (prefetch)
        prefetches->fetch_sub(1);
    (void)sender.send(PageDataMessage{key, std::move(outcome)});
    repaint.request_repaint();
}

PageOutcome missing_loader() { return fail(std::string(page_loader_missing_text)); }

} // namespace

uint64_t App::unix_seconds() const {
    if (options_.unix_now)
        return options_.unix_now();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return since.count() < 0 ? 0 : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

bool App::launch_page_job(std::string label, std::function<void()> body) {
    if (options_.start_job)
        return options_.start_job(std::move(label), std::move(body));
    return start_detached(std::move(label), std::move(body));
}

std::shared_ptr<const TasteProfile> App::taste_for_search(gui::Ctx& ctx) {
    // The same shared profile as the home feed's, rebuilt when the library or the day changed.
    ++taste_requests_;
    return load_home_feed(ctx);
}

const PageEntry* App::current_page_entry() const {
    const auto key = page_cache_key(page, chart_genre);
    if (!key)
        return nullptr;
    const auto it = page_cache.find(*key);
    return it == page_cache.end() ? nullptr : &it->second;
}

void App::load_current_page(gui::Ctx& ctx) {
    if (const auto key = page_cache_key(page, chart_genre))
        page_used_at[*key] = now();
    start_page_load(page, ctx, false);
}

void App::start_page_load(Page target, gui::Ctx& ctx, bool prefetch) {
    const auto key = page_cache_key(target, chart_genre);
    if (!key)
        return;
    auto found = page_cache.find(*key);
    if (!prefetch && found != page_cache.end() && found->second.failed()) {
        page_cache.erase(found);
        found = page_cache.end();
    }
    if (found != page_cache.end())
        return;

    // The job of the page's kind, with its input by value. Built after the cache checks: a search
    // whose key is present never asks for the taste profile.
    std::function<PageOutcome()> task;
    bool wired = true;
    using K = Page::Kind;
    switch (target.kind) {
    case K::Home:
        if ((wired = static_cast<bool>(page_loaders_.home))) {
            const uint64_t now_s = unix_seconds();
            task = [load = page_loaders_.home,
                    seeds = home_seeds(saved, played_artist_order(saved.played_artists, now_s), now_s)]() mutable {
                return load(std::move(seeds));
            };
        }
        break;
    case K::Charts:
        if ((wired = static_cast<bool>(page_loaders_.charts)))
            task = [load = page_loaders_.charts, genre = chart_genre] { return load(genre); };
        break;
    case K::Search:
        if ((wired = static_cast<bool>(page_loaders_.search)))
            task = [load = page_loaders_.search, text = target.text, taste = taste_for_search(ctx)]() mutable {
                return load(std::move(text), std::move(taste));
            };
        break;
    case K::Song: {
        // A number that does not read (dz:dz:7, an overflow) fails at once rather than showing
        // placeholders for good.
        const auto number = song_catalog_number(target.text);
        if (!number) {
            page_cache[*key] = PageEntry{PageEntry::Failed{"Not found on Deezer."}};
            return;
        }
        if ((wired = static_cast<bool>(page_loaders_.song)))
            task = [load = page_loaders_.song, n = *number] { return load(n); };
        break;
    }
    default: {
        const std::function<PageOutcome(std::string)>* row = nullptr;
        switch (target.kind) {
        case K::Playlist: row = &page_loaders_.playlist; break;
        case K::Album: row = &page_loaders_.album; break;
        case K::Artist: row = &page_loaders_.artist; break;
        case K::Mix: row = &page_loaders_.mix; break;
        case K::Public: row = &page_loaders_.public_playlist; break;
        case K::User: row = &page_loaders_.user; break;
        default: return;
        }
        if ((wired = static_cast<bool>(*row)))
            task = [load = *row, text = target.text]() mutable { return load(std::move(text)); };
    }
    }
    if (!wired) {
        store_page_data(PageDataMessage{*key, missing_loader()});
        return;
    }

    page_cache[*key] = PageEntry{PageEntry::Loading{}};
    if (prefetch)
        prefetches_running->fetch_add(1);
    const bool started =
        launch_page_job("page-data", [task = std::move(task), key = *key, sender = page_tx,
                                      repaint = ctx.repaint(), prefetch, prefetches = prefetches_running] {
            run_page_job(task, key, sender, repaint, prefetch, prefetches);
        });
    if (!started) {
        // No thread: the load fails now, as the job would have reported it.
        if (prefetch)
            prefetches_running->fetch_sub(1);
        store_page_data(PageDataMessage{*key, fail(std::string(page_job_failed_text))});
    }
}

void App::prefetch_page(Page target, gui::Ctx& ctx) {
    if (perf_paused(perf::preloading))
        return;
    if (prefetches_running->load() > 1)
        return;
    const auto key = page_cache_key(target, chart_genre);
    if (!key || page_cache.contains(*key))
        return;
    start_page_load(std::move(target), ctx, true);
}

void App::reload_page(gui::Ctx& ctx) {
    if (const auto key = page_cache_key(page, chart_genre))
        page_cache.erase(*key);
    load_current_page(ctx);
}

void App::trim_page_cache(size_t limit) {
    if (page_cache.size() <= limit)
        return;
    std::unordered_set<std::string> keep;
    if (auto key = page_cache_key(page, chart_genre))
        keep.insert(std::move(*key));
    const size_t newest = back.size() > 10 ? back.size() - 10 : 0;
    for (size_t i = newest; i < back.size(); ++i)
        if (auto key = page_cache_key(back[i], chart_genre))
            keep.insert(std::move(*key));

    // Never shown (only prefetched) first, then the least recently shown.
    std::vector<std::pair<std::optional<Monotonic>, std::string>> candidates;
    for (const auto& [key, entry] : page_cache) {
        if (entry.loading() || keep.contains(key))
            continue;
        const auto used = page_used_at.find(key);
        candidates.emplace_back(used == page_used_at.end() ? std::nullopt : std::optional(used->second), key);
    }
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        if (a.first.has_value() != b.first.has_value())
            return !a.first.has_value();
        return a.first < b.first;
    });
    for (const auto& [used, key] : candidates) {
        if (page_cache.size() <= limit)
            break;
        page_cache.erase(key);
        page_used_at.erase(key);
    }
}

void App::store_page_data(PageDataMessage message) {
    if (message.result) {
        page_cache[message.key] = PageEntry{PageEntry::Ready{std::move(*message.result)}};
    } else {
        record_problem(fmt::format("Couldn't load {}: {}", message.key, message.result.error()));
        page_cache[message.key] = PageEntry{PageEntry::Failed{std::move(message.result.error())}};
    }
}

} // namespace vorna
