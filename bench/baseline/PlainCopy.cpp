// bench_baseline ARCHIVE FOLDER
// The plain-copy yardstick: writes the files that an installation of ARCHIVE into FOLDER
// writes, with nothing but 1 MiB buffered reads and writes, and prints how long that took
// (from opening the archive to closing the last file; process start and exit excluded).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/codec/DatCodec.h"
#include "bench/baseline/ArchiveDirectory.h"
#include "bench/common/Stopwatch.h"
#include "rtl/WinHandle.h"

namespace {

constexpr DWORD kChunkSize = 1 << 20;

// The installer skips absolute names and names with a ".." part; none of the benchmark's
// payloads holds such a name, so this is all the yardstick needs to write the same files.
bool IsWritten(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':')) {
    return false;
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Creates every folder on the way to path's last backslash, each only once per run.
class FolderMaker {
 public:
  void MakeParentsOf(const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
      std::string folder = path.substr(0, at);
      if (made_.insert(folder).second) CreateDirectoryA(folder.c_str(), nullptr);
    }
  }

 private:
  std::set<std::string> made_;
};

void CopyEntry(HANDLE archive, const dat::DirRecord& entry, const std::string& target,
               std::vector<uint8_t>& buffer) {
  rtl::TWinHandle out(CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) throw std::runtime_error("cannot create " + target);
  LARGE_INTEGER position;
  position.QuadPart = entry.offset;
  if (!SetFilePointerEx(archive, position, nullptr, FILE_BEGIN)) {
    throw std::runtime_error("cannot seek in the archive");
  }
  int64_t left = entry.size;
  while (left > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(left, kChunkSize));
    DWORD got = 0;
    if (!ReadFile(archive, buffer.data(), chunk, &got, nullptr)) {
      throw std::runtime_error("cannot read the archive");
    }
    // Bytes past the end of the archive are written as zeros, as the installer does.
    std::fill(buffer.begin() + got, buffer.begin() + chunk, uint8_t{0});
    if (entry.scrambled) dat::Scramble(buffer.data(), chunk);
    DWORD put = 0;
    if (!WriteFile(out.Get(), buffer.data(), chunk, &put, nullptr) || put != chunk) {
      throw std::runtime_error("cannot write " + target);
    }
    left -= chunk;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_baseline ARCHIVE FOLDER\n");
    return 2;
  }
  try {
    std::string root = argv[2];
    if (root.empty() || root.back() != '\\') root += '\\';
    const bench::Stopwatch clock;  // the installer's timing includes making the folder too
    FolderMaker folders;
    folders.MakeParentsOf(root);
    rtl::TWinHandle archive(CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!archive) throw std::runtime_error(std::string("cannot open ") + argv[1]);
    const std::vector<dat::DirRecord> entries = bench::ReadArchiveDirectory(argv[1]);
    std::vector<uint8_t> buffer(kChunkSize);
    long long files = 0, bytes = 0;
    for (const dat::DirRecord& entry : entries) {
      if (!IsWritten(entry.name)) continue;
      const std::string target = root + entry.name;
      folders.MakeParentsOf(target);
      CopyEntry(archive.Get(), entry, target, buffer);
      ++files;
      bytes += entry.size;
    }
    archive.Reset();
    std::printf("seconds=%.6f\nfiles=%lld\nbytes=%lld\n", clock.Seconds(), files, bytes);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_baseline: %s\n", error.what());
    return 1;
  }
}
