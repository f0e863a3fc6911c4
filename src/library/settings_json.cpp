#include "library/settings_json.h"

#include <array>

#include <fmt/format.h>

#include "library/backup_json.h"

namespace vorna {
using json::Field;
using json::Reader;

namespace {

template <class E, size_t N> using Names = std::array<std::pair<std::string_view, E>, N>;

constexpr Names<Language, 5> language_names{{{"English", Language::English},
                                             {"Spanish", Language::Spanish},
                                             {"Portuguese", Language::Portuguese},
                                             {"French", Language::French},
                                             {"German", Language::German}}};
constexpr Names<Quality, 4> quality_names{
    {{"Auto", Quality::Auto}, {"Low", Quality::Low}, {"Medium", Quality::Medium}, {"High", Quality::High}}};
constexpr Names<Mode, 3> mode_names{
    {{"Normal", Mode::Normal}, {"Gaming", Mode::Gaming}, {"UltraLow", Mode::UltraLow}}};

template <class E, size_t N> std::string_view name_of(const Names<E, N>& names, E v) {
    for (const auto& [name, value] : names)
        if (value == v)
            return name;
    return names[0].first;
}

template <class E, size_t N>
bool variant(Reader& r, size_t at, const Names<E, N>& names, std::string_view key, E& out) {
    for (const auto& [name, value] : names)
        if (name == key) {
            out = value;
            return true;
        }
    std::string expected;
    for (const auto& [name, value] : names)
        expected += fmt::format("{}`{}`", expected.empty() ? "" : ", ", name);
    return r.fail_at(at, fmt::format("unknown variant `{}`, expected one of {}", key, expected));
}

// A unit variant: its name as a string, or {"Name": null}.
template <class E, size_t N>
bool enum_from_json(Reader& r, const Names<E, N>& names, std::string_view what, E& out) {
    size_t at = r.offset();
    json::Kind k = r.peek();
    if (k == json::Kind::String) {
        std::string name;
        return r.read(name) && variant(r, at, names, name, out);
    }
    if (k != json::Kind::Object)
        return r.fail_type(what);
    if (!r.begin_object(what))
        return false;
    bool first = true;
    std::string_view key;
    size_t key_at = 0;
    if (!r.next_member(first, key, key_at))
        return r.ok() &&
               r.fail_at(at, fmt::format("invalid length 0, expected {} as a map of one member", what));
    if (!variant(r, key_at, names, key, out) || !r.read_null())
        return false;
    if (r.next_member(first, key, key_at))
        return r.fail_at(key_at, fmt::format("invalid length 2, expected {} as a map of one member", what));
    return r.ok();
}

bool number32_or_default(Reader& r, float& v) {
    if (r.take_null())
        return true; // written for a value that was not finite: keep the default
    return r.read(v);
}

bool gains_from_json(Reader& r, EqGains& gains) {
    return json::read_tuple(r, gains.size(), "an array of length 6",
                            [&](Reader& rr, size_t i) { return number32_or_default(rr, gains[i]); });
}

bool text(Reader& r, std::string& s) {
    return r.read(s);
}

constexpr Field<Settings> settings_fields[] = {
    {"language", [](Reader& r, Settings& s) { return language_from_json(r, s.language); }},
    {"stream_quality", [](Reader& r, Settings& s) { return quality_from_json(r, s.stream_quality); }},
    {"download_quality", [](Reader& r, Settings& s) { return quality_from_json(r, s.download_quality); }},
    {"show_local_files", [](Reader& r, Settings& s) { return r.read(s.show_local_files); }},
    {"crossfade_secs", [](Reader& r, Settings& s) { return number32_or_default(r, s.crossfade_secs); }},
    {"gapless", [](Reader& r, Settings& s) { return r.read(s.gapless); }},
    {"automix", [](Reader& r, Settings& s) { return r.read(s.automix); }},
    {"mono", [](Reader& r, Settings& s) { return r.read(s.mono); }},
    {"eq_enabled", [](Reader& r, Settings& s) { return r.read(s.eq_enabled); }},
    {"eq_gains", [](Reader& r, Settings& s) { return gains_from_json(r, s.eq_gains); }},
    {"eq_preset", [](Reader& r, Settings& s) { return r.read(s.eq_preset); }},
    {"eq_custom",
     [](Reader& r, Settings& s) {
         return json::read_list(r, s.eq_custom, [](Reader& rr, EqPreset& p) {
             return json::read_tuple(rr, 2, "a tuple of size 2", [&](Reader& e, size_t i) {
                 return i == 0 ? e.read(p.name) : gains_from_json(e, p.gains);
             });
         });
     }},
    {"offline_dir",
     [](Reader& r, Settings& s) {
         std::optional<std::string> dir;
         if (!json::read_optional(r, dir, text))
             return false;
         s.offline_dir.reset();
         if (dir)
             s.offline_dir = std::filesystem::path(std::move(*dir));
         return true;
     }},
    {"high_contrast", [](Reader& r, Settings& s) { return r.read(s.high_contrast); }},
    {"reduce_motion", [](Reader& r, Settings& s) { return r.read(s.reduce_motion); }},
    {"moving_background", [](Reader& r, Settings& s) { return r.read(s.moving_background); }},
    {"art_cache_mb", [](Reader& r, Settings& s) { return r.read(s.art_cache_mb); }},
    {"replay_cache_mb", [](Reader& r, Settings& s) { return r.read(s.replay_cache_mb); }},
    {"perf_mode", [](Reader& r, Settings& s) { return mode_from_json(r, s.perf_mode); }},
    {"perf_keep", [](Reader& r, Settings& s) { return json::read_list(r, s.perf_keep, text); }},
    {"mini_open", [](Reader& r, Settings& s) { return r.read(s.mini_open); }},
    {"mini_pos",
     [](Reader& r, Settings& s) {
         return json::read_optional(r, s.mini_pos, [](Reader& rr, std::pair<float, float>& pos) {
             return json::read_tuple(rr, 2, "a tuple of size 2", [&](Reader& e, size_t i) {
                 return number32_or_default(e, i == 0 ? pos.first : pos.second);
             });
         });
     }},
    {"mini_on_top", [](Reader& r, Settings& s) { return r.read(s.mini_on_top); }},
    {"lyrics_size", [](Reader& r, Settings& s) { return r.read(s.lyrics_size); }},
    {"lyrics_center", [](Reader& r, Settings& s) { return r.read(s.lyrics_center); }},
    {"mini_lyrics", [](Reader& r, Settings& s) { return r.read(s.mini_lyrics); }},
    {"lyrics_panel", [](Reader& r, Settings& s) { return r.read(s.lyrics_panel); }},
    {"discord_status", [](Reader& r, Settings& s) { return r.read(s.discord_status); }},
    {"check_updates", [](Reader& r, Settings& s) { return r.read(s.check_updates); }},
    {"update_checked_at", [](Reader& r, Settings& s) { return r.read(s.update_checked_at); }},
    {"theme", [](Reader& r, Settings& s) { return r.read(s.theme); }},
    {"scheme", [](Reader& r, Settings& s) { return r.read(s.scheme); }},
    {"found_secret_theme", [](Reader& r, Settings& s) { return r.read(s.found_secret_theme); }},
    {"explicit", [](Reader& r, Settings& s) { return r.read(s.explicit_); }},
};
constexpr json::Record<Settings> settings_record{"struct Settings", settings_fields};

} // namespace

bool language_from_json(Reader& r, Language& out) {
    return enum_from_json(r, language_names, "enum Language", out);
}
bool quality_from_json(Reader& r, Quality& out) {
    return enum_from_json(r, quality_names, "enum Quality", out);
}
bool mode_from_json(Reader& r, Mode& out) {
    return enum_from_json(r, mode_names, "enum Mode", out);
}

bool settings_from_json(Reader& r, Settings& out) {
    return json::read_record(r, settings_record, out);
}

void write_quality_json(JsonText& out, std::string_view key, Quality q) {
    out.key(key);
    out.str(name_of(quality_names, q));
}

Result<void> write_settings_json(JsonText& o, const Settings& s) {
    auto gains = [&](const EqGains& g) {
        o.begin_array();
        for (float v : g)
            o.number32(v);
        o.end_array();
    };
    o.begin_object();
    o.key("language");
    o.str(name_of(language_names, s.language));
    write_quality_json(o, "stream_quality", s.stream_quality);
    write_quality_json(o, "download_quality", s.download_quality);
    o.key("show_local_files");
    o.boolean(s.show_local_files);
    o.key("crossfade_secs");
    o.number32(s.crossfade_secs);
    o.key("gapless");
    o.boolean(s.gapless);
    o.key("automix");
    o.boolean(s.automix);
    o.key("mono");
    o.boolean(s.mono);
    o.key("eq_enabled");
    o.boolean(s.eq_enabled);
    o.key("eq_gains");
    gains(s.eq_gains);
    o.key("eq_preset");
    o.str(s.eq_preset);
    o.key("eq_custom");
    o.begin_array();
    for (const auto& p : s.eq_custom) {
        o.begin_array();
        o.str(p.name);
        gains(p.gains);
        o.end_array();
    }
    o.end_array();
    o.key("offline_dir");
    if (!o.opt_path(s.offline_dir))
        return fail(std::string(invalid_path_text));
    o.key("high_contrast");
    o.boolean(s.high_contrast);
    o.key("reduce_motion");
    o.boolean(s.reduce_motion);
    o.key("moving_background");
    o.boolean(s.moving_background);
    o.key("art_cache_mb");
    o.integer(s.art_cache_mb);
    o.key("replay_cache_mb");
    o.integer(s.replay_cache_mb);
    o.key("perf_mode");
    o.str(name_of(mode_names, s.perf_mode));
    o.key("perf_keep");
    o.begin_array();
    for (const auto& k : s.perf_keep)
        o.str(k);
    o.end_array();
    o.key("mini_open");
    o.boolean(s.mini_open);
    o.key("mini_pos");
    if (s.mini_pos) {
        o.begin_array();
        o.number32(s.mini_pos->first);
        o.number32(s.mini_pos->second);
        o.end_array();
    } else {
        o.null();
    }
    o.key("mini_on_top");
    o.boolean(s.mini_on_top);
    o.key("lyrics_size");
    o.integer(s.lyrics_size);
    o.key("lyrics_center");
    o.boolean(s.lyrics_center);
    o.key("mini_lyrics");
    o.boolean(s.mini_lyrics);
    o.key("lyrics_panel");
    o.boolean(s.lyrics_panel);
    o.key("discord_status");
    o.boolean(s.discord_status);
    o.key("check_updates");
    o.boolean(s.check_updates);
    o.key("update_checked_at");
    o.integer(s.update_checked_at);
    o.key("theme");
    o.str(s.theme);
    o.key("scheme");
    o.str(s.scheme);
    o.key("found_secret_theme");
    o.boolean(s.found_secret_theme);
    o.key("explicit");
    o.boolean(s.explicit_);
    o.end_object();
    return {};
}

} // namespace vorna
