// Numbers to text and back, as the door writes and reads them.
#include "door/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace door {

namespace {

template <typename Int>
Int clamp_round(double value) {
    if (std::isnan(value)) return 0;
    double r = std::nearbyint(value);  // the default rounding: halves to even
    if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(r);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t round_half_even(double value) { return clamp_round<int32_t>(value); }

Cp437 num_text(int32_t value) {
    Cp437 text = num_bare(value);
    if (value >= 0) text.insert(text.begin(), ' ');
    return text;
}

Cp437 num_bare(int32_t value) { return std::to_string(value); }

double text_value(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // Sign, digits, one point and an exponent: the longest number there.
    size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) ++j;
            end = j;
        }
    }
    std::string_view number = text.substr(start, end - start);
    if (!number.empty() && number[0] == '+') number.remove_prefix(1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        bool negative = !number.empty() && number[0] == '-';
        bool tiny = number.find_first_of("eE") != std::string_view::npos && number.find("e-") != std::string_view::npos;
        if (tiny) return 0;
        return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    if (ec != std::errc()) return 0;
    return value;
}

int16_t text_number(std::string_view text) { return clamp_round<int16_t>(text_value(text)); }

int32_t text_number32(std::string_view text) { return clamp_round<int32_t>(text_value(text)); }

int32_t hex_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int d = is_digit(c)              ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) break;
        value = value * 16 + d;
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

Cp437 upper(std::string_view text) {
    Cp437 out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

}  // namespace door
