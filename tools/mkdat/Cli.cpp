/*
 * Turns a list of argument strings into one command run and an exit code. RunMkdat takes the
 * command word and passes the same Arguments cursor to that command's handler, which reads the
 * rest of the line before it opens an archive; release gets its own copy of the arguments instead.
 * A bad command line travels up as UsageError and ends as code 2, other failures as exceptions
 * that end as code 1. What is wrong inside an archive is reported on err by the handler, which
 * then returns 1 itself. The handlers share nothing but the cursor and the two streams.
 */
#include "tools/mkdat/Cli.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>

#include "archive/codec/PayloadPin.h"
#include "rtl/Errors.h"
#include "tools/mkdat/ArchiveInspector.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/Extractor.h"
#include "tools/mkdat/Packer.h"
#include "tools/mkdat/PayloadDigests.h"
#include "tools/mkdat/Platform.h"
#include "tools/mkdat/ProgressLine.h"
#include "tools/mkdat/ReleaseCommand.h"
#include "tools/mkdat/Verify.h"

#ifndef MKDAT_VERSION
// Used only when the build defines no MKDAT_VERSION of its own; --version prints it as it stands.
#define MKDAT_VERSION "0"
#endif

namespace mkdat {

namespace {

// Verify returns RunVerify's result unchanged and Pin compares it with kSuccess, so RunVerify has
// to use these same numbers.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// A raw string, so that the backslashes and quotes of paths and patterns stand as typed. A closing
// parenthesis directly followed by a double quote ends it, so the text must not hold that pair.
// The option names here are plain text: a change in a handler's parsing has to be repeated by
// hand.
constexpr char kHelp[] = R"(Usage:
  mkdat pack SOURCE_DIR -o OUT.dat [--name TEXT] [--dir-install TEMPLATE] [--scramble]
             [--exclude PATTERN]... [--follow-outside-links] [--strict] [-q]
  mkdat list ARCHIVE
  mkdat extract ARCHIVE DIR
  mkdat verify ARCHIVE [--against DIR [--exclude PATTERN]...] [--setup SETUP.EXE]
  mkdat pin ARCHIVE -o PIN_FILE
  mkdat release ACTION ...   (make-distribution's checks: mkdat release --help)
  mkdat --help | --version

pack      Packs every file under SOURCE_DIR into the data archive OUT.dat for Setup.exe.
          Entry names are relative to SOURCE_DIR with backslashes, in code page 1251,
          sorted byte by byte, so the same tree always gives the same archive.
          The options resource options.setup.txt comes first. It is made from --name and
          --dir-install (lines name=TEXT and dir_install=TEMPLATE, CR LF), or taken from a
          file options.setup.txt at the top of SOURCE_DIR (any letter case; stored in lower
          case; a UTF-8 file is converted to code page 1251). With both, the flags' lines
          come first and replace the file's lines of the same keys; its other lines stay.
          Template macros: {win} {temp} {cur} {sys} {name} {pfile}, e.g. "{pfile}{name}".
          Errors, found before anything is written: a name with a character that code
          page 1251 cannot represent or that Windows names cannot hold, a name the
          installer would skip (a device name such as aux.c, a part ending in a dot or a
          space), a name over 255 bytes, a file that cannot be read, a device, socket or
          FIFO, more than 2 GiB of data, an archive file name that breaks the same rules.
          Symbolic links are followed when they lead to a file or folder inside SOURCE_DIR;
          a link that leads outside it, nowhere, or back into its own folder is an error.
          A hard link is packed as the file it is. Each file is read as the scan found it:
          opened without following a link and without waiting, and only while it is the
          same file (device and inode); anything put in its place or on its path after
          the scan (another file, a link, a folder, a FIFO or a device) is an error naming
          it, and nothing of it is read.
          The options are checked as the installer reads them: errors for a UTF-16 options
          file, a macro in the wrong letter case ({PFILE}), a default folder without a
          drive or with a name Windows cannot create (a display name holding : * ? " < > |
          or a control character, or a device name, through {name}); warnings for a
          missing or empty name or dir_install, a key with spaces ("name = X"), an unknown
          macro ({product}), a display name holding / or \, and entries whose installed
          path passes 259 characters under the default folder (with {pfile} as
          C:\Program Files\, {win} as C:\WINDOWS\ and the like). Warnings also: empty
          folders cannot be stored and are left out; of names that differ only in letter
          case the later one replaces the other on Windows; an archive not named *.dat.
          The archive is written to OUT.dat.tmp-XXXXXX and renamed when complete; on
          failure no file is left. Every entry's bytes get BLAKE3 digests (of blocks of
          128 KiB) in a digest table in the archive's free bytes, which the installer
          does not read unless its Setup.exe is pinned to the archive.
  --exclude PATTERN
                leave out every file or folder whose name, or whose path relative to
                SOURCE_DIR ("/"-separated), matches the glob PATTERN (* ? [...]; "*"
                also matches "/"); excluded folders are not entered. Repeatable.
  --scramble    store every entry scrambled
  --follow-outside-links
                follow symbolic links that lead outside SOURCE_DIR too
  --strict      every warning is an error, and nothing is written (for CI)
  -q, --quiet   no progress line and no summary
list      One line per entry: index, size, scrambled or plain, name.
extract   Writes the entries beneath DIR with the installer's safety rules: unsafe names
          (absolute, "..", device names, ...) are skipped with a warning; nothing is
          written outside DIR. A name becomes a path as the installer makes it: "\" and
          "/" separate folders, but only a folder before "\" is made when missing; paths
          of 260 characters or more (DIR's full path included) are refused. A symbolic
          link below DIR is never followed. Every file is created new: an existing plain
          file with one name is replaced; a read-only file, a hard link, a symbolic link, a
          FIFO, a device or a folder at the name is kept, neither written through nor
          opened, and the entry is an error. Of a directory cut short, the entries read
          before the cut are written, and the exit code is 1.
verify    Checks the signature, the directory offset, every record and every entry's bytes
          against the file and against the digest table; names what is wrong where (the
          first 20 findings, then a count) and ends with a summary line. Exit code 1 when
          broken.
  --against DIR compare every entry's bytes with the file of DIR it was packed from, and
                name files missing on either side (exit code 1 on any difference);
                options.setup.txt is made by pack and not compared. --exclude as for pack.
  --setup SETUP.EXE
                check the archive against the pin that a distribution's SETUP.EXE carries
                (its resource PIN), without running it: the file name, the digest of the
                header, directory and digest table, and through the table every entry's
                bytes; names what differs (the file name, the header, the directory, the
                digest table, the options, an entry by name). Exit code 1 on any difference,
                and for a Setup.exe without a pin.
pin       Writes the pin of a sound archive with digests and options to PIN_FILE (an
          archive without options.setup.txt is refused): its file name and
          one BLAKE3 digest of its header, directory and digest table. Setup.exe built
          with it (CMake -DSETUP_PIN_FILE=PIN_FILE) installs from that archive only, and
          only while every byte it reads is the one pinned.

Exit codes: 0 success, 1 failure, 2 bad command line.
)";

// Carries the bare message; RunMkdat adds the "mkdat: " in front and the hint to --help behind. It
// derives from nothing, so a handler for std::exception or rtl::Exception cannot catch it and turn
// a usage error into exit code 1.
struct UsageError {
  std::string text;
};

// Reads the arguments once, front to back, with no way to put one back. A handler therefore keeps
// the string it got from Next and tries it against one option after another.
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& args) : args_(args) {}
  bool Done() const { return next_ >= args_.size(); }
  // Call it only while Done() is false: the index is not checked here.
  const std::string& Next() { return args_[next_++]; }
  // The value of an option given as "--opt VALUE" or "--opt=VALUE"; nothing when arg is
  // not that option.
  std::optional<std::string> Value(const std::string& arg, const std::string& longName,
                                   const char* shortName = nullptr) {
    // The two-word form takes the next argument whatever it looks like: "-o -q" makes "-q" the
    // output path and does not set quiet. The short name is known in this form only.
    if (arg == longName || (shortName && arg == shortName)) {
      if (Done()) throw UsageError{arg + " needs a value"};
      return Next();
    }
    // The "=" is part of the comparison, so "--names=x" is not taken for "--name". Only the first
    // "=" splits: "--name=A=B" gives "A=B". "--name=" gives an empty string, which still counts as
    // a value, unlike the nullopt of an option that does not match.
    if (arg.compare(0, longName.size() + 1, longName + "=") == 0)
      return arg.substr(longName.size() + 1);
    // Nothing was consumed on this path, so the caller can go on and test the same arg against its
    // next option.
    return std::nullopt;
  }

 private:
  // A reference, not a copy: the vector must outlive this object and stay unchanged while it is
  // read.
  const std::vector<std::string>& args_;
  size_t next_ = 0;
};

// Control characters of names and paths are escaped, so that each message is one line.
void PrintAll(std::ostream& err, const std::vector<std::string>& lines,
              const char* kind = nullptr) {
  for (const std::string& line : lines)
    err << "mkdat: " << (kind ? kind : "") << EscapeControls(line) << "\n";
}

// Gathers the whole request first and calls PackDirectory only when the command line has proved
// complete, so a usage error never starts any packing. An option given twice keeps its last value,
// except --exclude, whose patterns add up.
int Pack(Arguments& a, std::ostream& out, std::ostream& err) {
  PackRequest request;
  bool quiet = false;
  std::optional<std::string> source, output;
  while (!a.Done()) {
    const std::string arg = a.Next();
    // The options that take a value must be tried before the test for a leading '-' further down,
    // which would call them unknown. Declaring each result inside its condition keeps it in scope
    // for that branch.
    if (auto v = a.Value(arg, "--output", "-o")) {
      output = v;
    } else if (auto n = a.Value(arg, "--name")) {
      request.name = n;
    } else if (auto d = a.Value(arg, "--dir-install")) {
      request.dirInstall = d;
    } else if (auto x = a.Value(arg, "--exclude")) {
      request.excludes.push_back(*x);
    } else if (arg == "--scramble") {
      request.scramble = true;
    } else if (arg == "--follow-outside-links") {
      request.followOutsideLinks = true;
    } else if (arg == "--strict") {
      request.strict = true;
    } else if (arg == "-q" || arg == "--quiet") {
      quiet = true;
    } else if (!arg.empty() && arg[0] == '-') {
      // Any other word that begins with '-' ends here, a lone "-" too, so a source folder with
      // such a name has to be written as "./-name".
      throw UsageError{"unknown option " + arg};
    } else if (source) {
      throw UsageError{"pack takes one SOURCE_DIR"};
    } else {
      source = arg;
    }
  }
  // Tested after the loop because the folder and the options may come in any order.
  if (!source || !output) throw UsageError{"pack needs SOURCE_DIR and -o OUT.dat"};
  request.sourceDir = *source;
  request.outputPath = *output;

  // Declared outside the try block so that both ways out can print it: warnings gathered before
  // PackDirectory threw are shown ahead of the errors.
  std::vector<std::string> warnings;
  // No progress when stderr is not a terminal, so a log file does not fill with it. The callback
  // below holds this object by reference, so it has to live until PackDirectory returns.
  ProgressLine line(!quiet && StderrIsTerminal());
  try {
    const PackResult result =
        PackDirectory(request, warnings, [&line](const PackProgress& p) { line.Update(p); });
    PrintAll(err, warnings, "warning: ");
    // Quiet drops the summary and the progress line but not the warnings, which have been printed
    // already.
    if (!quiet)
      out << *output << ": " << result.entries << " entries, " << result.archiveSize << " bytes\n";
    return kSuccess;
  } catch (const PackError& e) {
    // PackError is handled here and not in RunMkdat because it brings a list of problems, each
    // printed on a line of its own.
    PrintAll(err, warnings, "warning: ");
    PrintAll(err, e.Problems());
    return kFailure;
  }
}

// Insists on exactly one argument after the command. It knows no options, so a word such as "-q"
// is taken as the archive's name.
std::string OneArchive(Arguments& a, const char* command) {
  if (a.Done()) throw UsageError{std::string(command) + " needs ARCHIVE"};
  std::string archive = a.Next();
  if (!a.Done()) throw UsageError{std::string(command) + " takes one ARCHIVE"};
  return archive;
}

// Prints the findings of the given severity (or all); returns true when there are errors.
bool Report(const std::string& archive, const ArchiveReport& report, bool withWarnings,
            std::ostream& err) {
  for (const Finding& f : report.findings) {
    if (f.severity == Severity::Warning && !withWarnings) continue;
    err << "mkdat: " << EscapeControls(archive) << ": "
        << (f.severity == Severity::Error ? "error: " : "warning: ") << EscapeControls(Describe(f))
        << "\n";
  }
  // The answer covers the whole report, not just what was printed: leaving out the warnings does
  // not change it.
  return report.HasErrors();
}

// Prints the entries the inspection could collect before it reports the errors, so an archive with
// findings still shows what was read of it and the exit code tells that something was wrong.
int List(Arguments& a, std::ostream& out, std::ostream& err) {
  const std::string archive = OneArchive(a, "list");
  const std::unique_ptr<rtl::TStream> file = OpenInput(archive);
  const ArchiveReport report = InspectArchive(*file);
  for (const ArchiveEntry& e : report.entries) {
    // With a 32-bit index the widest row is 11 + 1 + 20 + 1 + 9 + 1 = 43 characters and the ending
    // zero, which 64 bytes hold. The name has no such bound, so it goes to the stream directly.
    char columns[64];
    std::snprintf(columns, sizeof columns, "%5d %12lld %-9s ", e.index,
                  static_cast<long long>(e.size), e.Scrambled() ? "scrambled" : "plain");
    out << columns << Printable(e.name) << "\n";
  }
  return Report(archive, report, false, err) ? kFailure : kSuccess;
}

// Parses like Pack, then leaves the checks, the printing and the exit code to RunVerify. Both
// --against and --setup may be given in one run.
int Verify(Arguments& a, std::ostream& out, std::ostream& err) {
  VerifyRequest request;
  std::optional<std::string> archive;
  std::vector<std::string> excludes;
  while (!a.Done()) {
    const std::string arg = a.Next();
    if (auto d = a.Value(arg, "--against")) {
      request.against = d;
    } else if (auto s = a.Value(arg, "--setup")) {
      request.setup = s;
    } else if (auto x = a.Value(arg, "--exclude")) {
      excludes.push_back(*x);
    } else if (!arg.empty() && arg[0] == '-') {
      throw UsageError{"unknown option " + arg};
    } else if (archive) {
      throw UsageError{"verify takes one ARCHIVE"};
    } else {
      archive = arg;
    }
  }
  if (!archive) throw UsageError{"verify needs ARCHIVE"};
  // Patterns only filter the scan of the --against folder. Without that folder they would silently
  // do nothing, so this is a usage error. The test waits for the end of the loop because --exclude
  // may come first.
  if (!excludes.empty() && !request.against) throw UsageError{"--exclude needs --against DIR"};
  request.archive = *archive;
  request.scan.followOutsideLinks = true;  // compare whatever the folder's links lead to
  request.scan.excludes = ExcludeList(excludes);
  return RunVerify(request, out, err);
}

// Puts the archive through several checks and opens PIN_FILE only after the last of them: it must
// verify, have an options entry, yield a digest and have a file name that fits code page 1251. A
// refusal at any step returns before the output is touched.
int Pin(Arguments& a, std::ostream& out, std::ostream& err) {
  std::optional<std::string> archive, output;
  while (!a.Done()) {
    const std::string arg = a.Next();
    // Here "-o" stands in the long name's place, so "-o=FILE" is accepted as well as "-o FILE".
    if (auto o = a.Value(arg, "-o")) {
      output = o;
    } else if (!arg.empty() && arg[0] == '-') {
      throw UsageError{"unknown option " + arg};
    } else if (archive) {
      throw UsageError{"pin takes one ARCHIVE"};
    } else {
      archive = arg;
    }
  }
  if (!archive || !output) throw UsageError{"pin needs ARCHIVE and -o PIN_FILE"};
  // Pinned only when sound: the pin must fix an archive the installer reads as packed.
  std::ostringstream quiet;
  // What RunVerify prints on its output stream is dropped, so that out gets only the digest line
  // at the end; its messages still reach err. The two nullopts mean that neither a folder nor a
  // Setup.exe is compared.
  if (RunVerify(VerifyRequest{*archive, std::nullopt, std::nullopt, {}}, quiet, err) != kSuccess) {
    err << "mkdat: " << EscapeControls(*archive) << ": not pinned: the archive is broken\n";
    return kFailure;
  }
  // RunVerify was given a path and returns just a code, so the archive is opened and inspected
  // again for the report that the next steps need.
  const std::unique_ptr<rtl::TStream> file = OpenInput(*archive);
  const ArchiveReport report = InspectArchive(*file);
  // A pinned Setup.exe reads its options from the archive only: without them it would show
  // no name and no folder of the distributor's.
  if (!report.HasOptions()) {
    err << "mkdat: " << EscapeControls(*archive)
        << ": not pinned: the archive has no options entry (options.setup.txt); pack it again "
           "with --name and --dir-install, or with an options.setup.txt at the top of the "
           "source folder\n";
    return kFailure;
  }
  // Empty when the archive has no digest table to pin. In the condition below that case ends the
  // test first, and NativeToAnsi fills pin.fileName only when a digest exists; both parts of the
  // pin are set before it is encoded.
  const std::optional<dat::TDigest> digest = PinDigest(*file, report);
  dat::TPin pin;
  if (!digest || !NativeToAnsi(FileNameOf(*archive), pin.fileName)) {
    err << "mkdat: " << EscapeControls(*archive)
        << ": not pinned: it has no digest table (pack it again) or its name has no code page "
           "1251 form\n";
    return kFailure;
  }
  pin.digest = *digest;
  const std::string bytes = dat::EncodePin(pin);
  OutputFile pinFile(*output);
  pinFile.Stream().WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Comes after the whole pin has been written: if WriteBuffer throws, the function is left
  // without a commit.
  pinFile.Commit();
  out << *output << ": " << dat::DigestToHex(pin.digest) << "\n";
  return kSuccess;
}

int Extract(Arguments& a, std::ostream& out, std::ostream& err) {
  // Next does not check its range, so each of the two arguments needs its own Done test before it
  // is read.
  if (a.Done()) throw UsageError{"extract needs ARCHIVE and DIR"};
  const std::string archive = a.Next();
  if (a.Done()) throw UsageError{"extract needs ARCHIVE and DIR"};
  const std::string dir = a.Next();
  if (!a.Done()) throw UsageError{"extract takes ARCHIVE and DIR only"};
  // Trouble with single entries is collected in these lists, so one bad entry need not end the
  // run.
  std::vector<std::string> warnings, errors;
  const ExtractResult result = ExtractArchive(archive, dir, warnings, errors);
  PrintAll(err, warnings, "warning: ");
  PrintAll(err, errors);
  out << dir << ": " << result.written << " files written, " << result.skipped << " skipped\n";
  // Only errors make the command fail. Names skipped with a warning leave the exit code at 0, and
  // the summary is printed either way.
  return errors.empty() ? kSuccess : kFailure;
}

}  // namespace

// Every handler runs inside this one try block, so the mapping from exception to exit code is kept
// in a single place.
int RunMkdat(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a(args);
  try {
    if (a.Done()) throw UsageError{"no command"};
    const std::string command = a.Next();
    if (command == "--help" || command == "-h" || command == "help") {
      out << kHelp;
      return kSuccess;
    }
    if (command == "--version") {
      out << "mkdat " << MKDAT_VERSION << "\n";
      return kSuccess;
    }
    // Its values are the distributor's texts, which may be any word, "--help" too.
    if (command == "release")
      return RunRelease(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    // For the remaining commands --help wins wherever it stands, even as an option's value: "pack
    // src --name --help" prints the help and packs nothing. The loop reads args itself, so the
    // cursor still stands just behind the command word for the handler.
    for (const std::string& arg : args) {
      if (arg == "--help" || arg == "-h") {
        out << kHelp;
        return kSuccess;
      }
    }
    if (command == "pack") return Pack(a, out, err);
    if (command == "list") return List(a, out, err);
    if (command == "verify") return Verify(a, out, err);
    if (command == "extract") return Extract(a, out, err);
    if (command == "pin") return Pin(a, out, err);
    // Reached only when no command matched. The help scan comes first, so "mkdat foo --help"
    // prints the help and succeeds.
    throw UsageError{"unknown command " + command};
  } catch (const UsageError& e) {
    err << "mkdat: " << e.text << " (see mkdat --help)\n";
    return kUsage;
  } catch (const rtl::Exception& e) {
    // The message may quote a file name, and a line break in that name would otherwise split the
    // line.
    err << "mkdat: " << EscapeControls(e.Message()) << "\n";
    return kFailure;
  } catch (const std::exception& e) {
    err << "mkdat: " << e.what() << "\n";
    return kFailure;
  }
}

}  // namespace mkdat
