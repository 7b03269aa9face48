// The one error of every multiplexer operation. `failed` carries the exit
// status of a command that ran and refused, with the machine-readable code
// the driver read from its output; the other cases carry nothing. Two
// errors are equal when their cases and payloads are.
//
//   if (error == MultiplexerError::unsafeIdentifier()) ...
//   if (auto* failed = std::get_if<MultiplexerError::Failed>(&error.value)) use(failed->status);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vessamire {

struct MultiplexerError {
  // The command ran to its end with a non-zero exit status.
  struct Failed {
    int32_t status = 0;
    std::optional<std::string> code;
    bool operator==(const Failed&) const = default;
  };
  // The command was not run to its end (did not start, or timed out).
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };
  // The command's output is not in the expected form.
  struct Unreadable {
    bool operator==(const Unreadable&) const = default;
  };
  // A pane identifier failed the identifier guard; nothing was run.
  struct UnsafeIdentifier {
    bool operator==(const UnsafeIdentifier&) const = default;
  };
  // A key that a route cannot press.
  struct UnsupportedKey {
    bool operator==(const UnsupportedKey&) const = default;
  };
  // A text the multiplexer's command line would read as an option (it
  // begins with "-") where that command line has no end-of-options
  // marker; nothing was run.
  struct UnsafeText {
    bool operator==(const UnsafeText&) const = default;
  };
  using Case = std::variant<Failed, Unavailable, Unreadable, UnsafeIdentifier, UnsupportedKey, UnsafeText>;

  Case value;

  static MultiplexerError failed(int32_t status, std::optional<std::string> code = std::nullopt);
  static MultiplexerError unavailable() { return {Unavailable{}}; }
  static MultiplexerError unreadable() { return {Unreadable{}}; }
  static MultiplexerError unsafeIdentifier() { return {UnsafeIdentifier{}}; }
  static MultiplexerError unsupportedKey() { return {UnsupportedKey{}}; }
  static MultiplexerError unsafeText() { return {UnsafeText{}}; }

  bool operator==(const MultiplexerError&) const = default;
};

// For logs and test failures: "failed(status: 3, code: nil)",
// "failed(status: 1, code: \"pane_not_found\")", "unavailable", ...
std::string debugDescription(const MultiplexerError& error);

}  // namespace vessamire
