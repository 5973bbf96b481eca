// The tool's own reading of option values: whole numbers within their range, names from a list
// and durations, each refused in the tool's words ("--port: '70000' is out of range (1 to
// 65535)"), never in the parsing library's.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace Morvane::cli {

// A whole number: decimal, or hexadecimal after 0x, with '-' before a negative one.
std::optional<int64_t> parseWhole(std::string_view text);
// What is wrong with text as a whole number from min to max; empty when nothing is.
std::string wholeProblem(std::string_view text, int64_t min, int64_t max);

// A duration: milliseconds, or a number followed by ms or s ("100ms", "2s").
std::optional<std::chrono::milliseconds> parseDuration(std::string_view text);

// The number type an option stores into: the target itself, or what an optional target holds.
template <class Target>
struct WholeTarget {
  using Number = Target;
};
template <class Number_>
struct WholeTarget<std::optional<Number_>> {
  using Number = Number_;
};

// An option or positional (a name without dashes) taking a whole number from min to max, into a
// number or an optional number.
template <class Target>
CLI::Option* addWhole(CLI::App& command, const std::string& name, Target& target, int64_t min,
                      int64_t max, const std::string& help) {
  using Number = typename WholeTarget<Target>::Number;
  return command
      .add_option_function<std::string>(
          name,
          [&target](const std::string& text) {
            target = static_cast<Number>(parseWhole(text).value_or(0));
          },
          help)
      ->check(CLI::Validator([min, max](std::string& text) { return wholeProblem(text, min, max); },
                             "", "range"))
      ->type_name("N");
}

// The names of a choice joined for people: "a, b or c".
template <class Value>
std::string choiceList(const std::map<std::string, Value>& names) {
  std::string list;
  size_t left = names.size();
  for (const auto& [name, value] : names) {
    list += name;
    --left;
    list += left > 1 ? ", " : left == 1 ? " or " : "";
  }
  return list;
}

// An option taking one of the names (in either case); `what` names the kind ("protocol").
template <class Value, class Target>
CLI::Option* addChoice(CLI::App& command, const std::string& name,
                       const std::map<std::string, Value>& names, Target& target,
                       const std::string& what, const std::string& help) {
  auto find = [&names](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return names.find(text);
  };
  return command
      .add_option_function<std::string>(
          name, [&target, find](const std::string& text) { target = find(text)->second; }, help)
      ->check(CLI::Validator(
          [&names, find, what](std::string& text) {
            return find(text) != names.end()
                       ? std::string()
                       : "unknown " + what + " '" + text + "' (" + choiceList(names) + ")";
          },
          "", "choice"))
      ->type_name("NAME");
}

}  // namespace Morvane::cli
