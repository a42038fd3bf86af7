// The command line, in-process through RunMkdat and, for exit codes and streams, as the
// real program.
#include "tools/mkdat/Cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "archive/writer/DatWriter.h"
#include "tests/tools/InProcess.h"
#include "tests/tools/TempTree.h"

namespace fs = std::filesystem;
using mkdat_test::InProcess;
using mkdat_test::Outcome;
using mkdat_test::ReadFile;
using mkdat_test::TempTree;

namespace {

// Makes one shell word of any argument. Nothing is special to the shell inside single quotes but
// the quote itself, which is written by closing, escaping and reopening: it's becomes 'it'\''s'.
// An empty argument becomes '' and is not lost.
std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the mkdat program, optionally as the unprivileged user "nobody".
Outcome Program(const TempTree& t, const std::vector<std::string>& args, bool asNobody = false) {
  std::string command = asNobody ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  command += Quoted(MKDAT_PROGRAM);
  for (const std::string& a : args) command += " " + Quoted(a);
  // The shell opens these files before it starts the command, so they belong to the test's own
  // user even when setpriv then changes to "nobody". With no terminal on any stream, the program's
  // output is the same wherever the tests run.
  command += " >" + Quoted(t.Path("stdout")) + " 2>" + Quoted(t.Path("stderr")) + " </dev/null";
  const int status = std::system(command.c_str());
  Outcome o;
  // std::system returns a wait status, not an exit code; -1 marks a command that did not exit
  // normally, and no test expects it.
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = ReadFile(t.Path("stdout"));
  o.err = ReadFile(t.Path("stderr"));
  // The captures must not stay behind: PackErrorsNameTheFileOnStderrAndLeaveNoArchive counts what
  // is left in the folder.
  fs::remove(t.Path("stdout"));
  fs::remove(t.Path("stderr"));
  return o;
}

TEST(Cli, HelpAndVersionSucceedOnStdout) {
  TempTree t;
  for (const char* flag : {"--help", "-h"}) {
    const Outcome o = Program(t, {flag});
    EXPECT_EQ(o.code, 0);
    // rfind with position 0 can match at the very start alone, so 0 means "begins with" and npos
    // fails.
    EXPECT_EQ(o.out.rfind("Usage:\n  mkdat pack SOURCE_DIR -o OUT.dat", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("Symbolic links are followed"), std::string::npos);
    EXPECT_EQ(o.err, "");
  }
  const Outcome v = Program(t, {"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out.rfind("mkdat ", 0), 0u);
}

TEST(Cli, BadCommandLinesExitWithTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Exit code 2 is for a command line that cannot be used, 1 for work that failed. The folders and
  // archives named here need not exist, since the complaint is about the arguments.
  for (const Case& c :
       {Case{{}, "mkdat: no command (see mkdat --help)\n"},
        Case{{"frobnicate"}, "mkdat: unknown command frobnicate (see mkdat --help)\n"},
        Case{{"pack", "dir"}, "mkdat: pack needs SOURCE_DIR and -o OUT.dat (see mkdat --help)\n"},
        Case{{"pack", "dir", "-o"}, "mkdat: -o needs a value (see mkdat --help)\n"},
        Case{{"pack", "dir", "-o", "x", "--fast"},
             "mkdat: unknown option --fast (see mkdat --help)\n"},
        Case{{"verify"}, "mkdat: verify needs ARCHIVE (see mkdat --help)\n"},
        Case{{"verify", "a.dat", "--against"},
             "mkdat: --against needs a value (see mkdat --help)\n"},
        Case{{"verify", "a.dat", "--exclude", "x"},
             "mkdat: --exclude needs --against DIR (see mkdat --help)\n"},
        Case{{"pack", "dir", "-o", "x", "--exclude"},
             "mkdat: --exclude needs a value (see mkdat --help)\n"},
        Case{{"extract", "a.dat"}, "mkdat: extract needs ARCHIVE and DIR (see mkdat --help)\n"}}) {
    const Outcome o = InProcess(c.args);
    EXPECT_EQ(o.code, 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(o.out, "");
  }
}

TEST(Cli, PacksListsVerifiesAndExtracts) {
  TempTree t;
  t.Write("src/docs/Прочти меня.txt", "read me");
  // The explicit length keeps the leading zero byte; without it the string would end there and be
  // empty.
  t.Write("src/bin/tool.bin", std::string("\0\1\2", 3));
  const std::string archive = t.Path("Демо.dat");
  const Outcome pack = Program(t, {"pack", t.Path("src"), "-o", archive, "--name=Демо-программа",
                                   "--dir-install", "{pfile}{name}", "--scramble"});
  EXPECT_EQ(pack.code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");  // not a terminal: no progress line
  EXPECT_EQ(pack.out,
            archive + ": 3 entries, " + std::to_string(fs::file_size(archive)) + " bytes\n");

  const Outcome list = Program(t, {"list", archive});
  EXPECT_EQ(list.code, 0);
  // The source has no options file, so entry 0 is made from the command line. Its 48 bytes fit
  // "name=Демо-программа" (19, one byte a letter in code page 1251) and
  // "dir_install={pfile}{name}" (25), each with CR LF. Names come back in UTF-8 with the archive's
  // backslashes.
  EXPECT_EQ(list.out,
            "    0           48 scrambled options.setup.txt\n"
            "    1            3 scrambled bin\\tool.bin\n"
            "    2            7 scrambled docs\\Прочти меня.txt\n");

  const Outcome verify = Program(t, {"verify", archive});
  EXPECT_EQ(verify.code, 0);
  EXPECT_EQ(verify.out, archive + ": OK, 3 entries, " + std::to_string(fs::file_size(archive)) +
                            " bytes, 0 errors, 0 warnings\n");

  const Outcome extract = Program(t, {"extract", archive, t.Path("x")});
  EXPECT_EQ(extract.code, 0) << extract.err;
  EXPECT_EQ(ReadFile(t.Path("x/docs/Прочти меня.txt")), "read me");
}

TEST(Cli, QuietPackPrintsNothing) {
  TempTree t;
  t.Write("src/a", "a");
  const Outcome o = Program(t, {"pack", t.Path("src"), "-o", t.Path("a.dat"), "-q", "--name", "A",
                                "--dir-install", "{pfile}{name}"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out + o.err, "");
}

TEST(Cli, PackErrorsNameTheFileOnStderrAndLeaveNoArchive) {
  TempTree t;
  t.Write("src/good.txt", "g");
  const std::string bad = t.Write("src/日本.txt", "x");
  t.MakeFolder("src/empty");
  const Outcome o = Program(t, {"pack", t.Path("src"), "-o", t.Path("out.dat")});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "mkdat: warning: " + t.Path("src/empty") +
                       ": folder without files, left out (the archive stores files only)\n"
                       "mkdat: " +
                       bad + ": the name's character U+65E5 '日' has no code page 1251 form\n");
  // The one thing left is src itself: neither the archive nor a temporary file beside it survives
  // the failure.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.Root()), fs::directory_iterator()), 1);
}

TEST(Cli, UnreadableFileIsAnErrorBeforeAnyOutput) {
  // Root reads every file, so the program runs as "nobody" when the test runs as root.
  const bool root = ::geteuid() == 0;
  if (root && std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  TempTree t;
  // A trial run first: the program may lie in a folder closed to "nobody", and then the pack below
  // would fail for a reason that has nothing to do with the secret file.
  if (root && Program(t, {"--version"}, true).code != 0)
    GTEST_SKIP() << "the user nobody cannot run " << MKDAT_PROGRAM;
  // "nobody" must be able to enter the root and src and to create out.dat, so that the secret file
  // is the one obstacle. The rights of src can be set only after the first Write has made the
  // folder.
  fs::permissions(t.Root(), fs::perms::all);
  const std::string secret = t.Write("src/secret.txt", "x");
  t.Write("src/open.txt", "x");
  fs::permissions(t.Path("src"), fs::perms::all);
  fs::permissions(secret, fs::perms::none);
  const Outcome o = Program(t, {"pack", t.Path("src"), "-o", t.Path("out.dat")}, root);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "mkdat: " + secret + ": cannot be read: Permission denied\n");
  EXPECT_FALSE(fs::exists(t.Path("out.dat")));
}

TEST(Cli, VerifyExitsWithOneAndSaysWhereTheArchiveIsBroken) {
  TempTree t;
  const std::string good =
      dat::BuildArchive({{"options.setup.txt", "name=x", false}, {"a", "abc", false}});
  // The last record, for "a", has 11 bytes (10 and a name of one). Dropping 4 leaves the 7 that
  // the message names.
  const std::string archive = t.Write("broken.dat", good.substr(0, good.size() - 4));
  const Outcome o = Program(t, {"verify", archive});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  // Header, the payloads "name=x" and "abc", then the 27-byte options record: entry 1 starts at
  // byte 51.
  const int64_t second = 15 + 6 + 3 + 27;
  EXPECT_EQ(o.err, "mkdat: " + archive + ": error: entry 1 (record at byte " +
                       std::to_string(second) +
                       "): the record is cut short: it needs 11 bytes, the file ends after 7\n"
                       "mkdat: " +
                       archive + ": broken, 1 entry, " + std::to_string(good.size() - 4) +
                       " bytes, 1 error, 0 warnings\n");
  // The listing still prints the whole records before the cut, but the exit code says that it is
  // incomplete.
  const Outcome list = Program(t, {"list", archive});
  EXPECT_EQ(list.code, 1);
  EXPECT_EQ(list.out, "    0            6 plain     options.setup.txt\n");
}

TEST(Cli, VerifyCapsItsFindingsAndEndsWithASummary) {
  TempTree t;
  // 30 entries whose size is 2^31 or more: an error each.
  std::string records = dat::EncodeRecord("options.setup.txt", 0, 15, 0);
  for (int i = 0; i < 30; ++i)
    records += dat::EncodeRecord("f" + std::to_string(i), int64_t{1} << 31, 15, 0);
  const std::string archive = t.Write("many.dat", dat::EncodeHeader(15) + records);
  const Outcome o = Program(t, {"verify", archive});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  std::vector<std::string> lines;
  std::istringstream in(o.err);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // 31 findings, 30 errors and a warning, come out as 20 lines, one line for the remaining 11 and
  // the summary.
  ASSERT_EQ(lines.size(), 22u) << o.err;
  // Entry 0 is the sound options record, so line i speaks of entry i + 1.
  for (size_t i = 0; i < 20; ++i)
    EXPECT_NE(lines[i].find(": error: entry " + std::to_string(i + 1) + " "), std::string::npos)
        << lines[i];
  // The last of them the warning that the archive has no digest table.
  EXPECT_EQ(lines[20], "mkdat: " + archive + ": ... and 11 more (10 errors, 1 warning)");
  EXPECT_EQ(lines[21], "mkdat: " + archive + ": broken, 31 entries, " +
                           std::to_string(fs::file_size(archive)) + " bytes, 30 errors, 1 warning");
}

// Packs a small folder, then compares archive and folder after the test has changed one or the
// other. GoogleTest makes a new fixture for each test, so the changes do not carry over. The
// folder's Options.Setup.txt becomes entry 0, a.txt entry 1 and docs\b.txt entry 2, which the
// expected messages rely on.
class VerifyAgainst : public ::testing::Test {
 protected:
  void SetUp() override {
    t.Write("src/a.txt", "alpha");
    t.Write("src/docs/b.txt", std::string(3000, 'b'));
    t.Write("src/Options.Setup.txt", "name=A\ndir_install={pfile}{name}\n");
  }
  // The extra arguments go to pack alone, not to the verify after it. The exit code is checked
  // with EXPECT because ASSERT needs a function that returns void; after a failed pack the verify
  // still runs.
  Outcome PackAndVerify(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"pack", t.Path("src"), "-o", archive, "-q", "--scramble"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome pack = Program(t, args);
    EXPECT_EQ(pack.code, 0) << pack.err;
    return Program(t, {"verify", archive, "--against", t.Path("src")});
  }
  // Flips one stored byte of the entry's payload, found by its place in the archive.
  void FlipPayloadByte(const std::string& entry, size_t at) {
    std::string bytes = ReadFile(archive);
    // Searched from the end because the directory follows the payloads, where the same text could
    // occur too.
    const size_t record = bytes.rfind(entry);
    ASSERT_NE(record, std::string::npos);
    // record points at the name, not at the length byte before it. After the name come 4 bytes of
    // size and then the offset, lowest byte first, so the loop starts at the highest.
    const size_t offsetAt = record + entry.size() + 4;
    uint32_t offset = 0;
    for (int i = 3; i >= 0; --i)
      offset = (offset << 8) | static_cast<uint8_t>(bytes[offsetAt + static_cast<size_t>(i)]);
    // Flipping one bit is sure to change the byte, whatever it holds.
    bytes[offset + at] = static_cast<char>(bytes[offset + at] ^ 0x01);
    t.Write("game.dat", bytes);
  }
  // Must stay above archive, whose initializer calls t.Path: members are initialized in the order
  // of declaration.
  TempTree t;
  std::string archive = t.Path("game.dat");
};

TEST_F(VerifyAgainst, SaysTheSameFolderMatches) {
  const Outcome o = PackAndVerify();
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // The options resource is made by mkdat (converted, CR LF), so it is not compared.
  EXPECT_EQ(o.out, archive + ": OK, 3 entries, " + std::to_string(fs::file_size(archive)) +
                       " bytes, 0 errors, 0 warnings; against " + t.Path("src") +
                       ": 2 same, 0 different, 0 missing from the folder, 0 not in the archive\n");
}

TEST_F(VerifyAgainst, CatchesAFlippedPayloadByte) {
  PackAndVerify();
  // Byte 2999 is the last of the 3000, so a comparison that stopped short would miss it. The entry
  // is scrambled, yet the difference is expected at the same position in the plain file.
  FlipPayloadByte("docs\\b.txt", 2999);
  const Outcome o = Program(t, {"verify", archive, "--against", t.Path("src")});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find(": error: entry 2 (record at byte "), std::string::npos) << o.err;
  EXPECT_NE(
      o.err.find("\"docs\\b.txt\" differs from " + t.Path("src/docs/b.txt") + " at byte 2999\n"),
      std::string::npos)
      << o.err;
  // The digest table the packer wrote says so too: the archive is broken, not just different.
  EXPECT_NE(o.err.find(": broken, 3 entries, "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("1 same, 1 different, 0 missing"), std::string::npos) << o.err;
  // Without a folder as well: the entry's bytes differ from its digests.
  const Outcome alone = Program(t, {"verify", archive});
  EXPECT_EQ(alone.code, 1);
  EXPECT_NE(alone.err.find(": the bytes differ from the digest table (from byte "),
            std::string::npos)
      << alone.err;
}

TEST_F(VerifyAgainst, NamesFilesMissingOnEitherSideAndOtherSizes) {
  // The archive has to exist before the folder changes. Then a.txt is gone from the folder,
  // new.txt is unknown to the archive and docs/b.txt has another size, which gives one of each
  // kind and none the same.
  PackAndVerify();
  fs::remove(t.Path("src/a.txt"));
  t.Write("src/new.txt", "n");
  t.Write("src/docs/b.txt", "short");
  const Outcome o = Program(t, {"verify", archive, "--against", t.Path("src")});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("\"a.txt\" is not in " + t.Path("src")), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("\"docs\\b.txt\" has 3000 bytes, " + t.Path("src/docs/b.txt") + " has 5"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find(t.Path("src/new.txt") + ": in the folder, not in the archive"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("0 same, 1 different, 1 missing from the folder, 1 not in the archive"),
            std::string::npos)
      << o.err;
}

TEST_F(VerifyAgainst, ReadsTheFolderWithTheSameExcludes) {
  t.Write("src/cache/x.tmp", "x");
  PackAndVerify({"--exclude", "cache"});
  // Without the exclude, cache/x.tmp counts as a file that is not in the archive. The verify
  // inside PackAndVerify meets the same, which is why its outcome is not looked at.
  EXPECT_EQ(Program(t, {"verify", archive, "--against", t.Path("src")}).code, 1);
  const Outcome o =
      Program(t, {"verify", archive, "--against", t.Path("src"), "--exclude", "cache"});
  EXPECT_EQ(o.code, 0) << o.err;
}

// Of two records of one name the installer keeps the later one: that is what is compared.
TEST_F(VerifyAgainst, ComparesTheLaterRecordOfADuplicatedName) {
  struct Case {
    const char* first;
    const char* later;
    int code;
  };
  // Both texts have 5 bytes, so the content decides and not the size; they differ from byte 0 on.
  // The later a.txt is the fourth record, hence entry 3 in the error.
  for (const Case& c : {Case{"stale", "alpha", 0}, Case{"alpha", "stale", 1}}) {
    t.Write("game.dat", dat::BuildArchive({{"options.setup.txt", "name=A", false},
                                           {"a.txt", c.first, false},
                                           {"docs\\b.txt", std::string(3000, 'b'), false},
                                           {"a.txt", c.later, false}}));
    const Outcome o = Program(t, {"verify", archive, "--against", t.Path("src")});
    EXPECT_EQ(o.code, c.code) << c.first << " then " << c.later << ": " << o.out << o.err;
    const std::string expected =
        c.code == 0 ? "2 same, 0 different"
                    : "\"a.txt\" differs from " + t.Path("src/a.txt") + " at byte 0";
    // Both streams are searched because the summary goes to stdout on success and to stderr
    // otherwise.
    EXPECT_NE((o.out + o.err).find(expected), std::string::npos) << o.out << o.err;
    if (c.code != 0) EXPECT_NE(o.err.find(": error: entry 3 "), std::string::npos) << o.err;
  }
}

// --strict: each warning of the pack is an error, named as the warning was, and nothing is
// written.
TEST(Cli, StrictPackTurnsEachWarningIntoAnError) {
  struct Case {
    std::string file;     // beside src/Readme.txt
    std::string warning;  // a part of the warning's text
  };
  // The long path has 200 + 1 + 50 = 251 characters, under 259 by itself, so the warning must
  // count what the install folder adds in front. A trailing slash stands for an empty folder.
  for (const Case& c : {Case{"README.txt", "differ only in letter case"},
                        Case{std::string(200, 'd') + "/" + std::string(50, 'f'), "limit of 259"},
                        Case{"empty/", "folder without files"}}) {
    TempTree t;
    t.Write("src/Readme.txt", "r");
    if (c.file.back() == '/')
      t.MakeFolder("src/" + c.file);
    else
      t.Write("src/" + c.file, "x");
    const std::vector<std::string> pack = {
        "pack", t.Path("src"),   "-o",           t.Path("out.dat"), "--name",
        "A",    "--dir-install", "{pfile}{name}"};
    const Outcome lenient = Program(t, pack);
    EXPECT_EQ(lenient.code, 0) << c.file << ": " << lenient.err;
    const size_t at = lenient.err.find("mkdat: warning: ");
    ASSERT_NE(at, std::string::npos) << c.file;
    EXPECT_NE(lenient.err.find(c.warning), std::string::npos) << lenient.err;
    // Removed so that the last check of the loop speaks of the strict run alone.
    fs::remove(t.Path("out.dat"));

    std::vector<std::string> strict = pack;
    strict.push_back("--strict");
    const Outcome o = Program(t, strict);
    EXPECT_EQ(o.code, 1) << c.file;
    EXPECT_EQ(o.out, "");
    std::string expected = lenient.err;
    // 16 is the length of "mkdat: warning: ". The search may resume at p, because in the new text
    // "warning" is followed by " made" and not by a colon, so it is not found again.
    for (size_t p = expected.find("mkdat: warning: "); p != std::string::npos;
         p = expected.find("mkdat: warning: ", p))
      expected.replace(p, 16, "mkdat: warning made an error by --strict: ");
    EXPECT_EQ(o.err, expected);
    EXPECT_FALSE(fs::exists(t.Path("out.dat"))) << c.file;
  }
}

TEST(Cli, ExtractOfACutDirectoryRecoversWhatItCanAndFails) {
  TempTree t;
  const std::string good = dat::BuildArchive(
      {{"options.setup.txt", "name=x", false}, {"a.txt", "abc", false}, {"b.txt", "b", false}});
  // The last record, for b.txt, has 15 bytes and keeps 12. Its payload is still whole, but without
  // the record nothing tells where it lies, so the options file and a.txt are the two files
  // written.
  const std::string archive = t.Write("cut.dat", good.substr(0, good.size() - 3));
  const Outcome o = Program(t, {"extract", archive, t.Path("x")});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, t.Path("x") + ": 2 files written, 0 skipped\n");
  EXPECT_EQ(ReadFile(t.Path("x/a.txt")), "abc");
  EXPECT_FALSE(fs::exists(t.Path("x/b.txt")));
  EXPECT_NE(o.err.find("the record is cut short"), std::string::npos) << o.err;
}

TEST(Cli, MessagesEscapeControlCharactersAndStayOneLinePerProblem) {
  TempTree t;
  t.Write("src/ok.txt", "x");
  t.Write("src/two\nlines.txt", "x");
  t.Write("src/bell\x07.txt", "x");
  const Outcome o = Program(t, {"pack", t.Path("src"), "-o", t.Path("out.dat"), "--name", "A",
                                "--dir-install", "{pfile}{name}"});
  EXPECT_EQ(o.code, 1);
  // The expected paths hold a backslash and letters where the real names hold the control byte;
  // printed raw, the line feed would split the second message in two. Both files are reported in
  // one run, in order of name.
  EXPECT_EQ(o.err, "mkdat: " + t.Path("src/bell\\x07.txt") +
                       ": control character \\x07: Windows names cannot hold one\n"
                       "mkdat: " +
                       t.Path("src/two\\nlines.txt") +
                       ": control character \\n: Windows names cannot hold one\n");
}

TEST(Cli, MissingArchiveIsAnError) {
  TempTree t;
  const Outcome o = InProcess({"list", t.Path("none.dat")});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "mkdat: cannot open " + t.Path("none.dat") + ": No such file or directory\n");
}

}  // namespace
