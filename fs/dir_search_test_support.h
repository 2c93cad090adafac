// What the directory search tests of both platforms share.
#pragma once

#include <string>
#include <vector>

#include "fs/dir_search.h"

// The names one whole search delivers, sorted; empty when SearchFirst fails.
std::vector<std::string> ListNames(const std::string& pattern, AttributeSet mayHave,
                                   AttributeSet mustHave);

// The instant both platforms' time tests stamp on a file: 2021-07-01
// 12:34:56.789 UTC. Checks the broken-down UTC time of an entry against it.
void ExpectKnownInstant(const EntryTime& utc);
