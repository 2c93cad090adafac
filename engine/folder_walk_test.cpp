// Which listed folders the Windows program's walk enters.
#include "engine/folder_walk.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fs/search_rules.h"

namespace {

TEST(EntersFolder, NeitherDotNamesNorReparsePoints) {
  const struct {
    const char* name;
    uint32_t windowsAttributes;
    bool entered;
  } cases[] = {
      {"sub", 0x10, true},
      {"sub", 0x10 | 0x1 | 0x20, true},  // read-only, archive
      {".git", 0x10, false},
      {"link", 0x10 | 0x400, false},  // a symbolic link to a folder, or a junction
      {"link", 0x10 | 0x400 | 0x20, false},
      {".link", 0x10 | 0x400, false},
  };
  for (const auto& c : cases) {
    DirEntry entry{};
    std::strcpy(entry.name, c.name);
    entry.attributes = ConvertWindowsAttributes(c.windowsAttributes);
    EXPECT_EQ(EntersFolder(entry), c.entered) << c.name << " " << std::hex << c.windowsAttributes;
  }
}

}  // namespace
