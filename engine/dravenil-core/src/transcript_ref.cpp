#include "dravenil-core/transcript_ref.h"

#include <variant>

namespace dravenil::core {
namespace {

std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t hash_value(const TokenRef& ref) {
    std::size_t h = ref.value.index();
    if (auto* e = ref.as_engine())
        return combine(combine(h, e->transcript_id.uuid().hash()), e->index);
    return combine(h, std::hash<std::uint64_t>{}(ref.as_inserted()->edit_id.value));
}

std::size_t hash_value(const ViewRef& ref) {
    std::size_t h = ref.value.index();
    if (auto* t = ref.as_token()) return combine(h, hash_value(*t));
    auto span = [&](Frames start, Frames end) {
        return combine(combine(h, std::hash<std::uint64_t>{}(start.value)),
                       std::hash<std::uint64_t>{}(end.value));
    };
    if (auto* p = ref.as_pause()) return span(p->start, p->end);
    auto* s = ref.as_sound();
    return span(s->start, s->end);
}

}  // namespace dravenil::core
