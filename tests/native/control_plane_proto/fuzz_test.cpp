// Random and mutated inputs for every decoder, a bounded number of each:
// no crash and no leak (run under ASan and UBSan too), only the codec's own
// errors, and whatever is read is written and read again to the same record.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "control-plane-proto/payloads.hpp"
#include "control-plane-proto/records.hpp"
#include "platform/json/read.hpp"
#include "platform/json/record_writer.hpp"
#include "platform/record/debug_text.hpp"
#include "random_records.hpp"

namespace {

using namespace qb;

// Each binary decoder gets 3000 inputs, and each JSON reader gets 3000 / 3 = 1000 mutated texts.
constexpr int kInputs = 3000;

// These are the exact texts a failed binary decode may carry. Any other text fails the test, so a
// new codec message must be added here.
const std::set<std::string> kDecodeTexts = {
    "unexpected end of buffer",
    "varint exceeded maximum length of 10 bytes",
    "invalid wire type: 4",
    "invalid wire type: 6",
    "invalid wire type: 7",
    "invalid field number",
    "message length exceeds the 2 GiB size limit of Protocol Buffers",
    "invalid UTF-8 in string field",
    "recursion limit exceeded",
    "unknown field limit exceeded",
    "element memory limit exceeded",
};

// Wire-type mismatches and bad end-group tags pass on their kind alone, whatever their text. Every
// other error must match one entry of kDecodeTexts exactly.
bool allowed(const pb::DecodeError& e) {
  switch (e.kind) {
    case pb::DecodeErrorKind::WireTypeMismatch:
    case pb::DecodeErrorKind::InvalidEndGroup: return true;
    default: return kDecodeTexts.contains(e.text());
  }
}

// Makes one to four edits, each at a random position: overwrite a byte, cut the text there, insert
// a byte, or flip one bit. On an empty input the position is 0, so overwrite and flip do nothing,
// the cut keeps it empty, and an insert adds one byte.
std::string mutate(wt::RandomFill& random, std::string bytes) {
  for (std::uint64_t n = random.below(4) + 1; n > 0; --n) {
    std::size_t at = bytes.empty() ? 0 : random.below(bytes.size());
    switch (random.below(4)) {
      case 0:
        if (!bytes.empty()) bytes[at] = static_cast<char>(random.rng());
        break;
      case 1: bytes.resize(at); break;
      case 2: bytes.insert(at, 1, static_cast<char>(random.rng())); break;
      default:
        if (!bytes.empty()) bytes[at] ^= static_cast<char>(1u << random.below(8));
    }
  }
  return bytes;
}

template <class R>
void fuzz_binary(std::uint64_t seed) {
  wt::RandomFill random(seed, /*unknowns=*/true);
  for (int i = 0; i < kInputs; ++i) {
    std::string input;
    // Even rounds feed 0 to 47 random bytes. Odd rounds feed a valid encoding of a random record
    // after mutate, so both garbage and near-valid input reach the decoder.
    if (i % 2 == 0) {
      for (std::uint64_t n = random.below(48); n > 0; --n) {
        input.push_back(static_cast<char>(random.rng()));
      }
    } else {
      R sample{};
      random.fill(sample);
      input = mutate(random, cp::encode_payload(sample).value());
    }
    auto decoded = cp::decode_payload<R>(input);
    if (!decoded) {
      ASSERT_TRUE(allowed(decoded.error())) << decoded.error().text();
      continue;
    }
    // Anything that decodes must encode and decode again without error, and the result must equal
    // the first decode.
    auto again = cp::decode_payload<R>(cp::encode_payload(*decoded).value());
    ASSERT_TRUE(again);
    // NaN, which random bytes can make, is the one value unequal to itself.
    if (*again != *decoded) {
      ASSERT_NE(rec::debug_text(*decoded).find("NaN"), std::string::npos);
    }
  }
}

TEST(CpFuzz, BinaryDecoders) {
  fuzz_binary<cp::Call>(21);
  fuzz_binary<cp::Execution>(22);
  fuzz_binary<cp::ExecutionValue>(23);
}

template <class R>
void fuzz_json(std::uint64_t seed) {
  wt::RandomFill random(seed);
  for (int i = 0; i < kInputs / 3; ++i) {
    R sample{};
    random.fill(sample);
    std::string input = mutate(random, json::to_json(sample).value());
    auto decoded = json::read<R>(input, json::control_plane);
    // Unlike the binary check, a failed JSON read is skipped without looking at its message; only
    // texts that read must write and read back to an equal record.
    if (!decoded) continue;
    auto written = json::to_json(*decoded);
    ASSERT_TRUE(written) << input;
    ASSERT_EQ(json::read<R>(*written, json::control_plane).value(), *decoded) << input;
  }
}

TEST(CpFuzz, JsonReaders) {
  fuzz_json<cp::Run>(31);
  fuzz_json<cp::Workspace>(32);
  fuzz_json<cp::InferenceEndpoint>(33);
  fuzz_json<cp::Call>(34);
  fuzz_json<cp::Attempt>(35);
  fuzz_json<cp::ListRunsResponse>(36);
}

}  // namespace
