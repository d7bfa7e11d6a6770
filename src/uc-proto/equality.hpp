// Equality of Unity Catalog records: the record machinery's value equality,
// under which an absent nested record equals a present one that holds its
// type's default record (`uc.Table() == uc.Table(view_dependencies=
// uc.DependencyList())`), while unset optional texts, numbers, flags and
// enums stay apart from their empty or zero values.
//
// Every record of qb::uc gets == (and !=) from the template below through
// argument-dependent lookup, so records declare no operator of their own.
#pragma once

#include "platform/record/equality.hpp"
#include "platform/record/record.hpp"

namespace qb::uc {

template <rec::Record R>
bool operator==(const R& a, const R& b) {
  return rec::equal(a, b);
}

}  // namespace qb::uc
