// The decoder's cursor: bounded primitive reads and unknown fields.
#include "platform/protowire/decoder.hpp"

#include <cstring>
#include <utility>

#include "platform/text/utf8.hpp"

namespace qb::pb {

// Reads a varint byte by byte, seven bits per byte, least significant first, ending at a byte
// below 0x80: bytes 0xAC 0x02 give 0x2C | (2 << 7) = 300. An eleventh byte fails as too long, and
// running out of input fails as an unexpected end.
bool Decoder::read_varint_slow(std::uint64_t& out) noexcept {
  std::uint64_t v = 0;
  for (int i = 0; i < 10; ++i) {
    if (p_ >= end_) return fail(DecodeErrorKind::UnexpectedEnd);
    std::uint8_t b = *p_++;
    v |= std::uint64_t{b & 0x7Fu} << (7 * i);
    if (b < 0x80) {
      out = v;
      return true;
    }
  }
  return fail(DecodeErrorKind::VarintTooLong);
}

bool Decoder::read_tag(std::uint32_t& number, WireType& wire) noexcept {
  std::uint64_t key = 0;
  if (!read_varint(key)) return false;
  // The key's low three bits are the wire type and the rest the field number: key 0x12 gives field
  // 2, wire type 2. Keys above 32 bits and field 0 fail.
  number = static_cast<std::uint32_t>(key >> 3);
  if (key > 0xFFFFFFFFu || number == 0) return fail(DecodeErrorKind::InvalidFieldNumber);
  std::uint32_t type = static_cast<std::uint32_t>(key & 7);
  // Types 6 and 7 fail here; the group types 3 and 4 pass on to read_unknown.
  if (type > 5) return fail(DecodeError{DecodeErrorKind::InvalidWireType, 0, 0, type});
  wire = static_cast<WireType>(type);
  return true;
}

bool Decoder::read_fixed(std::uint64_t& out, WireType wire) noexcept {
  std::size_t n = wire == WireType::Fixed64 ? 8 : 4;
  if (remaining() < n) return fail(DecodeErrorKind::UnexpectedEnd);
  std::uint8_t buf[8] = {};
  std::memcpy(buf, p_, n);
  p_ += n;
  out = 0;
  // Little-endian: the last byte read ends up highest, so 01 00 00 00 gives 1.
  for (std::size_t i = n; i-- > 0;) out = (out << 8) | buf[i];
  return true;
}

bool Decoder::read_length(std::uint64_t& n) noexcept {
  if (!read_varint(n)) return false;
  // Checking the length against what is left keeps each later take(n) inside the input.
  if (n > remaining()) return fail(DecodeErrorKind::UnexpectedEnd);
  return true;
}

bool Decoder::read_text(std::string& out, bool utf8) noexcept {
  std::uint64_t n = 0;
  if (!read_length(n)) return false;
  std::string_view s = take(n);
  if (utf8 && !text::validate_utf8(s)) return fail(DecodeErrorKind::InvalidUtf8);
  // UTF-8 is checked before anything is charged or copied, and only a string that must grow past
  // its capacity is charged, so a repeated scalar reusing its string costs nothing new.
  if (n > out.capacity() && !charge_memory(mem::text_block(n))) return false;
  out.assign(s);
  return true;
}

bool Decoder::read_unknown(std::uint32_t number, WireType wire, std::uint32_t depth,
                           UnknownFields* store) {
  // An end tag outside any group fails, reporting wire type 4.
  if (wire == WireType::EndGroup) {
    return fail(DecodeError{DecodeErrorKind::InvalidWireType, 0, 0, 4});
  }
  const bool keep = store != nullptr;
  // Only kept fields count against the unknown-field budget; skipped ones are still read, to step
  // past them.
  if (keep) {
    if (unknown_budget_ == 0) return fail(DecodeErrorKind::UnknownFieldLimit);
    --unknown_budget_;
  }
  UnknownField field;
  field.number = number;
  field.kind = static_cast<UnknownKind>(wire);
  switch (wire) {
    case WireType::Varint:
      if (!read_varint(field.scalar)) return false;
      break;
    case WireType::Fixed64:
    case WireType::Fixed32:
      if (!read_fixed(field.scalar, wire)) return false;
      break;
    case WireType::LengthDelimited: {
      std::uint64_t n = 0;
      if (!read_length(n)) return false;
      std::string_view s = take(n);
      // Skipped bytes are passed over with no copy and no charge.
      if (keep) {
        if (!charge_memory(mem::text_block(n))) return false;
        field.bytes.assign(s);
      }
      break;
    }
    case WireType::StartGroup:
      // Each nested group takes one level of depth, so deep nesting fails with the recursion limit
      // before recursion runs away.
      if (depth == 0) return fail(DecodeErrorKind::RecursionLimit);
      if (!read_group(number, depth - 1, &field.group, keep)) return false;
      break;
    case WireType::EndGroup: break;  // refused above
  }
  if (keep) {
    if (!make_room(store->fields)) return false;
    store->fields.push_back(std::move(field));
  }
  return true;
}

// The fields of a group up to its end tag, which must name the group's field.
bool Decoder::read_group(std::uint32_t number, std::uint32_t depth, UnknownFields* group,
                         bool keep) {
  for (;;) {
    if (at_end()) return fail(DecodeErrorKind::UnexpectedEnd);
    std::uint32_t inner = 0;
    WireType wire{};
    if (!read_tag(inner, wire)) return false;
    if (wire == WireType::EndGroup) {
      // A group opened as field 5 and closed by an end tag for field 6 fails.
      if (inner != number) return fail(DecodeError{DecodeErrorKind::InvalidEndGroup, inner});
      return true;
    }
    // Inner fields are kept in the group only when the group itself is kept.
    if (!read_unknown(inner, wire, depth, keep ? group : nullptr)) return false;
  }
}

}  // namespace qb::pb
