// Random text for generated transcripts (benchmarks): ids as agents write
// them and plain prose with the rare escape and non-ASCII word; and the
// generated file written through to the disk.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

namespace vessamire::testing {

// Writes a generated file and syncs it to the disk, so that no write-back
// runs while what reads it is measured. A failure ends the benchmark.
inline void writeThrough(const std::string& path, const std::string& bytes) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) std::abort();
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
  ::fdatasync(descriptor);
  ::close(descriptor);
}

// 24 random lower-case letters and digits: an id as transcripts carry them.
inline std::string randomToken(std::mt19937_64& random) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(24, 'x');
  for (auto& c : out) c = letters[random() % (sizeof letters - 1)];
  return out;
}

// Plain text of about `size` bytes, ready to sit inside a JSON string:
// words, punctuation, a rare escaped line break or quote, a rare
// non-ASCII word.
inline std::string plainText(std::mt19937_64& random, std::size_t size) {
  static const char* const words[] = {"the", "cache", "eviction", "loop", "returns", "value", "request", "served",
                                      "function", "parser", "test", "passes", "because", "we", "keep", "an",
                                      "index", "of", "lines", "read", "so", "far", "and", "then", "check",
                                      "whether", "it", "changed", "since", "last", "poll", "before", "after"};
  std::string out;
  out.reserve(size + 32);
  while (out.size() < size) {
    out += words[random() % std::size(words)];
    const auto roll = random() % 400;
    if (roll == 0) out += "\\n";
    else if (roll == 2) out += " café";
    else if (roll == 1) out += " \\\"quoted\\\"";
    else if (roll < 30) out += ", ";
    else if (roll < 50) out += ". ";
    else out += ' ';
  }
  return out;
}

}  // namespace vessamire::testing
