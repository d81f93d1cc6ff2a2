#pragma once
// Every file the programs write is replaced whole or not at all: the bytes
// go to a new file beside the target, which is flushed and synced to the
// disk and then renamed over the target (and the folder synced). Until that
// rename the old file is untouched; after any failure it is intact, no
// partial file is left, and the reason is the system's own, taken at the
// call that failed. Writers of one name at once each leave a whole file of
// their own (the last rename wins). A target that is a link is written
// through it: the file the link names is replaced.
#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "machine/files/FileCalls.h"

namespace attractor::machine {

// Bytes out to an open file or pipe, buffered, every short write carried
// on; after the first failure nothing more is written and its reason is
// kept.
class FileWriter {
 public:
  FileWriter(const FileCalls& calls, FileHandle handle) : calls_(&calls), handle_(handle) {}
  void write(std::string_view bytes);
  // What is buffered written out; false once anything failed.
  bool flush();
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] const std::string& reason() const { return reason_; }
  void fail(std::string reason);

 private:
  void writeOut(const char* bytes, std::size_t size);

  const FileCalls* calls_;
  FileHandle handle_;
  std::vector<char> buffer_;
  bool failed_ = false;
  std::string reason_;
};

// The streaming form: open, write in pieces, then commit or abandon (which
// the destructor does for a file never committed).
class ReplacedFile {
 public:
  explicit ReplacedFile(const FileCalls& calls = systemFileCalls()) : calls_(&calls) {}
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Starts the new file beside `target`; false, with the reason, when the
  // folder takes no new file or `target` is not a regular file.
  bool open(const std::string& target);
  // The same with the new file under a name of the caller's, in the
  // target's folder, which no file may have yet: a journal that a crash
  // leaves to be found. Such a file is kept when the commit fails or the
  // object goes away uncommitted; only abandon() removes it.
  bool open(const std::string& target, const std::string& newName);
  void write(std::string_view bytes);
  // What is written so far on the disk itself, the file still open;
  // false, with the reason, once any writing failed.
  bool syncToDisk();
  // The new file takes the target's name; false, with the reason, and the
  // old file as it was, when any step of the writing failed.
  bool commit();
  // As commit, but only where no file has the name yet: false with `taken()`
  // when one had (the new file is then dropped).
  bool commitIfFree();
  // Drops the new file; the old one stays.
  void abandon();

  [[nodiscard]] bool isOpen() const { return open_; }
  [[nodiscard]] bool taken() const { return taken_; }
  [[nodiscard]] const std::string& reason() const { return reason_; }
  // The name written (the file a link named, when the target was one).
  [[nodiscard]] const std::string& target() const { return target_; }
  // The new file's name while it is open.
  [[nodiscard]] const std::string& newName() const { return temporary_; }

 private:
  bool start(const std::string& target, std::string newName);
  // Lets the new file go: a named one is closed and kept, another dropped.
  void release();
  bool finish(bool replacing);

  const FileCalls* calls_;
  bool open_ = false;
  bool taken_ = false;
  bool named_ = false;  // the new file's name is the caller's
  std::string target_;
  std::string temporary_;
  FileHandle handle_ = -1;
  FileWriter writer_{*calls_, -1};
  std::string reason_;
};

// The bytes as the whole of `target`; false, with the reason, and the old
// file as it was, on failure.
bool replaceFile(const std::string& target, std::string_view bytes, std::string& reason,
                 const FileCalls& calls = systemFileCalls());

// Checks before anything is written that `target` can be replaced: its
// folder takes a new file and the name is a regular file or none.
bool canReplace(const std::string& target, std::string& reason, const FileCalls& calls = systemFileCalls());

// A stream buffer over a replaced file, for writers that take an ostream;
// what it holds reaches the file at sync() (which commit needs first).
class ReplacedFileBuffer final : public std::streambuf {
 public:
  explicit ReplacedFileBuffer(ReplacedFile& file);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  ReplacedFile* file_;
  std::vector<char> held_;
};

}  // namespace attractor::machine
