// Splits a shell command line into simple commands, each a list of words,
// the way a reader looking for pushes needs it: quotes and escapes are
// resolved, comments and here-document bodies are skipped, and ";", "&&",
// "||", "|", "&", parentheses, grave accents and newlines end a command.
// It is not a shell: "$" is ordinary, so `echo $(git push)` yields the
// commands [echo, $] and [git, push]. Works on user-perceived characters;
// total for any bytes (invalid UTF-8 is read as U+FFFD).
//
//   ShellCommandLine::Scanner scanner("cd repo && git push");
//   scanner.run();  // {{"cd", "repo"}, {"git", "push"}}
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vessamire {

struct ShellCommandLine {
  using Command = std::vector<std::string>;

  // A here-document announced by "<<" (or "<<-", which strips leading tabs).
  struct Heredoc {
    std::string delimiter;
    bool stripsTabs = false;
    bool operator==(const Heredoc&) const = default;
  };

  class Scanner {
   public:
    explicit Scanner(std::string_view line);
    // The characters are views into the scanner's own copy of the line.
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Scans the whole line from the start and returns the simple commands.
    std::vector<Command> run();

   private:
    bool atEnd() const { return index_ >= characters_.size(); }
    std::string_view current() const { return characters_[index_]; }
    bool nextIs(std::string_view character) const;

    void endWord();
    void endCommand();
    void append(std::string_view character);

    void readBackslash();
    void readSingleQuoted();
    void readDoubleQuoted();
    void skipComment();
    void readRedirection();
    void readHeredocOperator();
    void skipHeredocBodies();
    std::string readLine();

    std::string line_;  // the line, repaired to valid UTF-8; characters_ view into it
    std::vector<std::string_view> characters_;
    size_t index_ = 0;
    std::vector<Command> commands_;
    Command words_;
    std::string word_;
    bool inWord_ = false;
    std::vector<Heredoc> pendingHeredocs_;
  };
};

}  // namespace vessamire
