#include "library/settings.h"

#include <cmath>

#include <fmt/format.h>

#include "base/paths.h"
#include "library/notation.h"

namespace vorna {

namespace {

constexpr std::array<std::string_view, 5> language_names = {"English", "Spanish", "Portuguese", "French",
                                                            "German"};
constexpr std::array<std::string_view, 4> quality_names = {"Auto", "Low", "Medium", "High"};
constexpr std::array<std::string_view, 3> mode_names = {"Normal", "Gaming", "UltraLow"};

template <typename E, size_t N>
Result<E> from_name(std::string_view name, const std::array<std::string_view, N>& names) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<E>(i);
    std::string expected;
    for (size_t i = 0; i < N; ++i)
        expected += fmt::format("{}`{}`", i == 0 ? "" : i + 1 == N ? " or " : ", ", names[i]);
    return fail(fmt::format("unknown variant `{}`, expected {}", name, expected));
}

template <typename E, size_t N>
bool read_choice(NotationReader& r, E& out, const std::array<std::string_view, N>& names) {
    std::string_view name;
    if (!r.read_ident(name))
        return false;
    auto v = from_name<E>(name, names);
    if (!v)
        return r.fail(v.error());
    out = *v;
    return true;
}

// Non-finite numbers are never written: the reader refuses them, and a library that cannot be read
// back would be lost. They are written as the field's default instead.
float finite_or(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

void write_gains(NotationWriter& w, const EqGains& g) {
    w.ch('(');
    for (size_t i = 0; i < g.size(); ++i) {
        if (i)
            w.ch(',');
        w.f32(finite_or(g[i], 0.0f));
    }
    w.ch(')');
}

bool read_gains(NotationReader& r, EqGains& g) {
    if (!r.begin_tuple())
        return false;
    for (size_t i = 0; i < g.size(); ++i) {
        if (i && !r.tuple_comma())
            return false;
        if (!r.read_finite_f32(g[i], 0.0f))
            return false;
    }
    return r.end_tuple();
}

constexpr std::array<std::string_view, 34> settings_fields = {
    "language",
    "stream_quality",
    "download_quality",
    "show_local_files",
    "crossfade_secs",
    "gapless",
    "automix",
    "mono",
    "eq_enabled",
    "eq_gains",
    "eq_preset",
    "eq_custom",
    "offline_dir",
    "high_contrast",
    "reduce_motion",
    "moving_background",
    "art_cache_mb",
    "replay_cache_mb",
    "perf_mode",
    "perf_keep",
    "mini_open",
    "mini_pos",
    "mini_on_top",
    "lyrics_size",
    "lyrics_center",
    "mini_lyrics",
    "lyrics_panel",
    "discord_status",
    "check_updates",
    "update_checked_at",
    "theme",
    "scheme",
    "found_secret_theme",
    "explicit",
};

} // namespace

std::string_view to_name(Language v) {
    return language_names[static_cast<size_t>(v)];
}
std::string_view to_name(Quality v) {
    return quality_names[static_cast<size_t>(v)];
}
std::string_view to_name(Mode v) {
    return mode_names[static_cast<size_t>(v)];
}
Result<Language> language_from_name(std::string_view name) {
    return from_name<Language>(name, language_names);
}
Result<Quality> quality_from_name(std::string_view name) {
    return from_name<Quality>(name, quality_names);
}
Result<Mode> mode_from_name(std::string_view name) {
    return from_name<Mode>(name, mode_names);
}

std::filesystem::path Settings::offline_folder() const {
    if (offline_dir)
        return *offline_dir;
    return data_dir() / "offline";
}

void Settings::write(NotationWriter& w) const {
    const Settings d;
    w.raw("settings:(language:");
    w.raw(to_name(language));
    w.raw(",stream_quality:");
    w.raw(to_name(stream_quality));
    w.raw(",download_quality:");
    w.raw(to_name(download_quality));
    w.raw(",show_local_files:");
    w.boolean(show_local_files);
    w.raw(",crossfade_secs:");
    w.f32(finite_or(crossfade_secs, d.crossfade_secs));
    w.raw(",gapless:");
    w.boolean(gapless);
    w.raw(",automix:");
    w.boolean(automix);
    w.raw(",mono:");
    w.boolean(mono);
    w.raw(",eq_enabled:");
    w.boolean(eq_enabled);
    w.raw(",eq_gains:");
    write_gains(w, eq_gains);
    w.raw(",eq_preset:");
    w.text(eq_preset);
    w.raw(",eq_custom:[");
    for (size_t i = 0; i < eq_custom.size(); ++i) {
        if (i)
            w.ch(',');
        w.ch('(');
        w.text(eq_custom[i].name);
        w.ch(',');
        write_gains(w, eq_custom[i].gains);
        w.ch(')');
    }
    w.raw("],offline_dir:");
    w.opt_path(offline_dir);
    w.raw(",high_contrast:");
    w.boolean(high_contrast);
    w.raw(",reduce_motion:");
    w.boolean(reduce_motion);
    w.raw(",moving_background:");
    w.boolean(moving_background);
    w.raw(",art_cache_mb:");
    w.u64(art_cache_mb);
    w.raw(",replay_cache_mb:");
    w.u64(replay_cache_mb);
    w.raw(",perf_mode:");
    w.raw(to_name(perf_mode));
    w.raw(",perf_keep:[");
    for (size_t i = 0; i < perf_keep.size(); ++i) {
        if (i)
            w.ch(',');
        w.text(perf_keep[i]);
    }
    w.raw("],mini_open:");
    w.boolean(mini_open);
    w.raw(",mini_pos:");
    if (mini_pos && std::isfinite(mini_pos->first) && std::isfinite(mini_pos->second)) {
        w.raw("Some((");
        w.f32(mini_pos->first);
        w.ch(',');
        w.f32(mini_pos->second);
        w.raw("))");
    } else {
        w.raw("None");
    }
    w.raw(",mini_on_top:");
    w.boolean(mini_on_top);
    w.raw(",lyrics_size:");
    w.u64(lyrics_size);
    w.raw(",lyrics_center:");
    w.boolean(lyrics_center);
    w.raw(",mini_lyrics:");
    w.boolean(mini_lyrics);
    w.raw(",lyrics_panel:");
    w.boolean(lyrics_panel);
    w.raw(",discord_status:");
    w.boolean(discord_status);
    w.raw(",check_updates:");
    w.boolean(check_updates);
    w.raw(",update_checked_at:");
    w.u64(update_checked_at);
    w.raw(",theme:");
    w.text(theme);
    w.raw(",scheme:");
    w.text(scheme);
    w.raw(",found_secret_theme:");
    w.boolean(found_secret_theme);
    w.raw(",explicit:");
    w.boolean(explicit_);
    w.ch(')');
}

bool Settings::parse(NotationReader& r, Settings& out) {
    out = Settings{};
    if (!r.begin_record("Settings"))
        return false;
    NotationReader::Seq seq;
    std::string_view key;
    uint64_t seen = 0;
    while (r.next_field(seq, key)) {
        int index = -1;
        for (size_t i = 0; i < settings_fields.size(); ++i)
            if (settings_fields[i] == key) {
                index = static_cast<int>(i);
                break;
            }
        if (index < 0) {
            if (!r.skip_value())
                return false;
            continue;
        }
        if (!r.mark(seen, index, key))
            return false;
        bool good = true;
        switch (index) {
        case 0:
            good = read_choice(r, out.language, language_names);
            break;
        case 1:
            good = read_choice(r, out.stream_quality, quality_names);
            break;
        case 2:
            good = read_choice(r, out.download_quality, quality_names);
            break;
        case 3:
            good = r.read_bool(out.show_local_files);
            break;
        case 4:
            good = r.read_finite_f32(out.crossfade_secs, Settings{}.crossfade_secs);
            break;
        case 5:
            good = r.read_bool(out.gapless);
            break;
        case 6:
            good = r.read_bool(out.automix);
            break;
        case 7:
            good = r.read_bool(out.mono);
            break;
        case 8:
            good = r.read_bool(out.eq_enabled);
            break;
        case 9:
            good = read_gains(r, out.eq_gains);
            break;
        case 10:
            good = r.read_text(out.eq_preset);
            break;
        case 11: {
            if (!r.begin_list())
                return false;
            NotationReader::Seq items;
            while (r.list_next(items)) {
                EqPreset p;
                if (!r.begin_tuple() || !r.read_text(p.name) || !r.tuple_comma() || !read_gains(r, p.gains) ||
                    !r.end_tuple())
                    return false;
                out.eq_custom.push_back(std::move(p));
            }
            good = r.ok();
            break;
        }
        case 12:
            good = r.read_opt_path(out.offline_dir);
            break;
        case 13:
            good = r.read_bool(out.high_contrast);
            break;
        case 14:
            good = r.read_bool(out.reduce_motion);
            break;
        case 15:
            good = r.read_bool(out.moving_background);
            break;
        case 16:
            good = r.read_u64(out.art_cache_mb);
            break;
        case 17:
            good = r.read_u64(out.replay_cache_mb);
            break;
        case 18:
            good = read_choice(r, out.perf_mode, mode_names);
            break;
        case 19: {
            if (!r.begin_list())
                return false;
            NotationReader::Seq items;
            while (r.list_next(items)) {
                std::string s;
                if (!r.read_text(s))
                    return false;
                out.perf_keep.push_back(std::move(s));
            }
            good = r.ok();
            break;
        }
        case 20:
            good = r.read_bool(out.mini_open);
            break;
        case 21: {
            bool present = false;
            if (!r.begin_option(present))
                return false;
            if (present) {
                std::pair<float, float> p;
                if (!r.begin_tuple() || !r.read_f32(p.first) || !r.tuple_comma() || !r.read_f32(p.second) ||
                    !r.end_tuple() || !r.end_some())
                    return false;
                // A position that is not finite is no position: the default place.
                if (std::isfinite(p.first) && std::isfinite(p.second))
                    out.mini_pos = p;
                else
                    out.mini_pos.reset();
            } else {
                out.mini_pos.reset();
            }
            break;
        }
        case 22:
            good = r.read_bool(out.mini_on_top);
            break;
        case 23:
            good = r.read_u8(out.lyrics_size);
            break;
        case 24:
            good = r.read_bool(out.lyrics_center);
            break;
        case 25:
            good = r.read_bool(out.mini_lyrics);
            break;
        case 26:
            good = r.read_bool(out.lyrics_panel);
            break;
        case 27:
            good = r.read_bool(out.discord_status);
            break;
        case 28:
            good = r.read_bool(out.check_updates);
            break;
        case 29:
            good = r.read_u64(out.update_checked_at);
            break;
        case 30:
            good = r.read_text(out.theme);
            break;
        case 31:
            good = r.read_text(out.scheme);
            break;
        case 32:
            good = r.read_bool(out.found_secret_theme);
            break;
        case 33:
            good = r.read_bool(out.explicit_);
            break;
        }
        if (!good)
            return false;
    }
    return r.ok();
}

} // namespace vorna
