// Writing the unknown-field store back to the wire.
#include "platform/protowire/unknown_codec.hpp"

#include "platform/protowire/wire.hpp"

namespace qb::pb {

namespace {

// Counts the bytes after a field's tag. A group counts its members plus its end tag. The end tag
// is the same size as the start tag because both carry the same number and the wire type fits in
// the low 3 bits.
std::uint64_t value_size(const UnknownField& f) noexcept {
  switch (f.kind) {
    case UnknownKind::Varint: return varint_size(f.scalar);
    case UnknownKind::Fixed64: return 8;
    case UnknownKind::Fixed32: return 4;
    case UnknownKind::LengthDelimited: return varint_size(f.bytes.size()) + f.bytes.size();
    case UnknownKind::Group: return unknown_fields_size(f.group) + tag_size(f.number);
  }
  return 0;
}

}  // namespace

std::uint64_t unknown_fields_size(const UnknownFields& fields) noexcept {
  std::uint64_t total = 0;
  // Each field costs its tag plus its value. The sum is not saturated here, because body_size caps
  // the record's total.
  for (const UnknownField& f : fields.fields) total += tag_size(f.number) + value_size(f);
  return total;
}

std::uint8_t* write_unknown_fields(std::uint8_t* p, const UnknownFields& fields) noexcept {
  for (const UnknownField& f : fields.fields) {
    // UnknownKind values equal the wire numbers, so the cast yields the tag's wire type. Group is
    // 3, which is StartGroup.
    p = put_varint(p, make_tag(f.number, static_cast<WireType>(f.kind)));
    switch (f.kind) {
      case UnknownKind::Varint: p = put_varint(p, f.scalar); break;
      case UnknownKind::Fixed64: p = put_fixed64(p, f.scalar); break;
      // Only the low 32 bits of `scalar` are written.
      case UnknownKind::Fixed32: p = put_fixed32(p, static_cast<std::uint32_t>(f.scalar)); break;
      case UnknownKind::LengthDelimited:
        p = put_varint(p, f.bytes.size());
        p = put_bytes(p, f.bytes.data(), f.bytes.size());
        break;
      case UnknownKind::Group:
        // Writes the members recursively, then an EndGroup tag with the same number, matching what
        // value_size counted.
        p = write_unknown_fields(p, f.group);
        p = put_varint(p, make_tag(f.number, WireType::EndGroup));
        break;
    }
  }
  // Points one past the last byte written. The buffer must hold unknown_fields_size bytes from
  // `p`.
  return p;
}

}  // namespace qb::pb
