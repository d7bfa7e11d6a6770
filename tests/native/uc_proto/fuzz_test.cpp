// Damaged replies: every record reader, over mutations of valid documents,
// either reads a record or fails with one of the reading errors and its
// position; hostile nesting fails cleanly.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "record_gen.hpp"

namespace {

// The beginnings of every message a reader may give.
constexpr std::array<std::string_view, 22> kMessages = {
    "invalid type: ",
    "invalid value: ",
    "duplicate field `",
    "multiple oneof fields set for '",
    "unknown variant `",
    "EOF while parsing ",
    "expected `:`",
    "expected `,` or `]`",
    "expected `,` or `}`",
    "expected ident",
    "expected value",
    "invalid escape",
    "invalid number",
    "number out of range",
    "invalid unicode code point",
    "control character (\\u0000-\\u001F) found while parsing a string",
    "key must be a string",
    "lone leading surrogate in hex escape",
    "unexpected end of hex escape",
    "trailing comma",
    "trailing characters",
    "recursion limit exceeded",
};

bool known_message(std::string_view message) {
  for (std::string_view m : kMessages) {
    if (message.starts_with(m)) return true;
  }
  return false;
}

std::string mutate(std::string text, uct::Gen& gen) {
  static constexpr char kBytes[] = "{}[]\",:\\ntfu0-1e.\x80\xff \x01";
  for (std::size_t n = 1 + gen.below(3); n > 0; --n) {
    std::size_t at = text.empty() ? 0 : gen.below(text.size());
    char byte = kBytes[gen.below(sizeof(kBytes) - 1)];
    switch (gen.below(4)) {
      case 0:
        if (!text.empty()) text[at] = byte;
        break;
      case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
      case 2:
        if (!text.empty()) text.erase(at, 1 + gen.below(3));
        break;
      default: text.insert(at, text.substr(at, gen.below(8))); break;
    }
  }
  return text;
}

TEST(UcRecordFuzz, DamagedDocumentsFailCleanly) {
  uct::Gen gen(7);
  std::size_t failures = 0;
  uct::for_each_record([&]<class R>(std::type_identity<R>) {
    for (int i = 0; i < 200; ++i) {
      std::string seed;
      uct::write_mixed(seed, gen.make<R>(), gen);
      std::string text = mutate(std::move(seed), gen);
      auto read = qb::uc::decode_json<R>(text);
      if (read) continue;
      ++failures;
      EXPECT_TRUE(known_message(read.error().message)) << text << "\n" << read.error().text();
      EXPECT_TRUE(read.error().position.has_value()) << text;
      // The parsed-value path of the temporary credential over the same text.
      if constexpr (std::is_same_v<R, qb::uc::TemporaryCredential>) {
        if (auto tree = qb::json::parse(text)) {
          auto from_value = qb::uc::decode_temporary_credential_from_value(std::move(*tree));
          if (!from_value) {
            EXPECT_TRUE(known_message(from_value.error().message) ||
                        from_value.error().message.starts_with("invalid length "))
                << from_value.error().message;
          }
        }
      }
    }
  });
  EXPECT_GT(failures, 2000u);
}

TEST(UcRecordFuzz, HostileNesting) {
  constexpr std::size_t kDepth = 100000;
  const std::string open(kDepth, '['), close(kDepth, ']');
  // Skipped under an unknown key without recursion, whatever the depth.
  auto skipped = qb::uc::decode_json<qb::uc::Table>("{\"x\":" + open + close + ",\"name\":\"t\"}");
  ASSERT_TRUE(skipped.has_value()) << skipped.error().text();
  EXPECT_EQ(skipped->name, "t");
  // Never closed: the end of the text inside the skipped value.
  auto unclosed = qb::uc::decode_json<qb::uc::Table>("{\"x\":" + open);
  ASSERT_FALSE(unclosed.has_value());
  EXPECT_EQ(unclosed.error().message, "EOF while parsing a list");
  auto mismatched = qb::uc::decode_json<qb::uc::Table>("{\"x\":" + open + "}");
  ASSERT_FALSE(mismatched.has_value());
  // An optional enum takes its value whole before judging it: there the
  // nesting budget ends the read.
  auto judged = qb::uc::decode_json<qb::uc::Catalog>("{\"catalog_type\":" + open + close + "}");
  ASSERT_FALSE(judged.has_value());
  EXPECT_EQ(judged.error().text(), "recursion limit exceeded at line 1 column 143");
}

}  // namespace
