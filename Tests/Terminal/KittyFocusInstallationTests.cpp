/*
 * Runs a Kitty configuration installer against real files in temporary directories and checks both
 * what it returns and what is left on disk. Each installation is tied to one directory and one
 * file in it, and the credential is passed again to each call, so ownership is judged by comparing
 * the file with the text that credential would produce. A test therefore prepares first, then
 * changes the file, its mode or its type, and asks again. Failures are compared by their case,
 * through one shared helper.
 */
#include "Terminal/KittyFocusInstallation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "FileSystemFixtures.h"
#include "Platform/Files.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace kittyFocusInstallationTests {

using testing::TemporaryDirectory;
using Failure = KittyFocusInstallation::Failure;

// Sixty-four lowercase hexadecimal characters, the form the installer accepts. The invalid samples
// further down are made from this value.
const std::string credential = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string other = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";
// Built from the credential above, so it has to stay below it: globals in one source file are
// initialised from top to bottom.
const std::string expected =
    "allow_remote_control password\n"
    "remote_control_password \"" + credential + "\" focus-window\n"
    "listen_on unix:/tmp/kitty-lumbra-{kitty_pid}\n";

using testing::modeOf;
using testing::exists;

// The error is a variant, so a failure of another type gives a null pointer here and counts as a
// mismatch, just as a success does.
template <class Result>
bool failsWith(const Result& result, Failure failure) {
  if (result.hasValue()) return false;
  const auto* ours = std::get_if<Failure>(&result.error());
  return ours && *ours == failure;
}

TEST(KittyFocusInstallation, WritesThreeLinesWithModeSixHundredInANewDirectory) {
  TemporaryDirectory dir;
  KittyFocusInstallation kitty(dir / "config/kitty");
  EXPECT_EQ(kitty.file(), dir / "config/kitty/lumbra.conf");
  EXPECT_EQ(KittyFocusInstallation::include, "include lumbra.conf");
  // A missing file is an answer, not an error: the result must hold a value, and that value is
  // false.
  EXPECT_FALSE(*kitty.isPrepared(credential));
  ASSERT_TRUE(kitty.prepare(credential).hasValue());
  EXPECT_EQ(platform::readFile(kitty.file()), expected);
  // The three lines take 30, 104 and 45 bytes with their newlines, 179 together, so a stray space
  // or a missing last newline shows up here.
  EXPECT_EQ(expected.size(), 179u);
  EXPECT_EQ(modeOf(kitty.file()), 0600u);
  EXPECT_TRUE(*kitty.isPrepared(credential));
  EXPECT_FALSE(*kitty.isPrepared(other));

  // A second prepare only puts the mode back.
  ASSERT_EQ(::chmod(kitty.file().c_str(), 0644), 0);
  // The file already holds the right text, so this call must succeed rather than report a changed
  // file, and must narrow 0644 to 0600 again.
  ASSERT_TRUE(kitty.prepare(credential).hasValue());
  EXPECT_EQ(modeOf(kitty.file()), 0600u);
  EXPECT_EQ(platform::readFile(kitty.file()), expected);
}

TEST(KittyFocusInstallation, RefusesAnInvalidCredentialBeforeTouchingAnything) {
  TemporaryDirectory dir;
  KittyFocusInstallation kitty(dir / "kitty");
  // Position 10 holds a lowercase a, so only the case changes and the value would still be valid
  // hexadecimal for a lenient parser.
  std::string upper = credential;
  upper[10] = 'A';
  // Besides the uppercase letter, the samples cover 63 characters, 65 characters, and the right
  // length with a letter outside hexadecimal.
  for (const std::string& bad : {upper, credential.substr(1), credential + "0", std::string(64, 'g'), std::string()}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(failsWith(kitty.prepare(bad), Failure::invalidCredential));
    EXPECT_TRUE(failsWith(kitty.isPrepared(bad), Failure::invalidCredential));
  }
  // The directory itself must be missing too, so the credential has to be checked before any
  // directory is made.
  EXPECT_FALSE(exists(dir / "kitty"));
  // Nothing to remove: success without looking at the credential.
  EXPECT_TRUE(kitty.remove(upper).hasValue());
  // Once a file exists, the same bad credential that was just accepted by remove must be refused,
  // and the file must survive.
  ASSERT_TRUE(kitty.prepare(credential).hasValue());
  EXPECT_TRUE(failsWith(kitty.remove(upper), Failure::invalidCredential));
  EXPECT_TRUE(exists(kitty.file()));
}

TEST(KittyFocusInstallation, NeverOverwritesNorDeletesAFileThatIsNotExactlyOurs) {
  TemporaryDirectory dir;
  KittyFocusInstallation kitty(dir.path());
  ASSERT_TRUE(kitty.prepare(credential).hasValue());
  // A valid credential that differs from the installed one makes the file foreign to this call:
  // neither prepare nor remove may replace or delete it.
  EXPECT_TRUE(failsWith(kitty.prepare(other), Failure::changedFile));
  EXPECT_TRUE(failsWith(kitty.remove(other), Failure::changedFile));
  EXPECT_EQ(platform::readFile(kitty.file()), expected);

  // Our text followed by one more setting is no longer ours, so a comparison of the beginning
  // alone would not be enough.
  dir.write("lumbra.conf", expected + "font_size 12\n");
  EXPECT_FALSE(*kitty.isPrepared(credential));
  EXPECT_TRUE(failsWith(kitty.prepare(credential), Failure::changedFile));
  EXPECT_TRUE(failsWith(kitty.remove(credential), Failure::changedFile));
  EXPECT_EQ(platform::readFile(kitty.file()), expected + "font_size 12\n");

  // With the exact text back in place remove works again, which shows that the decision rests on
  // the content found now and not on an earlier refusal.
  dir.write("lumbra.conf", expected);
  EXPECT_TRUE(kitty.remove(credential).hasValue());
  EXPECT_FALSE(exists(kitty.file()));
}

TEST(KittyFocusInstallation, ALinkOrADirectoryInItsPlaceIsNeverOurs) {
  TemporaryDirectory dir;
  // The target holds exactly the expected text, so reading through the link would match. The
  // refusal must come from the link itself.
  const std::string target = dir.write("real.conf", expected);
  KittyFocusInstallation linked(dir / "linked");
  ASSERT_TRUE(platform::createDirectories(linked.directory()).hasValue());
  ASSERT_EQ(::symlink(target.c_str(), linked.file().c_str()), 0);
  EXPECT_FALSE(*linked.isPrepared(credential));
  EXPECT_TRUE(failsWith(linked.prepare(credential), Failure::changedFile));
  EXPECT_TRUE(failsWith(linked.remove(credential), Failure::changedFile));
  EXPECT_TRUE(exists(linked.file()));

  // Nothing can be read through this link, so remove finds nothing to do and succeeds, while
  // prepare fails to create the file instead of reporting a changed one.
  KittyFocusInstallation dangling(dir / "dangling");
  ASSERT_TRUE(platform::createDirectories(dangling.directory()).hasValue());
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), dangling.file().c_str()), 0);
  EXPECT_FALSE(*dangling.isPrepared(credential));
  EXPECT_TRUE(failsWith(dangling.prepare(credential), Failure::couldNotCreate));
  EXPECT_TRUE(dangling.remove(credential).hasValue());
  // The link has no target, so this check must see the link itself. The next one shows that
  // prepare did not create a file through it.
  EXPECT_TRUE(exists(dangling.file()));
  EXPECT_FALSE(exists(dir / "nowhere"));

  KittyFocusInstallation folder(dir / "folder");
  // Creates a directory at the path of the configuration file itself.
  ASSERT_TRUE(platform::createDirectories(folder.file()).hasValue());
  EXPECT_FALSE(*folder.isPrepared(credential));
  EXPECT_TRUE(failsWith(folder.prepare(credential), Failure::changedFile));
  EXPECT_TRUE(failsWith(folder.remove(credential), Failure::changedFile));
}

TEST(KittyFocusInstallation, DescribesItsFailuresForTheUser) {
  EXPECT_EQ(errorDescription(Failure::invalidCredential),
            "The Kitty credential is invalid. Generate a new credential in Lumbra.");
  EXPECT_EQ(errorDescription(Failure::changedFile),
            "lumbra.conf contains other settings. Keep that file and choose a separate Kitty configuration directory.");
  EXPECT_EQ(errorDescription(Failure::couldNotCreate),
            "Could not create lumbra.conf. Check the Kitty configuration directory's permissions.");
}

}  // namespace kittyFocusInstallationTests
}  // namespace
}  // namespace vessamire
