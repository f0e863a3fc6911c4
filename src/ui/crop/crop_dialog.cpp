/*
 * Lets the user place a picture under a fixed square or circle and turns the chosen part into a
 * PNG. A purpose string carries the target through the file chooser; picture_chosen then starts
 * loading on a job, and crop_editor_ui takes the result from a channel and draws the dialog each
 * frame. The drawing functions change only the centre, the zoom and two flags. Those flags are
 * acted on after the dialog is drawn: hand_over writes the file, then close_crop frees the state.
 */
#include "ui/crop/crop_dialog.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "app/app.h"
#include "base/paths.h"
#include "base/release.h"
#include "base/tr.h"
#include "gui/modal.h"
#include "base/picture.h"
#include "gui/textures.h"
#include "ui/crop/crop_load.h"
#include "ui/crop/crop_math.h"
#include "ui/parts/dialog_frame.h"
#include "ui/parts/shell.h"
#include "ui/pages/collection.h"
#include "widgets/focus.h"
#include "widgets/text.h"
#include "widgets/toggle_slider.h"

namespace vorna::ui {

namespace fs = std::filesystem;

namespace {

constexpr gui::Id crop_dialog_id = 0x63726f70; // "crop"
constexpr float view_side = 344;
constexpr Color mask{0, 0, 0, 160};
constexpr Color white{255, 255, 255, 255};

// The picture under the square: drag, wheel, limits, the preview, the mask and the outline.
void crop_view(gui::Ui& ui, bool profile, const CropImage& image, painter::TextureId preview, float& cx, float& cy,
               float& zoom) {
    gui::Ctx& ctx = ui.ctx();
    const gui::Response r = ui.allocate(ImVec2(view_side, view_side), gui::SenseClick | gui::SenseDrag, ui.make_id("view"));
    const ImRect v = r.rect;
    // The picture is usually larger than the view, so it is drawn through a child clipped to the
    // view's rectangle.
    gui::Ui clipped(ctx, ui.make_id("clip"), v, v);
    gui::Painter p = clipped.painter();
    p.rect_filled(v, 12, look().colors.highlight_elevated);
    // At least 1, so an image without a side cannot cause a division by zero below.
    const float shorter = static_cast<float>(std::max<uint32_t>(std::min(image.width, image.height), 1));
    // Points per picture pixel: at zoom 1 the shorter side just spans the square, at zoom 2 it is
    // twice as long.
    const float s0 = crop::square_points / shorter * zoom;
    if (r.dragged && s0 > 0) {
        // The picture follows the pointer, so the centre moves the other way, converted to picture
        // pixels: at a scale of 0.5, dragging 10 points right lowers cx by 20.
        cx -= r.drag_delta.x / s0;
        cy -= r.drag_delta.y / s0;
    }
    if (r.hovered) {
        const float y = gui::wheel_points(ctx);
        // Exponential, so equal scrolls up and down cancel out unless a limit was hit: 100 points
        // multiply the zoom by about 1.49, and -100 divide it by the same.
        if (y != 0)
            zoom = std::clamp(zoom * std::exp(0.004f * y), crop::zoom_min, crop::zoom_max);
    }
    // Needed after both steps, since a drag moves the centre and a zoom changes how much of the
    // picture the square covers.
    crop::clamp_centre(image.width, image.height, zoom, cx, cy);
    // Worked out again because the wheel may have changed the zoom since s0; the old scale would
    // draw this frame at the wrong size.
    const float s = crop::square_points / shorter * zoom;
    const ImVec2 c = v.GetCenter();
    // Puts picture pixel (cx, cy) on the middle of the view: with the middle at 172, cx = 500 and
    // s = 0.5, the left edge lies at -78.
    const ImVec2 at(c.x - cx * s, c.y - cy * s);
    p.image(preview, ImRect(at, ImVec2(at.x + image.width * s, at.y + image.height * s)), ImRect(0, 0, 1, 1), white, 0);
    const float half = crop::square_points / 2;
    const ImRect sq(c.x - half, c.y - half, c.x + half, c.y + half);
    if (profile) {
        // One very thick ring is the mask: centred on radius 322 and 344 wide, it covers 150 to
        // 494. The view's corners are about 243 from the middle, so they are covered too, and the
        // white outline sits on the inner edge.
        p.circle_stroke(c, 322, gui::Stroke{344, mask});
        p.circle_stroke(c, 150, gui::Stroke{2, white});
    } else {
        // Four strips that do not overlap: the mask is translucent and would look darker wherever
        // two of them met.
        p.rect_filled(ImRect(v.Min.x, v.Min.y, v.Max.x, sq.Min.y), 0, mask);
        p.rect_filled(ImRect(v.Min.x, sq.Max.y, v.Max.x, v.Max.y), 0, mask);
        p.rect_filled(ImRect(v.Min.x, sq.Min.y, sq.Min.x, sq.Max.y), 0, mask);
        p.rect_filled(ImRect(sq.Max.x, sq.Min.y, v.Max.x, sq.Max.y), 0, mask);
        p.rect_stroke(sq, 6, gui::Stroke{2, white}, gui::StrokeKind::Middle);
    }
    if (r.dragged)
        gui::set_move_cursor();
    else if (r.hovered)
        ui.set_hand_cursor();
}

// Unique, private and never through a link: the crop's PNG before it is handed on.
Result<fs::path> write_crop_png(const std::vector<uint8_t>& png) {
    const fs::path dir = crop_temp_dir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return fail(ec.message());
    ::chmod(dir.c_str(), 0700);
    struct stat st {};
    // lstat looks at the entry itself, so a link is refused even if it leads to a folder, and so
    // is a folder owned by another user.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return fail("the temporary folder isn't private");
    std::string name = (dir / "vorna-crop-XXXXXX.png").string();
    // Fills in the six X in place, which is why the name is a writable string; 4 is the length of
    // ".png". The file is created new, never opened over an existing one.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return fail(std::strerror(errno));
    size_t done = 0;
    bool ok = true;
    // A write may take only part of the data, so it goes on from the bytes already done. An
    // interrupted call is repeated; a result of 0 counts as failure, or the loop might never end.
    while (done < png.size()) {
        const ssize_t n = ::write(fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Kept now because close and unlink may overwrite errno. A failed fsync leaves this empty and
    // gets the general message.
    const std::string why = ok ? std::string() : std::strerror(errno);
    if (ok && ::fsync(fd) != 0)
        ok = false;
    ::close(fd);
    if (!ok) {
        ::unlink(name.c_str());
        return fail(why.empty() ? std::string("couldn't write the file") : why);
    }
    return fs::path(name);
}

// The copy into covers, made whole beside its name first.
Result<void> copy_into_covers(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::path part = to.string() + ".part";
    // A .part file left by an earlier attempt is overwritten. The rename stays within one folder,
    // so the final name never shows a half-written picture.
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(part, to, ec);
    if (ec) {
        fs::remove(part, ec);
        return fail(ec.message());
    }
    return {};
}

// Cuts out the chosen square, scales it and passes it on as a PNG; state.image must be set. A
// playlist gets its own copy in covers and the temporary file is removed. The profile editor, if
// open, takes over the temporary file itself, so that one must stay.
void hand_over(App& app, CropState& state, gui::Ctx& ctx, bool& keep_open) {
    const CropImage& image = *state.image;
    const crop::Square sq = crop::crop_square(image.width, image.height, state.centre_x, state.centre_y, state.zoom);
    const CropImage result = crop::resample(crop::cut(image, sq));
    Pixels px{result.width, result.height, 4, result.rgba};
    auto png = encode_png(px);
    Result<fs::path> temp = png ? write_crop_png(*png) : Result<fs::path>(fail(png.error()));
    if (!temp) {
        app.toast(fmt::format("Couldn't save the picture ({})", temp.error()), ctx);
        return; // stays open: the user may try again
    }
    // From here on the editor closes, even if a later step fails with a toast.
    keep_open = false;
    std::error_code ec;
    if (const auto* cover = std::get_if<crop::PlaylistCover>(&state.target)) {
        const fs::path covers = data_dir() / "covers";
        fs::create_directories(covers, ec);
        if (ec) {
            app.toast(ec.message(), ctx);
            fs::remove(*temp, ec);
            return;
        }
        // With index 3 and a clock of 1700000000 this is playlist-3-1700000000.png; a new name
        // leaves the old cover in place until the list points to the new one.
        const fs::path target = covers / fmt::format("playlist-{}-{}.png", cover->index, app.unix_now());
        if (auto copied = copy_into_covers(*temp, target); !copied) {
            app.toast(fmt::format("Couldn't copy the picture ({})", copied.error()), ctx);
        } else if (cover->index < app.saved.playlists.size()) {
            LocalPlaylist& list = app.saved.playlists[cover->index];
            const std::optional<fs::path> old = list.cover;
            list.cover = target;
            // If both names are equal, the copy has already replaced the old file, and removing it
            // would delete the new cover.
            if (old && *old != target)
                pages::remove_cover_file(*old, data_dir());
        }
        fs::remove(*temp, ec);
        return;
    }
    // The profile picture: the profile editor takes the file while it is open.
    if (app.profile_edit)
        app.profile_edit->picture = *temp;
    else
        fs::remove(*temp, ec);
}

} // namespace

fs::path crop_temp_dir() {
    return data_dir() / "tmp";
}

// The slider works in shares from 0 to 1, spread evenly between the zoom limits, so 0.5 is the
// middle value. It is drawn after the picture: a wheel zoom shows here in the same frame, while a
// change made here reaches the picture in the next.
void crop_zoom_row(gui::Ui& ui, float width, bool loaded, float& zoom) {
    ui.row(24, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        const LookColors& c = look().colors;
        const ImRect a = row.reserve(ImVec2(20, 20));
        row.painter().icon_text(a.GetCenter(), icon(0xE30E), font(family_icon_regular, 16), c.subtext);
        gui::Ui slider = row.child(row.reserve(ImVec2(width - 56, 20)), gui::Dir::LeftToRight, true, "zoom");
        slider.set_enabled(loaded);
        const float share = (zoom - crop::zoom_min) / (crop::zoom_max - crop::zoom_min);
        const SliderResult s = slim_slider(slider, width - 56, share, false, 0, tr("Zoom"));
        gui::tooltip(slider, s.response, tr("Zoom"));
        if (loaded && s.value)
            zoom = std::clamp(crop::zoom_min + *s.value * (crop::zoom_max - crop::zoom_min), crop::zoom_min, crop::zoom_max);
        const ImRect b = row.reserve(ImVec2(20, 20));
        row.painter().icon_text(b.GetCenter(), icon(0xE310), font(family_icon_regular, 16), c.subtext);
    });
}

// Only raises use_picture or lowers keep_open; the caller sets both beforehand and acts on them
// once the dialog is drawn.
void crop_button_row(gui::Ui& ui, bool loaded, bool& use_picture, bool& keep_open) {
    dialog_button_row(ui, [&](gui::Ui& row) {
        if (dialog_main_button(row, tr("Use picture"), loaded).clicked)
            use_picture = true;
        if (dialog_button(row, tr("Cancel")).clicked)
            keep_open = false;
    });
}

void crop_dialog_ui(gui::Ui& ui, bool profile, const CropImage* image, std::optional<painter::TextureId> preview,
                    float& cx, float& cy, float& zoom, const std::optional<std::string>& load_error,
                    bool& use_picture, bool& keep_open) {
    // Both parts are needed: the image gives the measurements, the texture is what gets drawn.
    const bool loaded = image && preview;
    // Taken first: only the topmost dialog reads them.
    const bool enter = dialog_enter(ui);
    const bool escape = dialog_escape(ui);
    ui.set_item_spacing_y(0);
    const LookColors& c = look().colors;
    dialog_title(ui, tr(profile ? "Crop your picture" : "Crop the cover"));
    ui.add_space(4);
    dialog_text(ui, tr("Drag to move it, scroll to zoom."), c.subtext);
    ui.add_space(12);
    if (loaded) {
        crop_view(ui, profile, *image, *preview, cx, cy, zoom);
    } else {
        const ImRect v = ui.reserve(ImVec2(view_side, view_side));
        gui::Painter p = ui.painter();
        p.rect_filled(v, 12, c.highlight_elevated);
        const std::string text = load_error ? *load_error : std::string(tr("Opening the picture…"));
        const auto lines = wrapped_lines(ui.ctx(), text, font(family_proportional, 13), c.subtext, view_side - 32);
        // Lines are 17 points high and centred as a block: three of them start 25.5 above the
        // middle.
        float y = v.GetCenter().y - lines.size() * 17.0f / 2;
        for (const gui::Galley& g : lines) {
            p.text(ImVec2(std::round(v.GetCenter().x - g.size.x / 2), std::round(y)), g);
            y += 17;
        }
        // The loader's answer is looked for only while a frame is drawn, so an otherwise idle
        // window is woken about 20 times a second. A load error ends the waiting.
        if (!load_error)
            ui.ctx().request_repaint_after(0.05);
    }
    ui.add_space(12);
    crop_zoom_row(ui, crop_content_width, loaded, zoom);
    ui.add_space(16);
    crop_button_row(ui, loaded, use_picture, keep_open);
    // Enter before the picture has loaded does nothing, like the disabled main button.
    if (loaded && enter)
        use_picture = true;
    if (escape)
        keep_open = false;
}

void crop_editor_ui(App& app, gui::Ctx& ctx) {
    if (!app.crop)
        return;
    CropState& state = *app.crop;
    if (state.picture_rx) {
        CropPictureMessage message;
        const RecvStatus got = state.picture_rx->try_recv(message);
        if (got == RecvStatus::Value) {
            state.picture_rx.reset();
            // Three cases end here: the load failed, the message holds no picture, or the picture
            // has no image. Only the first brings its own error text.
            if (!message || !*message || !(*message)->image) {
                state.load_error = message ? std::string("Couldn't read the picture (nothing arrived)") : message.error();
            } else {
                CropPicture& picture = **message;
                gui::Rgba8Image img{picture.preview.width, picture.preview.height, std::move(picture.preview.rgba)};
                // The texture store does not free an id that is merely overwritten, so the old one
                // goes first.
                if (state.preview_texture)
                    ctx.textures().free(*state.preview_texture);
                state.preview_texture = ctx.textures().create("crop-preview", std::move(img));
                state.image = std::move(picture.image);
                // Starts in the middle: a 4000 × 3000 picture begins at (2000, 1500).
                state.centre_x = state.image->width / 2.0f;
                state.centre_y = state.image->height / 2.0f;
            }
        }
    }
    bool use_picture = false, keep_open = true;
    const bool profile = std::holds_alternative<crop::ProfilePicture>(state.target);
    dialog_modal(ctx, crop_dialog_id, DialogFrame::Standard, crop_content_width, [&](gui::Ui& ui) {
        crop_dialog_ui(ui, profile, state.image.get(), state.preview_texture, state.centre_x, state.centre_y,
                       state.zoom, state.load_error, use_picture, keep_open);
    });
    // hand_over reads the image without checking it, so this test has to stay.
    if (use_picture && state.image)
        hand_over(app, state, ctx, keep_open);
    // Must come last: closing destroys the CropState that the state reference points to.
    if (!keep_open)
        close_crop(app, ctx);
}

// Writes the text target_of_purpose reads back when the chooser answers, such as "cover:3"; the
// two must change together.
std::string picture_purpose(const CropTarget& target) {
    if (const auto* c = std::get_if<crop::PlaylistCover>(&target))
        return fmt::format("cover:{}", c->index);
    return "profile-picture";
}

std::optional<CropTarget> target_of_purpose(std::string_view purpose) {
    if (purpose == "profile-picture")
        return CropTarget(crop::ProfilePicture{});
    // The prefix is 6 characters long, so a size of 6 has no number, and 26 leaves room for 20
    // digits, the length of the largest 64-bit value.
    if (!purpose.starts_with("cover:") || purpose.size() == 6 || purpose.size() > 26)
        return std::nullopt;
    uint64_t n = 0;
    for (char c : purpose.substr(6)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Builds the number digit by digit: "cover:12" gives 1, then 12. Whether such a playlist
        // exists is checked in hand_over.
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return CropTarget(crop::PlaylistCover{static_cast<size_t>(n)});
}

// A crop that is still open is closed first, as simply replacing it would leave its preview
// texture allocated.
void picture_chosen(App& app, fs::path file, const CropTarget& target, gui::Ctx& ctx) {
    close_crop(app, ctx);
    app.crop = crop::open_crop(std::move(file), target, [&app](std::string label, std::function<void()> body) {
        return app.start_job(std::move(label), std::move(body));
    });
}

// Does nothing when no crop is open. The preview is only an id into the context's textures, so it
// is freed by hand, and the image is moved out before the reset would destroy it here.
void close_crop(App& app, gui::Ctx& ctx) {
    if (!app.crop)
        return;
    if (app.crop->preview_texture)
        ctx.textures().free(*app.crop->preview_texture);
    release_later(std::move(app.crop->image)); // a 6000 × 4000 picture is 96 MB of pages
    app.crop.reset();
}

} // namespace vorna::ui
