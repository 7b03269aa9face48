// Random text for generated transcripts (benchmarks): ids as agents write
// them and plain prose with the rare escape and non-ASCII word.
#pragma once

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

namespace vessamire::testing {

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
