/*
 * Builds release archives in memory for tests, with checksums to go with them. make_zip() lets
 * libzip write a file in a temporary folder and hands back its bytes as a string; release_zip()
 * uses it to pack the fake program under its release name next to an _internal folder.
 * sha256_hex() turns such bytes into lowercase hex.
 */
#pragma once
// Release archives of the helper tools made by a test: ZIPs with the fake yt-dlp or Deno inside,
// and their SHA-256 sums.
#include <zip.h>

#include <openssl/sha.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "fakes/fake_ytdlp.h"
#include "online/ytdlp/ytdlp_tools.h"
#include "support/temp.h"

namespace vorna::fakes {

struct ZipEntry {
    std::string name;
    std::string data;
    uint32_t mode = 0100644; // Unix mode; 0 for a folder entry
};

// A ZIP archive made by the test.
inline std::string make_zip(const std::vector<ZipEntry>& entries) {
    test::TempDir tmp;
    auto path = tmp / "a.zip";
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // zip_source_buffer() does not copy, and libzip reads the data in zip_close(), so these copies
    // must live until then. The reserve() keeps short strings, stored inside the string object,
    // from moving.
    std::vector<std::string> keep;
    keep.reserve(entries.size());
    for (const auto& e : entries) {
        zip_int64_t index;
        if (e.name.ends_with('/')) {
            index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            keep.push_back(e.data);
            zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
            index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        }
        if (index >= 0 && e.mode)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, e.mode << 16);
    }
    zip_close(z);
    return test::read_file(path);
}

inline std::string sha256_hex(const std::string& data) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
    std::string out;
    for (unsigned char b : d)
        out += fmt::format("{:02x}", b);
    return out;
}

inline std::string fake_program() { return test::read_file(fake_ytdlp_script()); }

// A different marker changes the archive's bytes and so its checksum, while the script runs the
// same: the marker sits in a trailing Python comment.
inline std::string release_zip(const std::string& marker = "") {
    return make_zip({{std::string(ytdlp_program_name()), fake_program() + "\n# " + marker + "\n", 0100755},
                     {"_internal/", "", 040755},
                     {"_internal/base_library.zip", "lib", 0100644}});
}

} // namespace vorna::fakes
