/*
 * Packs in two phases that meet at one list of errors. The first scans the tree, converts the
 * flags, checks the output path and builds the options resource, adding each problem to the list
 * instead of stopping at the first. If the list is empty, the second phase streams the options and
 * then the files through DatWriter, while a SourceReader passes the same bytes to the digest pool
 * and the progress callback. The output is committed as the last step, and an rtl::Exception in
 * this phase is rethrown as a PackError.
 */
#include "tools/mkdat/Packer.h"

#include <memory>
#include <numeric>

#include "archive/codec/DatFormat.h"
#include "archive/writer/DatWriter.h"
#include "rtl/TextRoutines.h"
#include "tools/mkdat/BlockHashPool.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/OptionsCheck.h"
#include "tools/mkdat/OptionsResource.h"
#include "tools/mkdat/Platform.h"
#include "tools/mkdat/SourceTree.h"

namespace mkdat {

namespace {

// How --strict reports a warning among the errors.
constexpr char kStrictWarningPrefix[] = "warning made an error by --strict: ";

// An options file is a few lines; anything larger is a mistake, not a resource.
constexpr int64_t kMaxOptionsFileSize = 1 << 20;

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The source file as the writer reads it: hands its bytes to the digests' pool, counts them
// for the progress display and turns a file that changed since the scan into an error naming it.
class SourceReader : public rtl::TStream {
 public:
  // Keeps references to the file, pool, progress state and callback, so all four must outlive the
  // reader.
  SourceReader(const SourceFile& file, BlockHashPool& digests, PackProgress& progress,
               const ProgressFn& report)
      : file_(file),
        input_(OpenSourceFile(file)),
        digests_(digests),
        progress_(progress),
        report_(report) {}

  // A short read is an error here and not an end of file: the caller must never ask for more than
  // the size found by the scan. The bytes are counted before the callback runs, so it sees the new
  // total.
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t got = input_->Read(buffer, count);
    if (got < count)
      throw rtl::Exception(file_.diskPath + ": the file became shorter while it was packed");
    digests_.Add(static_cast<const uint8_t*>(buffer), static_cast<size_t>(got));
    progress_.bytesDone += got;
    if (report_) report_(progress_);
    return got;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, rtl::SeekOrigin origin) override {
    return input_->Seek(offset, origin);
  }
  int64_t Size() override { return input_->Size(); }
  void SetSize(int64_t) override {}

  // Called after the entry is stored. Read notices a file that shrank, but one that grew still
  // delivers the bytes asked for and shows up only in this comparison.
  void CheckUnchanged() {
    if (input_->Size() != file_.size)
      throw rtl::Exception(file_.diskPath + ": the file changed its size while it was packed");
  }

 private:
  const SourceFile& file_;
  std::unique_ptr<rtl::TStream> input_;
  BlockHashPool& digests_;
  PackProgress& progress_;
  const ProgressFn& report_;
};

// An absent flag and one that cannot be converted both give nothing; the second also adds an
// error, which stops the pack before the lost value could matter.
std::optional<std::string> ToAnsiFlag(const char* flag, const std::optional<std::string>& native,
                                      std::vector<std::string>& errors) {
  if (!native) return std::nullopt;
  std::string ansi;
  if (!NativeToAnsi(*native, ansi)) {
    errors.push_back(std::string(flag) + ": " + WhyNotCp1251(*native));
    return std::nullopt;
  }
  return ansi;
}

// The limit is tested before the buffer is allocated, so an oversized file costs no memory. The
// size comes from the scan, hence the check that as many bytes could be read.
std::string ReadWhole(const SourceFile& file) {
  if (file.size > kMaxOptionsFileSize)
    throw rtl::Exception(file.diskPath + ": too large for an options file (over 1 MiB)");
  std::string bytes(static_cast<size_t>(file.size), '\0');
  const std::unique_ptr<rtl::TStream> input = OpenSourceFile(file);
  if (input->Read(bytes.data(), file.size) != file.size)
    throw rtl::Exception(file.diskPath + ": the file became shorter while it was read");
  return bytes;
}

// The installer finds its archive as "*.dat" beside it and opens it by its ANSI name, so the
// file name obeys the rules of entry names. Returns the name without its extension, the
// installer's fallback display name, in code page 1251.
std::string CheckArchiveName(const std::string& outputPath, std::vector<std::string>& warnings,
                             std::vector<std::string>& errors) {
  const std::string native = FileNameOf(outputPath);
  const std::string label = EscapeControls(outputPath) + ": the archive's file name: ";
  std::string ansi;
  if (!NativeToAnsi(native, ansi)) {
    // The empty name is never used for an archive, since the error just added ends the pack.
    errors.push_back(label + WhyNotCp1251(native) + "; the installer could not open it");
    return "";
  }
  if (std::string why = ProblemWithPart(ansi); !why.empty()) {
    errors.push_back(label + why);
  } else if (const uUtils::EntryNameCheck check = uUtils::CheckEntryName(ansi);
             check.fault != uUtils::EntryNameFault::None) {
    errors.push_back(label + DescribeFault(check) + "; the installer could not open it");
  }
  // The last dot decides: "data.old.dat" has the extension ".dat" and gives "data.old", while
  // "data" has none, draws the warning and is returned whole.
  const size_t dot = ansi.rfind('.');
  if (dot == std::string::npos || !rtl::AnsiSameText(ansi.substr(dot), ".dat"))
    warnings.push_back(label + "the installer looks for *.dat beside it and will not find it");
  return dot == std::string::npos ? ansi : ansi.substr(0, dot);
}

void CheckOutputPath(const PackRequest& request, std::vector<std::string>& errors) {
  const std::string folder = CanonicalPath(FolderOf(request.outputPath));
  if (folder.empty() || Inspect(folder, true).kind != NodeKind::Folder) {
    errors.push_back(request.outputPath + ": its folder does not exist");
    return;
  }
  if (Inspect(request.outputPath, true).kind == NodeKind::Folder) {
    errors.push_back(request.outputPath + ": is a folder");
    return;
  }
  // Both sides are canonical paths, so a different spelling of the same folder does not hide the
  // overlap. With the source /a/src, an archive in /a/src/out is refused and one in /a is
  // accepted.
  const std::string source = CanonicalPath(request.sourceDir);
  if (!source.empty() && (folder == source || IsInsideFolder(source, folder)))
    errors.push_back(request.outputPath +
                     ": lies inside the source folder, so it would be packed into itself");
}

// The stored data must end below 2 GiB: the directory offset is a signed 32-bit value.
void CheckTotalSize(const SourceTree& tree, int64_t optionsSize, std::vector<std::string>& errors) {
  // The type of the start value is the type of the sum, so 64-bit optionsSize keeps a total beyond
  // 2 GiB exact for the test and the message.
  const int64_t data =
      std::accumulate(tree.files.begin(), tree.files.end(), optionsSize,
                      [](int64_t sum, const SourceFile& f) { return sum + f.size; });
  if (dat::kHeaderSize + data > dat::kMaxOffset)
    errors.push_back("the files total " + std::to_string(data) +
                     " bytes; the archive format holds at most " +
                     std::to_string(dat::kMaxOffset - dat::kHeaderSize) + " bytes (2 GiB)");
}

}  // namespace

// The base class is initialised before the member, so the lines are joined while problems still
// holds them and moved afterwards.
PackError::PackError(std::vector<std::string> problems)
    : rtl::Exception(JoinLines(problems)), problems_(std::move(problems)) {}

PackResult PackDirectory(const PackRequest& request, std::vector<std::string>& warnings,
                         const ProgressFn& progress) {
  ScanOptions scan;
  scan.followOutsideLinks = request.followOutsideLinks;
  scan.excludes = ExcludeList(request.excludes);
  SourceTree tree = ScanSourceTree(request.sourceDir, scan);
  warnings.insert(warnings.end(), tree.warnings.begin(), tree.warnings.end());
  // An alias, not a copy: the checks below add to the scan's own errors, and all of them are
  // thrown together.
  std::vector<std::string>& errors = tree.errors;

  OptionFlags flags;
  flags.name = ToAnsiFlag("--name", request.name, errors);
  flags.dirInstall = ToAnsiFlag("--dir-install", request.dirInstall, errors);
  CheckOutputPath(request, errors);
  const std::string dataName = CheckArchiveName(request.outputPath, warnings, errors);

  std::optional<std::string> options;
  try {
    std::optional<std::string> fileBytes;
    if (tree.optionsFile) fileBytes = ReadWhole(*tree.optionsFile);
    options = BuildOptionsResource(flags, fileBytes);
  } catch (const rtl::Exception& e) {
    errors.push_back(e.Message());
  }
  // options is also empty when building it failed, so the warning is held back once there are
  // errors; it would give a wrong cause.
  if (!options && errors.empty())
    warnings.push_back(std::string("no ") + kOptionsName +
                       " and no --name or --dir-install: the installer will report the resource "
                       "as missing and fall back to the data file's name and its own folder");
  if (options) {
    // The options resource is not among tree.files, so its name is put in by hand to make the list
    // cover every stored entry.
    std::vector<std::string> names{kOptionsName};
    for (const SourceFile& f : tree.files) names.push_back(f.storedName);
    OptionsFindings found = CheckOptions(*options, dataName, names);
    warnings.insert(warnings.end(), found.warnings.begin(), found.warnings.end());
    errors.insert(errors.end(), found.errors.begin(), found.errors.end());
  }
  CheckTotalSize(tree, options ? static_cast<int64_t>(options->size()) : 0, errors);
  // Has to follow the last check that can add a warning and precede the throw, or a warning would
  // slip past --strict. The list is cleared so that nothing is reported twice.
  if (request.strict) {
    for (const std::string& warning : warnings) errors.push_back(kStrictWarningPrefix + warning);
    warnings.clear();
  }
  if (!errors.empty()) throw PackError(errors);

  PackProgress state;
  // The options resource counts as a file, but its bytes are in neither bytesTotal nor bytesDone,
  // so the two still meet at the end.
  state.filesTotal = tree.files.size() + (options ? 1 : 0);
  for (const SourceFile& f : tree.files) state.bytesTotal += f.size;
  try {
    OutputFile out(request.outputPath);
    // The writer stores the bytes; the block digests are hashed beside it, by the pool.
    dat::DatWriter writer(out.Stream());
    BlockHashPool digests;
    if (options) {
      // BeginEntry comes before the bytes of each entry, in the same order as AddEntry, so that
      // the digests line up with the writer's records.
      digests.BeginEntry();
      digests.Add(reinterpret_cast<const uint8_t*>(options->data()), options->size());
      writer.AddEntry(kOptionsName, *options, request.scramble);
      ++state.filesDone;
    }
    for (const SourceFile& file : tree.files) {
      digests.BeginEntry();
      SourceReader reader(file, digests, state, progress);
      writer.AddEntry(file.storedName, reader, file.size, request.scramble);
      reader.CheckUnchanged();
      ++state.filesDone;
      if (progress) progress(state);
    }
    // Needs the digests of all entries, so it follows the loop.
    writer.Finish(digests.Finish());
    PackResult result{writer.Records().size(), out.Stream().Size()};
    // Nothing that can fail in the packing itself comes after this; an exception thrown earlier
    // leaves the output uncommitted.
    out.Commit();
    return result;
  } catch (const rtl::Exception& e) {
    throw PackError({e.Message()});
  }
}

}  // namespace mkdat
