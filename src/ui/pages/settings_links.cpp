#include "ui/pages/settings_links.h"

#include "app/app.h"
#include "themes/look.h"
#include "themes/theme.h"

namespace vorna::pages {

namespace {

// Until the theme list is part of the program: the built-in dark look as the one theme.
const std::vector<Theme>& start_themes() {
    static const std::vector<Theme> themes = [] {
        const LookColors c = builtin_dark_colors();
        ColorScheme dark;
        dark.name = "Dark";
        dark.main = c.main;
        dark.sidebar = c.sidebar;
        dark.card = c.card;
        dark.highlight = c.highlight;
        dark.highlight_elevated = c.highlight_elevated;
        dark.border = c.border;
        dark.text = c.text;
        dark.subtext = c.subtext;
        dark.text_faint = c.text_faint;
        dark.button = c.button;
        dark.button_active = c.button_active;
        dark.player = c.player;
        Theme t;
        t.name = "Default";
        t.author = "Vorna";
        t.schemes = {dark};
        t.builtin = true;
        return std::vector<Theme>{t};
    }();
    return themes;
}

SettingsLinks program_links() {
    SettingsLinks l;
    l.themes = [](App&) -> const std::vector<Theme>& { return start_themes(); };
    // The look of the chosen scheme's colours; the themes' own application replaces this.
    l.apply_theme = [](App& app, gui::Ctx&) {
        const std::vector<Theme>& list = settings_links().themes(app);
        if (list.empty())
            return;
        const Theme* theme = &list.front();
        for (const Theme& t : list)
            if (t.name.size() == app.saved.settings.theme.size() &&
                std::equal(t.name.begin(), t.name.end(), app.saved.settings.theme.begin(),
                           [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                       std::tolower(static_cast<unsigned char>(b)); })) {
                theme = &t;
                break;
            }
        const ColorScheme* scheme = &theme->schemes.front();
        for (const ColorScheme& s : theme->schemes)
            if (s.name == app.saved.settings.scheme)
                scheme = &s;
        ThemeLook look = current_look();
        look.colors = LookColors{scheme->main,   scheme->sidebar,    scheme->card,    scheme->highlight,
                                 scheme->highlight_elevated, scheme->border, scheme->text, scheme->subtext,
                                 scheme->text_faint, scheme->button, scheme->button_active, scheme->player};
        set_current_look(look);
    };
    return l;
}

} // namespace

SettingsLinks& settings_links() {
    static SettingsLinks links = program_links();
    return links;
}

} // namespace vorna::pages
