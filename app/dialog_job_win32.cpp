/*
 * Runs the replacement job with the dialog's settings, writing its files found, files changed and
 * replacements into counters.
 */
#include "app/dialog_job_win32.h"

#include "engine/replace_job.h"

void RunDialogJob(Settings& settings, JobCounters& counters) {
  RunReplaceJob(settings.path, settings.mask, settings.find, settings.replace,
                settings.casesensitive, settings.subdir, counters.filesFound, counters.filesChanged,
                counters.replacements);
}
