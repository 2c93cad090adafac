// The job the Start command runs. The shipped program runs the replacement
// job; the fault-test build first checks the find text for a fault to raise.
#pragma once

#include "common/types.h"

void RunDialogJob(Settings& settings, JobCounters& counters);
