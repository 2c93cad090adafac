// A fresh temporary folder per test, removed with everything in it afterwards,
// and small helpers to make and inspect the files the tests work on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/dir_search.h"

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  // path() + separator + name.
  std::string operator/(const std::string& name) const;

  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  uint64_t Size(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeFolder(const std::string& name) const;

 private:
  std::string path_;
};

// The names one whole search delivers, sorted; empty when SearchFirst fails.
std::vector<std::string> ListNames(const std::string& pattern, AttributeSet mayHave,
                                   AttributeSet mustHave);

// The instant both platforms' time tests stamp on a file: 2021-07-01
// 12:34:56.789 UTC. Checks the broken-down UTC time of an entry against it.
void ExpectKnownInstant(const EntryTime& utc);
