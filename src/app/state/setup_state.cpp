// Whether a start walks through the first-run setup.
#include "app/state/setup_state.h"

#include "library/saved.h"

namespace vorna {

bool setup_wanted(const Saved& saved) {
    return !saved.intro_seen && saved.profile.created == 0 && saved.followed_artists.empty() &&
           !saved.setup_done;
}

} // namespace vorna
