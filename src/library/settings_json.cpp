/*
 * Carries the settings to and from the backup JSON by handing their field table to the generic
 * reader and writer.
 */
#include "library/settings_json.h"

#include "library/backup_json.h"
#include "library/stored.h"

namespace vorna {

bool settings_from_json(json::Reader& r, Settings& out) {
    return stored::read_json(r, form_of(&out), out);
}

Result<void> write_settings_json(JsonText& o, const Settings& s) {
    // A failure stops at that member, leaving an unclosed object in o.
    if (!stored::write_json(o, form_of(&s), s))
        return fail(std::string(invalid_path_text));
    return {};
}

} // namespace vorna
