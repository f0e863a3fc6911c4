// The Deezer reply reader on a 1 MB "/search/track" page carrying every key real replies carry,
// into a List of DzTrack, against nlohmann/json's tree parse of the same bytes.
#include "online/deezer/deezer_request.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

std::string search_track_page(size_t min_bytes) {
    std::string body = R"({"data":[)";
    for (size_t i = 0; body.size() < min_bytes; ++i) {
        if (i)
            body += ',';
        body += fmt::format(
            R"({{"id":{0},"readable":true,"title":"Song number {0} feat. Someone","title_short":"Song number {0}",)"
            R"("title_version":"","link":"https:\/\/www.deezer.com\/track\/{0}","duration":{1},"rank":{2},)"
            R"("explicit_lyrics":false,"explicit_content_lyrics":0,"explicit_content_cover":0,)"
            R"("preview":"https:\/\/cdns-preview-d.dzcdn.net\/stream\/c-deda7fa9316d9e9e880d2c6207e92260-8.mp3",)"
            R"("md5_image":"2e018122cb56986277102d2041a592c8","artist":{{"id":{3},"name":"Beyonc\u00e9 {3}",)"
            R"("link":"https:\/\/www.deezer.com\/artist\/{3}","picture":"https:\/\/api.deezer.com\/artist\/{3}\/image",)"
            R"("picture_small":"https:\/\/e-cdns-images.dzcdn.net\/images\/artist\/x\/56x56-000000-80-0-0.jpg",)"
            R"("picture_medium":"https:\/\/e-cdns-images.dzcdn.net\/images\/artist\/x\/250x250-000000-80-0-0.jpg",)"
            R"("picture_big":"https:\/\/e-cdns-images.dzcdn.net\/images\/artist\/x\/500x500-000000-80-0-0.jpg",)"
            R"("picture_xl":"https:\/\/e-cdns-images.dzcdn.net\/images\/artist\/x\/1000x1000-000000-80-0-0.jpg",)"
            R"("tracklist":"https:\/\/api.deezer.com\/artist\/{3}\/top?limit=50","type":"artist"}},)"
            R"("album":{{"id":{4},"title":"Album {4}","cover":"https:\/\/api.deezer.com\/album\/{4}\/image",)"
            R"("cover_small":"https:\/\/e-cdns-images.dzcdn.net\/images\/cover\/y\/56x56-000000-80-0-0.jpg",)"
            R"("cover_medium":"https:\/\/e-cdns-images.dzcdn.net\/images\/cover\/y\/250x250-000000-80-0-0.jpg",)"
            R"("cover_big":"https:\/\/e-cdns-images.dzcdn.net\/images\/cover\/y\/500x500-000000-80-0-0.jpg",)"
            R"("cover_xl":"https:\/\/e-cdns-images.dzcdn.net\/images\/cover\/y\/1000x1000-000000-80-0-0.jpg",)"
            R"("md5_image":"y","tracklist":"https:\/\/api.deezer.com\/album\/{4}\/tracks","type":"album"}},"type":"track"}})",
            3135556 + i, 120 + i % 200, 900000 - i, 27 + i % 50, 302127 + i % 80);
    }
    body += R"(],"total":10000,"next":"https:\/\/api.deezer.com\/search\/track?q=x&index=25"})";
    return body;
}

const std::string& page() {
    static const std::string p = search_track_page(1 << 20);
    return p;
}

void BM_DeezerReplyTrackList(benchmark::State& state) {
    const auto& body = page();
    for (auto _ : state) {
        auto r = vorna::parse_deezer_reply<vorna::List<vorna::DzTrack>>(body);
        if (!r)
            state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DeezerReplyTrackList)->Unit(benchmark::kMillisecond);

void BM_DeezerReplyNlohmannTree(benchmark::State& state) {
    const auto& body = page();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DeezerReplyNlohmannTree)->Unit(benchmark::kMillisecond);

} // namespace
