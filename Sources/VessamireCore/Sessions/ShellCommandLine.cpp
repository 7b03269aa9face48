/*
 * Walks the line once, character by character, and builds words and commands as it goes. Text
 * gathers in word_, finished words in words_, and finished commands either in commands_ or with
 * the visitor. Each read function is entered with index_ on the character that selected it and
 * leaves index_ on the first one it did not consume. Here-documents are queued where their
 * operator stands, and their bodies are skipped once the line's newline is reached.
 */
#include "Sessions/ShellCommandLine.h"

#include <algorithm>

#include "Foundation/Text.h"

namespace vessamire {

namespace {

bool shellCommandLineIsBlank(std::string_view c) { return c == " " || c == "\t"; }

bool endsHeredocDelimiter(std::string_view c) {
  return text::isWhiteSpaceCharacter(c) || c == ";" || c == "&" || c == "|" || c == "(" || c == ")" ||
         c == "<" || c == ">";
}

}  // namespace

// boundaries_ holds the byte offset where each character starts, and stays empty when offsets and
// character indexes are the same.
ShellCommandLine::Scanner::Scanner(std::string_view line) : line_(text::repairUTF8(line)) {
  // Plain ASCII is one character per byte, except a CR LF pair.
  const bool bytesAreCharacters =
      std::none_of(line_.begin(), line_.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
      line_.find("\r\n") == std::string::npos;
  if (bytesAreCharacters) return;
  boundaries_.reserve(line_.size() / 2 + 2);
  text::forEachCharacter(line_, [&](std::string_view c) {
    boundaries_.push_back(static_cast<size_t>(c.data() - line_.data()));
    return true;
  });
  // The closing offset gives the last character an end. For a two-byte character followed by ";"
  // the offsets are 0, 2 and 3.
  boundaries_.push_back(line_.size());
}

// The index must be below characterCount(), since the end is read from the following boundary.
std::string_view ShellCommandLine::Scanner::character(size_t index) const {
  if (boundaries_.empty()) return std::string_view(line_).substr(index, 1);
  return std::string_view(line_).substr(boundaries_[index], boundaries_[index + 1] - boundaries_[index]);
}

bool ShellCommandLine::Scanner::nextIs(std::string_view c) const {
  return index_ + 1 < characterCount() && character(index_ + 1) == c;
}

void ShellCommandLine::Scanner::endWord() {
  // inWord_ decides, not the text, so that '' still yields an empty word.
  if (inWord_) words_.push_back(std::move(word_));
  word_.clear();
  inWord_ = false;
}

void ShellCommandLine::Scanner::endCommand() {
  endWord();
  // Separators in a row and blank lines produce no empty commands.
  if (!words_.empty()) {
    if (visit_) {
      (*visit_)(words_);
    } else {
      commands_.push_back(std::move(words_));
    }
  }
  // Needed on both paths: the visitor leaves the words in place, and a moved-from vector has no
  // guaranteed content.
  words_.clear();
}

void ShellCommandLine::Scanner::append(std::string_view character) {
  word_ += character;
  inWord_ = true;
}

std::vector<ShellCommandLine::Command> ShellCommandLine::Scanner::run() {
  visit_ = nullptr;
  scan();
  return std::move(commands_);
}

// The visitor sees the scanner's own word list, which is cleared right after the call, so it must
// copy what it wants to keep. Nothing is collected in commands_.
void ShellCommandLine::Scanner::forEachCommand(const std::function<void(const Command&)>& visit) {
  visit_ = &visit;
  scan();
  visit_ = nullptr;
}

void ShellCommandLine::Scanner::scan() {
  index_ = 0;
  commands_.clear();
  words_.clear();
  word_.clear();
  inWord_ = false;
  pendingHeredocs_.clear();
  while (!atEnd()) {
    const std::string_view c = current();
    if (c == "\\") {
      readBackslash();
    } else if (c == "'") {
      readSingleQuoted();
    } else if (c == "\"") {
      // Quotes do not end a word, so a"b c"d becomes the single word ab cd.
      readDoubleQuoted();
    } else if (c == "#" && !inWord_) {
      // Only at the start of a word: a#b is an ordinary word.
      skipComment();
    } else if (text::isNewlineCharacter(c)) {
      endCommand();
      ++index_;
      // Bodies start on the line after the operator, so the newline must be consumed first.
      skipHeredocBodies();
    } else if (shellCommandLineIsBlank(c)) {
      endWord();
      ++index_;
    } else if (c == ";" || c == "(" || c == ")" || c == "`") {
      endCommand();
      ++index_;
    } else if (c == "&") {
      if (nextIs(">")) {
        // "&>" redirects; the ">" is read as a redirection next.
        append(c);
        ++index_;
      } else {
        endCommand();
        // Looks ahead while index_ is still on the first "&", so that "&&" is taken as one
        // separator.
        index_ += nextIs("&") ? 2 : 1;
      }
    } else if (c == "|") {
      endCommand();
      index_ += (nextIs("|") || nextIs("&")) ? 2 : 1;
    } else if (c == ">") {
      readRedirection();
    } else if (c == "<") {
      if (nextIs("<")) {
        readHeredocOperator();
      } else {
        readRedirection();
      }
    } else {
      append(c);
      ++index_;
    }
  }
  // The last command usually has no separator after it.
  endCommand();
}

void ShellCommandLine::Scanner::readBackslash() {
  if (index_ + 1 < characterCount() && text::isNewlineCharacter(character(index_ + 1))) {
    index_ += 2;  // line continuation
    return;
  }
  // The escaped character is taken literally, so \; does not end the command. A backslash at the
  // very end adds nothing to the word, and the step of two is cut back to the end of the line.
  inWord_ = true;
  if (index_ + 1 < characterCount()) word_ += character(index_ + 1);
  index_ += 2;
  if (index_ > characterCount()) index_ = characterCount();
}

// Nothing is special inside, not even a backslash. An unclosed quote runs to the end of the line.
void ShellCommandLine::Scanner::readSingleQuoted() {
  ++index_;
  inWord_ = true;
  while (!atEnd() && current() != "'") word_ += character(index_++);
  if (!atEnd()) ++index_;
}

void ShellCommandLine::Scanner::readDoubleQuoted() {
  ++index_;
  inWord_ = true;
  while (!atEnd() && current() != "\"") {
    const std::string_view c = current();
    if (c == "\\" && index_ + 1 < characterCount()) {
      const std::string_view escaped = character(index_ + 1);
      // Only these lose their backslash. Before any other character it stays, so "\d" keeps both
      // characters.
      if (escaped == "\"" || escaped == "\\" || escaped == "$" || escaped == "`") {
        word_ += escaped;
        index_ += 2;
        continue;
      }
      if (escaped == "\n") {
        index_ += 2;
        continue;
      }
    }
    word_ += c;
    ++index_;
  }
  if (!atEnd()) ++index_;
}

// Stops on the newline without consuming it, so that scan still ends the command and skips pending
// bodies there.
void ShellCommandLine::Scanner::skipComment() {
  while (!atEnd() && !text::isNewlineCharacter(current())) ++index_;
}

void ShellCommandLine::Scanner::readRedirection() {
  // The operator stays glued to the words around it when no blank separates them.
  append(current());
  ++index_;
  // Taking "&" and "|" here keeps them from ending the command: 2>&1 stays one word.
  while (!atEnd() && (current() == ">" || current() == "&" || current() == "|")) {
    append(current());
    ++index_;
  }
}

void ShellCommandLine::Scanner::readHeredocOperator() {
  index_ += 2;
  if (!atEnd() && current() == "<") {
    // A here-string: an ordinary word, no body follows.
    append("<<<");
    ++index_;
    return;
  }
  bool stripsTabs = false;
  if (!atEnd() && current() == "-") {
    stripsTabs = true;
    ++index_;
  }
  while (!atEnd() && shellCommandLineIsBlank(current())) ++index_;
  std::string delimiter;
  while (!atEnd() && !endsHeredocDelimiter(current())) {
    const std::string_view c = current();
    // Quoting is dropped because the closing line carries the bare delimiter: <<'EOF' is ended by
    // EOF.
    if (c != "'" && c != "\"" && c != "\\") delimiter += c;
    ++index_;
  }
  if (!delimiter.empty()) pendingHeredocs_.push_back(Heredoc{std::move(delimiter), stripsTabs});
}

std::string ShellCommandLine::Scanner::readLine() {
  std::string line;
  while (!atEnd() && !text::isNewlineCharacter(current())) line += character(index_++);
  if (!atEnd()) ++index_;
  return line;
}

// Bodies follow one another in the order of their operators. One whose delimiter never appears
// takes the rest of the input.
void ShellCommandLine::Scanner::skipHeredocBodies() {
  for (const Heredoc& heredoc : pendingHeredocs_) {
    while (!atEnd()) {
      std::string line = readLine();
      // A line of tabs alone gives npos, which the minimum turns into the full length, so the
      // whole line is erased.
      if (heredoc.stripsTabs) line.erase(0, std::min(line.find_first_not_of('\t'), line.size()));
      if (line == heredoc.delimiter) break;
    }
  }
  pendingHeredocs_.clear();
}

}  // namespace vessamire
