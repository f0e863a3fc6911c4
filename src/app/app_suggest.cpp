// Search suggestions for the search box: one request per text on a job thread; the answer is filed
// in the suggestion cache. A failed request sends nothing, so its channel ends empty: the text is
// remembered as failed rather than cached, and not asked for again while the box keeps it.
#include "app/app.h"
#include "online/search/suggest.h"

namespace vorna {

bool App::ask_suggestions(const std::string& text, gui::Ctx& ctx) {
    std::optional<std::string> pending;
    if (suggestions_rx)
        pending = suggestions_rx->query;
    if (!suggestions_wanted(suggestion_cache, pending, suggestions_failed, text))
        return false;
    auto [tx, rx] = make_channel<SuggestionsMessage>();
    // A newer text replaces the older request; its answer is never read.
    suggestions_rx = PendingSuggestions{text, std::move(rx)};
    gui::RepaintHandle repaint = ctx.repaint();
    const bool started = start_job("suggestions", [text, tx = std::move(tx), repaint]() mutable {
        SuggestionsReply reply = fetch_suggestions(text);
        if (reply)
            (void)tx.send(std::move(*reply));
        { auto done = std::move(tx); } // a failure ends the channel without a message
        repaint.request_repaint();
    });
    if (!started) {
        suggestions_rx.reset();
        suggestions_failed = text;
    }
    return started;
}

void App::take_suggestions() {
    if (!suggestions_rx)
        return;
    SuggestionsMessage list;
    const RecvStatus got = suggestions_rx->rx.try_recv(list);
    if (got == RecvStatus::Empty)
        return;
    std::string text = std::move(suggestions_rx->query);
    suggestions_rx.reset();
    if (got == RecvStatus::Value)
        file_suggestions(suggestion_cache, suggestions_failed, std::move(text), std::move(list));
    else
        file_suggestions(suggestion_cache, suggestions_failed, std::move(text),
                         fail(std::string("The suggestion request ended without an answer.")));
}

} // namespace vorna
