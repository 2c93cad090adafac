// What only the store as a folder of files has: its place as a path, which
// the Linux program names when a save fails.
#pragma once

#include <string>

// The folder that holds the values of the key at keyPath (backslash-separated
// parts): below $XDG_CONFIG_HOME when that is an absolute path, else below
// $HOME/.config.
std::string SettingsFolderPath(const char* keyPath);
