#pragma once
// Characters that none of the bundled fonts has are drawn from the desktop's fonts, the ones
// fontconfig chooses for each character, as every Linux program does. The answers are cached per
// character. Everything here may read files (fontconfig's configuration and caches, the font files
// themselves): it runs on the font bake's thread, never on the UI thread, except the stand-in table,
// which reads nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace vorna::gui {

// A face inside a font file, as fontconfig names it.
struct FallbackFace {
    std::string path;
    int index = 0;
    bool color = false; // a colour font (emoji): drawn in its own colours
    bool operator==(const FallbackFace&) const = default;
};

// The desktop font for a character, at a weight from 400 (regular) to 700 (bold); none when fontconfig
// knows no font that has it (or there is no fontconfig configuration at all).
std::optional<FallbackFace> fallback_face(char32_t c, int weight);

// Whether a font (its bytes, face 0) has a glyph for the character. Faces are opened once.
bool font_has_glyph(std::span<const uint8_t> font, char32_t c);

// A font file mapped read-only: the system only reads the pages FreeType touches.
class MappedFile {
public:
    static std::shared_ptr<const MappedFile> open(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::span<const uint8_t> bytes() const { return {data_, size_}; }

private:
    MappedFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    const uint8_t* data_;
    size_t size_;
};

// Dear ImGui keeps code points in 16 bits: a character beyond the first plane (emoji, rarer CJK)
// is drawn through a stand-in from a private-use block that the icon font does not use. Stand-ins
// are handed out on first use and kept; when the block is used up the replacement character serves.
inline constexpr char32_t standin_first = 0xF000, standin_last = 0xF8FF;
char32_t standin_for(char32_t c);
// The character a stand-in stands for; the code point itself otherwise.
char32_t standin_source(char32_t c);

} // namespace vorna::gui
