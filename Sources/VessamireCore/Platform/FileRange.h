// Reading a regular file at byte offsets into a reusable buffer: how the
// tailer reads the bytes appended since its last look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace vessamire::platform {

// A growable byte buffer reused from read to read, so a pass over many
// files does not fault in fresh memory for each; its bytes are not
// initialised beyond what a read put there.
class ReadBuffer {
 public:
  ReadBuffer() = default;
  // Scratch memory, not state: a copy starts empty.
  ReadBuffer(const ReadBuffer&) {}
  ReadBuffer& operator=(const ReadBuffer&) { return *this; }
  ReadBuffer(ReadBuffer&&) = default;
  ReadBuffer& operator=(ReadBuffer&&) = default;

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t capacity() const { return capacity_; }
  // Grows to at least `size` bytes, keeping the first `keep` bytes.
  void reserve(std::size_t size, std::size_t keep = 0);
  // Gives the memory back.
  void release();

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
};

struct RangeFailure {
  // `open` when the file could not be opened (or is not a regular file by
  // then), `read` when opening worked and reading did not.
  enum class Step { open, read };
  Step step = Step::open;
  int code = 0;  // errno
  bool operator==(const RangeFailure&) const = default;
};

// A regular file opened for reading at chosen offsets.
class FileReader {
 public:
  // Never blocks: a node that is not a regular file (a pipe put in a
  // file's place) fails as `open`.
  static std::variant<FileReader, RangeFailure> open(const std::string& path);
  // Takes over a descriptor opened for reading (closing it on failure), with
  // the same check that it is a regular file.
  static std::variant<FileReader, RangeFailure> adopt(int fd);

  FileReader(FileReader&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileReader& operator=(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Reads up to `count` bytes at `offset` into `into`; fewer only at the end
  // of the file (0 there).
  std::variant<std::size_t, RangeFailure> readAt(std::uint64_t offset, char* into, std::size_t count) const;
  // The current size; none when it cannot be read.
  std::optional<std::uint64_t> size() const;

 private:
  explicit FileReader(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vessamire::platform
