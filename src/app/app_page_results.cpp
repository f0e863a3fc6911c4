// Page data arriving for the page-data cache, the pasted-link check and artist pages that move to
// the catalogue id their name resolved to.
#include "app/app.h"
#include "app/drain_steps.h"
#include "app/song_copies.h"

namespace vorna::drain {

void page_results(App& app) {
    // Stored by key whether or not the page is still shown: coming back to it needs no new job.
    while (auto m = app.page_rx.try_recv())
        app.store_page_data(std::move(*m));
}

void pasted_link(App& app, gui::Ctx& ctx) {
    if (!app.paste_changed_at)
        return;
    if (ctx.time() - *app.paste_changed_at > 0.35) {
        app.paste_changed_at.reset();
        app.open_pasted_link(ctx);
    } else {
        ctx.request_repaint_after(0.06);
    }
}

void artist_redirect(App& app, gui::Ctx& ctx) {
    if (app.page.kind != Page::Kind::Artist)
        return;
    auto key = page_cache_key(app.page, app.chart_genre);
    if (!key)
        return;
    auto it = app.page_cache.find(*key);
    if (it == app.page_cache.end() || !it->second.data())
        return;
    auto resolved = resolved_artist_id(*it->second.data());
    if (!resolved || *resolved == app.page.text)
        return;
    app.artist_redirects.insert_or_assign(app.page.text, *resolved);
    app.page = Page::artist(*resolved);
    app.load_current_page(ctx);
}

} // namespace vorna::drain
