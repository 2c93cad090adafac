// Faults made on purpose, for the tests of the last resort.
#pragma once

#include <QString>

#include "engine/job.h"

// Makes the fault that name stands for ("segv", "fpe", "ill", "bus", "stack",
// "throw"); returns only for a name it does not know.
void MakeFault(const QString& name);

// At the start of a job, on the job's thread: makes the fault named by a
// find text "fault:NAME"; any other job runs as it is.
void FaultAtJobStart(const JobOptions& options);
