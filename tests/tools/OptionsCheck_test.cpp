// The options read as the installer will read and expand them: each case gives the resource
// and the exact findings, in order, each by a part of its text.
#include "tools/mkdat/OptionsCheck.h"

#include <gtest/gtest.h>

#include "tests/support/CaseName.h"

namespace {

// One row of the table: the options text, the entry names that go with it, and the findings
// expected from both. An empty list is a claim too, namely that nothing of that kind is reported.
struct OptionsCase {
  // Labels the case in failure output and also supplies the test's name through CamelOf, so it
  // must differ from row to row; GoogleTest rejects duplicate names.
  const char* what;
  // Raw bytes as the installer gets them, with lines parted by CR LF. Text outside ASCII is in
  // code page 1251, as in the Cyrillic name case.
  std::string resource;
  // Each string need only occur somewhere in the finding at the same index, so a row can quote
  // just the words that matter to it.
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  // Stored names whose installed paths are measured. The default lets the rows that are not about
  // path length leave it out.
  std::vector<std::string> entries = {};
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.what; }

// Compares two lists pairwise, so a change in the order of findings fails as surely as a change in
// their text. The kind tells errors from warnings in the output.
void ExpectFindings(const std::vector<std::string>& found, const std::vector<std::string>& wanted,
                    const char* kind) {
  // Stops before the loop, which would otherwise index past the end of a shorter wanted list.
  // ASSERT_EQ returns from this helper only, so the caller still goes on to compare the other
  // list.
  ASSERT_EQ(found.size(), wanted.size()) << kind << ": " << ::testing::PrintToString(found);
  for (size_t i = 0; i < found.size(); ++i)
    EXPECT_NE(found[i].find(wanted[i]), std::string::npos)
        << kind << " " << i << ": " << found[i] << "\n  lacks: " << wanted[i];
}

class OptionsChecks : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsChecks, FindWhatTheInstallerWillDoWithThem) {
  const OptionsCase& c = GetParam();
  // "game" is the data file's name, which the checker quotes as the fallback caption when name is
  // missing or empty.
  const mkdat::OptionsFindings f = mkdat::CheckOptions(c.resource, "game", c.entries);
  ExpectFindings(f.errors, c.errors, "errors");
  ExpectFindings(f.warnings, c.warnings, "warnings");
}

// Starts with a line break so that it can be appended straight to a name line: "name=Game" + kDir
// gives two complete lines, and the default folder becomes C:\Program Files\Game.
const std::string kDir = "\r\ndir_install={pfile}{name}\r\n";
const std::string kGameFolder = "C:\\Program Files\\Game\\";  // 22 characters

// The default folder with its closing backslash is 22 characters, so an entry of 237 reaches 259
// and passes, while 238 makes 260 and is reported. Without dir_install the assumed folder is 24
// characters, and 240 more make 264. Of seven entries that are too long, five are named and the
// last warning counts the other two. Text brought in by {name} is expanded as well: "{pfile}x"
// puts a second drive colon inside the path. A bad name matters only when the template uses
// {name}, so "A:B" passes with "{pfile}Game".
INSTANTIATE_TEST_SUITE_P(
    Table, OptionsChecks,
    ::testing::Values(
        OptionsCase{"sound", "name=Game" + kDir, {}, {}},
        OptionsCase{"Cyrillic name", "name=\xC8\xE3\xF0\xE0" + kDir, {}, {}},
        OptionsCase{"key in another case", "NAME=Game\r\nDir_Install={pfile}{name}", {}, {}},
        OptionsCase{"spaces around the key",
                    "name = Game" + kDir,
                    {},
                    {"line 1 \"name = Game\": its key is \"name \" with the spaces, so the "
                     "installer does not read it as name (write name=Game)",
                     "name is missing or empty: the window's caption (and {name}) will be the "
                     "data file's name \"game\""}},
        OptionsCase{"second line of a key",
                    "name=A\r\nname=B" + kDir,
                    {},
                    {"line 2 \"name=B\": the installer takes the first name line (line 1)"}},
        OptionsCase{"no name", "dir_install={pfile}{name}", {}, {"name is missing or empty"}},
        OptionsCase{"empty template",
                    "name=Game\r\ndir_install=",
                    {},
                    {"dir_install is missing or empty: the default folder is the installer's "
                     "own folder"}},
        OptionsCase{"no template", "name=Game", {}, {"dir_install is missing or empty"}},
        OptionsCase{"upper-case macro",
                    "name=Game\r\ndir_install={PFILE}{name}",
                    {"holds \"{PFILE}\": macros are recognised in lower case only ({pfile})"},
                    {}},
        OptionsCase{"mixed-case macro",
                    "name=Game\r\ndir_install={pfile}{Name}",
                    {"holds \"{Name}\": macros are recognised in lower case only ({name})"},
                    {}},
        OptionsCase{"unknown macro",
                    "name=Game\r\ndir_install={pfile}{product}",
                    {},
                    {"the default folder \"C:\\Program Files\\{product}\" holds \"{product}\", "
                     "which is no macro"}},
        OptionsCase{"relative folder",
                    "name=Game\r\ndir_install=Games\\{name}",
                    {"the default folder \"Games\\Game\" is not a full path with a drive"},
                    {}},
        OptionsCase{"network folder", "name=Game\r\ndir_install=\\\\srv\\share\\{name}", {}, {}},
        OptionsCase{"name with a colon",
                    "name=A:B" + kDir,
                    {"the display name \"A:B\" (through {name}, a folder name) holds character "
                     "':'"},
                    {}},
        OptionsCase{"name with a star", "name=A*" + kDir, {"holds character '*'"}, {}},
        OptionsCase{"name with a question mark", "name=A?" + kDir, {"holds character '?'"}, {}},
        OptionsCase{"name with a quote", "name=\"A\"" + kDir, {"holds character '\"'"}, {}},
        OptionsCase{"name with <", "name=<A" + kDir, {"holds character '<'"}, {}},
        OptionsCase{"name with >", "name=A>" + kDir, {"holds character '>'"}, {}},
        OptionsCase{"name with |", "name=A|B" + kDir, {"holds character '|'"}, {}},
        OptionsCase{"name with a control character",
                    "name=A\x01"
                    "B" +
                        kDir,
                    {"the display name \"A\\x01B\" (through {name}, a folder name) holds control "
                     "character \\x01"},
                    {}},
        OptionsCase{"name with a slash",
                    "name=AC/DC" + kDir,
                    {},
                    {"the display name \"AC/DC\" holds '/', which separates folders"}},
        OptionsCase{"name with a backslash",
                    "name=AC\\DC" + kDir,
                    {},
                    {"the display name \"AC\\DC\" holds '\\', which separates folders"}},
        OptionsCase{"device name",
                    "name=Con" + kDir,
                    {"holds the reserved device name CON in part \"Con\""},
                    {}},
        OptionsCase{"name ending in a dot",
                    "name=Game." + kDir,
                    {},
                    {"holds a part \"Game.\" ending in a dot, which Windows drops"}},
        OptionsCase{"bad name outside the folder", "name=A:B\r\ndir_install={pfile}Game", {}, {}},
        OptionsCase{"bad template text",
                    "name=Game\r\ndir_install={pfile}a|b",
                    {"the default folder \"C:\\Program Files\\a|b\" holds character '|'"},
                    {}},
        OptionsCase{"name holding a later macro",
                    "name={pfile}x" + kDir,
                    {"the default folder \"C:\\Program Files\\C:\\Program Files\\x\" holds "
                     "character ':'"},
                    {}},
        OptionsCase{"path at the limit", "name=Game" + kDir, {}, {}, {std::string(237, 'a')}},
        OptionsCase{"path past the limit",
                    "name=Game" + kDir,
                    {},
                    {"is installed as a path of 260 characters under the default folder "
                     "\"C:\\Program Files\\Game\\\" (taking {pfile} as C:\\Program Files\\), past "
                     "Windows' limit of 259"},
                    {std::string(238, 'a')}},
        OptionsCase{"long paths under the installer's folder",
                    "name=Game",
                    {},
                    {"dir_install is missing or empty",
                     "(taking the installer's folder as C:\\Users\\User\\Downloads\\)"},
                    {std::string(240, 'b')}},
        OptionsCase{
            "many long paths",
            "name=Game" + kDir,
            {},
            {"entry \"1", "entry \"2", "entry \"3", "entry \"4", "entry \"5",
             "... and 2 more entries whose installed path is past 259 characters"},
            {"1" + std::string(240, 'x'), "2" + std::string(240, 'x'), "3" + std::string(240, 'x'),
             "4" + std::string(240, 'x'), "5" + std::string(240, 'x'), "6" + std::string(240, 'x'),
             "7" + std::string(240, 'x'), "short"}}),
    test_names::CamelOf(&OptionsCase::what));

}  // namespace
