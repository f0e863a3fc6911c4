#pragma once
// The account jobs: one thread per accounts-server call, inputs by value. A reporting job sends
// exactly one AccountResult on the App's account channel and asks for a repaint; the two sync jobs
// report nothing. Jobs never touch the App; they share only the saved session.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "library/track.h"
#include "net/account.h"

namespace vorna {

namespace account_event {
struct SignedIn {
    Session session;
};
struct SessionRefreshed {
    Session session;
};
struct ResetCodeSent {
    std::string notice; // English, translated when drawn
};
struct SignedOut {};
struct AccountDeleted {};
struct Published {
    uint64_t fingerprint = 0;
    std::string name;
    std::string public_id;
    // Where the playlist stood when the job started, to find it again after a rename.
    std::optional<size_t> position;
    std::vector<std::string> song_ids;
};
struct PublicUpdated {
    uint64_t fingerprint = 0;
    std::string public_id;
};
struct Unpublished {
    std::string public_id;
};
struct Done {
    std::optional<std::string> forget_page; // page-data key to drop
    std::string toast;                      // already translated; may be empty
};
} // namespace account_event

// What a successful account job reports, in this order.
using AccountEvent =
    std::variant<account_event::SignedIn, account_event::SessionRefreshed, account_event::ResetCodeSent,
                 account_event::SignedOut, account_event::AccountDeleted, account_event::Published,
                 account_event::PublicUpdated, account_event::Unpublished, account_event::Done>;

// One message of the account channel: the event, or the error text to show.
using AccountResult = Result<AccountEvent>;
using AccountSender = Sender<AccountResult>;

// The calls themselves, each returning what its job reports (tests call them directly).
namespace account_calls {
AccountResult sign_in(const std::string& user, const std::string& password);
AccountResult sign_up(const std::string& user, const std::string& email, const std::string& password,
                      const std::string& birthdate);
AccountResult reset_start(const std::string& who);
AccountResult reset_finish(const std::string& who, const std::string& code, const std::string& password);
AccountResult change_email(const std::string& email, const std::string& password);
AccountResult change_password(const std::string& old_password, const std::string& new_password);
AccountResult delete_account(const std::string& password);
AccountResult save_public_profile(const std::string& bio, std::optional<std::string> forget_page);
AccountResult sign_out();
AccountResult refresh_account();
AccountResult report_playlist(const std::string& public_id);
AccountResult publish_playlist(const std::string& name, const std::vector<Track>& songs, uint64_t fingerprint,
                               std::optional<size_t> position);
AccountResult unpublish_playlist(const std::string& public_id);
AccountResult update_public_playlist(const std::string& public_id, const std::string& name,
                                     const std::vector<Track>& songs, uint64_t fingerprint);
} // namespace account_calls

// The reporting jobs' thread bodies: the call, one message, a repaint.
void sign_in_thread(std::string user, std::string password, AccountSender tx, std::function<void()> wake);
void sign_up_thread(std::string user, std::string email, std::string password, std::string birthdate,
                    AccountSender tx, std::function<void()> wake);
void reset_start_thread(std::string who, AccountSender tx, std::function<void()> wake);
void reset_finish_thread(std::string who, std::string code, std::string password, AccountSender tx,
                         std::function<void()> wake);
void change_email_thread(std::string email, std::string password, AccountSender tx, std::function<void()> wake);
void change_password_thread(std::string old_password, std::string new_password, AccountSender tx,
                            std::function<void()> wake);
void delete_account_thread(std::string password, AccountSender tx, std::function<void()> wake);
void save_public_profile_thread(std::string bio, std::optional<std::string> forget_page, AccountSender tx,
                                std::function<void()> wake);
void sign_out_thread(AccountSender tx, std::function<void()> wake);
void refresh_account_thread(AccountSender tx, std::function<void()> wake);
void report_playlist_thread(std::string public_id, AccountSender tx, std::function<void()> wake);
void publish_playlist_thread(std::string name, std::vector<Track> songs, uint64_t fingerprint,
                             std::optional<size_t> position, AccountSender tx, std::function<void()> wake);
void unpublish_playlist_thread(std::string public_id, AccountSender tx, std::function<void()> wake);
void update_public_playlist_thread(std::string public_id, std::string name, std::vector<Track> songs,
                                   uint64_t fingerprint, AccountSender tx, std::function<void()> wake);

// The silent jobs: the outcome is ignored, then the own page is fetched again.
// With a picture, uploads it; without one, removes the account's picture.
void sync_avatar_thread(std::optional<std::filesystem::path> picture);
void sync_bio_thread(std::string bio);

} // namespace vorna
