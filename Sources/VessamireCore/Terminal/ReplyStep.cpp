/*
 * Turns reply steps into the characters to type. Text is filtered scalar by scalar in typableText,
 * which both typable and characters call, while keys are spelled out one by one by a visitor.
 * Because characters filters for itself, a text step that never went through typable still yields
 * no control characters.
 */
#include "Terminal/ReplyStep.h"

#include "Foundation/Text.h"

namespace vessamire {

namespace {

struct KeyCharacters {
  std::string& out;
  void operator()(const TerminalKey::Digit& digit) const { out += std::to_string(digit.number); }
  void operator()(const TerminalKey::Enter&) const { out += '\r'; }
  void operator()(const TerminalKey::Escape&) const { out += '\x1b'; }
};

}  // namespace

std::string typableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const char32_t scalar = text::decodeScalar(text, at);
    // Tested before the control range below, which would otherwise drop tab, LF and CR and join
    // the words around them. A CR LF pair gives two spaces.
    if (scalar == 0x2028 || scalar == 0x2029 || scalar == U'\t' || scalar == U'\n' || scalar == U'\r') {
      out += ' ';
    } else if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) {
      continue;
    } else {
      text::appendScalar(out, scalar);
    }
  }
  return out;
}

namespace {

bool replyStepIsSpaceOrTab(char32_t scalar) { return text::isWhiteSpaceOrNewline(scalar) && !text::isNewline(scalar); }

}  // namespace

std::string_view trimmedSpacesAndTabs(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    if (!replyStepIsSpaceOrTab(text::decodeScalar(text, next))) break;
    begin = next;
  }
  size_t end = begin;
  // One forward pass finds the end, which moves past each scalar that isn't blank: for "a b " it
  // becomes 1, then 3, and the last space leaves it there. All-blank text never enters the loop
  // and gives an empty view.
  for (size_t at = begin; at < text.size();) {
    if (!replyStepIsSpaceOrTab(text::decodeScalar(text, at))) end = at;
  }
  return text.substr(begin, end - begin);
}

ReplyStep ReplyStep::typable() const {
  if (const auto* step = std::get_if<Text>(&value)) return ReplyStep::text(typableText(step->text));
  return *this;
}

std::string characters(const ReplyStep& step) {
  if (const auto* text = std::get_if<ReplyStep::Text>(&step.value)) return typableText(text->text);
  std::string out;
  for (const TerminalKey& key : std::get<ReplyStep::Keys>(step.value).keys) std::visit(KeyCharacters{out}, key.value);
  return out;
}

}  // namespace vessamire
