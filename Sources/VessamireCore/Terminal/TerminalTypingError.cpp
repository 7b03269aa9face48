/*
 * Turns a typing failure into text in two ways: hint builds the sentence a user sees for a given
 * app, and debugDescription builds the terse form with any script code. Both visit the same
 * variant with one handler per case and no catch-all, so a case added to the variant stops the
 * build until each has text for it.
 */
#include "Terminal/TerminalTypingError.h"

#include "Foundation/Overloaded.h"

namespace vessamire {

std::string hint(const TerminalTypingError& error, TerminalApp app) {
  // Built once as a string so the handlers can capture it by reference and join it with plain
  // literals; they run before this function returns, so the reference stays valid.
  const std::string name(terminalApp::displayName(app));
  using E = TerminalTypingError;
  // std::visit needs the same return type from every handler, which is why the fixed "Not sent" is
  // wrapped in std::string while the joined texts already are one.
  return std::visit(Overloaded{
                        [&](const E::Refused&) { return name + " refused"; },
                        [&](const E::Unavailable&) { return "Could not reach " + name; },
                        [&](const E::NotPermitted&) {
                          return "Allow Lumbra to control " + name +
                                 " in System Settings, Privacy & Security, Automation";
                        },
                        [&](const E::TabNotFound&) { return "Its " + name + " tab was not found"; },
                        [&](const E::AmbiguousTab&) { return "Several " + name + " tabs are in this folder"; },
                        [&](const E::NotInFront&) { return "Its " + name + " tab was not in front"; },
                        [&](const E::Unsupported&) { return std::string("Not sent"); },
                    },
                    error.value);
}

std::string debugDescription(const TerminalTypingError& error) {
  using E = TerminalTypingError;
  return std::visit(Overloaded{
                        [](const E::Refused& refused) {
                          // Tests whether a code is present, not its value: a code of 0 prints
                          // "refused(code: 0)", and only an absent one prints nil.
                          return refused.code ? "refused(code: " + std::to_string(*refused.code) + ")"
                                              : std::string("refused(code: nil)");
                        },
                        [](const E::Unavailable&) { return std::string("unavailable"); },
                        [](const E::NotPermitted&) { return std::string("notPermitted"); },
                        [](const E::TabNotFound&) { return std::string("tabNotFound"); },
                        [](const E::AmbiguousTab&) { return std::string("ambiguousTab"); },
                        [](const E::NotInFront&) { return std::string("notInFront"); },
                        [](const E::Unsupported&) { return std::string("unsupported"); },
                    },
                    error.value);
}

}  // namespace vessamire
