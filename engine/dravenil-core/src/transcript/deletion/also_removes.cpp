#include "dravenil-core/also_removes.h"

#include <algorithm>

namespace dravenil::core {

std::vector<TokenRef> also_removes(const Table& table, Frames start, Frames end,
                                   const PositionSet& excluded) {
    const auto& tokens = table.input->tokens;
    // Tokens are in ascending start order and none is longer than `longest`,
    // so only those starting in [start − longest, end) can overlap the span.
    const auto starting_at = [&](Frames frame) {
        return std::partition_point(tokens.begin(), tokens.end(),
                                    [&](const Token& t) { return t.start < frame; });
    };
    const auto first = starting_at(start.saturating_sub(table.longest));
    const auto last = starting_at(end);

    std::vector<TokenRef> out;
    for (auto it = first; it < last; ++it) {
        const Token& token = *it;
        const auto position = static_cast<std::size_t>(it - tokens.begin());
        if (!(start < token.end && token.start < end)) continue;
        if (!is_spoken(token.kind)) continue;
        if (excluded.contains(position) || table.cut_of(position)) continue;
        if (const TokenRef* ref = token.ref.as_token()) out.push_back(*ref);
    }
    return out;
}

}  // namespace dravenil::core
