// Whether the UI fonts were embedded at build time (scripts/setup fetches them); tests that draw
// text skip without them.
#pragma once

#include <gtest/gtest.h>

#include "gui/fonts_data.h"

namespace vorna::test {

inline bool ui_fonts_embedded() {
    for (const char* k : {"Geist-Regular", "Geist-Medium", "Geist-SemiBold", "Geist-Bold", "Inter-Regular",
                          "Inter-Medium", "Inter-SemiBold", "Inter-Bold", "phosphor", "phosphor-fill"})
        if (embedded_font(k).empty())
            return false;
    return true;
}

} // namespace vorna::test

#define REQUIRE_FONTS()                                                                                      \
    if (!vorna::test::ui_fonts_embedded())                                                                   \
    GTEST_SKIP() << "the UI fonts were not there at build time (scripts/setup fetches them)"
