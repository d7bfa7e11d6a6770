// Recognising a download message that is its chunk and nothing else.
#include "file-service-client/lone_chunk.hpp"

#include <tuple>

#include "file-service-proto/codec.hpp"
#include "platform/protowire/decoder.hpp"

namespace qb::fs {
namespace {

constexpr std::uint32_t kChunkNumber =
    std::get<0>(rec::Describe<DownloadFileResponse>::fields).opt.number;

}  // namespace

std::optional<std::string_view> lone_chunk_head(std::string_view head, std::uint64_t length) {
  // The decoder refuses messages this large; so must the shortcut.
  if (length >= pb::kMaxMessageLength) return std::nullopt;
  pb::Decoder in(head, kDecodeLimits, pb::kFileServiceRules);
  std::uint32_t number = 0;
  pb::WireType wire{};
  std::uint64_t size = 0;
  if (!in.read_tag(number, wire) || number != kChunkNumber ||
      wire != pb::WireType::LengthDelimited || !in.read_varint(size)) {
    return std::nullopt;
  }
  const std::size_t prefix = head.size() - in.remaining();
  if (size != length - prefix) return std::nullopt;
  return head.substr(prefix);
}

}  // namespace qb::fs
