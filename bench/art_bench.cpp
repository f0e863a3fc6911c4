// Cover pictures from the disk cache to texture-ready pixels: 200 JPEGs of 1000 × 1000 (/0) or of
// 3000 × 2000 (/1) read from files, decoded and shrunk to fit 640 × 640 as RGBA. TurboJPEG's
// DCT-scaled decoding against its full decoding and against a full stb_image decode, each followed
// by the same box filter.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <stb_image.h>
#include <unistd.h>

#include "base/picture.h"

namespace fs = std::filesystem;
using namespace vorna;

namespace {

// Both the number of files written for each size and the factor in the items-per-second figures,
// so the two stay in step.
constexpr int cover_count = 200;

// Photo-like content (smooth shapes plus grain), so the entropy decoder has real work.
std::vector<uint8_t> cover_jpeg(uint32_t seed, uint32_t width, uint32_t height) {
    // A fixed seed for each cover makes its pixels the same on every run with the same standard
    // library.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grain(-6, 6);
    Pixels p{width, height, 3, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* px = &p.data[(size_t(y) * width + x) * 3];
            // Red rises with x and green with y: x = 500 of 1000 gives 127. Blue is an XOR pattern
            // that the seed shifts by 37 a step, so the covers differ in more than their grain.
            int base[3] = {int((x * 255) / width), int((y * 255) / height),
                           int(((x ^ y) + seed * 37) & 0xff)};
            // Clamped before narrowing to a byte: 254 + 6 = 260 would otherwise wrap round to 4
            // and leave dark specks in bright areas.
            for (int c = 0; c < 3; ++c)
                px[c] = uint8_t(std::clamp(base[c] + grain(rng), 0, 255));
        }
    return encode_jpeg(p, 88).value();
}

// Owns a temporary directory of encoded covers, written in the constructor and removed with
// everything in it by the destructor.
struct CoverFiles {
    fs::path dir;
    std::vector<fs::path> files;
    CoverFiles(uint32_t width, uint32_t height) {
        // mkdtemp replaces the X characters in place, so it needs a writable string and not a
        // temporary one.
        std::string tmpl = (fs::temp_directory_path() / "vorna-art-bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        for (int i = 0; i < cover_count; ++i) {
            auto bytes = cover_jpeg(uint32_t(i), width, height);
            fs::path f = dir / (std::to_string(i) + ".img");
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before anything reads the file.
            std::ofstream(f, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            files.push_back(f);
        }
    }
    ~CoverFiles() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// range(0): 0 for covers of 1000 × 1000, 1 for 3000 × 2000.
CoverFiles& covers(const benchmark::State& state) {
    if (state.range(0) == 0) {
        // Built at the first request for this size and kept until the program exits, so all three
        // benchmarks read the same files and a filtered run makes only the sizes it needs. The
        // callers ask before their timed loops, which keeps the encoding out of the results.
        static CoverFiles square(1000, 1000);
        return square;
    }
    static CoverFiles large(3000, 2000);
    return large;
}

std::vector<uint8_t> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // The empty braces are the end-of-stream iterator. A file that cannot be opened gives an empty
    // vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Expects tightly packed pixels of three bytes; alpha is set to 255, fully opaque.
std::vector<uint8_t> to_rgba(const Pixels& p) {
    std::vector<uint8_t> out(size_t(p.width) * p.height * 4);
    for (size_t i = 0, n = size_t(p.width) * p.height; i < n; ++i) {
        out[i * 4 + 0] = p.data[i * 3 + 0];
        out[i * 4 + 1] = p.data[i * 3 + 1];
        out[i * 4 + 2] = p.data[i * 3 + 2];
        out[i * 4 + 3] = 255;
    }
    return out;
}

Pixels shrink_to_fit(Pixels px, const PictureInfo& info) {
    // The target comes from the file's own size and not from px, which may already be reduced.
    // Scaled and full decodes thus end at the same dimensions: 640 × 640 for a 1000 × 1000 cover.
    auto [w, h] = fit_inside(info.width, info.height, 640);
    // Pixels that already have the target size are moved through without filtering.
    return px.width == w && px.height == h ? std::move(px) : box_shrink(px, w, h);
}

void BM_CoversTurboJpegScaled(benchmark::State& state) {
    auto& c = covers(state);
    for (auto _ : state) {
        for (const auto& f : c.files) {
            auto bytes = read_all(f);
            auto info = probe_picture(bytes).value();
            auto target = fit_inside(info.width, info.height, 640);
            // The target lets the decoder stop at a reduced size; shrink_to_fit then covers
            // whatever distance is left.
            auto px = decode_picture(bytes, info, target).value();
            auto rgba = to_rgba(shrink_to_fit(std::move(px), info));
            benchmark::DoNotOptimize(rgba.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * cover_count);
    // Measured on the first cover only, as a sample of the set's file size.
    state.counters["file_kb"] = double(fs::file_size(c.files[0])) / 1024.0;
}
BENCHMARK(BM_CoversTurboJpegScaled)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CoversTurboJpegFull(benchmark::State& state) {
    auto& c = covers(state);
    for (auto _ : state) {
        for (const auto& f : c.files) {
            auto bytes = read_all(f);
            auto info = probe_picture(bytes).value();
            // Without a target the picture is decoded at full size, so the box filter does all the
            // shrinking.
            auto px = decode_picture(bytes, info).value();
            auto rgba = to_rgba(shrink_to_fit(std::move(px), info));
            benchmark::DoNotOptimize(rgba.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * cover_count);
}
BENCHMARK(BM_CoversTurboJpegFull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CoversStbFullThenBox(benchmark::State& state) {
    auto& c = covers(state);
    for (auto _ : state) {
        for (const auto& f : c.files) {
            auto bytes = read_all(f);
            int w = 0, h = 0, comp = 0;
            // The last argument asks for three channels whatever the file holds; comp receives the
            // file's own count and is not used.
            stbi_uc* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp, 3);
            // Copies the pixels into a vector so that stb's buffer can be freed at once. The copy
            // is part of the measured time.
            Pixels px{uint32_t(w), uint32_t(h), 3, std::vector<uint8_t>(data, data + size_t(w) * h * 3)};
            stbi_image_free(data);
            // Filled in by hand because this path does not probe the file; shrink_to_fit reads
            // only the width and height.
            PictureInfo info{PictureFormat::Jpeg, uint32_t(w), uint32_t(h)};
            auto rgba = to_rgba(shrink_to_fit(std::move(px), info));
            benchmark::DoNotOptimize(rgba.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * cover_count);
}
BENCHMARK(BM_CoversStbFullThenBox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
