#include "dravenil-core/table.h"

#include <algorithm>

namespace dravenil::core {

bool is_kept_word(const PlanInput& input, const Token& token) {
    return is_spoken(token.kind) &&
           !input.cut_of_ref.contains(token.ref);
}

Table Table::make(const PlanInput& input) {
    Table table;
    table.input = &input;
    const auto& tokens = input.tokens;
    table.positions.reserve(tokens.size());
    table.track_of.reserve(tokens.size());
    for (std::size_t p = 0; p < tokens.size(); ++p) {
        const Token& token = tokens[p];
        table.positions.emplace(token.ref, p);
        std::optional<std::size_t> track;
        if (token.track) {
            const auto found = std::find(input.tracks.begin(), input.tracks.end(), *token.track);
            if (found != input.tracks.end())
                track = static_cast<std::size_t>(found - input.tracks.begin());
        }
        table.track_of.push_back(track);
        if (is_kept_word(input, token)) {
            table.words.push_back(p);
            table.word_ends.push_back({token.end, p});
        }
        table.longest = std::max(table.longest, token.end.saturating_sub(token.start));
    }
    std::sort(table.word_ends.begin(), table.word_ends.end());
    return table;
}

std::optional<std::size_t> Table::position(const ViewRef& ref) const {
    const auto found = positions.find(ref);
    if (found == positions.end()) return std::nullopt;
    return found->second;
}

std::optional<CutId> Table::cut_of(std::size_t position) const {
    const auto found = input->cut_of_ref.find(token(position).ref);
    if (found == input->cut_of_ref.end()) return std::nullopt;
    return found->second;
}

}  // namespace dravenil::core
