// Room for one file's bytes, kept from file to file: a fresh block for every
// file would cost a page fault per 4 KiB read.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

struct FileBuffer {
  std::unique_ptr<char[]> bytes;
  size_t capacity = 0;
  size_t size = 0;  // bytes of the file now held

  // False when no block of that size is to be had.
  bool Reserve(size_t needed) {
    size = 0;
    if (needed <= capacity) return true;
    bytes.reset();
    capacity = 0;
    bytes.reset(new (std::nothrow) char[needed]);
    if (bytes == nullptr) return false;
    capacity = needed;
    return true;
  }
};
