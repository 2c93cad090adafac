/*
 * Parses a journal byte limit from text: a decimal count, optionally ending in K, M or G of either
 * case, which shifts the value left by 10, 20 or 30 bits.
 */
#include "journal/journal_limit.h"

#include <charconv>
#include <limits>
#include <utility>

bool ParseJournalLimit(std::string_view text, uint64_t& limit) {
  constexpr std::pair<char, int> kUnits[] = {{'K', 10}, {'M', 20}, {'G', 30}};
  int shift = 0;
  for (const auto& [unit, bits] : kUnits) {
    if (!text.empty() && (text.back() == unit || text.back() == unit + ('a' - 'A'))) {
      shift = bits;
      text.remove_suffix(1);
    }
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left empty once the unit is stripped, such as "K" alone, fails here, as does any trailing
  // non-digit.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  // Rejects a value whose shift would overflow: with G, anything above 2^34 - 1 fails.
  if (value > (std::numeric_limits<uint64_t>::max() >> shift)) return false;
  limit = value << shift;
  return true;
}
