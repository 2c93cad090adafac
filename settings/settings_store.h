// The settings store: the seven fields of Settings kept between runs as
// text values of one per-user key (the registry on Windows, a folder of
// small files on Linux). Nothing is reported: every operation answers with a
// boolean, which LoadSettings and SaveSettings ignore.
#pragma once

#include "common/types.h"

// Reads find, replace, path, mask, subdir, casesensitive, acceptconditions in
// this order; a value that cannot be read leaves its field as it was.
void LoadSettings(Settings& settings);
// Writes all seven values in the same order, creating the key if missing.
void SaveSettings(const Settings& settings);
