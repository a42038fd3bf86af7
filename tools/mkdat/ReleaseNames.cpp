/*
 * Settles a product's display name and archive name from values already gathered, without touching
 * the disk. DecideNames refuses a product that lacks both sources of a name, then finds the
 * display name, derives the archive name from it, and finally lets an empty display name fall back
 * on the archive name. That order matters, as each name can stand in for the other.
 */
#include "tools/mkdat/ReleaseNames.h"

#include "rtl/Errors.h"
#include "rtl/StringList.h"
#include "tools/mkdat/OptionsResource.h"
#include "tools/mkdat/Platform.h"

namespace mkdat {

namespace {

constexpr char kNotInFileNames[] = "\\/:*?\"<>|";

// "Foo: Bar" becomes "Foo_ Bar"; the length in bytes stays the same.
std::string FileNameFrom(std::string text) {
  for (char& c : text)
    if (std::string(kNotInFileNames).find(c) != std::string::npos) c = '_';
  return text;
}

}  // namespace

ReleaseNames DecideNames(const NameRequest& request) {
  ReleaseNames names;
  // Past this test, a request without --name is sure to have an options file, which the
  // dereference further down relies on. dirInstall serves only this decision.
  if (!request.optionsFile && !(request.name && request.dirInstall)) {
    names.problem = std::string("the product has no ") + kOptionsName +
                    " at its top: give --name TEXT and --dir-install TEMPLATE (such as "
                    "\"{pfile}{name}\"), or put an " +
                    kOptionsName + " with name= and dir_install= lines in it";
    return names;
  }
  if (request.name) {
    names.display = *request.name;
  } else {
    try {
      rtl::TStringList lines;
      lines.SetText(OptionsFileAsAnsi(*request.optionsFile));
      names.display = AnsiToNative(lines.Values("name"));
    } catch (const rtl::Exception& e) {
      names.problem = e.Message();  // names the file
      return names;
    }
  }
  // An empty --dat-name is taken as given and ends in the refusal below, while an empty display
  // name moves on to the folder's name.
  names.dat = FileNameFrom(request.datName         ? *request.datName
                           : names.display.empty() ? request.sourceFolderName
                                                   : names.display);
  if (names.dat.empty()) {
    names.problem = "the archive's name is empty; give --dat-name";
    return names;
  }
  // The display name takes the replaced form here: folder "a:b" with no other name gives "a_b" for
  // both.
  if (names.display.empty()) names.display = names.dat;
  return names;
}

}  // namespace mkdat
