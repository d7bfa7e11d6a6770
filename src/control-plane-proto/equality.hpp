// Equality of control-plane records: the record machinery's value equality,
// under which an absent optional nested record equals a present one that
// holds its type's default (the shared default record, built once per type
// and never freed), optional scalars and strings keep absent apart from
// empty, maps compare without order and unknown-field stores take part.
//
// Every record of qb::cp gets == (and !=) from the template below through
// argument-dependent lookup: a record is a struct plus its table, nothing more.
#pragma once

#include "platform/record/equality.hpp"
#include "platform/record/record.hpp"

namespace qb::cp {

template <rec::Record R>
bool operator==(const R& a, const R& b) {
  return rec::equal(a, b);
}

}  // namespace qb::cp
