// How much the journal keeps: its folder holds the most recent jobs, up to a
// number of jobs and of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr uint64_t kDefaultJournalLimit = uint64_t{2} << 30;
inline constexpr size_t kJournalJobs = 20;

// A limit as users write it: bytes, or a number with K, M or G (powers of
// 1024, either case).
bool ParseJournalLimit(std::string_view text, uint64_t& limit);
