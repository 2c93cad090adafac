// Faults made on purpose, for the tests of the last resort.
#pragma once

#include <QString>
#include <cstdint>
#include <span>

// Makes the fault that name stands for ("segv", "fpe", "ill", "bus", "stack",
// "throw"); returns only for a name it does not know.
void MakeFault(const QString& name);

// A replacement job that makes the fault named by a find text "fault:NAME"
// inside the job, and otherwise runs the real job.
void RunJobOrFault(std::span<const char> path, std::span<const char> mask,
                   std::span<const char> find, std::span<const char> replace, uint8_t casesensitive,
                   uint8_t subdir, uint32_t& filesFound, uint32_t& filesChanged,
                   uint32_t& replacements);
