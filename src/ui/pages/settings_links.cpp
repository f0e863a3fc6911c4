#include "ui/pages/settings_links.h"

#include "app/app.h"
#include "themes/theme.h"
#include "ui/setup/setup_wizard.h"

namespace vorna::pages {

namespace {

SettingsLinks program_links() {
    SettingsLinks l;
    l.themes = [](App& app) -> const std::vector<Theme>& { return app.themes; };
    l.apply_theme = [](App& app, gui::Ctx& ctx) { app.apply_theme(ctx); };
    l.restore = [](App& app, std::string label, Saved record) {
        app.pending_restore = PendingRestore{std::move(label), std::make_shared<Saved>(std::move(record))};
    };
    l.open_report = [](App& app) { app.report_form = ReportForm{}; };
    l.run_setup_again = [](App& app) { ui::restart_setup(app); };
    l.start_update_check = [](App& app, gui::Ctx& ctx) { app.start_update_check(ctx); };
    l.start_update_install = [](App& app, gui::Ctx& ctx) { app.start_update_install(ctx); };
    return l;
}

} // namespace

SettingsLinks& settings_links() {
    static SettingsLinks links = program_links();
    return links;
}

} // namespace vorna::pages
