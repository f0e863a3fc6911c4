/*
 * Scans the table linearly by exact path until the null-path entry that ends it.
 */
#include "base/assets.h"

namespace vorna {

std::span<const uint8_t> embedded_asset(std::string_view path) {
    for (const EmbeddedAsset* a = embedded_assets; a->path; ++a)
        if (path == a->path)
            return {a->begin, static_cast<size_t>(a->end - a->begin)};
    return {};
}

} // namespace vorna
