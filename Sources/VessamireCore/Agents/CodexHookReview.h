// The marks that Codex's own hook review (/hooks) leaves in its
// "config.toml": one table per reviewed hook command,
//
//   [hooks.state."/home/u/.codex/hooks.json:session_start:0:0"]
//   trusted_hash = "sha256:…"
//   enabled = false            # only when the user turned the hook off
//
// keyed by the hooks file, the event's label, the entry's index in the
// event's array and the hook's index in the entry. Codex runs a hook of a
// user's hooks file only when its mark trusts the hook as it stands and
// does not turn it off; any other hook is skipped without a word. This
// type only reads the marks: trust is the user's answer in Codex, never
// something this system writes.
//
// The file is outside input. Text that is not TOML (a syntax error,
// invalid UTF-8, a repeated table), a file that is missing, unreadable or
// larger than `Limits::standard.fileBytes`, and marks of another shape
// (a `trusted_hash` that is not a string, an `enabled` that is not a
// boolean) all read as no mark: as nothing Codex trusts.
//
//   const auto review = CodexHookReview::read("/home/u/.codex/config.toml");
//   if (review.isReviewed(CodexHookReview::key(hooksFile, "Stop", 0, 0))) ...
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vessamire {

class CodexHookReview {
 public:
  struct Limits {
    std::size_t fileBytes = 0;
    static const Limits standard;
  };

  // One hook's mark as the file holds it.
  struct Mark {
    std::optional<std::string> trustedHash;
    std::optional<bool> enabled;
    bool operator==(const Mark&) const = default;
  };

  // The marks of a "config.toml" text (see above for text that is not TOML).
  static CodexHookReview parse(std::string_view text);
  // The marks of the file at `path`, links followed.
  static CodexHookReview read(const std::string& path, const Limits& limits = Limits::standard);

  // The key Codex gives a hook: "<hooks file>:<event label>:<entry>:<hook>".
  static std::string key(std::string_view hooksFile, std::string_view event, std::size_t entry, std::size_t hook);
  // An event name as Codex's keys write it: "SessionStart" -> "session_start",
  // "Stop" -> "stop" (a "_" before every upper-case ASCII letter but a first
  // one, then lower case).
  static std::string eventLabel(std::string_view event);

  // Whether the hook at `key` carries a trust mark (a non-empty
  // `trusted_hash`) and is not turned off. Whether the mark still matches
  // the hook's content is Codex's to judge from a hash whose input it does
  // not publish; callers judge staleness by other means.
  bool isReviewed(const std::string& key) const;

  const std::map<std::string, Mark>& marks() const { return marks_; }

 private:
  std::map<std::string, Mark> marks_;
};

}  // namespace vessamire
