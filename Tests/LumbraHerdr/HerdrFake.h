// Shared pieces of the lumbra-herdr tests: where the built program is, the
// environment it runs in, and a fake `herdr` program written for each test.
// The fake records each call's arguments, its HERDR_SOCKET_PATH, its
// standard input, the folder its output goes to and the modes of it and its files;
// then answers from fixture files beside it: for "api …" the files
// snapshot.out, snapshot.err and snapshot.status, for anything else
// focus.out, focus.err and focus.status (absent files: no output, status
// 0). A file <name>.signal makes it end itself with that signal after
// answering.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TemporaryDirectory.h"

namespace vessamire::testing {

inline std::string herdrProgram() {
  const char* build = std::getenv("VESSAMIRE_BUILD_DIR");
  return std::string(build && *build ? build : ".") + "/lumbra-herdr";
}

inline std::string fileContents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Perl, not sh: one process where the shell's notes took a dozen, so that
// on a machine whose every core is busy it still answers well within
// lumbra-herdr's own five seconds.
inline const std::string fakeHerdrScript = R"PL(#!/usr/bin/perl
use strict;
use warnings;
$| = 1;
my ($here) = $0 =~ m{^(.*)/[^/]*$};
sub note {
  my ($name, $line) = @_;
  open(my $file, '>>', "$here/$name") or die "$name: $!";
  print $file "$line\n";
  close($file);
}
sub contents {
  open(my $file, '<', $_[0]) or return undef;
  local $/;
  return scalar <$file>;
}
sub mode { my @status = stat($_[0]); return @status ? sprintf('%o', $status[2] & 07777) : ''; }
sub base { my ($path) = @_; $path =~ s{^.*/}{}; return $path; }
sub folder { my ($path) = @_; $path =~ s{/[^/]*$}{}; return $path; }
note('calls', join(' ', @ARGV));
note('sockets', $ENV{HERDR_SOCKET_PATH} // '');
note('marks', $ENV{LUMBRA_TEST_MARK} // '');
my ($in, $out, $err) = map { readlink("/proc/$$/fd/$_") // '' } 0 .. 2;
note('inputs', $in) if $in ne '';
note('captures', join(' ', base($out), base($err), mode(folder($out)), mode($out), mode($err)));
note('folders', folder($out));
my $name = @ARGV && $ARGV[0] eq 'api' ? 'snapshot' : 'focus';
my $text;
print STDERR $text if defined($text = contents("$here/$name.err"));
print STDOUT $text if defined($text = contents("$here/$name.out"));
if (defined($text = contents("$here/$name.signal"))) { chomp $text; kill $text, $$; }
if (defined($text = contents("$here/$name.status"))) { chomp $text; exit $text; }
exit 0;
)PL";

class HerdrFake {
 public:
  // The fake in its own folder of `directory`.
  explicit HerdrFake(const TemporaryDirectory& directory, const std::string& folder = "fake",
                     const std::string& script = fakeHerdrScript)
      : folder_(directory / folder) {
    path_ = directory.write(folder + "/herdr", script);
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }

  const std::string& path() const { return path_; }
  // Writes a fixture file beside the fake, e.g. answer("snapshot.out", …).
  void answer(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
  }
  std::vector<std::string> lines(const std::string& name) const {
    std::vector<std::string> lines;
    std::istringstream text(fileContents(folder_ + "/" + name));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> calls() const { return lines("calls"); }

 private:
  std::string folder_;
  std::string path_;
};

// A clean environment for the program: PATH, TMPDIR (where its scratch
// folders go) and the sanitizer settings, nothing of Herdr's own.
inline std::map<std::string, std::string> herdrEnvironment(const std::string& temporaryFolder) {
  std::map<std::string, std::string> environment{{"TMPDIR", temporaryFolder}};
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

inline const std::string herdrUsageText =
    "Usage: lumbra-herdr <resolve|focus> --socket PATH [--pane-id ID | --session-id ID]\n"
    "                    [--terminal-id ID] [--agent claude|codex] [--herdr-bin PATH]\n"
    "\n"
    "Resolve an agent's Herdr pane or focus it across attached clients.\n"
    "Socket and pane default to HERDR_SOCKET_PATH and HERDR_PANE_ID.\n"
    "An explicit session ID resolves by native session unless --pane-id is supplied.\n"
    "Success is JSON on stdout; errors are JSON on stderr with exit status 1.\n";

// The error line the program writes for a code and message.
inline std::string failureLine(const std::string& code, const std::string& message) {
  return R"({"error":{"code":")" + code + R"(","message":")" + message + R"("},"schema_version":1})" + "\n";
}

// A snapshot reply with these panes (each a JSON object text).
inline std::string snapshotReply(const std::vector<std::string>& panes) {
  std::string text = R"({"id":"req-1","result":{"type":"session_snapshot","snapshot":{"workspaces":[],"panes":[)";
  for (size_t i = 0; i < panes.size(); ++i) text += (i ? "," : "") + panes[i];
  return text + "]}}}";
}

inline std::string pane(const std::string& paneID, const std::string& terminalID) {
  return R"({"pane_id":")" + paneID + R"(","terminal_id":")" + terminalID + R"(","focused":false})";
}

inline std::string agentPane(const std::string& paneID, const std::string& terminalID, const std::string& agent,
                             const std::string& session) {
  return R"({"pane_id":")" + paneID + R"(","terminal_id":")" + terminalID + R"(","agent_session":{"agent":")" +
         agent + R"(","value":")" + session + R"("}})";
}

inline std::string focusReply(const std::string& paneID, const std::string& terminalID) {
  return R"({"id":"req-2","result":{"type":"pane_focused","pane":)" + pane(paneID, terminalID) + "}}";
}

}  // namespace vessamire::testing
