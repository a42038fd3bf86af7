/*
 * Works out the default install folder from the options text and reports what would go wrong with
 * it. Run first looks at the raw lines, then fetches name and dir_install, expands the folder with
 * typical values, and checks the result for macros, drive, folder names and path lengths in that
 * order. These checks share folder_, template_ and displayName_, so Run has to set them first. A
 * failed macro or drive check ends the run, because the later checks need a usable full path.
 */
#include "tools/mkdat/OptionsCheck.h"

#include <map>

#include "rtl/StringList.h"
#include "rtl/TextRoutines.h"
#include "tools/mkdat/EntryNames.h"
#include "util/FolderMacros.h"

namespace mkdat {

namespace {

// The longest path Windows' ANSI file functions take, without its terminating NUL.
constexpr size_t kMaxPathChars = 259;
// Entries past that limit are named up to this count, then counted.
constexpr size_t kLongPathsNamed = 5;

// The two separators are not listed because the folder is already split at them when this is used.
// Control characters are tested by their code instead.
constexpr char kWindowsForbidden[] = ":*?\"<>|";

// Typical values of the folders that depend on the user's machine.
const uUtils::TFolderMacroValues& TypicalFolders() {
  // Shared by all calls and never changed: Run sets DisplayName on its own copy.
  static const uUtils::TFolderMacroValues values{
      "C:\\WINDOWS\\", "C:\\Users\\User\\AppData\\Local\\Temp\\", "C:\\Users\\User\\Downloads\\",
      "C:\\WINDOWS\\system32\\", ""};
  return values;
}

// A macro as it is written in the template, with the value assumed for it. An empty value keeps
// the macro out of the text that Typical builds.
struct Macro {
  const char* text;
  std::string typical;
};

std::vector<Macro> Macros() {
  const uUtils::TFolderMacroValues& v = TypicalFolders();
  return {{"{win}", v.WindowsDir}, {"{temp}", v.TempDir}, {"{cur}", v.ExeDir},
          {"{sys}", v.SystemDir},  {"{name}", ""},        {"{pfile}", "C:\\Program Files\\"}};
}

std::string Shown(const std::string& ansi) { return "\"" + Printable(ansi) + "\""; }

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  // Text of blanks only has to leave here, since substr throws when it starts at npos. For "  name
  // " first is 2 and the last non-blank is at 5, so four characters are returned.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Serves a single check. It keeps a reference to the findings, which must outlive it.
class Checker {
 public:
  Checker(const std::string& resource, const std::string& dataName, OptionsFindings& findings)
      : dataName_(dataName), out_(findings) {
    lines_.SetText(resource);
  }

  void Run(const std::vector<std::string>& entryNames) {
    // Comes before the early return below, so odd lines are reported even when the folder itself
    // fails.
    CheckLines();
    const std::string name = lines_.Values("name");
    const std::string dir = lines_.Values("dir_install");
    if (name.empty())
      Warn(
          "name is missing or empty: the window's caption (and {name}) will be the data "
          "file's name " +
          Shown(dataName_));
    if (dir.empty())
      Warn(
          "dir_install is missing or empty: the default folder is the installer's own folder, "
          "where Setup.exe lies");
    // The same fallback as in the warning above, so {name} is expanded to what the user would
    // really see.
    displayName_ = name.empty() ? dataName_ : name;
    template_ = dir;
    uUtils::TFolderMacroValues values = TypicalFolders();
    values.DisplayName = displayName_;
    folder_ = uUtils::ExpandFolderMacros(dir, values);
    // The order matters: CheckParts reads folder_[1] and CheckLengths calls back(), and it is
    // CheckDrive that rules out an empty or one-character folder.
    if (!CheckMacros() || !CheckDrive()) return;
    CheckParts();
    CheckLengths(entryNames);
  }

 private:
  // Lines the installer reads differently from how they look.
  void CheckLines() {
    std::map<std::string, int> firstLine;
    for (int i = 0; i < lines_.Count(); ++i) {
      const std::string& line = lines_[i];
      // Only the first "=" splits the line, so "name=a=b" has the key "name". A line without one
      // has no key and is passed over.
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const std::string where = "line " + std::to_string(i + 1) + " " + Shown(line);
      for (const char* known : {"name", "dir_install"}) {
        // Only an unpadded key is recorded as the first line. A line " name=X" gets the warning
        // about spaces and does not make a later "name=Y" look like a repeat.
        if (rtl::AnsiSameText(key, known)) {
          if (const auto it = firstLine.find(known); it != firstLine.end())
            Warn(where + ": the installer takes the first " + known + " line (line " +
                 std::to_string(it->second) + ") and ignores this one");
          else
            firstLine[known] = i + 1;
        } else if (rtl::AnsiSameText(Trimmed(key), known)) {
          Warn(where + ": its key is " + Shown(key) + " with the spaces, so the installer does " +
               "not read it as " + known + " (write " + known + "=" +
               Printable(Trimmed(line.substr(eq + 1))) + ")");
        }
      }
    }
  }

  // Returns false when a macro is written in the wrong letter case: the folder is then
  // certainly not the intended one and the later checks would only repeat that.
  bool CheckMacros() {
    bool sound = true;
    // Searches the expanded folder, so a word in braces here was left by the expansion or came in
    // with a value. The search resumes one character after each opening brace: in "{a{Win}" the
    // word from the first brace is rejected, and "{Win}" is still found from the second.
    for (size_t open = folder_.find('{'); open != std::string::npos;
         open = folder_.find('{', open + 1)) {
      const size_t close = folder_.find('}', open);
      if (close == std::string::npos) break;
      const std::string word = folder_.substr(open, close - open + 1);
      // The first character after the opening brace that is neither a letter nor an underscore
      // must be the closing brace. In "{Win}" that is index 4, the last one. In "{my app}" it is
      // the space at index 3, so the text is taken as an ordinary folder name.
      if (word.size() < 3 ||
          word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_", 1) !=
              word.size() - 1)
        continue;
      const std::string lower = rtl::AnsiLowerCase(word);
      bool known = false;
      for (const Macro& m : Macros()) known = known || lower == m.text;
      if (known) {
        Error("the default folder " + Shown(folder_) + " holds " + Shown(word) +
              ": macros are recognised in lower case only (" + lower +
              "), so it stays in the folder as written");
        sound = false;
      } else {
        Warn("the default folder " + Shown(folder_) + " holds " + Shown(word) +
             ", which is no macro ({win} {temp} {cur} {sys} {name} {pfile}); it stays in the "
             "folder as written");
      }
    }
    return sound;
  }

  // Returns false (after an error) when the folder has no drive and is no network path.
  bool CheckDrive() {
    // The size test comes first because it guards the three indexes. "C:App" fails, as its third
    // character is no separator.
    const bool drive =
        folder_.size() >= 3 && folder_[1] == ':' && (folder_[2] == '\\' || folder_[2] == '/') &&
        ((folder_[0] >= 'A' && folder_[0] <= 'Z') || (folder_[0] >= 'a' && folder_[0] <= 'z'));
    const bool network = folder_.compare(0, 2, "\\\\") == 0;
    if (drive || network) return true;
    Error("the default folder " + Shown(folder_) + Typical() +
          " is not a full path with a drive: the installer cannot create it");
    return false;
  }

  // Every folder name of the default folder, as the system will make it.
  void CheckParts() {
    // Asks the template, because the expansion has already replaced {name} in folder_.
    const bool usesName = template_.find("{name}") != std::string::npos;
    // Past the drive "C:\" or the network share "\\server\share\".
    size_t start = 3;
    if (folder_[1] != ':') {
      // For "\\srv\share\App" the separator after the server is at 5 and the one after the share
      // at 11, so the parts start at 12 with "App". A path that ends with the share name has no
      // folder to check.
      const size_t server = folder_.find_first_of("\\/", 2);
      const size_t share =
          server == std::string::npos ? server : folder_.find_first_of("\\/", server + 1);
      if (share == std::string::npos) return;
      start = share + 1;
    }
    for (const char sep : {'/', '\\'})
      if (usesName && displayName_.find(sep) != std::string::npos)
        Warn("the display name " + Shown(displayName_) + " holds '" + std::string(1, sep) +
             "', which separates folders: {name} makes nested folders in " + Shown(folder_));
    std::string part;
    // Runs one step past the last character so that the end closes the final part like a
    // separator. The size test stands first, so no character is read there.
    for (size_t i = start; i <= folder_.size(); ++i) {
      if (i == folder_.size() || folder_[i] == '\\' || folder_[i] == '/') {
        CheckPart(part, usesName);
        part.clear();
      } else {
        part += folder_[i];
      }
    }
  }

  void CheckPart(const std::string& part, bool usesName) {
    // Doubled or trailing separators give empty parts, which name no folder.
    if (part.empty() || part == "." || part == "..") return;
    // Decides which line the message blames. With the template "{name} 2" and the name "App" the
    // part is "App 2", which the name does not contain, so the default folder is blamed.
    const bool fromName = usesName && displayName_.find(part) != std::string::npos;
    const std::string where =
        fromName ? "the display name " + Shown(displayName_) + " (through {name}, a folder name)"
                 : "the default folder " + Shown(folder_);
    for (char ch : part) {
      // Without the cast, code page 1251 letters would be negative where char is signed, and would
      // pass for control characters.
      const auto c = static_cast<unsigned char>(ch);
      bool forbidden = c < 0x20;
      for (const char* f = kWindowsForbidden; *f; ++f) forbidden = forbidden || ch == *f;
      if (forbidden) {
        Error(where + " holds " + ProblemWithPart(std::string(1, ch)) +
              "; the installer cannot create the folder");
        // One error is enough for a part, however many bad characters it holds.
        return;
      }
    }
    const uUtils::EntryNameCheck check = uUtils::CheckEntryName(part);
    if (check.fault == uUtils::EntryNameFault::DeviceName)
      Error(where + " holds the " + DescribeFault(check) +
            "; the installer cannot create the folder");
    else if (check.fault == uUtils::EntryNameFault::TrailingDot ||
             check.fault == uUtils::EntryNameFault::TrailingSpace)
      Warn(where + " holds a " + DescribeFault(check) +
           ", which Windows drops when it creates the folder");
  }

  void CheckLengths(const std::vector<std::string>& entryNames) {
    // The joining separator counts towards the length. "C:\App" becomes 7 characters with it, so a
    // name of 252 gives 259 and passes, while 253 gives 260 and is reported.
    const std::string root =
        folder_.back() == '\\' || folder_.back() == '/' ? folder_ : folder_ + "\\";
    size_t over = 0;
    for (const std::string& name : entryNames) {
      const size_t length = root.size() + name.size();
      if (length <= kMaxPathChars) continue;
      if (++over <= kLongPathsNamed)
        Warn("entry " + Shown(name) + " is installed as a path of " + std::to_string(length) +
             " characters under the default folder " + Shown(root) + Typical() +
             ", past Windows' limit of " + std::to_string(kMaxPathChars));
    }
    // With 7 paths too long, five are named above and this line reports 2 more.
    if (over > kLongPathsNamed)
      Warn("... and " + std::to_string(over - kLongPathsNamed) +
           " more entries whose installed path is past " + std::to_string(kMaxPathChars) +
           " characters");
  }

  // The typical values taken for the macros that the template uses.
  std::string Typical() const {
    std::string taken;
    for (const Macro& m : Macros()) {
      // The display name is searched too, since macros may be written in it as well. For
      // "{pfile}\{name}" the result names only {pfile}, because {name} has no typical value.
      if (m.typical.empty() || (template_ + displayName_).find(m.text) == std::string::npos)
        continue;
      taken += (taken.empty() ? "" : ", ") + std::string(m.text) + " as " + m.typical;
    }
    if (template_.empty()) taken = "the installer's folder as " + TypicalFolders().ExeDir;
    return taken.empty() ? "" : " (taking " + taken + ")";
  }

  void Warn(const std::string& text) { out_.warnings.push_back(Prefix() + text); }
  void Error(const std::string& text) { out_.errors.push_back(Prefix() + text); }
  static std::string Prefix() { return "options.setup.txt: "; }

  rtl::TStringList lines_;
  std::string dataName_;
  std::string displayName_;
  std::string template_;
  std::string folder_;
  OptionsFindings& out_;
};

}  // namespace

OptionsFindings CheckOptions(const std::string& resource, const std::string& dataName,
                             const std::vector<std::string>& entryNames) {
  OptionsFindings findings;
  Checker(resource, dataName, findings).Run(entryNames);
  return findings;
}

}  // namespace mkdat
