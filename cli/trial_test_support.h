// What the trials of the real program share: the fault shim preloaded into
// it, and a small disk of its own to fill.
#pragma once

#include <filesystem>
#include <string>

#include "cli/cli_run_test_support.h"

// The shim's plan (see fault_shim_test_support.c): the at-th counted write
// suffers kind (QM_FAULT_KIND). Writes to every file count, the journal's
// included, unless under names the only folder whose files count.
struct FaultPlan {
  int at = 0;
  std::string kind;
  std::string countFile;  // where the number of counted writes goes at exit
  fs::path under;
};

// setting with the shim preloaded to carry out plan.
CliSetting WithShim(const FaultPlan& plan, CliSetting setting = {});

// A small tmpfs of its own, unmounted at the end; mounted is false where
// mounting is not allowed (not root).
struct SmallDisk {
  fs::path where;
  bool mounted;
  SmallDisk(const fs::path& folder, const char* size);
  ~SmallDisk();
  // Room made, as a user would by deleting something.
  bool Grow(const char* size) const;
};
