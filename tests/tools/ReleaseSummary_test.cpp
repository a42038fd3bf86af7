/*
 * Checks both ends of a release summary: ParseSha256Sums reads the lines of sha256sum into names
 * and digests, and SummaryJson writes a Summary as JSON, with the escaping of JsonString covered
 * on its own. Refused checksum lines are expected as an rtl::Exception that names the line.
 */
#include "tools/mkdat/ReleaseSummary.h"

#include <gtest/gtest.h>

#include "rtl/Errors.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using mkdat::JsonString;
using mkdat::ParseSha256Sums;
using mkdat::SummedFile;

// sha256sum of "abc", as printed by sha256sum.
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(ReleaseSummary, ReadsSha256sumLines) {
  // The third line starts with a backslash, the mark of sha256sum for an escaped name: its doubled
  // backslash must come back as one, and its backslash and n as a real line break.
  const std::vector<SummedFile> files = ParseSha256Sums(
      kAbc + "  Setup.exe\n" + kAbc + "  Моя программа.dat\n\\" + kAbc + "  a\\\\b\\nc.dat\n");
  // A wrong count must end the test here, since the checks below index files directly.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "Setup.exe");
  EXPECT_EQ(files[0].sha256, kAbc);
  EXPECT_EQ(files[1].name, "Моя программа.dat");
  EXPECT_EQ(files[2].name, "a\\b\nc.dat");
}

TEST(ReleaseSummary, RefusesLinesNotOfSha256sum) {
  // The row with 63 digits has three spaces, so its name starts in the same column as in a valid
  // line and only the digest's last place is wrong.
  for (const std::string& text : {
           kAbc + " Setup.exe\n",                          // one space
           kAbc + "  \n",                                  // no name
           kAbc.substr(1) + "   Setup.exe\n",              // 63 digits
           "BA7816BF" + kAbc.substr(8) + "  Setup.exe\n",  // upper case: not sha256sum's
           "\\" + kAbc + "  a\\tb\n",                      // an escape sha256sum does not write
           "\\" + kAbc + "  a\\\n",                        // a lone backslash at the end
       })
    testing_support::ExpectThrowsWithMessage<rtl::Exception>(
        [&] { ParseSha256Sums(text); }, "line 1 is not \"SHA-256  NAME\" as sha256sum writes it");
}

TEST(ReleaseSummary, JsonStrings) {
  struct Case {
    std::string text, json;
  };
  for (const Case& c : {
           Case{"plain", "\"plain\""},
           Case{"ООО \"Ромашка\"", "\"ООО \\\"Ромашка\\\"\""},
           Case{"C:\\dist", "\"C:\\\\dist\""},
           Case{std::string("a\tb\x01\x1f\x7f", 6), "\"a\\u0009b\\u0001\\u001f\\u007f\""},
           Case{"\xC2\x85 \xC2\x9F \xC2\xA0", "\"\\u0085 \\u009f \xC2\xA0\""},  // C1, then NBSP
           Case{"", "\"\""},
       })
    EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(ReleaseSummary, TheDistributionAsJson) {
  mkdat::Summary s;
  s.distribution = "/srv/dist";
  s.name = "Тест";
  s.version = "2.1.0";
  // The time stamp is left at its default, which the expected text shows as false.
  s.signedFile = true;
  // The order here is name, digest, size, whereas the JSON puts the size before the digest. The
  // second size is above 4294967295, so a 32-bit size would not pass.
  s.files = {{"Setup.exe", kAbc, 3}, {"Тест.dat", kAbc, 1234567890123}};
  EXPECT_EQ(mkdat::SummaryJson(s),
            "{\n"
            "  \"distribution\": \"/srv/dist\",\n"
            "  \"name\": \"Тест\",\n"
            "  \"version\": \"2.1.0\",\n"
            "  \"signed\": true,\n"
            "  \"time_stamped\": false,\n"
            "  \"files\": [\n"
            "    {\"name\": \"Setup.exe\", \"size\": 3, \"sha256\": \"" +
                kAbc +
                "\"},\n"
                "    {\"name\": \"Тест.dat\", \"size\": 1234567890123, \"sha256\": \"" +
                kAbc +
                "\"}\n"
                "  ]\n"
                "}\n");
}

}  // namespace
