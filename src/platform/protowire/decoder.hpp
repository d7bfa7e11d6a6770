// The decoder's cursor over the input: bounded reads of varints, tags,
// lengths and fixed values, the budgets of one decode call, the first error,
// and the reading of unknown fields (groups included) into a store.
//
// Every read stays inside `end`, the end of the message being decoded, so a
// field that runs past its enclosing message fails as an unexpected end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/budget.hpp"
#include "platform/protowire/error.hpp"
#include "platform/protowire/limits.hpp"
#include "platform/protowire/unknown_fields.hpp"
#include "platform/protowire/wire.hpp"

namespace qb::pb {

class Decoder {
 public:
  Decoder(std::string_view bytes, DecodeLimits limits, DecodeRules rules) noexcept
      : p_(reinterpret_cast<const std::uint8_t*>(bytes.data())),
        end_(p_ + bytes.size()),
        unknown_budget_(limits.unknown_fields),
        memory_budget_(limits.element_memory),
        memory_(limits.memory != nullptr ? limits.memory : &own_memory_),
        rules_(rules) {}
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  bool at_end() const noexcept { return p_ >= end_; }
  std::size_t remaining() const noexcept { return static_cast<std::size_t>(end_ - p_); }
  const DecodeRules& rules() const noexcept { return rules_; }
  DecodeError take_error() noexcept { return error_; }

  bool fail(DecodeError e) noexcept {
    error_ = e;
    return false;
  }
  bool fail(DecodeErrorKind kind) noexcept { return fail(DecodeError{kind}); }

  bool read_varint(std::uint64_t& out) noexcept {
    if (p_ < end_ && *p_ < 0x80) {
      out = *p_++;
      return true;
    }
    return read_varint_slow(out);
  }

  // A tag: refuses tags above 32 bits and field number 0, then wire types 6
  // and 7.
  bool read_tag(std::uint32_t& number, WireType& wire) noexcept;

  bool read_fixed(std::uint64_t& out, WireType wire) noexcept;

  // A length prefix that must fit the rest of the current message.
  bool read_length(std::uint64_t& n) noexcept;

  // A length-delimited value's bytes, after read_length.
  std::string_view take(std::uint64_t n) noexcept {
    std::string_view s(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(n));
    p_ += n;
    return s;
  }

  // A string value (UTF-8 checked) or a bytes value.
  bool read_text(std::string& out, bool utf8) noexcept;

  // Charges one list element or map entry of `bytes` in memory.
  bool charge(std::size_t bytes) noexcept {
    if (bytes > memory_budget_) return fail(DecodeErrorKind::ElementMemoryLimit);
    memory_budget_ -= bytes;
    return true;
  }

  // Charges `bytes` of what the decoded values hold to the reply's budget.
  bool charge_memory(std::size_t bytes) noexcept {
    return memory_->charge(bytes) || fail(DecodeErrorKind::ReplyMemoryLimit);
  }
  // Room for one more element of `v`, its blocks charged to the reply's budget.
  template <class T>
  bool make_room(std::vector<T>& v) {
    return mem::reserve_one_more(v, *memory_) || fail(DecodeErrorKind::ReplyMemoryLimit);
  }

  // Reads the value of an unknown field whose tag was just read. With a
  // store the field is counted against the budget and kept; without one it
  // is skipped uncounted (fields of a map entry). `depth` is the nesting left
  // to the message that holds the field.
  bool read_unknown(std::uint32_t number, WireType wire, std::uint32_t depth,
                    UnknownFields* store);

  // Narrows reads to a nested message of `n` bytes; returns the outer end.
  const std::uint8_t* enter(std::uint64_t n) noexcept {
    const std::uint8_t* outer = end_;
    end_ = p_ + n;
    return outer;
  }
  void leave(const std::uint8_t* outer) noexcept { end_ = outer; }

 private:
  bool read_varint_slow(std::uint64_t& out) noexcept;
  bool read_group(std::uint32_t number, std::uint32_t depth, UnknownFields* group, bool keep);

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::uint64_t unknown_budget_;
  std::uint64_t memory_budget_;
  mem::Budget own_memory_;
  mem::Budget* memory_;
  DecodeRules rules_;
  DecodeError error_;
};

}  // namespace qb::pb
