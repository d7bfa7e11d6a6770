// Bounded fuzzing of the response decoders and the envelope readers with
// random and mutated inputs: nothing crashes (run it under the sanitizers),
// and every failure is one of the documented errors.
#include <gtest/gtest.h>

#include <random>

#include "file-service-client/calls.hpp"

namespace {

using namespace qb;
using namespace qb::fs;

// Rounds per decoder type and per reader test. All inputs come from one fixed-seed Mutator, so a
// failing input recurs on every run.
constexpr int kRounds = 20000;

// Accepts a decode error text when it matches one of the exact messages, or starts with one of the
// three prefixes that carry a varying field number or wire type.
bool known_decode_error(const std::string& t) {
  static const char* const exact[] = {
      "unexpected end of buffer",     "varint exceeded maximum length of 10 bytes",
      "invalid field number",         "invalid UTF-8 in string field",
      "recursion limit exceeded",     "unknown field limit exceeded",
      "element memory limit exceeded"};
  for (const char* e : exact) {
    if (t == e) return true;
  }
  return t.starts_with("invalid wire type: ") || t.starts_with("wire type mismatch on field ") ||
         t.starts_with("invalid end-group tag: field number ");
}

bool known_stream_error(const std::string& t) {
  static const char* const prefixes[] = {
      "resource_exhausted: message size ",
      "resource_exhausted: response buffer exceeds limit 4259850",
      "internal: Connect streaming response ended without END_STREAM envelope",
      "internal: received compressed message without",
      "internal: received compressed END_STREAM without encoding header",
      "internal: protocol error: malformed Connect END_STREAM JSON: ",
      "unimplemented: client streaming response contains ",
  };
  for (const char* p : prefixes) {
    if (t.starts_with(p)) return true;
  }
  // A server error from END_STREAM: a code name, maybe with a message.
  if (connect_code_from_name(t.substr(0, t.find(':')))) return true;
  const std::string decode = "failed to decode response: ";
  auto at = t.find(decode);
  // Decode failures wrapped in a stream error are checked against the decode list, using the text
  // after the phrase.
  return at != std::string::npos && known_decode_error(t.substr(at + decode.size()));
}

class Mutator {
 public:
  // Length 0 to max inclusive, with each byte uniform.
  std::string bytes(std::size_t max) {
    std::string out(pick(max + 1), '\0');
    for (auto& c : out) c = static_cast<char>(pick(256));
    return out;
  }
  // Flips, cuts, inserts and splices on a valid input.
  std::string mutate(std::string s) {
    // pick(4) gives 0–3 and the loop runs n + 1 times, so each call makes one to four edits.
    for (int n = static_cast<int>(pick(4)); n >= 0; --n) {
      switch (pick(4)) {
        case 0:
          // Flips one bit of one byte.
          if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << pick(8));
          break;
        case 1:
          // Truncates to any length from 0 to the current size.
          s.resize(pick(s.size() + 1));
          break;
        case 2:
          // Inserts up to six random bytes anywhere, the end included.
          s.insert(pick(s.size() + 1), bytes(6));
          break;
        default:
          // Appends a copy of a suffix, possibly empty, which can repeat envelopes or trailing
          // fields.
          s += s.substr(pick(s.size() + 1));
          break;
      }
    }
    return s;
  }
  // pick(0) is 0, so cutting, inserting and appending work on an empty string; the bit flip keeps
  // its own empty check.
  std::size_t pick(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

 private:
  std::mt19937_64 rng_{0x5eed};
};

template <class M>
void fuzz_decoder(Mutator& m, const std::string& seed) {
  // Tight limits let short inputs reach the depth, unknown-field and element-memory errors.
  pb::DecodeLimits tight = kDecodeLimits;
  tight.depth = 3;
  tight.unknown_fields = 8;
  tight.element_memory = 512;
  for (int i = 0; i < kRounds; ++i) {
    // Odd rounds mutate the seed, and even rounds use up to 64 random bytes.
    std::string input = i % 2 ? m.mutate(seed) : m.bytes(64);
    for (const auto& limits : {kDecodeLimits, tight}) {
      auto out = decode_message<M>(input, limits);
      if (!out) {
        ASSERT_TRUE(known_decode_error(out.error().text())) << out.error().text();
      } else {
        // What decodes re-encodes and decodes to an equal message.
        auto again = decode_message<M>(encode_message(*out).value(), limits);
        ASSERT_TRUE(again);
        ASSERT_EQ(*again, *out);
      }
    }
  }
}

TEST(FsFuzz, Decoders) {
  Mutator m;
  fuzz_decoder<UploadFileResponse>(m, std::string("\x0a\x01\x61\x10\x05\x1a\x01\x65\x22\x00", 10));
  fuzz_decoder<DownloadFileResponse>(m, "\x0a\x03\x01\x02\x03");
  fuzz_decoder<FileMetadata>(m, std::string("\x0a\x01\x61\x48\x05\x5b\x08\x01\x5c\x32\x00", 11));
  fuzz_decoder<DirectoryMetadata>(m, "\x0a\x01\x61\x10\x07");
  fuzz_decoder<DirectoryEntry>(m, "\x0a\x01\x61\x10\x01\x18\x02\x20\x03");
  fuzz_decoder<ListDirectoryContentsResponse>(
      m, std::string("\x0a\x05\x0a\x01\x78\x10\x01\x0a\x00\x12\x01\x6e", 12));
  fuzz_decoder<Empty>(m, std::string("\x08\x01\x13\x08\x01\x14", 6));
}

std::string env(std::string_view payload, std::uint8_t flags) {
  std::string out;
  append_envelope_header(out, flags, static_cast<std::uint32_t>(payload.size()));
  out += payload;
  return out;
}

// A download joined into one string.
struct StringJoin {
  // Sink for DownloadSink: reserve is ignored and append never fails, so any failure comes from
  // the reader.
  std::string bytes;
  void reserve(std::uint64_t) {}
  bool append(std::string_view more) {
    bytes += more;
    return true;
  }
};

// The joined download of `frames`, or the error's text.
std::expected<std::string, std::string> join_frames(const std::vector<std::string>& frames,
                                                    const std::optional<std::string>& encoding) {
  const EffectiveCallOptions options;
  // Uses the default options' message-size limit, matching collect_envelopes with
  // EffectiveCallOptions{} below.
  ServerStreamReader reader(encoding, options.max_message_size);
  StringJoin join;
  std::size_t next = 0;
  auto done = feed_frames(
      reader,
      [&](std::uint64_t) -> std::expected<std::optional<std::string_view>, std::string> {
        if (next == frames.size()) return std::nullopt;
        return std::string_view(frames[next++]);
      },
      DownloadSink<StringJoin>(join, options));
  // Only the error text is kept, so it can be compared with the error from collect_envelopes.
  if (!done) return std::unexpected(done.error().text());
  return join.bytes;
}

TEST(FsFuzz, EnvelopeReaders) {
  Mutator m;
  // Besides short messages, ones long enough to be passed on in pieces: a
  // lone chunk, and chunks followed by another field or a second chunk.
  const std::string chunk(40, 'c');
  // The body holds data envelopes of several shapes, then an envelope whose payload is an error
  // JSON.
  const std::string seed =
      env("\x0a\x01\x61", 0) + env("", 0) + env("\x0a\x28" + chunk, 0) +
      env("\x0a\x28" + chunk + "\x18\x05", 0) + env("\x0a\x14" + chunk.substr(20) + "\x0a\x01z", 0) +
      env(R"({"error": {"code": "aborted", "message": "m"}, "metadata": {}})", 2);
  for (int i = 0; i < kRounds; ++i) {
    // One round in three uses up to 40 random bytes; the rest mutate the seed.
    std::string body = i % 3 == 0 ? m.bytes(40) : m.mutate(seed);
    std::optional<std::string> encoding;
    // Every fifth round sets an encoding: gzip when i is a multiple of 10 and identity otherwise,
    // so i = 5 gives identity and i = 10 gives gzip.
    if (i % 5 == 0) encoding = i % 10 ? "identity" : "gzip";

    // The whole body is read as a client-stream reply, and an unsupported-encoding error is
    // accepted as well.
    auto upload = parse_client_stream_body(body, encoding, kDefaultMaxMessageSize, nullptr);
    if (!upload) {
      ASSERT_TRUE(known_stream_error(upload.error().text()) ||
                  upload.error().text().starts_with("internal: unsupported compression encoding: "))
          << upload.error().text();
    }

    // The same bytes in random frames.
    std::vector<std::string> frames;
    for (std::size_t at = 0; at < body.size();) {
      // Frames of 1 to 8 bytes, so envelope headers and payloads are split across frames.
      std::size_t n = 1 + m.pick(8);
      frames.push_back(body.substr(at, n));
      at += n;
    }
    std::size_t next = 0;
    // The same frames go through collect_envelopes with default options.
    auto items = collect_envelopes<DownloadFileResponse>(
        encoding, EffectiveCallOptions{},
        [&](std::uint64_t) -> std::expected<std::optional<std::string_view>, std::string> {
          if (next == frames.size()) return std::nullopt;
          return std::string_view(frames[next++]);
        });
    if (!items) {
      ASSERT_TRUE(known_stream_error(items.error().text()) ||
                  items.error().text().starts_with("internal: unsupported compression encoding: "))
          << items.error().text();
    }

    // Joined as a download (messages read where they lie, or passed on in
    // pieces), the same bytes give the decoded chunks, or the same failure.
    auto joined = join_frames(frames, encoding);
    if (items) {
      std::string chunks;
      for (const auto& item : *items) chunks += item.chunk.data;
      // On success, the joined download must equal the concatenated chunk data of the collected
      // items. On failure, both readers must give the same text.
      ASSERT_EQ(joined, chunks);
    } else {
      ASSERT_EQ(joined, std::unexpected(items.error().text()));
    }
  }
}

}  // namespace
