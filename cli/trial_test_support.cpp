/*
 * Sets up trials of the real program: an environment that preloads the fault shim with a plan, and
 * a private tmpfs of a chosen size to fill.
 */
#include "cli/trial_test_support.h"

#include <sys/mount.h>

// Each plan field becomes one variable, kind, countFile and under only when non-empty;
// ASAN_OPTIONS lets the preloaded shim load in a sanitized build.
CliSetting WithShim(const FaultPlan& plan, CliSetting setting) {
  std::vector<std::string>& environment = setting.environment;
  environment.push_back(std::string("LD_PRELOAD=") + QM_FAULT_SHIM);
  environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  environment.push_back("QM_FAULT_AT=" + std::to_string(plan.at));
  if (!plan.kind.empty()) environment.push_back("QM_FAULT_KIND=" + plan.kind);
  if (!plan.countFile.empty()) environment.push_back("QM_FAULT_COUNT_FILE=" + plan.countFile);
  if (!plan.under.empty()) environment.push_back("QM_FAULT_UNDER=" + plan.under.string());
  return setting;
}

SmallDisk::SmallDisk(const fs::path& folder, const char* size) : where(folder) {
  fs::create_directories(where);
  // Mounting needs privilege; failing only clears mounted, which tests check to skip.
  mounted = mount("tmpfs", where.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH detaches the mount even while something still uses it.
  if (mounted) umount2(where.c_str(), MNT_DETACH);
}

// MS_REMOUNT resizes the mounted tmpfs in place, keeping its files.
bool SmallDisk::Grow(const char* size) const {
  const std::string options = std::string("size=") + size;
  return mount("tmpfs", where.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
}
