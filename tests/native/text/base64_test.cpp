/*
 * Checks the base64 codec against fixed cases and against its byte-at-a-time reference decoder.
 * Encoding is pinned to the standard padded alphabet. Decoding accepts either the standard or the
 * URL-safe alphabet, with or without padding, and each failure has an exact error text.
 * expect_as_reference holds the vectorised decoder to the reference on hand-picked edges, on long
 * texts with one fault near block boundaries, on seeded random texts and on round trips of every
 * length up to 100 bytes.
 */
#include "platform/text/base64.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using qb::text::base64_decode;
using qb::text::base64_encode;

TEST(Base64, EncodesStandardPadded) {
  EXPECT_EQ(base64_encode(""), "");
  // "f" is 0x66, bits 01100110. The first six bits give 25, 'Z'; the last two, padded with four
  // zeros, give 100000, 32, 'g'; two '=' fill the group to four characters.
  EXPECT_EQ(base64_encode("f"), "Zg==");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  EXPECT_EQ(base64_encode("foo"), "Zm9v");
  EXPECT_EQ(base64_encode("\x01\x02\x03"), "AQID");
  // 0xfb 0xff shows that the encoder writes the standard '+' and '/', never the URL-safe '-' and
  // '_'.
  EXPECT_EQ(base64_encode("\xfb\xff"), "+/8=");
}

TEST(Base64, DecodesEitherAlphabetWithOptionalPadding) {
  const struct {
    std::string_view text;
    std::string_view bytes;
  } cases[] = {
      {"", ""},
      {"AQID", "\x01\x02\x03"},
      {"AQI", "\x01\x02"},
      {"AQI=", "\x01\x02"},
      {"AQ", "\x01"},
      {"AQ==", "\x01"},
      {"AR==", "\x01"},  // unused low bits ignored
      {"-_8", "\xfb\xff"},
      {"-_8=", "\xfb\xff"},
      {"+/8", "\xfb\xff"},
      {"Zm9vYmFy", "foobar"},
  };
  // For "AR==", R is 17, bits 010001. With A's six zeros the first eight bits are 00000001, and
  // the leftover 0001 is dropped rather than rejected.
  for (const auto& c : cases) {
    const auto bytes = base64_decode(c.text);
    // ASSERT ends the test at the first text that fails to decode, since the dereference below
    // needs a value.
    ASSERT_TRUE(bytes) << c.text << ": " << bytes.error().text();
    EXPECT_EQ(*bytes, c.bytes) << c.text;
  }
}

// The error names the byte by its decimal value and its offset: in "AQ ID" the space is 32 at
// index 2. Texts that break more than one rule pin down which error wins: "A===" reports its
// length, "====" its padding.
TEST(Base64, ReportsTheStandardAlphabetsError) {
  const struct {
    std::string_view text;
    const char* error;
  } cases[] = {
      {"AQ ID", "Invalid symbol 32, offset 2."},
      {"*", "Invalid symbol 42, offset 0."},
      {"+_8", "Invalid symbol 95, offset 1."},  // mixed alphabets: neither decodes
      {"AQ=A", "Invalid symbol 65, offset 3."},
      {"AQIDB", "Invalid input length: 5"},
      {"A", "Invalid input length: 1"},
      {"A===", "Invalid input length: 4"},
      {"AQ=", "Invalid padding"},
      {"AQID=", "Invalid padding"},
      {"AQI==", "Invalid padding"},
      {"====", "Invalid padding"},
  };
  for (const auto& c : cases) {
    const auto bytes = base64_decode(c.text);
    ASSERT_FALSE(bytes) << c.text;
    EXPECT_EQ(bytes.error().text(), c.error) << c.text;
  }
}


// The decoder runs on simdutf and leaves to the byte-at-a-time reference
// whatever simdutf refuses or decodes by rules looser than ours (white
// space skipped anywhere, padding among it). Every text must come out of
// both alike: the same bytes, or the same error.
void expect_as_reference(std::string_view text) {
  const auto fast = base64_decode(text);
  const auto reference = qb::text::detail::base64_decode_reference(text);
  // This ASSERT returns from the helper only, so a caller that must stop at a mismatch checks
  // HasFailure itself.
  ASSERT_EQ(fast.has_value(), reference.has_value()) << '"' << text << '"';
  if (reference) {
    EXPECT_EQ(*fast, *reference) << '"' << text << '"';
  } else {
    EXPECT_EQ(fast.error().text(), reference.error().text()) << '"' << text << '"';
  }
}

TEST(Base64, DecodesEveryEdgeAsTheReferenceDoes) {
  // 3000 bytes encode to exactly 4000 characters with no padding, long enough to span many vector
  // blocks.
  const std::string long_text = base64_encode(std::string(3000, '\xa5'));  // "paWl..."
  std::vector<std::string> texts = {
      "", "=", "==", "A", "AQ", "AQI", "AQID",
      // white space of every kind, also among the padding
      " AQID", "AQID ", "AQ ID", "AQ\tID", "AQ\nID", "AQ\rID", "AQ\fID", "AQ\vID", "AQ==\n",
      "AQ= =", "AQ =", "AQ\n==", "AQI=\t", "AQIDAQ I", "AQIDA QI=",
      // padding
      "AQ=", "AQ==", "AQ===", "AQ====", "AQI=", "AQI==", "AQID=", "AQID==", "AQID====", "====",
      "A===", "AQ=A", "AQ==AQ==", "=AQI", "AQ=I",
      // non-zero unused low bits
      "AR", "AR==", "AQJ", "AQJ=", "//", "__8", "_w",
      // alphabets
      "-_8", "-_8=", "+/8", "+/8=", "+_8", "-/8", "AQID-", "AQID+_", "AQID_+", "a-b+",
      // bytes outside both alphabets
      "*", "AQ*D", "AQID\x80", "\xff", std::string("AQ\0D", 4), "AQ.D", "AQ,D"};
  // Every count of 0 to 9 data characters with 0 to 4 '=' signs gives 50 texts, covering each
  // length remainder with each padding count.
  for (std::size_t data = 0; data <= 9; ++data) {
    for (std::size_t padding = 0; padding <= 4; ++padding) {
      texts.push_back(std::string(data, 'Q') + std::string(padding, '='));
    }
  }
  // Faults inside and across the blocks of the vectorised decoder, and at the end.
  const std::size_t end = long_text.size();
  // Offsets sit on and beside multiples of 16, 32 and 64, so one fault lands at the start, inside
  // and at the edge of a block; end - 3 and end - 1 fall in the final four-character group.
  for (std::size_t at : {std::size_t{0}, 1uz, 5uz, 15uz, 16uz, 17uz, 31uz, 32uz, 33uz, 63uz, 64uz,
                         65uz, 127uz, 128uz, 1000uz, end - 3, end - 1}) {
    for (char c : {' ', '\n', '-', '_', '*', '=', '\x80'}) {
      std::string text = long_text;
      text[at] = c;
      texts.push_back(text);
    }
  }
  texts.push_back(long_text);
  texts.push_back(long_text + "=");
  texts.push_back(long_text + " ");
  // The 3999 characters end in the group "paW": p, a and W give bits 101001 011010 010110, which
  // is two bytes 0xa5 with a non-zero leftover 10 after a long input.
  texts.push_back(long_text.substr(0, long_text.size() - 1));
  for (const auto& text : texts) expect_as_reference(text);
}

TEST(Base64, DecodesLikeTheReferenceOverRandomTexts) {
  std::mt19937 random(20240611);  // fixed: a failure comes back the same
  // pick(n) draws uniformly from 0 to n - 1, so n must be above zero; every call passes a
  // non-empty size or is guarded by an emptiness check.
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The space appears twice, so it is drawn about twice as often as each other character here.
  constexpr std::string_view kChars = "+/-_=  \n*\x80";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    if (round % 2 == 0) {
      // Any characters, mostly from the alphabets.
      const std::size_t size = pick(100);
      for (std::size_t k = 0; k < size; ++k) {
        // About one character in four comes from kChars, the rest from the standard alphabet.
        text += pick(4) == 0 ? kChars[pick(kChars.size())] : kAlphabet[pick(kAlphabet.size())];
      }
    } else {
      // An encoding, maybe URL-safe or unpadded, with at most one fault.
      std::string bytes(pick(200), '\0');
      for (char& b : bytes) b = static_cast<char>(pick(256));
      text = base64_encode(bytes);
      if (pick(2) == 0) {
        std::ranges::replace(text, '+', '-');
        std::ranges::replace(text, '/', '_');
      }
      if (pick(2) == 0) {
        while (!text.empty() && text.back() == '=') text.pop_back();
      }
      if (!text.empty() && pick(2) == 0) {
        const std::size_t at = pick(text.size());
        // A fault replaces, inserts or erases one character, so lengths one off a full group also
        // reach both decoders.
        switch (pick(3)) {
          case 0: text[at] = kChars[pick(kChars.size())]; break;
          case 1: text.insert(at, 1, kChars[pick(kChars.size())]); break;
          default: text.erase(at, 1);
        }
      }
    }
    expect_as_reference(text);
    // Stops at the first mismatch so that one fault does not produce thousands of reports.
    if (HasFailure()) return;
  }
}

TEST(Base64, RoundTripsEveryLength) {
  std::mt19937 random(7);
  for (std::size_t size = 0; size <= 100; ++size) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::string text = base64_encode(bytes);
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
    auto url_safe = text;
    std::ranges::replace(url_safe, '+', '-');
    std::ranges::replace(url_safe, '/', '_');
    // When the text has no '=', find returns npos and substr keeps the whole string, so the third
    // form then equals the URL-safe one.
    for (const std::string& form : {text, url_safe, url_safe.substr(0, url_safe.find('='))}) {
      const auto decoded = base64_decode(form);
      ASSERT_TRUE(decoded) << form << ": " << decoded.error().text();
      EXPECT_EQ(*decoded, bytes) << form;
      expect_as_reference(form);
    }
  }
}

}  // namespace
