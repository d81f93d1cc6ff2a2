#include "machine/files/BoundedRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace attractor::machine {

namespace {

struct Closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

ReadOutcome readBounded(const std::string& path, std::string& text, std::string& reason, std::size_t most) {
  text.clear();
  std::unique_ptr<std::FILE, Closer> owned;
  std::FILE* file = stdin;
  // Room for all that may be read, taken once: memory grows only as far as
  // the bytes that come, never to twice the bound.
  std::size_t room = most + 1;
  if (path != "-") {
    // A regular file over the bound is refused by its size, unread.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
      const auto size = std::filesystem::file_size(path, error);
      if (!error && size > most) {
        return ReadOutcome::tooLarge;
      }
      room = error ? room : static_cast<std::size_t>(size) + 1;
    }
    owned.reset(std::fopen(path.c_str(), "rb"));
    if (owned == nullptr) {
      reason = std::strerror(errno);
      return ReadOutcome::failed;
    }
    file = owned.get();
  }
  // Anything else is read to one byte past the bound at most.
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  text.reserve(room);
  for (;;) {
    const std::size_t want = std::min(kBlock, most + 1 - text.size());
    const std::size_t had = text.size();
    text.resize(had + want);
    errno = 0;
    const std::size_t got = std::fread(text.data() + had, 1, want, file);
    const int error = errno;
    text.resize(had + got);
    if (text.size() > most) {
      text.clear();
      text.shrink_to_fit();
      return ReadOutcome::tooLarge;
    }
    if (got < want) {
      if (std::ferror(file) != 0) {
        reason = std::strerror(error != 0 ? error : EIO);
        text.clear();
        return ReadOutcome::failed;
      }
      return ReadOutcome::whole;
    }
  }
}

}  // namespace attractor::machine
