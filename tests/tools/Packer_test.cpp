/*
 * Packs real folders with PackDirectory and checks the archive, the warnings and what is left on
 * disk after a failure. Successful archives are read back by the inspector, the extractor and the
 * installer's own reader, or compared by digest, so writer and readers are held to the same
 * format. The failing cases spoil one thing, before the call or from the progress callback while
 * packing runs, and then require a PackError with a given text. Counting the entries of the
 * temporary root shows whether an archive or a temporary file was left behind.
 */
#include "tools/mkdat/Packer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "archive/codec/DatFormat.h"
#include "archive/reader/DatPack.h"
#include "archive/reader/Resources.h"
#include "archive/writer/DatWriter.h"
#include "rtl/Messages.h"
#include "rtl/StringList.h"
#include "tests/tools/TempTree.h"
#include "tests/unit/support/TestSupport.h"
#include "tools/mkdat/ArchiveInspector.h"
#include "tools/mkdat/Extractor.h"

namespace fs = std::filesystem;
using mkdat::PackDirectory;
using mkdat::PackError;
using mkdat::PackRequest;
using mkdat_test::ReadFile;
using mkdat_test::TempTree;
using testing_support::Cp1251;
using testing_support::ExpectThrowsWithMessage;
using testing_support::MessageMatch;

namespace {

class Pack : public ::testing::Test {
 protected:
  void SetUp() override {
    src = out.MakeFolder("src");
    // The explicit length 5 keeps the zero byte and what follows it. With 3 MiB behind it the file
    // spans many blocks and does not end on a block boundary; empty.dat covers the other extreme.
    files = {{"bin/game.exe", std::string("MZ\0\x01\xFF", 5) + std::string(3 << 20, '\x5A')},
             {"docs/Прочти меня.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n"},
             {"empty.dat", ""},
             {"a.txt", "alpha"}};
    for (const auto& [name, bytes] : files) out.Write("src/" + name, bytes);
  }

  // The name is Cyrillic, so each pack that uses it also has to convert the flag to code page
  // 1251. Tests change single fields of this valid request.
  PackRequest Request(const std::string& archive) const {
    PackRequest r;
    r.sourceDir = src;
    r.outputPath = out.Path(archive);
    r.name = "Игра";
    r.dirInstall = "{pfile}{name}";
    return r;
  }

  // Every file of the folder, by relative path.
  static std::map<std::string, std::string> Contents(const fs::path& root) {
    std::map<std::string, std::string> found;
    // Keys are relative to root, so the result can be compared directly with the fixture's files
    // map.
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file())
        found[fs::relative(e.path(), root).string()] = ReadFile(e.path().string());
    return found;
  }

  bool NothingBesideTheSource() const {
    // The one entry allowed is src; an archive or a temporary file would raise the count.
    return std::distance(fs::directory_iterator(out.Root()), fs::directory_iterator()) == 1;
  }

  TempTree out;
  std::string src;
  std::map<std::string, std::string> files;
  std::vector<std::string> warnings;
};

TEST_F(Pack, RoundTripsByteExactScrambledAndPlain) {
  for (const bool scramble : {false, true}) {
    PackRequest r = Request(scramble ? "s.dat" : "p.dat");
    r.scramble = scramble;
    const auto result = PackDirectory(r, warnings);
    // One entry more than the files, because the name and dir_install flags produce
    // options.setup.txt, which is stored first.
    EXPECT_EQ(result.entries, files.size() + 1);

    rtl::TMemoryStream bytes;
    // The temporary string from ReadFile lives until the whole call ends, so the pointer into it
    // stays valid while the stream copies it.
    bytes.WriteBuffer(ReadFile(r.outputPath).data(),
                      static_cast<int64_t>(fs::file_size(r.outputPath)));
    const mkdat::ArchiveReport report = mkdat::InspectArchive(bytes);
    EXPECT_FALSE(report.HasErrors());
    EXPECT_TRUE(report.findings.empty());
    ASSERT_EQ(report.entries.size(), files.size() + 1);
    EXPECT_EQ(report.entries[0].name, "options.setup.txt");
    for (const auto& e : report.entries) EXPECT_EQ(e.Scrambled(), scramble) << e.name;

    std::vector<std::string> errors;
    const std::string dest = out.Path(scramble ? "xs" : "xp");
    mkdat::ExtractArchive(r.outputPath, dest, warnings, errors);
    EXPECT_TRUE(errors.empty());
    auto extracted = Contents(dest);
    // The generated text holds code page 1251 bytes and CRLF line ends. It is then erased, so that
    // what remains must equal the source files exactly.
    EXPECT_EQ(extracted["options.setup.txt"],
              "name=" + Cp1251("Игра") + "\r\ndir_install={pfile}{name}\r\n");
    extracted.erase("options.setup.txt");
    EXPECT_EQ(extracted, files);
  }
  EXPECT_TRUE(warnings.empty());
}

// The archive's bytes, digest table included, are those the packer wrote when it hashed every
// block on its own thread: the SHA-256 of both archives below was taken (sha256sum) from that
// packer's output for this very tree. Entries of no bytes, one byte, one block less, exactly
// and one more than a block, several copy pieces, and small files enough to fill many batches.
TEST(PackBytes, AreTheSequentialPackersByteForByte) {
  struct Case {
    bool scramble;
    const char* sha256;
  };
  const Case cases[] = {
      {false, "cd70b8c34f17546039bcc47a3e878460cbe34cd1efc82ab10ca63abff7fef9dc"},
      {true, "63afdf1c87298ed04220a1d599916a43b5d24067afc5f512fef9f16d1e41e247"},
  };
  TempTree tree;
  // With blocks of 131072 bytes, the sixth size fills 9 blocks and leaves 1 byte over, and 3 << 20
  // is exactly 24 blocks.
  const std::vector<size_t> sizes = {0, 1, 131071, 131072, 131073, (1 << 20) + 131072 + 1, 3 << 20};
  for (size_t i = 0; i < sizes.size(); ++i)
    tree.Write("src/big/f" + std::to_string(i) + ".bin",
               mkdat_test::PseudoRandomBytes(static_cast<uint32_t>(i), sizes[i]));
  // Starting at 100 keeps the numbers at three digits, so the order of the names is the order of
  // the numbers, and the seeds differ from those of the big files. Names, sizes and seeds all
  // shape the digests above, so none can change without new digests.
  for (uint32_t i = 0; i < 40; ++i)
    tree.Write("src/small/s" + std::to_string(100 + i) + ".txt",
               mkdat_test::PseudoRandomBytes(100 + i, 2000 + i));
  for (const Case& c : cases) {
    PackRequest r;
    r.sourceDir = tree.Path("src");
    r.outputPath = tree.Path("out.dat");
    r.name = "Bytes";
    r.dirInstall = "{cur}out";
    r.scramble = c.scramble;
    std::vector<std::string> warnings;
    PackDirectory(r, warnings);
    const std::string command = "sha256sum '" + r.outputPath + "'";
    // The deleter closes the pipe on each way out of the round, including a failed ASSERT, which
    // returns from the test.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    char line[160] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe.get()), nullptr);
    // sha256sum prints 64 hex digits and then the path. A long path may be cut off by the buffer,
    // but the digest comes first.
    EXPECT_EQ(std::string(line).substr(0, 64), c.sha256) << (c.scramble ? "scrambled" : "plain");
  }
}

TEST_F(Pack, ProducesWhatTheInstallersReaderReads) {
  PackRequest r = Request("game.dat");
  r.scramble = true;
  PackDirectory(r, warnings);
  std::vector<std::string> shown;
  // Collects the messages the reader would show, so that the test can require that there were
  // none.
  rtl::SetMessageHandler([&shown](const std::string& text) { shown.push_back(text); });
  // The open archive is global state: LoadStrings, DatPack, EntryAt and ExtractEntry below all
  // refer to it until CloseArchive.
  ASSERT_TRUE(dat::OpenArchive(r.outputPath));
  const std::unique_ptr<rtl::TStringList> options(dat::LoadStrings("options.setup.txt"));
  EXPECT_EQ(options->Values("name"), Cp1251("Игра"));
  EXPECT_EQ(options->Values("dir_install"), "{pfile}{name}");
  // Four files and the generated options: entry 0 is options.setup.txt, 1 is a.txt and 2 is the
  // program, whose name is stored with a backslash although it was found with a slash.
  ASSERT_EQ(dat::DatPack.Count, 5);
  EXPECT_EQ(dat::EntryAt(1).Name, "a.txt");
  rtl::TMemoryStream exe;
  dat::ExtractEntry(exe, 2);
  EXPECT_EQ(dat::EntryAt(2).Name, "bin\\game.exe");
  EXPECT_EQ(exe.ToString(), files["bin/game.exe"]);
  dat::CloseArchive();
  // The handler refers to the local list, so it is removed before that list goes out of scope.
  rtl::SetMessageHandler({});
  EXPECT_TRUE(shown.empty());
}

TEST_F(Pack, IsDeterministic) {
  PackDirectory(Request("one.dat"), warnings);
  // Touching the files changes their times, not the archive.
  fs::last_write_time(src + "/a.txt", fs::file_time_type::clock::now() + std::chrono::hours(1));
  PackDirectory(Request("two.dat"), warnings);
  // The two archives also differ in file name, so equal bytes show that neither that name nor the
  // file times are stored.
  EXPECT_EQ(ReadFile(out.Path("one.dat")), ReadFile(out.Path("two.dat")));
}

TEST_F(Pack, ReplacesAnExistingArchiveOnlyWhenComplete) {
  const std::string archive = out.Write("game.dat", "old");
  PackDirectory(Request("game.dat"), warnings);
  EXPECT_NE(ReadFile(archive), "old");

  out.Write("old.dat", "old");
  // The bytes C0 AF are not valid UTF-8, so this name cannot be converted and the pack fails while
  // an older archive stands at the output path.
  out.Write("src/bad\xC0\xAF.txt", "x");
  EXPECT_THROW(PackDirectory(Request("old.dat"), warnings), PackError);
  EXPECT_EQ(ReadFile(out.Path("old.dat")), "old");
}

TEST_F(Pack, LeavesNoFileBehindOnFailure) {
  struct Case {
    const char* what;
    // Gets a tree and a request that would pack without error and breaks one thing in either, so
    // the message can be put down to that change.
    std::function<void(const TempTree&, PackRequest&)> spoil;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a name code page 1251 cannot hold",
       [](const TempTree& t, PackRequest&) { t.Write("src/日本.txt", "x"); },
       "character U+65E5 '日' has no code page 1251 form"},
      {"a flag code page 1251 cannot hold",
       [](const TempTree&, PackRequest& r) { r.name = "日本"; },
       "--name: character U+65E5 '日' has no code page 1251 form"},
      {"the output folder is missing",
       [](const TempTree& t, PackRequest& r) { r.outputPath = t.Path("no/such/x.dat"); },
       "its folder does not exist"},
      {"an archive name code page 1251 cannot hold",
       [](const TempTree& t, PackRequest& r) { r.outputPath = t.Path("Café 游戏.dat"); },
       "Café 游戏.dat: the archive's file name: character U+00E9 'é' has no code page 1251 "
       "form; the installer could not open it"},
      {"an archive name Windows cannot hold",
       [](const TempTree& t, PackRequest& r) { r.outputPath = t.Path("a:b.dat"); },
       "a:b.dat: the archive's file name: character ':': Windows names cannot hold"},
      {"an archive named like a device",
       [](const TempTree& t, PackRequest& r) { r.outputPath = t.Path("nul.dat"); },
       "nul.dat: the archive's file name: reserved device name NUL in part \"nul.dat\""},
      {"a template the installer cannot use",
       [](const TempTree&, PackRequest& r) { r.dirInstall = "{PFILE}{name}"; },
       "options.setup.txt: the default folder \"{PFILE}\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\" holds"},
      {"a UTF-16 options file",
       [](const TempTree& t, PackRequest&) {
         // Length 4 keeps the final zero byte: a byte order mark, then "n" as one UTF-16 unit.
         t.Write("src/options.setup.txt", std::string("\xFF\xFEn\0", 4));
       },
       "options.setup.txt: UTF-16 text"},
      {"the output inside the source",
       [](const TempTree& t, PackRequest& r) { r.outputPath = t.Path("src/bin/x.dat"); },
       "lies inside the source folder"},
  };
  for (const Case& c : cases) {
    TempTree t;
    for (const auto& [name, bytes] : files) t.Write("src/" + name, bytes);
    // Request fills in paths of the fixture's tree; source and output are then pointed at this
    // case's own tree, so that the count below sees everything the pack might leave.
    PackRequest r = Request("unused.dat");
    r.sourceDir = t.Path("src");
    r.outputPath = t.Path("game.dat");
    c.spoil(t, r);
    SCOPED_TRACE(c.what);
    ExpectThrowsWithMessage<PackError>([&] { PackDirectory(r, warnings); }, c.says,
                                       MessageMatch::Holds);
    // Just src may remain. For the missing output folder this also shows that the pack did not
    // create "no".
    EXPECT_EQ(std::distance(fs::directory_iterator(t.Root()), fs::directory_iterator()), 1)
        << c.what;
    // An archive left inside the source would not change the count of the root, so that case needs
    // its own check.
    EXPECT_FALSE(fs::exists(t.Path("src/bin/x.dat"))) << c.what;
  }
}

TEST_F(Pack, RemovesItsTemporaryFileWhenAFileShrinksWhilePacked) {
  out.Write("old.dat", "old");
  // Once a.txt is in, docs\Прочти меня.txt loses its bytes behind the scan's back.
  auto shrink = [this](const mkdat::PackProgress& p) {
    // Two entries done means options.setup.txt and a.txt. The program comes next, so the document
    // has been scanned at its 8 bytes but not yet read. Repeated reports with the same count do no
    // harm, as the size is simply set to 1 again.
    if (p.filesDone == 2) fs::resize_file(src + "/docs/Прочти меня.txt", 1);
  };
  ExpectThrowsWithMessage<PackError>(
      [&] { PackDirectory(Request("old.dat"), warnings, shrink); },
      src + "/docs/Прочти меня.txt: the file became shorter while it was packed");
  EXPECT_EQ(ReadFile(out.Path("old.dat")), "old");
  // These are src and old.dat; a temporary file would be a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.Root()), fs::directory_iterator()), 2);
}

// What is put in a scanned file's place after the scan, before the pack opens it: the pack's
// own progress report (after a.txt's bytes, before b.txt is opened) is the moment. Each is an
// error naming the file, nothing of what took its place is read (the outside file's bytes
// reach no archive), nothing is waited on, and no archive is left.
TEST(PackSwap, WhatTookAScannedFilesPlaceIsAnErrorNamingItAndIsNeverRead) {
  struct Case {
    const char* what;
    std::function<bool(const TempTree&)> swap;  // false: this system cannot make the case
    const char* says;
  };
  const std::vector<Case> cases = {
      {"another file renamed over it",
       [](const TempTree& t) {
         // The new file is written outside src and renamed over b.txt, so the path is never empty
         // and neither name nor size gives the change away.
         t.Write("other.txt", "OTHER");  // as long as b.txt: only its identity differs
         fs::rename(t.Path("other.txt"), t.Path("src/b.txt"));
         return true;
       },
       "now another file, not read"},
      {"a link to a file outside",
       [](const TempTree& t) {
         fs::remove(t.Path("src/b.txt"));
         fs::create_symlink(t.Path("outside.txt"), t.Path("src/b.txt"));
         return true;
       },
       "now a symbolic link, not followed"},
      {"the followed link retargeted outside",
       [](const TempTree& t) {
         // In this case b.txt is a link to c.txt, so replacing c.txt changes where b.txt ends. The
         // error still names b.txt, the path under which the scan found the file.
         fs::remove(t.Path("src/c.txt"));
         fs::create_symlink(t.Path("outside.txt"), t.Path("src/c.txt"));
         return true;
       },
       "now a symbolic link, not followed"},
      {"a folder",
       [](const TempTree& t) {
         fs::remove(t.Path("src/b.txt"));
         return fs::create_directory(t.Path("src/b.txt"));
       },
       "now a folder"},
      {"a FIFO",
       [](const TempTree& t) {
         fs::remove(t.Path("src/b.txt"));
         return ::mkfifo(t.Path("src/b.txt").c_str(), 0666) == 0;
       },
       "now a device, a FIFO or a socket, not read"},
      {"a device",
       [](const TempTree& t) {
         fs::remove(t.Path("src/b.txt"));
         return ::mknod(t.Path("src/b.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       "now a device, a FIFO or a socket, not read"},
      {"gone", [](const TempTree& t) { return fs::remove(t.Path("src/b.txt")); }, "gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree t;
    t.Write("outside.txt", "OUTSD");
    t.Write("src/a.txt", "alpha");
    t.Write("src/b.txt", "bravo");
    t.Write("src/c.txt", "charlie");
    // b.txt is read through a link inside the folder, which the scan follows.
    if (std::string(c.what) == "the followed link retargeted outside") {
      // The link is relative and stays within src; it has to exist before PackDirectory starts,
      // since the scan decides what b.txt stands for.
      fs::remove(t.Path("src/b.txt"));
      fs::create_symlink("c.txt", t.Path("src/b.txt"));
    }
    PackRequest r;
    r.sourceDir = t.Path("src");
    r.outputPath = t.Path("game.dat");
    r.name = "x";
    bool swapped = false, made = true;
    auto swap = [&](const mkdat::PackProgress& p) {
      // Progress is reported repeatedly, and swapped limits the change to the first report after
      // some bytes were copied. By then the scan is over.
      if (!swapped && p.bytesDone > 0) made = c.swap(t), swapped = true;
    };
    std::vector<std::string> warnings;
    try {
      PackDirectory(r, warnings, swap);
      if (!made) continue;  // not made here (a device needs root)
      ADD_FAILURE() << "packed without an error";
    } catch (const PackError& e) {
      ASSERT_TRUE(made) << e.Message();
      // The message must hold the full path, the fixed phrase and the case's own ending in one
      // piece, so an error about another file does not pass.
      EXPECT_NE(e.Message().find(t.Path("src/b.txt") +
                                 ": changed since the folder was scanned: " + c.says),
                std::string::npos)
          << e.Message();
    }
    EXPECT_FALSE(fs::exists(t.Path("game.dat")));
  }
}

TEST_F(Pack, RefusesMoreThanTwoGibibytesBeforeWriting) {
  // Sparse files: the scan sees their size, the disk holds nothing.
  fs::resize_file(out.Write("src/big1.bin", ""), int64_t{1} << 30);
  // Each file alone would fit. Together they have 2 * 2^30 = 2147483648 bytes, 16 more than the
  // limit, before the fixture's other files are added.
  fs::resize_file(out.Write("src/big2.bin", ""), int64_t{1} << 30);
  ExpectThrowsWithMessage<PackError>([&] { PackDirectory(Request("big.dat"), warnings); },
                                     "the archive format holds at most 2147483632 bytes (2 GiB)",
                                     MessageMatch::Holds);
  EXPECT_TRUE(NothingBesideTheSource());
}

TEST_F(Pack, WarnsOfAnArchiveTheInstallerWillNotFind) {
  PackDirectory(Request("game.zip"), warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], out.Path("game.zip") +
                             ": the archive's file name: the installer looks for *.dat beside it "
                             "and will not find it");
  // PackDirectory adds to the list it is given, so the first warning has to go before the second
  // check. The upper-case extension then shows that letter case does not matter here.
  warnings.clear();
  PackDirectory(Request("GAME.DAT"), warnings);
  EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
}

TEST_F(Pack, WarnsWhereTheInstallerFallsBackOnTheArchiveName) {
  PackRequest r = Request("Игра.dat");
  // The install folder is still set, so options.setup.txt is written, but without a name line; the
  // warning tells which name will be used instead.
  r.name.reset();
  PackDirectory(r, warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("will be the data file's name \"Игра\""), std::string::npos)
      << warnings[0];
}

TEST_F(Pack, LeavesOutWhatIsExcluded) {
  // Windows names cannot hold a colon, so this file could not be packed. An excluded file must
  // therefore be dropped before its name is checked.
  out.Write("src/docs/a:b.1", "x");
  out.Write("src/cache/x.tmp", "x");
  PackRequest r = Request("game.dat");
  // The first pattern matches a file inside docs, not just at the top, and the second names a
  // folder, which takes x.tmp beneath it along.
  r.excludes = {"*:*", "cache"};
  PackDirectory(r, warnings);
  std::vector<std::string> errors;
  mkdat::ExtractArchive(r.outputPath, out.Path("x"), warnings, errors);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  EXPECT_EQ(Contents(out.Path("x")).size(), files.size() + 1);  // and options.setup.txt
  EXPECT_FALSE(fs::exists(out.Path("x/cache")));
}

TEST_F(Pack, WarnsWithoutAnyOptions) {
  PackRequest r = Request("game.dat");
  r.name.reset();
  // With both flags unset and no options file in the source there is nothing to write options
  // from. One warning covers this; the missing name does not add a second.
  r.dirInstall.reset();
  PackDirectory(r, warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("no options.setup.txt"), std::string::npos);
}

TEST_F(Pack, MergesTheOptionsFileWithTheFlags) {
  // Found in spite of its upper-case name. The flag replaces the value of name, the license line
  // is kept as it was, and no dir_install line appears because that flag is unset.
  out.Write("src/OPTIONS.SETUP.TXT", "name=old\r\nlicense=yes\r\n");
  PackRequest r = Request("game.dat");
  r.dirInstall.reset();
  PackDirectory(r, warnings);
  std::vector<std::string> errors;
  mkdat::ExtractArchive(r.outputPath, out.Path("x"), warnings, errors);
  EXPECT_EQ(ReadFile(out.Path("x/options.setup.txt")),
            "name=" + Cp1251("Игра") + "\r\nlicense=yes\r\n");
  // File names here are case-sensitive, so a second copy stored under the source's spelling would
  // show up as a file of its own.
  EXPECT_FALSE(fs::exists(out.Path("x/OPTIONS.SETUP.TXT")));
}

}  // namespace
