// XXH3-64, the journal's hash for its records and for the content of the
// files it tracks: fast enough to hash every byte a job writes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

class ContentHash {
 public:
  ContentHash();
  ~ContentHash();
  ContentHash(const ContentHash&) = delete;
  ContentHash& operator=(const ContentHash&) = delete;

  void Reset();
  void Add(std::span<const char> bytes);
  uint64_t Value() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

uint64_t HashOf(std::span<const char> bytes);
