#pragma once
// The replay cache: songs that were streamed completely, kept in data/cache/audio so that playing
// them again needs no network. Bounded by the replay_cache_mb setting; pruned oldest first.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// In megabytes (1,048,576 bytes); 0 turns the cache off and deletes its folder. Starts at 1000.
void audio_cache_set_limit(uint64_t megabytes);
uint64_t audio_cache_limit();

// data_dir()/cache/audio. Creates nothing.
std::filesystem::path audio_cache_dir();

// folder / "{id with odd characters as _, first 80}-{low 32 bits of FNV-1a of id:08x}.{ext}"
std::filesystem::path audio_cache_file(const std::filesystem::path& folder, std::string_view id,
                                       std::string_view ext);

// A regular file for the id with "m4a" or "mp3", while the cache is on.
bool audio_cache_has(std::string_view id);

// The cached file ("m4a" first, then "mp3"), its modification time set to now; none while off.
std::optional<std::filesystem::path> audio_cache_open(std::string_view id);

// Stores a song's complete bytes at target when they fit in half the limit, then prunes the folder.
// The bytes go to a temporary file of this store alone and appear by rename: complete or absent.
void audio_cache_store(const std::filesystem::path& target, std::string_view bytes);

} // namespace vorna
