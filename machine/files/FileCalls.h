#pragma once
// The few calls of the operating system that writing a file takes, behind
// one interface: one implementation per system (PosixFileCalls.cpp), and
// tests that stand in for the system to make a call fail or come up short.
// Each call that can fail says why in `reason`, in the system's words,
// taken at the call itself.
#include <cstddef>
#include <cstdint>
#include <string>

namespace attractor::machine {

// An open file of the system (a descriptor, or a handle).
using FileHandle = std::intptr_t;

// What a name is now.
enum class NameKind { missing, regular, folder, pipe, other };

class FileCalls {
 public:
  virtual ~FileCalls() = default;

  // The name that writing to `path` reaches: final links followed to the
  // file they name, whether or not it exists yet.
  [[nodiscard]] virtual std::string finalTarget(const std::string& path) const = 0;
  // What the name is (after any links); `what` words a `pipe` or an
  // `other` ("a FIFO", "a character device").
  virtual NameKind kindOf(const std::string& path, std::string& what) const = 0;
  // Creates a new file in the folder of `target`, with the permissions
  // `target` has (a new file's when it has none): under a name of its own
  // when `created` is empty, else under that name, which no file may have.
  // `created` then names it.
  virtual bool createBeside(const std::string& target, std::string& created, FileHandle& handle,
                            std::string& reason) const = 0;
  // Writes some of the bytes: how many, or -1 on failure.
  virtual std::ptrdiff_t writeSome(FileHandle handle, const char* bytes, std::size_t size,
                                   std::string& reason) const = 0;
  // Everything written so far on the disk itself.
  virtual bool syncToDisk(FileHandle handle, std::string& reason) const = 0;
  virtual bool closeFile(FileHandle handle, std::string& reason) const = 0;
  // A pipe (a FIFO) opened to write into: with no reader yet, false with
  // `noReader` set, unless `wait` asks to wait for one.
  virtual bool openPipe(const std::string& path, bool wait, FileHandle& handle, bool& noReader,
                        std::string& reason) const = 0;
  // Standard output, as a handle.
  [[nodiscard]] virtual FileHandle standardOutput() const = 0;
  // `from` takes the name `to` in one step, replacing any file there.
  virtual bool renameOver(const std::string& from, const std::string& to, std::string& reason) const = 0;
  // `from` takes the name `to` only if no file has it; `taken` says that one did.
  virtual bool renameIfFree(const std::string& from, const std::string& to, bool& taken, std::string& reason) const = 0;
  virtual void removeFile(const std::string& path) const = 0;
  // The folder's list of names on the disk (so a rename survives a power
  // loss); where the system cannot, nothing is lost but that.
  virtual void syncFolderOf(const std::string& path) const = 0;
};

// The running system's calls.
const FileCalls& systemFileCalls();

}  // namespace attractor::machine
