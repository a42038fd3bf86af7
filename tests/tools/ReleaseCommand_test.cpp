// mkdat release through mkdat's own command line, in-process: what the distribution command
// reads from each action's streams and exit code.
#include "tools/mkdat/ReleaseCommand.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/TempTree.h"
#include "tools/mkdat/Cli.h"

namespace {

using mkdat_test::TempTree;

// The code starts at -1, which no test expects, so an outcome that was never filled in cannot pass
// for success.
struct Outcome {
  int code = -1;
  std::string out, err;
};

// Puts "release" before the arguments and catches both streams as text. The arguments are taken by
// value so that the insertion leaves the caller's list alone.
Outcome Mkdat(std::vector<std::string> args) {
  args.insert(args.begin(), "release");
  std::ostringstream out, err;
  const int code = mkdat::RunMkdat(args, out, err);
  return {code, out.str(), err.str()};
}

// Compares the code and both streams exactly, so stray output fails too. A failure is reported at
// these lines, not at the caller's, which is why `what` has to tell the cases apart.
void Expect(const Outcome& o, int code, const std::string& out, const std::string& err,
            const std::string& what) {
  EXPECT_EQ(o.code, code) << what;
  EXPECT_EQ(o.out, out) << what;
  EXPECT_EQ(o.err, err) << what;
}

// The codes separate two kinds of failure: 1 when a value is refused, 2 when the command line
// itself is wrong, and only the latter points to the help. In both, stdout stays empty, so a
// caller never takes half a result for a version.
TEST(ReleaseCommand, Settings) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* out;
    const char* err;
  };
  // Without --version the answer is 1.0.0, and a leading v is dropped, so v2.1.0 prints 2.1.0. An
  // empty --text is accepted while an empty --source-date-epoch is not, and a number of twelve
  // digits is refused just like a word. In the text that is not UTF-8, the first byte, 0xC8, needs
  // a continuation byte from 0x80 to 0xBF, but 0xE3 follows; the message repeats the bytes
  // unchanged.
  for (const Case& c : {
           Case{{"settings"}, 0, "1.0.0\n", ""},
           Case{{"settings", "--version", "v2.1.0", "--text", "Игра", "--text", "",
                 "--source-date-epoch", "1700000000"},
                0,
                "2.1.0\n",
                ""},
           // A distributor's text is any word, the help flag too.
           Case{{"settings", "--text", "--help", "--text", "-h"}, 0, "1.0.0\n", ""},
           Case{{"settings", "--version", "2.1.0-rc1"},
                1,
                "",
                "mkdat: --version 2.1.0-rc1: give X.Y.Z (numbers), e.g. 1.2.0 or v1.2.0\n"},
           Case{{"settings", "--version", "1.2.70000"},
                1,
                "",
                "mkdat: --version 1.2.70000: each part is at most 65535\n"},
           Case{{"settings", "--text", "A\nB"},
                1,
                "",
                "mkdat: a name, company or copyright cannot hold a line break\n"},
           Case{{"settings", "--text", "A\rB"},
                1,
                "",
                "mkdat: a name, company or copyright cannot hold a line break\n"},
           Case{{"settings", "--text", "\xC8\xE3\xF0\xE0"},
                1,
                "",
                "mkdat: \"\xC8\xE3\xF0\xE0\" is not UTF-8 text\n"},
           Case{{"settings", "--source-date-epoch", "yesterday"},
                1,
                "",
                "mkdat: SOURCE_DATE_EPOCH=yesterday: give seconds since 1970\n"},
           Case{{"settings", "--source-date-epoch", ""},
                1,
                "",
                "mkdat: SOURCE_DATE_EPOCH=: give seconds since 1970\n"},
           Case{{"settings", "--source-date-epoch", "123456789012"},
                1,
                "",
                "mkdat: SOURCE_DATE_EPOCH=123456789012: give seconds since 1970\n"},
           Case{{"settings", "extra"},
                2,
                "",
                "mkdat: release: takes only --version, --text and --source-date-epoch (see mkdat "
                "--help)\n"},
           Case{{"settings", "--version"},
                2,
                "",
                "mkdat: release: --version needs a value (see mkdat --help)\n"},
           Case{{"frobnicate"},
                2,
                "",
                "mkdat: release: unknown action frobnicate (see mkdat --help)\n"},
           Case{{}, 2, "", "mkdat: release: needs an action (see mkdat --help)\n"},
       }) {
    // Labels the case with its own arguments; the case without arguments gets an empty label.
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    Expect(Mkdat(c.args), c.code, c.out, c.err, what);
  }
}

TEST(ReleaseCommand, NamesFromTheProductFolder) {
  TempTree t;
  const std::string product = t.MakeFolder("Product Folder");
  // With neither an options file nor flags there is nothing to take the names from, and the
  // message has to name both ways out.
  Expect(Mkdat({"names", product}), 1, "",
         "mkdat: " + product +
             ": the product has no options.setup.txt at its top: give --name TEXT and "
             "--dir-install TEMPLATE (such as \"{pfile}{name}\"), or put an options.setup.txt "
             "with name= and dir_install= lines in it\n",
         "no options");
  // The two flags together replace the options file. The output is two lines, the product's name
  // and then the archive's name.
  Expect(Mkdat({"names", product, "--name", "Игра", "--dir-install", "{pfile}{name}"}), 0,
         "Игра\nИгра\n", "", "both flags");
  // A file of the name in another letter case is the options file, as the packer takes it.
  t.Write("Product Folder/Options.Setup.TXT", "dir_install={pfile}x\r\n");
  // An options file without a name= line falls back to the folder's own name, here with its space
  // kept.
  Expect(Mkdat({"names", product}), 0, "Product Folder\nProduct Folder\n", "", "no name line");
  t.Write("Product Folder/Options.Setup.TXT", "name=Тест: 2\r\n");
  // --dat-name changes the second line only; the product's name still comes from the file.
  Expect(Mkdat({"names", product, "--dat-name", "t"}), 0, "Тест: 2\nt\n", "", "--dat-name");
  // The colon stays in the product's name but becomes an underscore in the archive's, since
  // Windows allows no colon in a file name. The options file now has no dir_install= line, and the
  // names are given all the same.
  Expect(Mkdat({"names", product}), 0, "Тест: 2\nТест_ 2\n", "", "the name line");
  // A line break would turn the two-line answer into three and shift what the caller reads.
  Expect(Mkdat({"names", product, "--dat-name", "a\nb"}), 1, "",
         "mkdat: the archive's name cannot hold a line break\n", "a line break");
  // A folder of that name is no options file.
  const std::string other = t.MakeFolder("other");
  t.MakeFolder("other/options.setup.txt");
  // --name alone does not replace the file: --dir-install is missing as well, so the answer is the
  // same as with no flags.
  Expect(Mkdat({"names", other, "--name", "N"}), 1, "",
         "mkdat: " + other +
             ": the product has no options.setup.txt at its top: give --name TEXT and "
             "--dir-install TEMPLATE (such as \"{pfile}{name}\"), or put an options.setup.txt "
             "with name= and dir_install= lines in it\n",
         "a folder named options.setup.txt");
}

TEST(ReleaseCommand, IconFiles) {
  TempTree t;
  // Long enough that the header check is what refuses it, not a lack of bytes.
  const std::string text = t.Write("text.ico", "not an icon at all, but long enough");
  const std::string folder = t.MakeFolder("folder.ico");
  Expect(Mkdat({"icon", text}), 1, "",
         "mkdat: --icon " + text + ": not an icon file (.ico): no icon header (0, 1)\n", "text");
  // A folder gets the same answer as a missing file, although its name ends in .ico.
  Expect(Mkdat({"icon", folder}), 1, "", "mkdat: --icon " + folder + ": no readable file\n",
         "a folder");
  Expect(Mkdat({"icon", t.Path("none.ico")}), 1, "",
         "mkdat: --icon " + t.Path("none.ico") + ": no readable file\n", "missing");
  // The length is given explicitly to take exactly the 8 signature bytes; with 8 filler bytes the
  // image is 16 bytes long.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(8, 'p');
  // The explicit lengths are needed because these literals hold NUL bytes, at which a plain
  // conversion would stop. The sizes must agree: a 6-byte header and a 16-byte entry put the image
  // at 22, the 0x16 in the entry, and its length of 16 is the 0x10 before it.
  const std::string icon =
      t.Write("good.ico", std::string("\0\0\1\0\1\0", 6) + std::string(8, '\x10') +
                              std::string("\x10\0\0\0\x16\0\0\0", 8) + png);
  Expect(Mkdat({"icon", icon}), 0, "", "", "an icon");
}

TEST(ReleaseCommand, CertificateWarningsOnStdoutErrorsOnStderr) {
  // One input gives both kinds of message: the missing purpose is a warning on stdout, while the
  // expired date is an error on stderr and sets the code to 1.
  Expect(Mkdat({"certificate", "notBefore=2020-01-01 00:00:00Z\nnotAfter=2021-01-01 00:00:00Z\n"}),
         1,
         "the certificate has no code-signing purpose (extendedKeyUsage=codeSigning); Windows "
         "will not accept the signature\n",
         "mkdat: the certificate has expired: it is valid from 2020-01-01 00:00:00Z to "
         "2021-01-01 00:00:00Z; Windows would not accept the signature (renew it)\n",
         "expired");
  // The purpose stands on the line after its heading, as openssl prints it. The far end date keeps
  // this case valid whenever the test is run.
  Expect(Mkdat({"certificate",
                "X509v3 Extended Key Usage: \n    Code Signing\nnotBefore=2020-01-01 00:00:00Z\n"
                "notAfter=9999-12-31 23:59:59Z\n"}),
         0, "", "", "valid");
}

TEST(ReleaseCommand, SummaryOfAFolder) {
  TempTree t;
  // Listed below for both files although their contents differ, and expected back for both: the
  // summary takes the sums from SHA256SUMS and does not compute them again.
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  t.Write("dist/Setup.exe", "abc");
  t.Write("dist/Игра.dat", "0123456789");
  t.Write("dist/SHA256SUMS", abc + "  Setup.exe\n" + abc + "  Игра.dat\n");
  // --as replaces the folder shown in the output, while the files are still read from the real
  // one.
  const Outcome o = Mkdat({"summary", t.Path("dist"), "--as", "/shown/dist", "--name", "Игра",
                           "--version", "1.0.0", "--time-stamped"});
  // The sizes 3 and 10 come from the files themselves, and the entries follow the order of
  // SHA256SUMS. The signed and time_stamped values are reported independently, so one can be true
  // without the other.
  Expect(o, 0,
         "{\n  \"distribution\": \"/shown/dist\",\n  \"name\": \"Игра\",\n  \"version\": "
         "\"1.0.0\",\n  \"signed\": false,\n  \"time_stamped\": true,\n  \"files\": [\n    "
         "{\"name\": \"Setup.exe\", \"size\": 3, \"sha256\": \"" +
             abc + "\"},\n    {\"name\": \"Игра.dat\", \"size\": 10, \"sha256\": \"" + abc +
             "\"}\n  ]\n}\n",
         "", "a summary");
  // Replaces the list with one that names a file not in the folder; the summary then fails rather
  // than leaving the entry out.
  t.Write("dist/SHA256SUMS", abc + "  gone.dat\n");
  const Outcome gone = Mkdat({"summary", t.Path("dist"), "--name", "N", "--version", "1.0.0"});
  EXPECT_EQ(gone.code, 1);
  EXPECT_EQ(gone.err, "mkdat: " + t.Path("dist/SHA256SUMS") +
                          ": names gone.dat, which is no file beside it\n");
}

TEST(ReleaseCommand, HelpNamesEveryAction) {
  // Mkdat adds "release" in front, so this asks for the help of the release command.
  const Outcome o = Mkdat({"--help"});
  EXPECT_EQ(o.code, 0);
  for (const char* action : {"settings", "icon", "names", "certificate", "summary"})
    EXPECT_NE(o.out.find("release " + std::string(action)), std::string::npos) << action;
  // Calls RunMkdat directly, since the helper would add "release" and the general help could not
  // be reached.
  std::ostringstream out, err;
  EXPECT_EQ(mkdat::RunMkdat({"--help"}, out, err), 0);
  EXPECT_NE(out.str().find("mkdat release ACTION"), std::string::npos);
}

}  // namespace
