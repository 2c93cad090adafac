/*
 * Keeps the XXH3-64 streaming state behind a pointer, out of the header: Reset starts over, Add
 * feeds bytes, Value digests without ending the stream, and HashOf hashes one span at once.
 */
#include "journal/content_hash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

struct ContentHash::State {
  XXH3_state_t xxh;
};

ContentHash::ContentHash() : state_(std::make_unique<State>()) {
  XXH3_INITSTATE(&state_->xxh);
  Reset();
}

ContentHash::~ContentHash() = default;

void ContentHash::Reset() {
  XXH3_64bits_reset(&state_->xxh);
}

void ContentHash::Add(std::span<const char> bytes) {
  XXH3_64bits_update(&state_->xxh, bytes.data(), bytes.size());
}

uint64_t ContentHash::Value() const {
  return XXH3_64bits_digest(&state_->xxh);
}

uint64_t HashOf(std::span<const char> bytes) {
  return XXH3_64bits(bytes.data(), bytes.size());
}
