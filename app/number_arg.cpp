// Strict reading of command-line numbers.
#include "app/number_arg.h"

#include <charconv>

namespace furrow {

// Turns one command-line word into a number in two passes: a scan first settles the allowed shape,
// so from_chars then sees only digits with at most one inner point.
std::optional<double> parseDecimalArg(std::string_view text, double max) {
    // Digits, then optionally a point and more digits.
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t at = 0;
    while (at < text.size() && isDigit(text[at])) ++at;
    if (at == 0) return std::nullopt;
    if (at < text.size()) {
        if (text[at] != '.' || at + 1 == text.size()) return std::nullopt;
        for (++at; at < text.size(); ++at)
            if (!isDigit(text[at])) return std::nullopt;
    }
    double value = 0.0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // With a max of 10, "10" passes and "10.01" gives nothing; both ends count as inside.
    if (!(value >= 0.0) || value > max) return std::nullopt;
    return value;
}

}  // namespace furrow
