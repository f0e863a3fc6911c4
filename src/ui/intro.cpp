// The start-up intro: the logo of five bars bouncing to the chime, the wipe that uncovers the
// window and the welcome-back pill; and the chime itself, synthesized once per intro.
#include "ui/intro.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/app.h"
#include "audio/decoder.h"
#include "base/unicode.h"
#include "audio/resample.h"
#include "base/perf.h"
#include "base/tr.h"
#include "gui/layers.h"
#include "platform/audio_output.h"
#include "widgets/focus.h"

namespace vorna {

// The clamp keeps late or early times from overshooting. The halves meet at 0.5 and mirror each
// other: 0.25 gives 0.0625 and 0.75 gives 0.9375.
float ease_in_out_cubic(float q) {
    q = std::clamp(q, 0.0f, 1.0f);
    return q < 0.5f ? 4 * q * q * q : 1 - std::pow(2 - 2 * q, 3.0f) / 2;
}

namespace {

constexpr double two_pi = 2 * std::numbers::pi;

// Loudness at tau seconds into a note: an exponential rise from the floor to the peak in 12 ms,
// then an exponential fall back to the floor over decay seconds, where it stays. The floor is
// above zero because the curve works by ratios, and peak must be positive for the same reason.
// With a peak of 1, 6 ms in gives 0.01.
double envelope(double tau, double peak, double decay) {
    constexpr double floor = 0.0001, attack = 0.012;
    if (tau < attack)
        return floor * std::pow(peak / floor, tau / attack);
    return peak * std::pow(floor / peak, std::min((tau - attack) / decay, 1.0));
}

// A mono buffer as a stereo decoder, so that the resampler converts its rate.
class MonoDecoder final : public Decoder {
public:
    MonoDecoder(std::vector<float> samples, uint32_t rate) : samples_(std::move(samples)), rate_(rate) {}
    std::optional<float> next_sample() override {
        if (index_ >= samples_.size())
            return std::nullopt;
        const float s = samples_[index_];
        // Each stored sample goes out twice, left then right, and the index moves on only after
        // the second: a, b becomes a, a, b, b.
        if (second_)
            ++index_;
        second_ = !second_;
        return s;
    }
    uint32_t sample_rate() override { return rate_; }
    // Two channel bits, in step with the doubling in next_sample.
    uint32_t channel_mask() override { return 0x3; }
    std::optional<Duration> total_duration() const override {
        // One stored sample is one stereo frame, so the mono count is the right one: 88200 samples
        // at 44100 Hz last 2 s.
        return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(double(samples_.size()) / rate_));
    }
    Result<void> seek(Duration) override { return fail("The chime can't seek."); }

private:
    std::vector<float> samples_;
    uint32_t rate_;
    size_t index_ = 0;
    bool second_ = false;
};

class ResampledSource final : public AudioSource {
public:
    ResampledSource(std::unique_ptr<Decoder> decoder, uint32_t out_rate)
        : duration_(decoder->total_duration()), resampler_(std::move(decoder), out_rate), rate_(out_rate) {}
    std::optional<float> next() override { return resampler_.next_sample(); }
    size_t fill(float* out, size_t n) override { return resampler_.fill(out, n); }
    uint16_t channels() const override { return 2; }
    uint32_t sample_rate() const override { return rate_; }
    std::optional<std::chrono::nanoseconds> total_duration() const override { return duration_; }
    Result<void> try_seek(std::chrono::nanoseconds) override { return fail("The chime can't seek."); }

private:
    // Must stay declared before resampler_: members are initialised in this order, and the
    // duration has to be read before the decoder is moved away.
    std::optional<Duration> duration_;
    Resampler resampler_;
    uint32_t rate_;
};

// Height factors and beat times of the logo's five bars.
constexpr float bar_factor[5] = {0.34f, 0.68f, 1.0f, 0.54f, 0.21f};
// These equal the note starts in chime_samples, so each bar hops on its own note. Change both
// together.
constexpr float bar_beat[5] = {0.0f, 0.42f, 0.56f, 0.70f, 0.90f};

// Only presses count; letting go of a key or button held since before the intro does not skip it.
bool asks_to_skip(gui::Ctx& ctx) {
    for (const gui::Event& e : ctx.input().events())
        if ((e.type == gui::Event::Type::PointerButton || e.type == gui::Event::Type::Key) && e.down)
            return true;
    return false;
}

} // namespace

std::vector<float> chime_samples(float volume) {
    std::vector<double> buf(chime_length, 0.0);
    struct Note {
        double start, freq;
        bool long_note;
        double amp;
    };
    constexpr Note notes[] = {
        {0.00, 65.4, true, 0.9}, {0.42, 164.8, false, 0.45}, {0.56, 196.0, false, 0.5},
        {0.70, 261.6, false, 0.55}, {0.90, 130.8, true, 1.0},
    };
    // Adds one voice to the mix. The phase is accumulated sample by sample instead of computed as
    // frequency times time, so a gliding pitch has no jumps. Samples past the end of the buffer
    // are dropped.
    auto voice = [&](size_t s0, size_t count, auto freq_at, auto wave, double peak, double decay) {
        double phase = 0;
        for (size_t i = 0; i < count && s0 + i < chime_length; ++i) {
            const double tau = double(i) / chime_rate;
            phase += two_pi * freq_at(tau) / chime_rate;
            buf[s0 + i] += wave(phase) * envelope(tau, peak, decay);
        }
    };
    for (const Note& n : notes) {
        const auto s0 = static_cast<size_t>(n.start * chime_rate);
        const double len = n.long_note ? 0.55 : 0.28;
        const double f = n.freq;
        // Falls from 1 to 2/3 in 60 ms and then holds, so 1.5 × f settles on f and 0.75 × f an
        // octave below. The first note slides from 98.1 to 65.4 Hz, its low voice from 49.05 to
        // 32.7 Hz.
        auto glide = [](double tau) { return std::pow(2.0 / 3.0, std::min(tau / 0.06, 1.0)); };
        // The arcsine of a sine is a triangle wave, scaled here to ±1. Attack and decay together
        // last len, and the extra 0.05 s runs out at the floor level, so the cut at the end is not
        // heard as a click.
        voice(s0, static_cast<size_t>((len + 0.05) * chime_rate), [&](double tau) { return 1.5 * f * glide(tau); },
              [](double ph) { return (2 / std::numbers::pi) * std::asin(std::sin(ph)); }, 0.6 * n.amp, len - 0.012);
        // Long notes add a sine underneath for 35280 samples, or 0.8 s; its envelope reaches the
        // floor at 0.75 s.
        if (n.long_note)
            voice(s0, 35280, [&](double tau) { return 0.75 * f * glide(tau); }, [](double ph) { return std::sin(ph); },
                  n.amp, 0.738);
        // Only the note at 0.90 passes, and gains three steady sines as a closing chord.
        if (n.start > 0.8)
            for (double sf : {261.6, 329.6, 392.0})
                voice(s0, 33075, [sf](double) { return sf; }, [](double ph) { return std::sin(ph); }, 0.18, 0.688);
    }
    // The chime is never silent: volume 0 or a non-finite volume gives 0.15, 0.5 gives 0.4, and 1
    // or more gives 0.8.
    const float gain = std::clamp(0.8f * (std::isfinite(volume) ? volume : 0.0f), 0.15f, 0.8f);
    std::vector<float> out(chime_length);
    double y = 0;
    for (size_t i = 0; i < chime_length; ++i) {
        // A one-pole low-pass filter: y moves about 31% of the way to each new sample, which dulls
        // the highest tones.
        y += (buf[i] - y) * 0.30956763;
        // The limit comes before the gain, so overlapping notes are clipped alike at every volume
        // and the output stays within ±0.8.
        out[i] = static_cast<float>(std::clamp(0.55 * y, -1.0, 1.0)) * gain;
    }
    return out;
}

std::unique_ptr<AudioSource> mono_source(std::vector<float> samples, uint32_t rate, uint32_t out_rate) {
    return std::make_unique<ResampledSource>(std::make_unique<MonoDecoder>(std::move(samples), rate), out_rate);
}

bool play_chime(OutputStream& output, float volume) {
    std::shared_ptr<Sink> sink = output.new_sink();
    if (!sink)
        return false;
    sink->set_volume(1.0f); // not the music's volume: the chime's own gain is in its samples
    sink->append(mono_source(chime_samples(volume), chime_rate, output.sample_rate()));
    sink->play();
    // The sink stays with the mixer until its source ends.
    static std::vector<std::shared_ptr<Sink>> playing; // UI thread only
    // Finished sinks are released only when another chime starts, so the last one is held until
    // then.
    std::erase_if(playing, [](const std::shared_ptr<Sink>& s) { return s->empty(); });
    playing.push_back(std::move(sink));
    return true;
}

void App::intro_ui(gui::Ctx& ctx) {
    if (!intro)
        return;
    const double now = ctx.time();
    const bool skip = asks_to_skip(ctx);
    const float W = ctx.info().width, H = ctx.info().height;
    const ImVec2 centre(W / 2, H / 2);

    if (auto* logo = std::get_if<IntroLogo>(&*intro)) {
        logo->clock.advance(now);
        const double e = logo->clock.elapsed;
        // The flag is set before the attempt, so without a player or an output the chime is
        // skipped, not retried every frame.
        if (e >= 0.35 && !logo->chime_played) {
            logo->chime_played = true;
            if (player && player->output())
                (void)play_chime(*player->output(), saved.volume);
        }
        // 2.45 s is the 0.35 s lead-in, 1 s of bouncing bars and the 1.1 s wipe. A press in the
        // first 0.3 s is ignored.
        if (e >= 2.45 || (skip && e > 0.3)) {
            // The name is moved out first, since logo points into the state that the assignment to
            // intro destroys.
            std::optional<std::string> name = std::move(logo->name);
            if (name)
                intro = IntroState(IntroWelcome{IntroClock{}, std::move(*name)});
            else
                intro.reset();
            // Reached by a skip as well as by a full run, so either counts as seen.
            if (!saved.intro_seen) {
                saved.intro_seen = true;
                save_now = true;
            }
            ctx.request_repaint();
            return;
        }
        // t runs from the chime's start and u from the wipe's start one second later. Both are
        // negative before their moment.
        const float t = static_cast<float>(e - 0.35), u = t - 1.0f;
        gui::area(ctx, "intro", ImRect(0, 0, W, H), gui::Layer::Overlay, true, [&](gui::Ui& ui) {
            (void)ui.allocate(ImVec2(W, H), gui::SenseClick); // nothing below takes the pointer
            gui::Painter p = ui.painter();
            const float S = std::clamp(0.16f * H, 70.0f, 140.0f);
            const float w = 0.19f * S, g = 0.12f * S;
            // The dark backdrop stops at u = 0.6, when the accent colour covers the whole window;
            // from then on the wipe uncovers the real contents.
            if (u < 0.6f) {
                p.rect_filled(ImRect(0, 0, W, H), 0, Color::rgb(11, 11, 14));
                const float m = std::min(W, H);
                // The glow is 40 nearly transparent discs, each smaller than the last. Their
                // overlaps add up towards the centre, which makes a soft gradient.
                for (int i = 0; i < 40; ++i)
                    p.circle_filled(centre, (1 - i / 40.0f) * 0.45f * m,
                                    Color::straight(124, 58, 237, static_cast<uint8_t>(2 + 2.5f * i / 40.0f)));
                const float x0 = centre.x - (5 * w + 4 * g) / 2;
                const Color bar = t < 0.9f ? Color::rgb(255, 255, 255) : Color::rgb(196, 181, 253);
                for (int i = 0; i < 5; ++i) {
                    // The middle bar is left out once the wipe starts, because the accent shape
                    // below grows from its place and size.
                    if (i == 2 && u > 0)
                        continue;
                    const float dt = t - bar_beat[i];
                    // Half a sine wave over 0.34 s. At its top, 0.17 s after the beat, the bar is
                    // raised by one gap and is 30% taller; outside that time it rests.
                    const float b = dt >= 0 && dt < 0.34f ? std::sin(std::numbers::pi_v<float> * dt / 0.34f) : 0.0f;
                    const float cy = centre.y - g * b, bh = (1 + 0.3f * b) * bar_factor[i] * S;
                    const float x = x0 + i * (w + g);
                    p.rect_filled(ImRect(x, cy - bh / 2, x + w, cy + bh / 2), w / 2, bar);
                }
                if (t < 0) {
                    const gui::Galley word = gui::layout_elided(ctx, "VORNA", font(family_semibold, 15), Color::rgb(196, 181, 253), W);
                    p.text(ImVec2(centre.x - word.size.x / 2, centre.y + 0.75f * S), word);
                }
            }
            if (u > 0) {
                const Color accent = look().colors.button;
                if (u < 0.25f) {
                    const float k = ease_in_out_cubic(4 * u);
                    // The top and bottom edges each cover their own distance with the same k, so
                    // both reach the window's edges at u = 0.25. The next stage widens the shape
                    // to the full width by 0.6, and the last one moves its left edge across until
                    // nothing is left at 1.1.
                    const float top = (centre.y - S / 2) * (1 - k), bottom = (centre.y + S / 2) + (H - centre.y - S / 2) * k;
                    p.rect_filled(ImRect(centre.x - w / 2, top, centre.x + w / 2, bottom), w / 2, accent);
                } else if (u < 0.6f) {
                    const float k = ease_in_out_cubic((u - 0.25f) / 0.35f);
                    p.rect_filled(ImRect((centre.x - w / 2) * (1 - k), 0, centre.x + w / 2 + (W - centre.x - w / 2) * k, H), 0,
                                  accent);
                } else {
                    const float left = ease_in_out_cubic(2 * (u - 0.6f)) * W;
                    p.rect_filled(ImRect(left, 0, W, H), 0, accent);
                }
            }
        });
        ctx.request_repaint();
        return;
    }

    // The logo branch has returned by now, so the state must be the welcome; std::get throws on
    // another alternative.
    auto& welcome = std::get<IntroWelcome>(*intro);
    welcome.clock.advance(now);
    const double e = welcome.clock.elapsed;
    if (e >= 1.9 || (skip && e > 0.1)) {
        intro.reset();
        ctx.request_repaint();
        return;
    }
    // Fades in over 0.25 s, holds until 1.5 s and fades out by 1.9 s; at 1.7 s the opacity is 0.5.
    const float a = static_cast<float>(std::clamp(e < 0.25 ? 4 * e : e < 1.5 ? 1.0 : 1 - (e - 1.5) / 0.4, 0.0, 1.0));
    // With reduced motion the pill keeps its size and only fades.
    const float z = reduced_motion() ? 1.0f : 0.96f + 0.04f * a;
    std::string text(tr("Welcome back"));
    if (!welcome.name.empty())
        text += ", " + welcome.name;
    // Whole-point font sizes: each new size is a new bake of the font atlas.
    const gui::Galley label = gui::layout_elided(ctx, text, font(family_bold, std::round(19 * z)),
                                                 Color::rgb(255, 255, 255).scaled(a), std::max(W - 140, 40.0f));
    // The fixed 66 points cover the margins and gaps used below, so change them together with the
    // offsets of the text and the icon.
    const float pw = label.size.x + 26 * z + 66, ph = 58 * z;
    const ImRect pill(centre.x - pw / 2, centre.y - ph / 2, centre.x + pw / 2, centre.y + ph / 2);
    gui::area(ctx, "welcome", pill, gui::Layer::Overlay, false, [&](gui::Ui& ui) {
        gui::Painter p = ui.painter();
        p.rect_filled(pill, 16, Color::straight(22, 22, 27, static_cast<uint8_t>(205 * a)));
        p.rect_stroke(pill, 16, gui::Stroke{1, Color::straight(255, 255, 255, static_cast<uint8_t>(26 * a))},
                      gui::StrokeKind::Inside);
        const float cy = pill.GetCenter().y;
        for (int k = 0; k < 5; ++k) {
            // The floor of 0.3 keeps the shortest bar visible at this size: 6.6 points at full
            // scale instead of 4.6.
            const float x = pill.Min.x + 18 + 5.5f * z * k, bh = std::max(bar_factor[k], 0.3f) * 22 * z;
            p.rect_filled(ImRect(x - 1.75f * z, cy - bh / 2, x + 1.75f * z, cy + bh / 2), 2,
                          look().colors.button_active.scaled(a));
        }
        const float tx = pill.Min.x + 22 + 26 * z;
        p.text(ImVec2(tx, cy - label.size.y / 2), label);
        p.icon_text(ImVec2(tx + label.size.x + 16 + 10 * z, cy), icon(0xE580), font(family_proportional, std::round(20 * z)),
                    Color::rgb(253, 224, 71).scaled(a));
    });
    ctx.request_repaint();
}

} // namespace vorna
