/*
 * Makes a small square JPEG from a local picture and sends it to the accounts server. The file
 * name chooses the expected format, the header must agree with it and stay within the size limits,
 * and only then are pixels decoded, cropped, scaled, reduced to three channels and encoded. Each
 * step returns at its first failure, so an upload begins only with a finished JPEG.
 */
#include "online/accounts/avatar.h"

#include <fmt/format.h>

#include "base/base64.h"
#include "base/picture.h"
#include "base/picture_file.h"
#include "base/unicode.h"
#include "net/account.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

constexpr uint32_t avatar_side = 256;
// Limits the area apart from the sides: 16384 × 16384 passes the side limit but has about 268
// million pixels and is refused, while 8000 × 5000 is just allowed.
constexpr uint64_t max_pixels = 40'000'000;
constexpr uint32_t max_side = 16'384;

auto unreadable(std::string_view why) {
    return fail(fmt::format("Couldn't read the picture ({})", why));
}

// The decoder the file name asks for.
std::optional<PictureFormat> format_of_name(const fs::path& path) {
    // Lower-cased first, so "Me.JPG" counts as ".jpg". A name without an extension matches
    // nothing.
    const std::string ext = lowercase_text(path.extension().string());
    if (ext == ".png")
        return PictureFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg")
        return PictureFormat::Jpeg;
    if (ext == ".webp")
        return PictureFormat::Webp;
    if (ext == ".bmp")
        return PictureFormat::Bmp;
    return std::nullopt;
}

// Cuts equal margins off the longer side: 300 × 200 gives side 200, x0 50 and y0 0. With an odd
// difference the spare column or row is lost at the right or bottom. Rows are copied one by one
// because the source rows are wider than the square. The data must hold width × height × channels
// values, which avatar_jpeg checks before the call.
Pixels centre_square(const Pixels& p) {
    const uint32_t side = std::min(p.width, p.height);
    const uint32_t x0 = (p.width - side) / 2, y0 = (p.height - side) / 2;
    Pixels out{side, side, p.channels, {}};
    out.data.resize(size_t(side) * side * p.channels);
    for (uint32_t y = 0; y < side; ++y)
        std::copy_n(p.data.data() + (size_t(y + y0) * p.width + x0) * p.channels, size_t(side) * p.channels,
                    out.data.data() + size_t(y) * side * p.channels);
    return out;
}

// Copies the first three values of each pixel, so the input needs at least three channels.
Pixels rgb_only(Pixels p) {
    if (p.channels == 3)
        return p;
    // The alpha channel is dropped; the stored colour stays, with no background blended in.
    Pixels out{p.width, p.height, 3, {}};
    out.data.resize(size_t(p.width) * p.height * 3);
    for (size_t i = 0, n = size_t(p.width) * p.height; i < n; ++i)
        std::copy_n(p.data.data() + i * p.channels, 3, out.data.data() + i * 3);
    return out;
}

} // namespace

Result<std::vector<uint8_t>> avatar_jpeg(const fs::path& picture) {
    const auto wanted = format_of_name(picture);
    if (!wanted)
        return unreadable("not a picture format Vorna can read");
    auto bytes = read_local_picture_file(picture);
    if (!bytes)
        return unreadable(bytes.error());
    // Everything is checked from the header before a single pixel is decoded.
    const auto info = probe_picture(*bytes);
    // A PNG renamed to ".jpg" stops here, as the header and the name disagree.
    if (!info || info->format != *wanted)
        return unreadable("the file isn't the kind of picture its name says");
    if (info->width == 0 || info->height == 0 || info->width > max_side || info->height > max_side ||
        uint64_t(info->width) * info->height > max_pixels)
        return unreadable("the picture is too large");
    auto pixels = decode_picture(*bytes, *info);
    if (!pixels)
        return unreadable(pixels.error());
    // The decoded size is tested again because the crop works out its offsets from these numbers
    // and does not check them against the data.
    if (pixels->width == 0 || pixels->height == 0 ||
        pixels->data.size() < size_t(pixels->width) * pixels->height * pixels->channels)
        return unreadable("the picture is damaged");
    // Cropping comes before scaling, so the picture keeps its proportions instead of being
    // squeezed into a square.
    Pixels square = lanczos3_resize(centre_square(*pixels), avatar_side, avatar_side);
    auto jpeg = encode_jpeg(rgb_only(std::move(square)), 85, ChromaSampling::Full444);
    if (!jpeg)
        return unreadable(jpeg.error());
    return jpeg;
}

// Nothing is sent when the JPEG can't be made. Of the reply only success or failure counts; its
// content is not read.
Result<void> upload_avatar(const fs::path& picture) {
    auto jpeg = avatar_jpeg(picture);
    if (!jpeg)
        return fail(jpeg.error());
    nlohmann::json body = nlohmann::json::object();
    body["data"] = base64_encode(*jpeg);
    auto reply = accounts_request("PUT", "/me/avatar", body, true);
    if (!reply)
        return fail(reply.error());
    return {};
}

} // namespace vorna
