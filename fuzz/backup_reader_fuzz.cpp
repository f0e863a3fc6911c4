// libFuzzer target: any bytes given to the backup reader and the backup counter end in a record or
// an error, never a crash; a record that reads is written and read back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/backup.h"
#include "library/backup_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)vorna::read_backup_counts(text);
    auto saved = vorna::read_backup_text(text);
    if (!saved)
        return 0;
    // Values the document cannot hold (a float beyond 32 bits) settle on the first pass; after
    // that, writing and reading again must give the same record.
    auto doc = vorna::library_json(*saved);
    if (!doc)
        std::abort(); // paths come from JSON strings, which are valid UTF-8
    auto again = vorna::read_backup_text(*doc);
    if (!again)
        std::abort(); // every document the writer makes must read back
    auto doc2 = vorna::library_json(*again);
    auto again2 = doc2 ? vorna::read_backup_text(*doc2) : vorna::Result<vorna::Saved>();
    if (!again2 || !(*again2 == *again))
        std::abort();
    return 0;
}
