// Reading a streamed file's original back in pieces, wherever it lies (the
// file itself before it is touched, the journal's copy, a hidden copy).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "engine/rewrite_sink.h"

// Bytes [from, to) of the original through buffer, one buffer's worth at a
// time. Returns 0 or the read's error; whole is false when the source ended
// before to.
using PieceTaker = std::function<void(std::span<const char> piece)>;
SystemError ReadPieces(const OriginalSource& source, uint64_t from, uint64_t to,
                       std::span<char> buffer, const PieceTaker& take, bool& whole);

// One buffer's worth for streamed files: large enough that a read costs
// little per byte, small enough that memory stays flat.
inline constexpr size_t kStreamPiece = size_t{1} << 20;
