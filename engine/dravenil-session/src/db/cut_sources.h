#pragma once

// The rows of `cut_sources`: what each committed cut was made from, one row per
// cut. The column `kept` of the same table belongs to db/kept.h.

#include <expected>
#include <string>
#include <vector>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/transcript/membership/cut_source.h"

namespace dravenil::session::db {

class Connection;

namespace cut_sources {

// The four computed column texts of one cut source: the kind's bare name
// ("pause", without quotes) and three compact JSON arrays.
struct EncodedCutSource {
  std::string kind;
  std::string refs;
  std::string ranges;  // [[start,end],...]
  std::string texts;

  friend bool operator==(const EncodedCutSource&, const EncodedCutSource&) = default;
};

EncodedCutSource encode(const core::transcript::membership::CutSource& source);

// Inside the caller's write transaction; a database failure (the cut id already
// stored, for one) is returned unchanged.
std::expected<void, SqlError> insert_cut_source(Connection& conn,
                                                const core::transcript::membership::CutSource& source);

// Rewrites the references, ranges and texts of the cut's row. A cut with no row
// changes nothing and is no error.
std::expected<void, SqlError> update_cut_source(Connection& conn,
                                                const core::transcript::membership::CutSource& source);

// Every cut source in insertion (rowid) order, each value checked; the first fault
// ends the load with SessionCorrupt and no partial list.
core::Result<std::vector<core::transcript::membership::CutSource>> load_cut_sources(Connection& conn);

}  // namespace cut_sources
}  // namespace dravenil::session::db
