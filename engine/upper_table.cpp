#include "engine/block_matcher.h"
#include "engine/upper_case.h"

void CompleteUpperTable(UpperTable& table) {
  table.pairsOnly = true;
  for (int c = 0; c < 256; ++c) {
    int others = 0;
    table.partner[c] = static_cast<uint8_t>(c);
    for (int d = 0; d < 256; ++d) {
      if (d == c || table.upper[d] != table.upper[c]) continue;
      table.partner[c] = static_cast<uint8_t>(d);
      ++others;
    }
    if (others > 1 || (others == 1 && (c == 0 || table.partner[c] == 0))) table.pairsOnly = false;
  }
}

namespace {

UpperTable MakeUpperTable() {
  UpperTable table{};
  for (int c = 0; c < 256; ++c) table.upper[c] = PlatformUpperCase(static_cast<uint8_t>(c));
  CompleteUpperTable(table);
  return table;
}

}  // namespace

const UpperTable& GetUpperTable() {
  // A function-local static is initialised exactly once, and every thread that
  // gets here waits for that initialisation to finish.
  static const UpperTable table = MakeUpperTable();
  return table;
}

void BuildUpperTable() {
  GetUpperTable();
}
