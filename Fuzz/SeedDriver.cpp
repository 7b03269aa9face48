// The entry point of a fuzz target built without libFuzzer's engine, as the
// test build links it: every file named on the command line, and every file
// below every folder named there, is handed once to LLVMFuzzerTestOneInput,
// in the same way libFuzzer hands over its seeds: the empty input first, then
// each file whole, in a buffer of exactly its size (so the sanitizers see a
// read past its end). A broken property aborts the program; otherwise it
// prints how many inputs ran and exits with status 0. No input found at all
// is a failure: the target's seeds were not where the test looked.
//
// Built with VESSAMIRE_FUZZ_SEED_TARGETS it holds several targets
// (SeedTargets.h), and its first argument names the one to run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#ifdef VESSAMIRE_FUZZ_SEED_TARGETS
#include <string_view>

#include "SeedTargets.h"
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional in a target, as with libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
#endif

namespace {

namespace fs = std::filesystem;

using TestOneInput = int (*)(const uint8_t* data, size_t size);

void runOne(TestOneInput testOneInput, const std::vector<char>& bytes) {
  const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  testOneInput(copy.get(), bytes.size());
}

bool readWhole(const fs::path& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The files a command-line argument names, sorted so every run goes the same way.
bool collect(const fs::path& argument, std::vector<fs::path>& files) {
  std::error_code error;
  if (fs::is_regular_file(argument, error)) {
    files.push_back(argument);
    return true;
  }
  if (!fs::is_directory(argument, error)) return false;
  std::vector<fs::path> found;
  for (fs::recursive_directory_iterator it(argument, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) found.push_back(it->path());
  }
  if (error) return false;
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef VESSAMIRE_FUZZ_SEED_TARGETS
  const FuzzSeedTarget* target = nullptr;
  for (const FuzzSeedTarget& candidate : fuzzSeedTargets()) {
    if (argc > 1 && std::string_view(argv[1]) == candidate.name) target = &candidate;
  }
  if (!target) {
    std::fprintf(stderr, "%s: the first argument names no fuzz target this program holds\n", argv[0]);
    return 1;
  }
  // The target sees its own name as the program's, as it would alone.
  argv[1] = argv[0];
  --argc;
  ++argv;
  const TestOneInput testOneInput = target->testOneInput;
  if (target->initialize) target->initialize(&argc, &argv);
#else
  const TestOneInput testOneInput = LLVMFuzzerTestOneInput;
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
#endif
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    if (!collect(argv[i], files)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
      return 1;
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s: no inputs to run\n", argv[0]);
    return 1;
  }
  runOne(testOneInput, {});
  std::vector<char> bytes;
  for (const fs::path& file : files) {
    if (!readWhole(file, bytes)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], file.c_str());
      return 1;
    }
    std::fprintf(stderr, "running %s (%zu bytes)\n", file.c_str(), bytes.size());
    runOne(testOneInput, bytes);
  }
  std::printf("%zu inputs, no failure\n", files.size() + 1);
  return 0;
}
