/*
 * Makes a relative path absolute by putting the current folder from getcwd, with one '/' added, in
 * front of it; "." gives the folder alone.
 */
#include <unistd.h>

#include <climits>

#include "fs/absolute_path.h"

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char current[PATH_MAX];
  if (getcwd(current, sizeof current) == nullptr) return {};
  std::string absolute = current;
  if (absolute.back() != '/') absolute += '/';
  if (path != ".") absolute += path;
  return absolute;
}
