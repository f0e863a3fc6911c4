#pragma once
// The first-run setup in progress (App::setup): its step, the account step's form and job, and the
// artist picker of the artists step.
#include <cstdint>
#include <optional>
#include <string>

#include "base/channel.h"
#include "base/result.h"
#include "net/account.h"
#include "app/state/pick_artists.h"

namespace vorna {

struct Saved;
// A fresh library: no intro seen, no profile, no followed artist and no setup done.
bool setup_wanted(const Saved& saved);

// The account step's job: the signed-in session or the error text.
using SetupAccountMessage = Result<Session>;

enum SetupStep : uint8_t { setup_welcome = 0, setup_account = 1, setup_artists = 2, setup_settings = 3,
                           setup_theme = 4, setup_done_step = 5 };

struct SetupState {
    std::optional<PickArtists> picker;
    std::optional<Receiver<SetupAccountMessage>> account_rx;
    std::string email;
    std::string username;
    std::string password;
    std::string password_again;
    std::string birthday;
    std::string signed_in_name;
    std::optional<std::string> error; // English; through tr when drawn
    double step_started = -1.0;
    bool log_in = false;
    bool busy = false;
    uint8_t step = setup_welcome;
};

} // namespace vorna
