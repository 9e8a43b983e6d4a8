#pragma once

// Readable fixed identifiers for tests, made from small numbers. Every test
// binary has this folder on its include path.

#include <cstdint>

#include <fmt/format.h>

#include "dravenil-core/ids.h"
#include "dravenil-core/uuid.h"

namespace dravenil::test {

// All-zero bytes but the last.
inline core::Uuid uuid_ending(std::uint8_t last) {
  core::Uuid::Bytes bytes{};
  bytes[15] = last;
  return core::Uuid(bytes);
}

// An identifier of type `Id` whose text ends in `last` as two hex digits.
template <class Id>
Id id_ending(std::uint8_t last) {
  return Id(uuid_ending(last));
}

// The request id "00000000-0000-0000-0000-0000000000nn", `n` in hex.
inline core::RequestId request(std::uint8_t n) { return id_ending<core::RequestId>(n); }

// The cut id "c0000000-0000-4000-8000-nnnnnnnnnnnn", `n` in decimal, which no
// request id of the same number reads like.
inline core::CutId cut_id(std::uint64_t n) {
  return *core::CutId::parse(fmt::format("c0000000-0000-4000-8000-{:012}", n));
}

}  // namespace dravenil::test
