// Table-driven reading checks: a document and what reading it gives, the
// record or the error message (positions have tests of their own).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/json/read.hpp"

namespace jt {

template <class R>
struct Case {
  std::string text;
  std::variant<R, std::string> outcome;
};

template <class R, class Rules = qb::json::ControlPlane>
void check(const std::vector<Case<R>>& cases, Rules rules = {}) {
  for (const Case<R>& c : cases) {
    auto read = qb::json::read<R>(c.text, rules);
    if (const R* want = std::get_if<R>(&c.outcome)) {
      ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().text();
      EXPECT_TRUE(*read == *want) << c.text;
    } else {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error().message, std::get<std::string>(c.outcome)) << c.text;
    }
  }
}

}  // namespace jt
