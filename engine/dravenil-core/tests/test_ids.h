#pragma once

// Readable fixed identifiers for tests: all-zero bytes but the last.

#include "dravenil-core/uuid.h"

#include <cstdint>

namespace dravenil::core::test {

inline Uuid uuid_ending(std::uint8_t last) {
  Uuid::Bytes bytes{};
  bytes[15] = last;
  return Uuid(bytes);
}

// An identifier of type `Id` whose text ends in `last` as two hex digits.
template <class Id>
Id id_ending(std::uint8_t last) {
  return Id(uuid_ending(last));
}

}  // namespace dravenil::core::test
