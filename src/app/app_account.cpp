// The account jobs seen from the App: starting them, draining their results, what each result
// does to the library and the dialog, and the check that uploads changed public playlists.
#include <algorithm>

#include <fmt/format.h>

#include "app/app.h"
#include "app/share_link.h"
#include "base/tr.h"
#include "net/account.h"
#include "online/accounts/accounts.h"

namespace vorna {

namespace {

// The playlist a publish result belongs to: the first same-named playlist without an id; else the
// playlist at the start's position when it has none and still holds the same songs (it was renamed
// while the call ran).
LocalPlaylist* published_target(std::vector<LocalPlaylist>& lists, const account_event::Published& p) {
    // The name pass takes the first match that is still private. With two private playlists called
    // "Mix", the earlier one gets the id, even if the publish began from the later one.
    for (auto& list : lists)
        if (list.name == p.name && !list.public_id)
            return &list;
    // The position was taken when the call started, so the list may have shrunk since: with
    // position 3 and only three playlists left, the index is out of range and the result belongs
    // to nobody.
    if (p.position && *p.position < lists.size()) {
        LocalPlaylist& list = lists[*p.position];
        // An id that is already there is not overwritten, as that would cut the playlist off from
        // its own public copy.
        if (list.public_id)
            return nullptr;
        if (list.tracks.size() != p.song_ids.size())
            return nullptr;
        // Songs are compared pairwise, so the same songs in another order count as a different
        // playlist.
        for (size_t i = 0; i < list.tracks.size(); ++i)
            if (list.tracks[i].id != p.song_ids[i])
                return nullptr;
        return &list;
    }
    return nullptr;
}

// The pointer leads into the vector itself, so use it before anything adds, removes or reorders
// playlists.
LocalPlaylist* by_public_id(std::vector<LocalPlaylist>& lists, const std::string& id) {
    for (auto& list : lists)
        if (list.public_id && *list.public_id == id)
            return &list;
    return nullptr;
}

// A stored public id is used in request paths only when it has the id's shape; any other counts
// as not public.
bool usable_public_id(const std::optional<std::string>& id) {
    return id && check_public_playlist_id(*id).has_value();
}

} // namespace

AccountDialog& open_account_dialog(App& app, AccountMode mode) {
    // This replaces a dialog that is already open, along with whatever was typed in it. The
    // returned reference lasts until the dialog is next reset or opened again.
    app.account_dialog.emplace();
    app.account_dialog->mode = mode;
    return *app.account_dialog;
}

// Runs the body as a job and hands it a sender for its result and a callback that wakes the
// interface. The job is counted here and uncounted by drain_account_results, one per message, so a
// body has to send exactly one message for the count to return to zero.
bool App::start_account_job(std::string label, std::function<void(AccountSender, std::function<void()>)> body,
                            gui::Ctx& ctx) {
    // Counted before the start is tried, so that the failure message sent below also has a count
    // to take away.
    ++account_jobs;
    if (account_dialog)
        account_dialog->error.reset();
    // The job gets its own sender and repaint handle, so it needs neither the App nor the Ctx
    // while it runs.
    AccountSender tx = account_tx;
    gui::RepaintHandle repaint = ctx.repaint();
    const bool started = start_job(std::move(label), [body = std::move(body), tx, repaint]() mutable {
        body(std::move(tx), [repaint] { repaint.request_repaint(); });
    });
    if (!started) {
        // No thread: the job fails at once, as it would have reported.
        account_tx.send(fail("Couldn't start the request. Try again."));
        ctx.request_repaint();
    }
    return started;
}

void App::drain_account_results(gui::Ctx& ctx) {
    while (auto message = account_rx.try_recv()) {
        // Keeps the count from dropping below zero if a message arrives that no job was counted
        // for.
        if (account_jobs > 0)
            --account_jobs;
        // An error goes to the dialog when one is open, otherwise to a toast. It carries on with
        // the next message, so one failure doesn't hold up later results.
        if (!*message) {
            if (account_dialog)
                account_dialog->error = message->error();
            else
                toast(std::string(tr(message->error())), ctx);
            continue;
        }
        apply_account_result(std::move(**message), ctx);
    }
}

void App::apply_account_result(AccountEvent event, gui::Ctx& ctx) {
    using namespace account_event;
    // A session without an email address leads to the email step; one with an address closes the
    // dialog.
    auto signed_in_dialog = [this](const Session& s) {
        if (s.email.empty()) {
            auto& d = open_account_dialog(*this, AccountMode::Email);
            d.needs_email = true;
        } else {
            account_dialog.reset();
        }
    };
    if (auto* e = std::get_if<SignedIn>(&event)) {
        signed_in_dialog(e->session);
        // A creation time of zero marks a profile not set up yet. One that exists keeps its name
        // when the user signs in.
        if (saved.profile.created == 0) {
            saved.profile.name = e->session.username;
            saved.profile.created = unix_now();
            profile_edit.reset();
        }
        toast(fmt::format("{} @{}", tr("Signed in as"), e->session.username), ctx);
    } else if (auto* e = std::get_if<SessionRefreshed>(&event)) {
        // A refresh asks for the missing address only when no dialog is open, since opening one
        // would wipe what the user is typing.
        if (e->session.email.empty() && !account_dialog)
            signed_in_dialog(e->session);
    } else if (auto* e = std::get_if<ResetCodeSent>(&event)) {
        // If the dialog was closed in the meantime, the result is dropped and nothing reopens.
        if (account_dialog) {
            account_dialog->mode = AccountMode::ResetPassword;
            account_dialog->notice = e->notice;
            account_dialog->error.reset();
            account_dialog->code.clear();
            account_dialog->pass.clear();
            account_dialog->pass2.clear();
        }
    } else if (std::holds_alternative<SignedOut>(event)) {
        toast(std::string(tr("Signed out")), ctx);
    } else if (std::holds_alternative<AccountDeleted>(event)) {
        // Without their ids, the playlists are passed over by check_public_playlists and can be
        // published afresh.
        for (auto& list : saved.playlists) {
            list.public_id.reset();
            list.published = 0;
        }
        account_dialog.reset();
        toast(std::string(tr("Your account was deleted")), ctx);
    } else if (auto* e = std::get_if<Published>(&event)) {
        if (LocalPlaylist* list = published_target(saved.playlists, *e)) {
            list->public_id = e->public_id;
            // This is the fingerprint from the start of the call, not the current one. If it was
            // 10 and an edit made it 12 meanwhile, 10 is stored, and the next check sees the
            // difference and uploads the edit.
            list->published = e->fingerprint;
        }
        // The link is copied even when no local playlist matched, because the public copy exists
        // either way.
        ctx.copy_text(public_playlist_link(e->public_id));
        toast(std::string(tr("Your playlist is public. Link copied.")), ctx);
        save_now = true;
    } else if (auto* e = std::get_if<PublicUpdated>(&event)) {
        // Frees the id for further uploads; while it is in the set, later edits to that playlist
        // wait.
        public_updates_in_flight.erase(e->public_id);
        if (LocalPlaylist* list = by_public_id(saved.playlists, e->public_id))
            list->published = e->fingerprint;
        page_cache.erase("public:" + e->public_id);
    } else if (auto* e = std::get_if<Unpublished>(&event)) {
        if (LocalPlaylist* list = by_public_id(saved.playlists, e->public_id)) {
            list->public_id.reset();
            list->published = 0;
        }
        page_cache.erase("public:" + e->public_id);
        toast(std::string(tr("Your playlist is private again")), ctx);
        save_now = true;
    } else if (auto* e = std::get_if<Done>(&event)) {
        account_dialog.reset();
        if (e->forget_page)
            page_cache.erase(*e->forget_page);
        if (!e->toast.empty())
            toast(e->toast, ctx);
    }
}

void App::check_public_playlists(gui::Ctx& ctx) {
    // At most one check in four seconds: after one at 10.0, a call at 13.9 returns and one at 14.0
    // goes on.
    if (ctx.time() - public_check_at < 4.0)
        return;
    if (!load_account_session())
        return;
    public_check_at = ctx.time();
    // Holds copies, so the job can work on the songs while the user goes on editing the library.
    struct Upload {
        std::string id, name;
        std::vector<Track> songs;
        uint64_t fingerprint;
    };
    std::vector<Upload> uploads;
    for (const auto& list : saved.playlists) {
        if (!usable_public_id(list.public_id))
            continue;
        const uint64_t fp = list.fingerprint();
        // The stored fingerprint stays old until the result is drained, so without the in-flight
        // test each check would start the same upload again.
        if (fp != list.published && !public_updates_in_flight.count(*list.public_id))
            uploads.push_back({*list.public_id, list.name, list.tracks, fp});
    }
    for (auto& u : uploads) {
        // Must come before the job is built, which moves u away and leaves its id unusable.
        public_updates_in_flight.insert(u.id);
        // The dialog is left alone: only the counter goes up.
        ++account_jobs;
        AccountSender tx = account_tx;
        gui::RepaintHandle repaint = ctx.repaint();
        const bool started = start_job("public playlist update", [u = std::move(u), tx, repaint]() mutable {
            update_public_playlist_thread(u.id, u.name, std::move(u.songs), u.fingerprint, std::move(tx),
                                          [repaint] { repaint.request_repaint(); });
        });
        if (!started) {
            // The id stays in flight: like a failed upload, it is not retried in this run.
            account_tx.send(fail("Couldn't start the request. Try again."));
            ctx.request_repaint();
        }
    }
}

void App::report_playlist(std::string public_id, gui::Ctx& ctx) {
    start_account_job("report playlist", [id = std::move(public_id)](AccountSender tx, std::function<void()> r) {
        report_playlist_thread(id, std::move(tx), r);
    }, ctx);
}

void App::sign_out(gui::Ctx& ctx) {
    start_account_job("sign out", [](AccountSender tx, std::function<void()> r) { sign_out_thread(std::move(tx), r); },
                      ctx);
}

void App::publish_playlist(size_t playlist, gui::Ctx& ctx) {
    // Signed out, the user gets the sign-up dialog and the request is not remembered: publishing
    // has to be chosen again afterwards.
    if (!load_account_session()) {
        open_account_dialog(*this, AccountMode::SignUp);
        return;
    }
    if (playlist >= saved.playlists.size())
        return;
    const LocalPlaylist& list = saved.playlists[playlist];
    // Name, songs and fingerprint are captured by value, as the playlist may change or vanish
    // during the call. The position goes along so that published_target can still find a renamed
    // playlist.
    start_account_job("publish playlist",
                      [name = list.name, songs = list.tracks, fp = list.fingerprint(),
                       playlist](AccountSender tx, std::function<void()> r) mutable {
                          publish_playlist_thread(std::move(name), std::move(songs), fp, playlist, std::move(tx), r);
                      },
                      ctx);
}

void App::unpublish_playlist(size_t playlist, gui::Ctx& ctx) {
    if (playlist >= saved.playlists.size() || !saved.playlists[playlist].public_id)
        return;
    const std::string id = *saved.playlists[playlist].public_id;
    if (!check_public_playlist_id(id)) {
        // A malformed stored id never reaches a request path: the playlist is simply private.
        saved.playlists[playlist].public_id.reset();
        saved.playlists[playlist].published = 0;
        save_now = true;
        return;
    }
    // The id is kept until the Unpublished result arrives, so a failed call leaves the playlist
    // marked as public.
    start_account_job("unpublish playlist", [id](AccountSender tx, std::function<void()> r) {
        unpublish_playlist_thread(id, std::move(tx), r);
    }, ctx);
}

void App::start_account_steps(gui::Ctx& ctx) {
    // With no accounts address set, nothing here runs, including the sign-up offer.
    if (accounts_base_url().empty())
        return;
    const auto session = load_account_session();
    // Started through start_job directly: it gets no sender, so no message would ever lower the
    // job count again.
    if (session && saved.profile.picture) {
        // Silent: it only uploads the local picture when the account has none.
        start_job("profile look-up", [name = session->username, picture = *saved.profile.picture] {
            profile_lookup_job(name, picture);
        });
    }
    if (session) {
        start_account_job("account refresh",
                          [](AccountSender tx, std::function<void()> r) { refresh_account_thread(std::move(tx), r); },
                          ctx);
    } else if (!saved.account_asked) {
        // Offered once per library.
        saved.account_asked = true;
        open_account_dialog(*this, AccountMode::SignUp).welcome = true;
    }
}

} // namespace vorna
