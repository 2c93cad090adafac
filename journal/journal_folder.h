// Where the journals live: one folder per user, holding one file per job
// ("job-000042.journal") and, once the job is taken back, the journal of
// its undo ("job-000042.undo").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/system_error.h"

// Finds the per-user state folder's "vornalt" folder, creating it when
// missing: on POSIX under $XDG_STATE_HOME (or ~/.local/state) with mode
// 0700, and refused when another user owns it or others may write it; on
// Windows under %LOCALAPPDATA%, with the profile's default rights. folder
// ends in the separator. Empty on success, else what stands in the way.
std::string PrepareJournalFolder(std::string& folder);

// Forces the folder's entries (a file just created) to the disk, where the
// platform needs it.
SystemError SyncFolder(const std::string& folder);

std::string JobJournalPath(const std::string& folder, uint64_t number);
std::string UndoJournalPath(const std::string& folder, uint64_t number);

// The numbers of the jobs whose journals are in folder, ascending.
std::vector<uint64_t> JobNumbers(const std::string& folder);
