#include "themes/look.h"

namespace vorna {

LookColors builtin_dark_colors() {
    LookColors c;
    c.main = Color::hex(0x0b0b0e);
    c.sidebar = Color::hex(0x0f0f13);
    c.card = Color::hex(0x16161b);
    c.highlight = Color::hex(0x1d1d24);
    c.highlight_elevated = Color::hex(0x24242d);
    c.border = Color::hex(0x2c2c36);
    c.text = Color::hex(0xededf1);
    c.subtext = Color::hex(0x9696a4);
    c.text_faint = Color::hex(0x80808e);
    c.button = Color::hex(0x7c3aed);
    c.button_active = Color::hex(0xa78bfa);
    c.player = Color::hex(0x0f0f13);
    return c;
}

ThemeLook start_look() {
    ThemeLook look;
    look.colors = builtin_dark_colors();
    return look;
}

namespace {
ThemeLook& current() {
    static ThemeLook look = start_look();
    return look;
}
} // namespace

const ThemeLook& current_look() {
    return current();
}

void set_current_look(const ThemeLook& look) {
    current() = look;
}

} // namespace vorna
