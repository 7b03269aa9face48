#include "Sessions/ShellCommandLine.h"

#include <algorithm>

#include "Foundation/Text.h"

namespace vessamire {

namespace {

bool isBlank(std::string_view c) { return c == " " || c == "\t"; }

bool endsHeredocDelimiter(std::string_view c) {
  return text::isWhiteSpaceCharacter(c) || c == ";" || c == "&" || c == "|" || c == "(" || c == ")" ||
         c == "<" || c == ">";
}

}  // namespace

ShellCommandLine::Scanner::Scanner(std::string_view line) : line_(text::repairUTF8(line)) {
  characters_ = text::characters(line_);
}

bool ShellCommandLine::Scanner::nextIs(std::string_view character) const {
  return index_ + 1 < characters_.size() && characters_[index_ + 1] == character;
}

void ShellCommandLine::Scanner::endWord() {
  if (inWord_) words_.push_back(std::move(word_));
  word_.clear();
  inWord_ = false;
}

void ShellCommandLine::Scanner::endCommand() {
  endWord();
  if (!words_.empty()) commands_.push_back(std::move(words_));
  words_.clear();
}

void ShellCommandLine::Scanner::append(std::string_view character) {
  word_ += character;
  inWord_ = true;
}

std::vector<ShellCommandLine::Command> ShellCommandLine::Scanner::run() {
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
      readDoubleQuoted();
    } else if (c == "#" && !inWord_) {
      skipComment();
    } else if (text::isNewlineCharacter(c)) {
      endCommand();
      ++index_;
      skipHeredocBodies();
    } else if (isBlank(c)) {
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
  endCommand();
  return std::move(commands_);
}

void ShellCommandLine::Scanner::readBackslash() {
  if (index_ + 1 < characters_.size() && text::isNewlineCharacter(characters_[index_ + 1])) {
    index_ += 2;  // line continuation
    return;
  }
  inWord_ = true;
  if (index_ + 1 < characters_.size()) word_ += characters_[index_ + 1];
  index_ += 2;
  if (index_ > characters_.size()) index_ = characters_.size();
}

void ShellCommandLine::Scanner::readSingleQuoted() {
  ++index_;
  inWord_ = true;
  while (!atEnd() && current() != "'") word_ += characters_[index_++];
  if (!atEnd()) ++index_;
}

void ShellCommandLine::Scanner::readDoubleQuoted() {
  ++index_;
  inWord_ = true;
  while (!atEnd() && current() != "\"") {
    const std::string_view c = current();
    if (c == "\\" && index_ + 1 < characters_.size()) {
      const std::string_view escaped = characters_[index_ + 1];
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

void ShellCommandLine::Scanner::skipComment() {
  while (!atEnd() && !text::isNewlineCharacter(current())) ++index_;
}

void ShellCommandLine::Scanner::readRedirection() {
  // The operator stays glued to the words around it when no blank separates them.
  append(current());
  ++index_;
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
  while (!atEnd() && isBlank(current())) ++index_;
  std::string delimiter;
  while (!atEnd() && !endsHeredocDelimiter(current())) {
    const std::string_view c = current();
    if (c != "'" && c != "\"" && c != "\\") delimiter += c;
    ++index_;
  }
  if (!delimiter.empty()) pendingHeredocs_.push_back(Heredoc{std::move(delimiter), stripsTabs});
}

std::string ShellCommandLine::Scanner::readLine() {
  std::string line;
  while (!atEnd() && !text::isNewlineCharacter(current())) line += characters_[index_++];
  if (!atEnd()) ++index_;
  return line;
}

void ShellCommandLine::Scanner::skipHeredocBodies() {
  for (const Heredoc& heredoc : pendingHeredocs_) {
    while (!atEnd()) {
      std::string line = readLine();
      if (heredoc.stripsTabs) line.erase(0, std::min(line.find_first_not_of('\t'), line.size()));
      if (line == heredoc.delimiter) break;
    }
  }
  pendingHeredocs_.clear();
}

}  // namespace vessamire
