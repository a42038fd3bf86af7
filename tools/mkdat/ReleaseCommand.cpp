/*
 * Carries out one release action per call and turns its outcome into an exit code. RunRelease
 * takes the action's name from the first argument, sorts the rest into positional arguments and
 * flags with the action's own flag lists, and hands them to the action's function. An action
 * reports a finding by returning Stop's code or by letting an rtl::Exception out; a command line
 * it cannot use leaves as a thrown Usage. RunRelease catches both, so the actions need no handlers
 * for the exit code. No state outlives a call.
 */
#include "tools/mkdat/ReleaseCommand.h"

#include <ctime>
#include <memory>
#include <optional>

#include "rtl/Cp1251Table.h"
#include "rtl/Errors.h"
#include "tools/mkdat/DistributionFolder.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/IconFile.h"
#include "tools/mkdat/OptionsResource.h"
#include "tools/mkdat/Platform.h"
#include "tools/mkdat/ReleaseNames.h"
#include "tools/mkdat/ReleaseSummary.h"
#include "tools/mkdat/ReleaseVersion.h"
#include "tools/mkdat/SigningCertificate.h"

namespace mkdat {

// The header's extern declaration must be in sight here: a const array at namespace scope
// otherwise has internal linkage, and other files could not link to it. Nothing ties this text to
// the flag lists in RunRelease, so a flag added there has to be written here as well.
const char kReleaseHelp[] =
    R"(release   The distribution command's decisions (make-distribution), one action a call:
            release settings [--version V] [--text TEXT]... [--source-date-epoch S]
                      prints the version's normal form (v2.1.0 is 2.1.0)
            release icon FILE          whether FILE is an icon file (.ico)
            release out-dir DIR        whether DIR may be replaced by a distribution:
                      missing, or holding only Setup.exe, SHA256SUMS and *.dat
            release names SOURCE_DIR [--name T] [--dir-install T] [--dat-name N]
                      prints the display name and the archive's name, one a line;
                      refuses a product without options.setup.txt unless both
                      --name and --dir-install are given
            release certificate TEXT   openssl x509's -ext extendedKeyUsage
                      -startdate -enddate -dateopt iso_8601: an error when the
                      certificate is expired or not valid yet; warnings on stdout
            release summary DIR --name N --version V [--signed] [--time-stamped]
                      [--as FOLDER]
                      the JSON summary of DIR from its SHA256SUMS (named FOLDER)
)";

namespace {

constexpr int kGo = 0;
constexpr int kStop = 1;
constexpr int kUsage = 2;
// Bounds whatever ReadSmallFile reads, so it holds for SHA256SUMS as well as for the options file.
constexpr int64_t kMaxOptionsFileSize = 1 << 20;
constexpr size_t kMaxEpochDigits = 11;

// Thrown, not returned, so that the argument parser can give up from inside its constructor. It is
// a type apart from rtl::Exception because RunRelease answers it with code 2 and the other with
// code 1.
struct Usage {
  std::string text;
};

// The actions' command lines: positional arguments and "--flag VALUE" or a bare "--flag".
class ActionArguments {
 public:
  // Flags are matched whole, so "--name=V" is an unknown option. A valued flag takes the next
  // argument whatever it looks like: "--text --version" gives the text "--version". Because the
  // flag lists are asked before the dash test, only an argument in neither list can be refused as
  // unknown.
  ActionArguments(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                  const std::vector<std::string>& bare) {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (Among(valued, a)) {
        // Tested before the index moves on, since a valued flag in last place has nothing after it
        // to read.
        if (i + 1 == args.size()) throw Usage{a + " needs a value"};
        values_.emplace_back(a, args[++i]);
      } else if (Among(bare, a)) {
        // The empty value only marks the flag as given; callers ask has_value() and do not look at
        // the text.
        values_.emplace_back(a, "");
      } else if (a.size() > 1 && a[0] == '-') {
        throw Usage{"unknown option " + a};
      } else {
        // An empty argument and a lone "-" also land here, because the dash test asks for more
        // than one character.
        positional_.push_back(a);
      }
    }
  }
  // The count must match exactly, so an action that calls this may index the result without a
  // further check, and one that takes nothing still refuses stray arguments by asking for 0. The
  // reference is good only as long as this object lives.
  const std::vector<std::string>& Positional(size_t count, const char* what) const {
    if (positional_.size() != count) throw Usage{std::string("takes ") + what};
    return positional_;
  }
  // A repeated flag is no error, the later one wins: "--name A --name B" gives B. Nullopt means
  // the flag was absent, which differs from a flag given with an empty value.
  std::optional<std::string> Last(const std::string& flag) const {
    std::optional<std::string> found;
    for (const auto& v : values_)
      if (v.first == flag) found = v.second;
    return found;
  }
  std::vector<std::string> All(const std::string& flag) const {
    std::vector<std::string> found;
    for (const auto& v : values_)
      if (v.first == flag) found.push_back(v.second);
    return found;
  }

 private:
  static bool Among(const std::vector<std::string>& flags, const std::string& a) {
    for (const std::string& f : flags)
      if (f == a) return true;
    return false;
  }
  // Kept in command-line order with repeats, which both Last and All rely on.
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<std::string> positional_;
};

// The loop has no step of its own: DecodeUtf8 moves the position past each character it reads.
// Empty text passes.
bool IsUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();)
    if (rtl::cp1251::DecodeUtf8(text.data(), text.size(), at) == rtl::cp1251::kMalformed)
      return false;
  return true;
}

int Stop(std::ostream& err, const std::string& why) {
  err << "mkdat: " << why << "\n";
  return kStop;
}

// The size is tested before the buffer is made, so a huge file costs no memory; exactly 1048576
// bytes still pass. A short read is an error, because the rest of the buffer would stay zero bytes
// that look like content.
std::string ReadSmallFile(const std::string& path) {
  const std::unique_ptr<rtl::TStream> input = OpenInput(path);
  const int64_t size = input->Size();
  if (size > kMaxOptionsFileSize) throw rtl::Exception(path + ": too large (over 1 MiB)");
  std::string bytes(static_cast<size_t>(size), '\0');
  if (input->Read(bytes.data(), size) != size)
    throw rtl::Exception(path + ": the file became shorter while it was read");
  return bytes;
}

// Checks the texts, then the epoch, then the version, and stops at the first problem. The version
// is printed last, so out stays empty when anything is refused; the texts and the epoch are
// checked but not printed.
int Settings(const ActionArguments& a, std::ostream& out, std::ostream& err) {
  a.Positional(0, "only --version, --text and --source-date-epoch");
  for (const std::string& text : a.All("--text")) {
    if (text.find_first_of("\r\n") != std::string::npos)
      return Stop(err, "a name, company or copyright cannot hold a line break");
    if (!IsUtf8(text)) return Stop(err, "\"" + EscapeControls(text) + "\" is not UTF-8 text");
  }
  if (const std::optional<std::string> epoch = a.Last("--source-date-epoch")) {
    // Signs, spaces and fractions fail the digit test: "1700000000" passes, while "-1", "1e9", an
    // empty value and twelve digits do not.
    const bool digits = !epoch->empty() && epoch->size() <= kMaxEpochDigits &&
                        epoch->find_first_not_of("0123456789") == std::string::npos;
    if (!digits)
      return Stop(err, "SOURCE_DATE_EPOCH=" + EscapeControls(*epoch) + ": give seconds since 1970");
  }
  // Without the flag the default passes through the same check; an empty "--version" value does
  // not get the default and is refused.
  const std::string version = a.Last("--version").value_or("1.0.0");
  const VersionForm form = NormalVersion(version);
  if (!form.problem.empty())
    return Stop(err, "--version " + EscapeControls(version) + ": " + form.problem);
  out << form.version << "\n";
  return kGo;
}

// The reason's emptiness is the answer: an empty one means DIR may be replaced, and nothing is
// printed then.
int OutDir(const ActionArguments& a, std::ostream& err) {
  const std::string why = WhyNotReplaceable(a.Positional(1, "one DIR")[0]);
  return why.empty() ? kGo : Stop(err, EscapeControls(why));
}

int Icon(const ActionArguments& a, std::ostream& err) {
  const std::string path = a.Positional(1, "one FILE")[0];
  const std::string label = "--icon " + EscapeControls(path) + ": ";
  // ReadProblem is asked only once the path is known to be a file. Both tests come before
  // OpenInput so that a missing or unreadable icon gets the message with the --icon label.
  if (Inspect(path, true).kind != NodeKind::File || !ReadProblem(path).empty())
    return Stop(err, label + "no readable file");
  const std::unique_ptr<rtl::TStream> file = OpenInput(path);
  const std::string why = WhyNotIcon(*file);
  return why.empty() ? kGo : Stop(err, label + "not an icon file (.ico): " + why);
}

// SOURCE_DIR's options file: the first name at its top that is options.setup.txt in any
// letter case (the packer refuses a second one).
std::optional<std::string> OptionsFileOf(const std::string& sourceDir) {
  for (const std::string& name : ListFolder(sourceDir)) {
    // Only A to Z are folded, so the match does not depend on the locale and other bytes stay as
    // they are. A folder with the options file's name does not count, and the search goes on past
    // it.
    std::string lower = name;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string path = JoinPath(sourceDir, name);
    if (lower == kOptionsName && Inspect(path, true).kind == NodeKind::File)
      return ReadSmallFile(path);
  }
  return std::nullopt;
}

// Gathers what DecideNames needs, which itself reads no files. An absent options file is passed on
// as nullopt and not refused here, since --name together with --dir-install can stand in for it.
int Names(const ActionArguments& a, std::ostream& out, std::ostream& err) {
  const std::string source = a.Positional(1, "one SOURCE_DIR")[0];
  NameRequest request;
  request.name = a.Last("--name");
  request.dirInstall = a.Last("--dir-install");
  request.datName = a.Last("--dat-name");
  request.optionsFile = OptionsFileOf(source);
  // The path is made canonical before its last part is taken, as SOURCE_DIR may be written in a
  // form whose last part is not the folder's name, such as ".".
  request.sourceFolderName = FileNameOf(CanonicalPath(source));
  const ReleaseNames names = DecideNames(request);
  if (!names.problem.empty()) return Stop(err, EscapeControls(source) + ": " + names.problem);
  if (names.dat.find_first_of("\r\n") != std::string::npos)
    return Stop(err, "the archive's name cannot hold a line break");
  out << names.display << "\n" << names.dat << "\n";
  return kGo;
}

// Prints every finding instead of stopping at the first one. Warnings go to out and leave the exit
// code at 0; a single error makes it 1.
int Certificate(const ActionArguments& a, std::ostream& out, std::ostream& err) {
  const std::string description = a.Positional(1, "one TEXT, openssl's")[0];
  const CertificateFindings found =
      CheckSigningCertificate(description, static_cast<int64_t>(std::time(nullptr)));
  for (const std::string& warning : found.warnings) out << warning << "\n";
  for (const std::string& error : found.errors) err << "mkdat: " << error << "\n";
  return found.errors.empty() ? kGo : kStop;
}

// Has no err stream: its failures leave as exceptions, which RunRelease prints. The JSON is
// written only after every listed file has been found, so a failure leaves no partial output.
int Summarize(const ActionArguments& a, std::ostream& out) {
  Summary summary;
  const std::string dir = a.Positional(1, "one DIR")[0];
  // --as changes only the folder named in the JSON; the files are still looked up in DIR.
  summary.distribution = a.Last("--as").value_or(dir);
  const std::optional<std::string> name = a.Last("--name"), version = a.Last("--version");
  if (!name || !version) throw Usage{"summary needs --name and --version"};
  summary.name = *name;
  summary.version = *version;
  summary.signedFile = a.Last("--signed").has_value();
  summary.timeStamped = a.Last("--time-stamped").has_value();
  const std::string sums = JoinPath(dir, "SHA256SUMS");
  try {
    summary.files = ParseSha256Sums(ReadSmallFile(sums));
  } catch (const rtl::Exception& e) {
    // The parser knows only line numbers, so the list's path is put in front of its message here.
    throw rtl::Exception(sums + ": " + e.Message());
  }
  for (SummedFile& file : summary.files) {
    const NodeInfo info = Inspect(JoinPath(dir, file.name), false);
    if (info.kind != NodeKind::File)
      throw rtl::Exception(sums + ": names " + file.name + ", which is no file beside it");
    // The list holds no sizes, so they come from the files themselves. The digests are passed on
    // as listed and are not computed again.
    file.size = info.size;
  }
  out << SummaryJson(summary);
  return kGo;
}

}  // namespace

// Help is recognised only as the first argument. Each ActionArguments temporary lives until its
// action has returned, so the references an action takes from it hold.
int RunRelease(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    if (args.empty()) throw Usage{"needs an action"};
    const std::string action = args[0];
    if (action == "--help" || action == "-h") {
      out << kReleaseHelp;
      return kGo;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (action == "settings")
      return Settings(ActionArguments(rest, {"--version", "--text", "--source-date-epoch"}, {}),
                      out, err);
    if (action == "icon") return Icon(ActionArguments(rest, {}, {}), err);
    if (action == "out-dir") return OutDir(ActionArguments(rest, {}, {}), err);
    if (action == "names")
      return Names(ActionArguments(rest, {"--name", "--dir-install", "--dat-name"}, {}), out, err);
    if (action == "certificate") return Certificate(ActionArguments(rest, {}, {}), out, err);
    if (action == "summary")
      return Summarize(
          ActionArguments(rest, {"--name", "--version", "--as"}, {"--signed", "--time-stamped"}),
          out);
    throw Usage{"unknown action " + action};
  } catch (const Usage& u) {
    err << "mkdat: release: " << u.text << " (see mkdat --help)\n";
    return kUsage;
  } catch (const rtl::Exception& e) {
    return Stop(err, EscapeControls(e.Message()));
  }
}

}  // namespace mkdat
