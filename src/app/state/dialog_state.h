#pragma once
// Records of dialogs that others open: a backup waiting for the user's confirmation
// (App::pending_restore, left by the settings page) and the open problem report form
// (App::report_form, opened by the settings and diagnostics pages).
#include <memory>
#include <string>

#include "library/saved.h"

namespace vorna {

struct PendingRestore {
    std::string label; // the backup's time, or the imported file's name
    std::shared_ptr<Saved> library;
};

struct ReportForm {
    std::string text; // at most 3000 characters
    bool include_details = true;
};

} // namespace vorna
