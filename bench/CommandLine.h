#pragma once
// What the measuring programs' option parsers share: a whole word as a
// number, and the walk over argv (--help, the flag --busy, then options
// that each take a value).

#include <charconv>
#include <optional>
#include <string>

namespace ostrel::bench::CommandLine {

// The whole of `text` as a number; nothing else around it.
template <class Number> bool ParseNumber(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end;
}

// `text` as a number from `low` to `high` into `value`; false with
// `error` naming the option and the range otherwise.
template <class Number>
bool ParseBounded(const std::string& option, const std::string& text, Number& value, Number low, Number high,
                  std::string& error)
{
    if (ParseNumber(text, value) && value >= low && value <= high) {
        return true;
    }
    error = option + " takes a number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
}

// Options parsed from argv[1..]: --help or -h gives none with `error`
// empty; --busy sets `busy`, --full calls `options.Full()` and a program's
// option sets it in `options.programs` when the options have them; any
// other word takes the next one as its value
// through `parseValue(option, value, options, error)`, which returns false
// with `error` set when either is wrong.
template <class Options, class ParseValue>
std::optional<Options> Parse(int argc, char** argv, std::string& error, ParseValue parseValue)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            error.clear();
            return std::nullopt;
        }
        if (argument == "--busy") {
            options.busy = true;
            continue;
        }
        if constexpr (requires { options.Full(); }) {
            if (argument == "--full") {
                options.Full();
                continue;
            }
        }
        if (i + 1 >= argc) {
            error = "missing value after " + argument;
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if constexpr (requires { options.programs.Take(argument, value); }) {
            if (options.programs.Take(argument, value)) {
                continue;
            }
        }
        if (!parseValue(argument, value, options, error)) {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace ostrel::bench::CommandLine
