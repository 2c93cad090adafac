// The program's own files, named by a whole path: the job journal. Unlike
// the users' files, they are created by the program, so it decides who may
// read them, and they carry a lock that tells other instances a job is
// still running.
#pragma once

#include <cstdint>
#include <string>

#include "fs/native_file.h"

// Creates a new file at path, never an existing one; on POSIX only its owner
// may read or write it. Others may read it while it is open.
SystemError CreateOwnFile(const std::string& path, NativeFile& file);

// Opens the existing file at path, following links; others may read and
// write it meanwhile.
SystemError OpenOwnFile(const std::string& path, FileAccess access, NativeFile& file);

SystemError RemoveOwnFile(const std::string& path);

// Takes the file's exclusive lock without waiting: locked is false when
// another open file holds it. The lock lasts until the file is closed and
// never keeps others from reading the file.
SystemError TryLockFile(const NativeFile& file, bool& locked);

// This process's number among those running, for names of the program's
// own files that no other running instance picks.
uint64_t CurrentProcessId();
