/*
 * Ties the settings record to its two stored forms, the notation and the backup JSON. The name
 * lists and the codecs for gains, presets and the mini player's place feed one field table, and
 * form_of hands that table to the generic readers and writers. Writing reaches the table through
 * write_keyed and the record codec, while parse passes it directly to read_ron. The tables are
 * constant data, so no call has to come before another.
 */
#include "library/settings.h"

#include <cmath>

#include "base/paths.h"
#include "library/notation.h"
#include "library/settings_json.h"
#include "library/stored.h"

namespace vorna {

namespace {

// A name's position is its enum value: "French" is at index 3, as is Language::French. Files hold
// these texts, so a renamed entry would no longer match what is already stored.
constexpr stored::Choices<Language, 5> languages{"enum Language",
                                                 {"English", "Spanish", "Portuguese", "French", "German"}};
constexpr stored::Choices<Quality, 4> qualities{"enum Quality", {"Auto", "Low", "Medium", "High"}};
// The casts to and from Mode are unchecked, so its values must count from 0 in this order.
constexpr stored::Choices<Mode, 3> modes{"enum Mode", {"Normal", "Gaming", "UltraLow"}};
using LanguageForm = stored::ChoiceForm<languages>;
using QualityForm = stored::ChoiceForm<qualities>;
using ModeForm = stored::ChoiceForm<modes>;

// The match is exact, case included: "high" is not "High".
template <class E, size_t N> Result<E> from_name(std::string_view name, const stored::Choices<E, N>& c) {
    for (size_t i = 0; i < N; ++i)
        if (c.names[i] == name)
            return static_cast<E>(i);
    // For "Best" as a Quality the text is: unknown variant `Best`, expected `Auto`, `Low`,
    // `Medium` or `High`.
    return fail(stored::detail::unknown_choice(name, c.names));
}

// The gains: a tuple of six in the notation (a value that is not finite stands as 0), an array in
// the JSON (null read as 0).
struct GainsForm {
    static bool read(NotationReader& r, EqGains& g) {
        if (!r.begin_tuple())
            return false;
        // Values are stored as they are read, so a failure part way leaves the earlier gains
        // already replaced.
        for (size_t i = 0; i < g.size(); ++i) {
            if (i && !r.tuple_comma())
                return false;
            // The fallback 0 is given here because this form has no three-argument read through
            // which the field table could pass a default.
            if (!r.read_finite_f32(g[i], 0.0f))
                return false;
        }
        return r.end_tuple();
    }
    static void write(NotationWriter& w, const EqGains& g) {
        w.ch('(');
        for (size_t i = 0; i < g.size(); ++i) {
            if (i)
                w.ch(',');
            // The same 0 as in reading, so a gain of NaN or infinity is stored as a number the
            // reader accepts.
            w.f32(std::isfinite(g[i]) ? g[i] : 0.0f);
        }
        w.ch(')');
    }
    static bool read(json::Reader& r, EqGains& g) {
        return json::read_tuple(r, g.size(), "an array of length 6", [&](json::Reader& rr, size_t i) {
            // A null is taken without touching g[i], so reading it as 0 depends on g starting
            // zeroed.
            return stored::Codec<float>::read(rr, g[i]);
        });
    }
    static bool write(JsonText& o, const EqGains& g) {
        o.begin_array();
        // Values go out unfiltered, unlike in the notation, because the JSON can hold null for one
        // that is not finite.
        for (float v : g)
            o.number32(v);
        o.end_array();
        return true;
    }
};

} // namespace
} // namespace vorna

namespace vorna::stored {

// A custom preset: (name, gains) in the notation, [name, gains] in the JSON.
template <> struct Codec<EqPreset> {
    static bool read(NotationReader& r, EqPreset& p) {
        // The chain follows the order of the text and stops at the first failure, when p may
        // already have its new name.
        return r.begin_tuple() && r.read_text(p.name) && r.tuple_comma() && GainsForm::read(r, p.gains) &&
               r.end_tuple();
    }
    static void write(NotationWriter& w, const EqPreset& p) {
        w.ch('(');
        w.text(p.name);
        w.ch(',');
        GainsForm::write(w, p.gains);
        w.ch(')');
    }
    static bool read(json::Reader& r, EqPreset& p) {
        return json::read_tuple(r, 2, "a tuple of size 2", [&](json::Reader& e, size_t i) {
            return i == 0 ? e.read(p.name) : GainsForm::read(e, p.gains);
        });
    }
    static bool write(JsonText& o, const EqPreset& p) {
        o.begin_array();
        o.str(p.name);
        // The result can be dropped because the gains' JSON writer returns true in every case.
        GainsForm::write(o, p.gains);
        o.end_array();
        return true;
    }
};

// The mini player's place. One that is not finite is no place (the default one): the notation
// writes None and reads it as none.
template <> struct Codec<std::optional<std::pair<float, float>>> {
    using Pos = std::optional<std::pair<float, float>>;
    static bool read(NotationReader& r, Pos& out) {
        bool present = false;
        if (!r.begin_option(present))
            return false;
        // Clearing first lets None and a place that is not finite both end as no place, whatever
        // out held before.
        out.reset();
        if (!present)
            return true;
        std::pair<float, float> p;
        // Two closings are needed: end_tuple for the pair, then end_some for the Some around it.
        if (!r.begin_tuple() || !r.read_f32(p.first) || !r.tuple_comma() || !r.read_f32(p.second) ||
            !r.end_tuple() || !r.end_some())
            return false;
        // Both coordinates must be finite: an infinite x with y = 20 gives no place. The value has
        // been read to its end by then, so the read still succeeds and the next field can follow.
        if (std::isfinite(p.first) && std::isfinite(p.second))
            out = p;
        return true;
    }
    static void write(NotationWriter& w, const Pos& p) {
        // The same test as in reading, so half a place is never written.
        if (p && std::isfinite(p->first) && std::isfinite(p->second)) {
            w.raw("Some((");
            w.f32(p->first);
            w.ch(',');
            w.f32(p->second);
            w.raw("))");
        } else {
            w.raw("None");
        }
    }
    static bool read(json::Reader& r, Pos& out) {
        return json::read_optional(r, out, [](json::Reader& rr, std::pair<float, float>& pos) {
            return json::read_tuple(rr, 2, "a tuple of size 2", [&](json::Reader& e, size_t i) {
                return Codec<float>::read(e, i == 0 ? pos.first : pos.second);
            });
        });
    }
    static bool write(JsonText& o, const Pos& p) {
        if (!p) {
            o.null();
            return true;
        }
        o.begin_array();
        o.number32(p->first);
        o.number32(p->second);
        o.end_array();
        return true;
    }
};

} // namespace vorna::stored

namespace vorna {
namespace {
using stored::field;

// The order here is the order written in both forms, and the key lookup is quickest when a file
// follows it. No entry has options, so each field is written even at its default and none is
// required. The codec specializations above must come before this table, which instantiates them.
constexpr stored::Field<Settings> settings_fields[] = {
    field<&Settings::language, LanguageForm>("language"),
    field<&Settings::stream_quality, QualityForm>("stream_quality"),
    field<&Settings::download_quality, QualityForm>("download_quality"),
    field<&Settings::show_local_files>("show_local_files"),
    field<&Settings::crossfade_secs>("crossfade_secs"),
    field<&Settings::gapless>("gapless"),
    field<&Settings::automix>("automix"),
    field<&Settings::mono>("mono"),
    field<&Settings::eq_enabled>("eq_enabled"),
    field<&Settings::eq_gains, GainsForm>("eq_gains"),
    field<&Settings::eq_preset>("eq_preset"),
    field<&Settings::eq_custom>("eq_custom"),
    field<&Settings::offline_dir>("offline_dir"),
    field<&Settings::high_contrast>("high_contrast"),
    field<&Settings::reduce_motion>("reduce_motion"),
    field<&Settings::moving_background>("moving_background"),
    field<&Settings::art_cache_mb>("art_cache_mb"),
    field<&Settings::replay_cache_mb>("replay_cache_mb"),
    field<&Settings::perf_mode, ModeForm>("perf_mode"),
    field<&Settings::perf_keep>("perf_keep"),
    field<&Settings::mini_open>("mini_open"),
    field<&Settings::mini_pos>("mini_pos"),
    field<&Settings::mini_on_top>("mini_on_top"),
    field<&Settings::lyrics_size>("lyrics_size"),
    field<&Settings::lyrics_center>("lyrics_center"),
    field<&Settings::mini_lyrics>("mini_lyrics"),
    field<&Settings::lyrics_panel>("lyrics_panel"),
    field<&Settings::discord_status>("discord_status"),
    field<&Settings::check_updates>("check_updates"),
    field<&Settings::update_checked_at>("update_checked_at"),
    field<&Settings::theme>("theme"),
    field<&Settings::scheme>("scheme"),
    field<&Settings::found_secret_theme>("found_secret_theme"),
    field<&Settings::explicit_>("explicit"),
};
// ron_name drops the seven characters of "struct " and leaves "Settings" as the notation's record
// name, so the prefix must stay.
constexpr stored::Record<Settings> settings_form{"struct Settings", settings_fields};
// A line added or removed without changing this count stops the build, but a member of Settings
// with no line here goes unnoticed. read_ron marks the keys it has met in a 64-bit mask, so the
// table can't grow past 64 fields.
static_assert(std::size(settings_fields) == 34);

} // namespace

// The index is not checked, so v must be a declared enumerator. The view points to constant text
// and stays valid.
std::string_view to_name(Language v) {
    return languages.names[static_cast<size_t>(v)];
}
std::string_view to_name(Quality v) {
    return qualities.names[static_cast<size_t>(v)];
}
std::string_view to_name(Mode v) {
    return modes.names[static_cast<size_t>(v)];
}
Result<Language> language_from_name(std::string_view name) {
    return from_name(name, languages);
}
Result<Quality> quality_from_name(std::string_view name) {
    return from_name(name, qualities);
}
Result<Mode> mode_from_name(std::string_view name) {
    return from_name(name, modes);
}
// Leaves out unchanged on failure, since the form assigns only after a name has matched.
bool language_from_json(json::Reader& r, Language& out) {
    return LanguageForm::read(r, out);
}
bool quality_from_json(json::Reader& r, Quality& out) {
    return QualityForm::read(r, out);
}
bool mode_from_json(json::Reader& r, Mode& out) {
    return ModeForm::read(r, out);
}

// Presence alone decides, and the answer is worked out at each call, so a changed offline_dir
// counts from the next one.
std::filesystem::path Settings::offline_folder() const {
    if (offline_dir)
        return *offline_dir;
    return data_dir() / "offline";
}

// The pointer only selects the overload and is not read; the generic codec passes null.
const stored::Record<Settings>& form_of(const Settings*) {
    return settings_form;
}

// Writes no comma before or after the field, so separators are left to the caller.
void Settings::write(NotationWriter& w) const {
    stored::write_keyed(w, "settings", *this);
}

bool Settings::parse(NotationReader& r, Settings& out) {
    // Fields missing from the text must come out as defaults, not as what out held before. After a
    // failure out may hold a mix of defaults and values read.
    out = Settings{};
    return stored::read_ron(r, settings_form, out);
}

} // namespace vorna
