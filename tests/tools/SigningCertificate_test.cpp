/*
 * Checks ParseIsoTime, which turns a date text into seconds since 1970, and
 * CheckSigningCertificate, which judges a certificate by its printed description at a given time.
 * Dates that are unreadable or do not include that time are errors, while a missing code-signing
 * purpose is only a warning.
 */
#include "tools/mkdat/SigningCertificate.h"

#include <gtest/gtest.h>

namespace {

using mkdat::CheckSigningCertificate;
using mkdat::ParseIsoTime;

TEST(SigningCertificate, IsoTimesAsSecondsSince1970) {
  // The expected seconds are date -u -d '...' +%s.
  struct Case {
    const char* text;
    bool parsed;
    // Not compared when parsed is false.
    int64_t seconds;
  };
  // The 2038 row is one second more than a signed 32-bit count can hold. The 2100 row fails if
  // that year is taken for a leap year: the extra day would give 4107672000.
  for (const Case& c : {
           Case{"1970-01-01 00:00:00Z", true, 0},
           Case{"2000-02-29 23:59:59Z", true, 951868799},
           Case{"2020-01-01 00:00:00Z", true, 1577836800},
           Case{"2038-01-19 03:14:08Z", true, 2147483648},
           Case{"2100-03-01 12:00:00Z", true, 4107585600},
           Case{"2020-01-01 00:00:00", false, 0},
           Case{"2020-01-01T00:00:00Z", false, 0},
           Case{"2020-13-01 00:00:00Z", false, 0},
           Case{"2020-00-10 00:00:00Z", false, 0},
           Case{"2020-01-01 24:00:00Z", false, 0},
           Case{"Jan  1 00:00:00 2020 GMT", false, 0},
           Case{"", false, 0},
       }) {
    // No row expects -1, so a parser that reports success without storing a result is caught even
    // in the 1970 row, where 0 is right.
    int64_t seconds = -1;
    EXPECT_EQ(ParseIsoTime(c.text, seconds), c.parsed) << c.text;
    if (c.parsed) EXPECT_EQ(seconds, c.seconds) << c.text;
  }
}

TEST(SigningCertificate, OutOfDateIsAnErrorWithItsDates) {
  // The purpose stands on the line after its heading, so a search of the heading's line alone
  // would miss it.
  const std::string kCodeSigning = "X509v3 Extended Key Usage: \n    Code Signing\n";
  // These are seconds 1577836800 and 1609459200, and both ends count as valid: 1609459200 passes,
  // 1609459201 has expired and 1577836799 is too early.
  const std::string dates = "notBefore=2020-01-01 00:00:00Z\nnotAfter=2021-01-01 00:00:00Z\n";
  const std::string valid = "it is valid from 2020-01-01 00:00:00Z to 2021-01-01 00:00:00Z";
  const std::string expired = "the certificate has expired: " + valid +
                              "; Windows would not accept the signature (renew it)";
  const std::string early =
      "the certificate is not valid yet: " + valid + "; Windows would not accept the signature";
  // Independent of the dates: an expired certificate without the purpose gets the error and this
  // warning together.
  const std::string noPurpose =
      "the certificate has no code-signing purpose (extendedKeyUsage=codeSigning); Windows will "
      "not accept the signature";
  struct Case {
    const char* what;
    std::string description;
    // Passing the time in keeps the results the same whatever the machine's clock says.
    int64_t now;
    std::vector<std::string> errors, warnings;
  };
  // The CR LF row expects the same message as the LF rows, so no CR may end up in the quoted
  // dates. In openssl's default form the dates are an error even though now lies between them.
  for (const Case& c : {
           Case{"within", kCodeSigning + dates, 1600000000, {}, {}},
           Case{"at its first second", kCodeSigning + dates, 1577836800, {}, {}},
           Case{"at its last second", kCodeSigning + dates, 1609459200, {}, {}},
           Case{"a second after", kCodeSigning + dates, 1609459201, {expired}, {}},
           Case{"a second before", kCodeSigning + dates, 1577836799, {early}, {}},
           Case{"years after", kCodeSigning + dates, 1800000000, {expired}, {}},
           Case{"no purpose, in date", dates, 1600000000, {}, {noPurpose}},
           Case{"no purpose, expired",
                "No extensions in certificate\n" + dates,
                1700000000,
                {expired},
                {noPurpose}},
           Case{
               "dates in CR LF lines",
               kCodeSigning + "notBefore=2020-01-01 00:00:00Z\r\nnotAfter=2021-01-01 00:00:00Z\r\n",
               1700000000,
               {expired},
               {}},
           Case{"openssl's default date form",
                kCodeSigning +
                    "notBefore=Jan  1 00:00:00 2020 GMT\nnotAfter=Jan  1 00:00:00 2021 GMT\n",
                1600000000,
                {"the certificate's dates cannot be read (notBefore \"Jan  1 00:00:00 2020 GMT\", "
                 "notAfter \"Jan  1 00:00:00 2021 GMT\")"},
                {}},
           Case{"no dates",
                kCodeSigning,
                1600000000,
                {"the certificate's dates cannot be read (notBefore \"\", notAfter \"\")"},
                {}},
       }) {
    const mkdat::CertificateFindings found = CheckSigningCertificate(c.description, c.now);
    // The lists are compared whole, so an extra finding fails a row just as a missing one does.
    EXPECT_EQ(found.errors, c.errors) << c.what;
    EXPECT_EQ(found.warnings, c.warnings) << c.what;
  }
}

}  // namespace
