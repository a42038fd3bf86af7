/*
 * Compares an archive with the pin that a Setup.exe carries and names the part that differs. Run
 * reads the pin from the program's resources, compares the file name, then has CheckBytes compare
 * digests. A single digest covers header, directory and table together, so a mismatch alone does
 * not tell which one changed; CheckBytes narrows it down by trying the stored table, then the
 * computed one, and then the faults already noted in the TableCheck. The results of the earlier
 * archive and table checks must therefore be complete before this runs.
 */
#include "tools/mkdat/SetupCheck.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "archive/codec/DatFormat.h"
#include "archive/codec/PayloadDigest.h"
#include "archive/codec/PayloadPin.h"
#include "rtl/TextRoutines.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/OptionsResource.h"
#include "tools/mkdat/PeResource.h"
#include "tools/mkdat/Platform.h"

namespace mkdat {

namespace {

constexpr uint16_t kRcdata = 10;
constexpr char kPinResource[] = "PIN";

class SetupChecker {
 public:
  // Keeps references only, so the arguments must outlive the checker. CheckAgainstSetup uses it
  // within one expression.
  SetupChecker(const std::string& setup, rtl::TStream& file, const ArchiveReport& report,
               const TableCheck& table)
      : setup_(setup), file_(file), report_(report), table_(table) {}

  // Without a pin there is nothing to compare, and the finding that ReadPin added is the whole
  // result. A wrong file name does not end the check: the bytes are compared as well. An empty
  // result means that the archive matches.
  std::vector<Finding> Run(const std::string& archive) {
    const std::optional<dat::TPin> pin = ReadPin();
    if (!pin) return findings_;
    std::string name;
    // A name that cannot be turned into ANSI counts as different, since the pin's name is compared
    // in that form. Letter case is ignored.
    if (!NativeToAnsi(FileNameOf(archive), name) ||
        rtl::AnsiLowerCase(name) != rtl::AnsiLowerCase(pin->fileName))
      Add(-1, -1,
          "the file name differs from the pin: " + setup_ + " opens \"" + Printable(pin->fileName) +
              "\" beside it, not this file");
    CheckBytes(pin->digest);
    return findings_;
  }

 private:
  std::optional<dat::TPin> ReadPin() {
    const std::unique_ptr<rtl::TStream> program = OpenInput(setup_);
    const int64_t size = program->Size();
    // Tested before the buffer is made, as the whole program is read into memory.
    if (size > kSetupSizeLimit) {
      Add(-1, -1, setup_ + ": " + std::to_string(size) + " bytes, too large for a Setup.exe");
      return std::nullopt;
    }
    std::string image(static_cast<size_t>(size), '\0');
    program->SetPosition(0);
    program->ReadBuffer(image.data(), size);
    const PeResource resource = ReadPeResource(image, kRcdata, kPinResource);
    if (resource.status == PeResource::Status::Malformed) {
      Add(-1, -1, setup_ + ": " + resource.problem);
      return std::nullopt;
    }
    if (resource.status == PeResource::Status::Missing) {
      Add(-1, -1,
          setup_ +
              " carries no pin (no resource PIN): a generic Setup.exe, which installs whatever "
              "archive lies beside it");
      return std::nullopt;
    }
    std::optional<dat::TPin> pin = dat::ParsePin(resource.bytes);
    if (!pin) Add(-1, -1, setup_ + ": its resource PIN is not a pin");
    return pin;
  }

  // Header, directory and table against the pin's digest; then every entry against the table
  // (which the pin fixes when it holds).
  void CheckBytes(const dat::TDigest& pinned) {
    if (!report_.directoryRead) {
      // Chooses the wording only: an error that belongs to no entry and lies within the header's
      // bytes blames the header, and otherwise the directory is named.
      const bool header =
          std::any_of(report_.findings.begin(), report_.findings.end(), [](const Finding& f) {
            return f.severity == Severity::Error && f.entryIndex < 0 && f.byteOffset >= 0 &&
                   f.byteOffset < dat::kHeaderSize;
          });
      Add(-1, -1,
          std::string(header ? "the header" : "the directory") +
              " differs from the pin: the archive cannot be read as pinned (see above)");
      return;
    }
    std::string fixed(dat::kHeaderSize, '\0');
    file_.SetPosition(0);
    file_.ReadBuffer(fixed.data(), dat::kHeaderSize);
    // The directory is taken to run from its offset to the end of the file.
    std::string directory(static_cast<size_t>(report_.fileSize - report_.dirOffset), '\0');
    file_.SetPosition(report_.dirOffset);
    file_.ReadBuffer(directory.data(), static_cast<int64_t>(directory.size()));
    std::vector<dat::TDigest> directoryPieces;
    dat::AppendPinPieces(reinterpret_cast<const uint8_t*>(directory.data()), directory.size(),
                         directoryPieces);
    // Works on a copy of the directory's pieces, so it can be called once with each table.
    // Directory pieces come before table pieces, and the header goes in separately; another order
    // would give another digest.
    const auto digestWith = [&](const std::vector<uint8_t>& table) {
      std::vector<dat::TDigest> pieces = directoryPieces;
      dat::AppendPinPieces(table.data(), table.size(), pieces);
      return dat::CombinePinDigest(reinterpret_cast<const uint8_t*>(fixed.data()), pieces);
    };

    if (table_.readable && digestWith(table_.stored) == pinned) {
      // Header, directory and table are the pinned ones: what differs is an entry's bytes.
      for (int index : table_.differing) {
        const ArchiveEntry& e = report_.entries[static_cast<size_t>(index)];
        Add(e.index, e.recordOffset,
            e.name == kOptionsName
                ? "the options (" + std::string(kOptionsName) + ") differ from the pin"
                : "the entry \"" + Printable(e.name) + "\" differs from the pin");
      }
      return;
    }
    // From here on the stored bytes do not give the pinned digest. The cases run from the most
    // specific to the least, and each returns, so one cause is reported once.
    if (!table_.present) {
      Add(-1, dat::kSignatureSize,
          "the header differs from the pin: it names no digest table, which every pinned "
          "archive has");
      return;
    }
    if (table_.fault == TableFault::Offset) {
      Add(-1, dat::kSignatureSize,
          "the header differs from the pin: its digest table offset (see above)");
      return;
    }
    // The table as the entries' bytes give it, in the stored one's place: when that is the
    // pinned digest, the table alone was changed.
    if (table_.computedWhole && table_.fault != TableFault::TooLarge &&
        digestWith(table_.computed) == pinned) {
      // Lists the entries whose digests differ, as "a.txt", "b.txt". An empty list means that the
      // digests agree, which leaves the table's magic as the part that was changed.
      std::string entries;
      for (int index : table_.differing)
        entries += (entries.empty() ? "" : ", ") + std::string("\"") +
                   Printable(report_.entries[static_cast<size_t>(index)].name) + "\"";
      Add(-1, -1,
          "the digest table differs from the pin" + (entries.empty()
                                                         ? std::string(" (its magic)")
                                                         : " (the digests of " + entries +
                                                               "; the entries' bytes are the "
                                                               "pinned ones)"));
      return;
    }
    // A table in which only the magic changed was already reported above if its digests could be
    // computed whole, so here the computed table did not settle the matter.
    if (table_.fault == TableFault::Magic) {
      Add(-1, -1, "the digest table differs from the pin: its magic (see above)");
      return;
    }
    if (table_.fault != TableFault::None) {
      Add(-1, -1,
          "the directory or the digest table differs from the pin: they disagree on the "
          "number of block digests (see above)");
      return;
    }
    // Header and table agree with the directory and with each other, yet the digest is not the
    // pinned one: a record was changed, or this is another archive.
    Add(-1, -1,
        "the directory differs from the pin: a record's name, size, offset or flag, or this is "
        "another archive");
  }

  // Every finding of this check is an error. An entry of -1 stands for the archive as a whole, and
  // an offset of -1 for no particular place.
  void Add(int entry, int64_t at, const std::string& text) {
    findings_.push_back(Finding{Severity::Error, entry, at, text});
  }

  const std::string& setup_;
  rtl::TStream& file_;
  const ArchiveReport& report_;
  const TableCheck& table_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckAgainstSetup(const std::string& setup, const std::string& archive,
                                       rtl::TStream& file, const ArchiveReport& report,
                                       const TableCheck& table) {
  return SetupChecker(setup, file, report, table).Run(archive);
}

}  // namespace mkdat
