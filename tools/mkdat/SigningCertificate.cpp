/*
 * Judges openssl's text on two independent points: the validity dates are cut out of their lines,
 * turned into seconds since 1970 and compared with now, and the text is searched for the
 * code-signing purpose. Dates that cannot be read end only the first check, so one call can return
 * an error and a warning together.
 */
#include "tools/mkdat/SigningCertificate.h"

#include <cstdio>
#include <sstream>

namespace mkdat {

namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count towards the previous year, which puts the leap day at the end of
  // the counted year. 2026-01-02 becomes year 2025, era 5, yoe 25, doy 307 and doe 9438, so the
  // result is 730485 + 9438 - 719468 = 20455.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool Digits(const std::string& text, size_t at, size_t count, unsigned& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

// The value of the line "key=..." of text, or "" when there is none.
std::string LineValue(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Matches at the start of a line only, and the first such line wins.
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return "";
}

}  // namespace

bool ParseIsoTime(const std::string& text, int64_t& seconds) {
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The length is tested first, so the fixed positions used after it all exist.
  if (text.size() != 20 || !Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, mo) ||
      text[7] != '-' || !Digits(text, 8, 2, d) || text[10] != ' ' || !Digits(text, 11, 2, h) ||
      text[13] != ':' || !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s) ||
      text[19] != 'Z')
    return false;
  // Second 60 admits a leap second, which counts like second 0 of the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  seconds = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  return true;
}

CertificateFindings CheckSigningCertificate(const std::string& description, int64_t now) {
  CertificateFindings found;
  const std::string from = LineValue(description, "notBefore");
  const std::string until = LineValue(description, "notAfter");
  int64_t start = 0, end = 0;
  if (!ParseIsoTime(from, start) || !ParseIsoTime(until, end)) {
    found.errors.push_back("the certificate's dates cannot be read (notBefore \"" + from +
                           "\", notAfter \"" + until + "\")");
  } else {
    const std::string dates = "it is valid from " + from + " to " + until;
    // Both ends are inclusive: a now equal to start or end is still valid.
    if (now < start)
      found.errors.push_back("the certificate is not valid yet: " + dates +
                             "; Windows would not accept the signature");
    else if (now > end)
      found.errors.push_back("the certificate has expired: " + dates +
                             "; Windows would not accept the signature (renew it)");
  }
  if (description.find("Code Signing") == std::string::npos)
    found.warnings.push_back(
        "the certificate has no code-signing purpose (extendedKeyUsage=codeSigning); Windows "
        "will not accept the signature");
  return found;
}

}  // namespace mkdat
