#pragma once
// The update banner above the page and the once-per-run update dialog, both drawn from the App's
// update state; they hand the user's choice to the update actions.
#include <optional>
#include <string>

#include "gui/ui.h"
#include "services/update_state.h"

namespace vorna {
class App;
}

namespace vorna::ui {

struct UpdateBanner {
    std::string message;
    bool failed = false;
    bool dismissable = false;
    bool downloading = false;
    float progress = 0;
};

// What the banner shows for a state; none for the states without a banner or while hidden. A failed
// check shows no banner.
std::optional<UpdateBanner> update_banner_of(const UpdateState& state, bool hidden);
// The banner's frame and contents over the page area's width (the page area calls it).
void update_banner_ui(App& app, gui::Ui& ui, const UpdateBanner& banner);
// The release whose page "What's new" opens, when the state holds one.
const ReleaseInfo* update_release(const UpdateState& state);

void update_dialog_ui(gui::Ui& ui, const std::string& version, const std::string& page_url, bool& update_now,
                      bool& later);

} // namespace vorna::ui
