/*
 * Buffers bytes into a new file and moves that file onto the target's name once it is flushed,
 * synced and closed. open() leads to start(), which creates the file and hands its handle to a
 * fresh FileWriter; write() feeds that writer, and both commits run through finish(). `open_`
 * marks who still owes the handle a close, so finish(), abandon() and release() clear it before
 * closing. The first failure sticks in the writer, so callers may ignore it while writing and
 * learn of it at the commit.
 */
#include "machine/files/ReplacedFile.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace attractor::machine {

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

// Why a name that is there cannot be replaced; "" when it can.
std::string refusalOfKind(const FileCalls& calls, const std::string& target) {
  // Filled only for the two kinds that use it below; a missing name and a regular file both fall
  // to the default and may be replaced.
  std::string what;
  switch (calls.kindOf(target, what)) {
    case NameKind::folder:
      return std::strerror(EISDIR);
    case NameKind::pipe:
    case NameKind::other:
      return "it is " + what + ", not a regular file";
    default:
      return "";
  }
}

}  // namespace

void FileWriter::fail(std::string reason) {
  // Only the first reason is kept, since later ones would be mere consequences. The buffer is
  // dropped either way, so nothing is written after a gap.
  if (!failed_) {
    failed_ = true;
    reason_ = std::move(reason);
  }
  buffer_.clear();
}

void FileWriter::writeOut(const char* bytes, std::size_t size) {
  while (size > 0 && !failed_) {
    std::string why;
    const std::ptrdiff_t put = calls_->writeSome(handle_, bytes, size, why);
    if (put <= 0) {
      // A write that takes nothing would be tried for ever.
      fail(put < 0 || !why.empty() ? std::move(why) : std::string(std::strerror(ENOSPC)));
      return;
    }
    // A short write is carried on from where it stopped.
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
}

void FileWriter::write(std::string_view bytes) {
  if (failed_) {
    return;
  }
  // Keeps the buffer within 65536 bytes. With 60000 held, a piece of 10000 first sends the 60000
  // out and is then buffered itself; a piece of 65536 or more goes straight out, after the held
  // bytes so that the order stands.
  if (buffer_.size() + bytes.size() > kBufferBytes) {
    flush();
    if (bytes.size() >= kBufferBytes) {
      writeOut(bytes.data(), bytes.size());
      return;
    }
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

bool FileWriter::flush() {
  if (!buffer_.empty()) {
    writeOut(buffer_.data(), buffer_.size());
    // Cleared after a failure too: the writer writes nothing more by then.
    buffer_.clear();
  }
  return !failed_;
}

ReplacedFile::~ReplacedFile() {
  release();
}

void ReplacedFile::release() {
  if (named_ && open_) {
    // A file under the caller's name stays, with all that was written.
    open_ = false;
    std::string ignored;
    writer_.flush();
    calls_->closeFile(handle_, ignored);
    handle_ = -1;
    return;
  }
  abandon();
}

bool ReplacedFile::open(const std::string& target) {
  return start(target, "");
}

bool ReplacedFile::open(const std::string& target, const std::string& newName) {
  // The name is the caller's, the folder the target's.
  const auto slash = newName.find_last_of('/');
  std::string folder = calls_->finalTarget(target);
  // With no slash, find_last_of gives npos and adding 1 wraps to 0, so the folder is empty and the
  // name stays relative. Target "a/b.txt" with the new name "x/j" gives "a/j".
  folder = folder.substr(0, folder.find_last_of('/') + 1);
  return start(target, folder + (slash == std::string::npos ? newName : newName.substr(slash + 1)));
}

bool ReplacedFile::start(const std::string& target, std::string newName) {
  // Lets go of a file still open from an earlier open(), before its handle and names are
  // overwritten.
  release();
  taken_ = false;
  reason_.clear();
  target_ = calls_->finalTarget(target);
  if (reason_ = refusalOfKind(*calls_, target_); !reason_.empty()) {
    return false;
  }
  temporary_ = std::move(newName);
  named_ = !temporary_.empty();
  if (!calls_->createBeside(target_, temporary_, handle_, reason_)) {
    return false;
  }
  // A new writer also forgets the failure and the buffered bytes of the file before.
  writer_ = FileWriter(*calls_, handle_);
  open_ = true;
  return true;
}

void ReplacedFile::write(std::string_view bytes) {
  if (open_) {
    writer_.write(bytes);
  }
}

bool ReplacedFile::syncToDisk() {
  if (!open_) {
    return false;
  }
  std::string why;
  if (!writer_.flush() || !calls_->syncToDisk(handle_, why)) {
    // Recorded in the writer so that a later commit fails as well, with the same reason. After a
    // failed flush `why` is empty and the writer already has its reason.
    writer_.fail(why.empty() ? writer_.reason() : why);
    reason_ = writer_.reason();
    return false;
  }
  return true;
}

bool ReplacedFile::finish(bool replacing) {
  if (!open_) {
    if (reason_.empty()) {
      reason_ = "the file was not opened";
    }
    return false;
  }
  // From here the handle is closed exactly once, below, and the destructor finds nothing left to
  // do.
  open_ = false;
  std::string why;
  // Each step only once the one before it held: the name changes hands
  // only for a file whole on the disk.
  bool whole = writer_.flush();
  why = writer_.reason();
  whole = whole && calls_->syncToDisk(handle_, why);
  std::string closing;
  // Closed even when the flush or the sync failed; its own reason counts only if nothing failed
  // earlier.
  const bool closed = calls_->closeFile(handle_, closing);
  handle_ = -1;
  if (whole && !closed) {
    why = closing;
  }
  whole = whole && closed;
  if (whole) {
    whole = replacing ? calls_->renameOver(temporary_, target_, why)
                      : calls_->renameIfFree(temporary_, target_, taken_, why);
  }
  if (!whole) {
    if (!named_) {
      calls_->removeFile(temporary_);
    }
    reason_ = why;
    return false;
  }
  calls_->syncFolderOf(target_);
  return true;
}

bool ReplacedFile::commit() {
  return finish(true);
}

bool ReplacedFile::commitIfFree() {
  return finish(false);
}

void ReplacedFile::abandon() {
  // After a commit this does nothing, so the destructor cannot remove a file by a name already
  // given up.
  if (!open_) {
    return;
  }
  open_ = false;
  std::string ignored;
  calls_->closeFile(handle_, ignored);
  handle_ = -1;
  calls_->removeFile(temporary_);
}

bool replaceFile(const std::string& target, std::string_view bytes, std::string& reason, const FileCalls& calls) {
  ReplacedFile file(calls);
  if (file.open(target)) {
    file.write(bytes);
    if (file.commit()) {
      return true;
    }
  }
  reason = file.reason();
  return false;
}

bool canReplace(const std::string& target, std::string& reason, const FileCalls& calls) {
  // Tries it for real by creating the new file, without writing to it or renaming it.
  ReplacedFile file(calls);
  if (!file.open(target)) {
    reason = file.reason();
    return false;
  }
  return true;  // the new file is dropped with `file`
}

// Holds 65536 / 16 = 4096 characters, gathered here before they pass to the file's own buffer.
ReplacedFileBuffer::ReplacedFileBuffer(ReplacedFile& file) : file_(&file), held_(kBufferBytes / 16) {
  setp(held_.data(), held_.data() + held_.size());
}

int ReplacedFileBuffer::sync() {
  file_->write(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
  setp(held_.data(), held_.data() + held_.size());
  // Reports success whatever the file did; a failed write shows at the file's syncToDisk() or
  // commit.
  return 0;
}

ReplacedFileBuffer::int_type ReplacedFileBuffer::overflow(int_type c) {
  // Empties the whole area, so the one character stored next has room. For eof nothing is stored,
  // and not_eof turns it into a value that does not read as failure.
  sync();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize ReplacedFileBuffer::xsputn(const char* bytes, std::streamsize count) {
  // What is held came earlier and must reach the file first; the new bytes then skip the held
  // area.
  sync();
  file_->write(std::string_view(bytes, static_cast<std::size_t>(count)));
  return count;
}

}  // namespace attractor::machine
