/*
 * Turns a chosen file into the two images the crop editor works with: the full RGBA picture to cut
 * from and a small premultiplied preview to draw. open_crop prepares the state and a channel, then
 * passes load_picture to the caller's thread starter; the job sends back one message, a picture or
 * an error text. The checks in load_picture go from cheap to costly, and the later ones rely on
 * the earlier.
 */
#include "ui/crop/crop_load.h"

#include <fmt/format.h>

#include "base/text.h"
#include "gui/artcache.h"
#include "base/picture.h"
#include "gui/textures.h"
#include "ui/crop/crop_math.h"

namespace vorna::crop {

namespace fs = std::filesystem;

namespace {

std::string read_error(std::string_view why) {
    return fmt::format("Couldn't read the picture ({})", why);
}

// Only the last extension counts and its case doesn't, so "a.PNG" gives Png. The unsigned char
// cast is needed because std::tolower is undefined for negative values.
std::optional<PictureFormat> format_of_name(const fs::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png")
        return PictureFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg")
        return PictureFormat::Jpeg;
    if (ext == ".webp")
        return PictureFormat::Webp;
    return std::nullopt;
}

} // namespace

CropPictureMessage load_picture(const fs::path& path) {
    const auto wanted = format_of_name(path);
    if (!wanted)
        return fail(read_error("not a PNG, JPEG or WebP file"));
    auto bytes = read_local_picture_file(path);
    if (!bytes)
        return fail(read_error(bytes.error()));
    const auto info = probe_picture(*bytes);
    if (!info || info->format != *wanted)
        return fail(read_error("the file doesn't hold the picture its name says"));
    if (info->width == 0 || info->height == 0)
        return fail(read_error("the picture is empty"));
    // Counted in 64 bits at four bytes a pixel, whatever the file's own channel count. 16384 ×
    // 8192 comes to exactly 512 MiB and still passes.
    if (static_cast<uint64_t>(info->width) * info->height * 4 > decode_budget)
        return fail(read_error("the picture is too large"));
    auto pixels = decode_picture(*bytes, *info);
    if (!pixels)
        return fail(read_error(pixels.error()));
    // The copy loop below reads by width, height and channels without further checks, so the
    // buffer must be at least that long.
    if (pixels->width == 0 || pixels->height == 0 ||
        pixels->data.size() < static_cast<size_t>(pixels->width) * pixels->height * pixels->channels)
        return fail(read_error("the picture is damaged"));
    auto picture = std::make_shared<CropPicture>();
    auto made = std::make_shared<CropImage>();
    CropImage& image = *made;
    image.width = pixels->width;
    image.height = pixels->height;
    const size_t n = static_cast<size_t>(image.width) * image.height;
    // Four channels are moved, not copied; the resize can only trim, since the length was checked
    // above.
    if (pixels->channels == 4) {
        image.rgba = std::move(pixels->data);
        image.rgba.resize(n * 4);
    } else {
        image.rgba.resize(n * 4);
        const uint32_t ch = pixels->channels;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* s = pixels->data.data() + i * ch;
            uint8_t* d = image.rgba.data() + i * 4;
            // One or two channels are grey, spread over red, green and blue; the second of two is
            // alpha. Without an alpha channel the pixel is opaque.
            d[0] = s[0];
            d[1] = ch >= 3 ? s[1] : s[0];
            d[2] = ch >= 3 ? s[2] : s[0];
            d[3] = ch == 2 ? s[1] : 255;
        }
    }
    // A picture within the limit is copied, so premultiplying changes the preview alone and the
    // full image keeps its straight colours for the cut.
    const Size p = preview_size(image.width, image.height);
    picture->preview = p.width == image.width && p.height == image.height ? image : area_shrink(image, p.width, p.height);
    // Premultiplied here, off the UI thread, so the frame it arrives in only hands it to a texture.
    gui::premultiply(picture->preview.rgba);
    picture->image = std::move(made);
    return picture;
}

CropState open_crop(fs::path path, CropTarget target,
                    const std::function<bool(std::string label, std::function<void()> body)>& start) {
    CropState state;
    state.target = target;
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (!ec)
        art_allow_local(real);
    // The receiver stays in the state for the editor, the sender goes with the job.
    auto [tx, rx] = make_channel<CropPictureMessage>();
    state.picture_rx = std::move(rx);
    const bool started = start("picture", [p = std::move(path), tx = std::move(tx)]() mutable {
        (void)tx.send(load_picture(p));
    });
    // Without a job nothing will ever be sent, so the receiver is dropped and the error takes its
    // place.
    if (!started) {
        state.picture_rx.reset();
        state.load_error = read_error("no thread could be started");
    }
    return state;
}

} // namespace vorna::crop
