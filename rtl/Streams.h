// Byte streams: the abstract stream, the growable memory stream and the file stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rtl {

enum class SeekOrigin { Begin, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Plain transfers: return how many bytes were moved (fewer at the end; never throws for that).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Returns the new position. Positioning before 0 throws EStreamError.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Begin); }

  // Exact transfers: fewer bytes than asked is an error ("Stream read error"/"Stream write error").
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source's current position (count 0: all of source from 0).
  int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  // Growing or shrinking; a size the memory cannot hold (or negative) throws EOutOfMemory.
  void SetSize(int64_t size) override;
  void Clear();

  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  std::string ToString() const { return std::string(data_.begin(), data_.end()); }
  void LoadFromStream(TStream& source);  // whole source from its start, position 0 after
  void SaveToStream(TStream& dest);      // whole content at dest's position

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

enum class FileMode {
  OpenRead,  // an existing file, for reading
  Create     // created anew (an existing file is replaced), for reading and writing
};

// What other openers of the same file may do while this stream is open.
enum class ShareMode {
  DenyNone,   // others may read and write
  DenyWrite,  // others may read
  Exclusive   // no sharing at all
};

// A file on disk. Paths are Windows paths in the ANSI code page; the POSIX build maps
// backslashes to slashes and ignores the sharing mode (POSIX has no mandatory sharing).
// Open failures throw EFOpenError("Cannot open file <path>"),
// create failures EFCreateError("Cannot create file <path>"). A size that cannot be taken is
// the read error, never an empty file; a failed positioning is EStreamError with the read
// error's text on a stream opened for reading, the write error's on one made for writing.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& path, FileMode mode, ShareMode share);
  // Windows only: takes over openFile, a HANDLE its creator opened for reading and writing.
  TFileStream(const std::string& path, void* openFile);
  // POSIX only: takes over openFile, a descriptor its creator opened (O_CLOEXEC) as mode says;
  // path is what its messages name.
  TFileStream(const std::string& path, int openFile, FileMode mode);
  ~TFileStream() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;
  const std::string& FileName() const { return path_; }

 private:
  struct Handle;
  std::string path_;
  std::unique_ptr<Handle> handle_;
  bool writing_ = false;  // made for writing: a failed positioning is a write error
};

}  // namespace rtl
