#include "dravenil-core/ids.h"

#include "dravenil-core/content_hash.h"

#include <array>

#include <fmt/core.h>

namespace dravenil::core {
namespace {

// Fixed namespaces of the derived identifiers. Changing one changes every
// derived id of every project, so they never change.
constexpr Uuid track_from_content_namespace(Uuid::Bytes{0x57, 0xe7, 0x9c, 0xd9, 0x01, 0x26, 0x48, 0x58, 0x94, 0x39,
                                                        0xd0, 0x9d, 0xe6, 0xd8, 0x9d, 0x5f});
constexpr Uuid track_from_recording_namespace(Uuid::Bytes{0xc1, 0xa7, 0x4d, 0xba, 0x0d, 0x10, 0x50, 0x4f, 0x8a, 0x23,
                                                          0x13, 0x63, 0x42, 0x7f, 0xb3, 0xb4});
constexpr Uuid edit_row_request_namespace(Uuid::Bytes{0x6a, 0xb6, 0x38, 0xd0, 0x07, 0x1a, 0x4a, 0x8e, 0x9b, 0xdd, 0xd1,
                                                      0x81, 0x9a, 0x15, 0xc9, 0x5e});

// The 16 bytes of `uuid` followed by `number`, most significant byte first.
std::array<std::uint8_t, 20> uuid_and_number(const Uuid& uuid, std::uint32_t number) {
  std::array<std::uint8_t, 20> name{};
  for (std::size_t i = 0; i < 16; ++i) name[i] = uuid.bytes()[i];
  for (std::size_t i = 0; i < 4; ++i) name[16 + i] = static_cast<std::uint8_t>(number >> (24 - 8 * i));
  return name;
}

}  // namespace

TrackId TrackId::from_content_hash(const ContentHash& hash) {
  return TrackId(Uuid::name_based(track_from_content_namespace, hash.bytes()));
}

TrackId TrackId::from_recording(const RecordingId& recording, std::uint32_t index) {
  return TrackId(Uuid::name_based(track_from_recording_namespace, uuid_and_number(recording.uuid(), index)));
}

RequestId edit_row_request_id(const Uuid& batch, std::uint32_t position) {
  return RequestId(Uuid::name_based(edit_row_request_namespace, uuid_and_number(batch, position)));
}

std::string EditId::to_string() const { return fmt::format("edit {}", value); }

}  // namespace dravenil::core

namespace dravenil::core {

void to_json(json::Value& out, const EditId& id) { json::write(out, id.value); }

json::Result<EditId> from_json(const json::Node& node, std::type_identity<EditId>) {
  return json::read_wrapped<EditId, std::uint64_t>(node);
}

void to_json(json::Value& out, const Revision& revision) { json::write(out, revision.value); }

json::Result<Revision> from_json(const json::Node& node, std::type_identity<Revision>) {
  return json::read_wrapped<Revision, std::uint64_t>(node);
}

}  // namespace dravenil::core
