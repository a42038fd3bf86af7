// The signing certificate as openssl describes it (openssl x509 -noout -ext extendedKeyUsage
// -startdate -enddate -dateopt iso_8601): whether Windows can accept a signature made with it
// now. Checked before anything is built, so that a release is not signed with a certificate
// that is out of date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdat {

struct CertificateFindings {
  std::vector<std::string> errors;    // the signature would be refused
  std::vector<std::string> warnings;  // the signature is made, but Windows will not accept it
};

// description: openssl's text, with lines "notBefore=2026-01-02 10:00:00Z" and "notAfter=..."
// and, when the certificate has one, the extended key usage section. now: seconds since 1970.
// A certificate is an error when now lies before its notBefore or after its notAfter
// (expired), naming both dates; a certificate without the code-signing purpose a warning.
CertificateFindings CheckSigningCertificate(const std::string& description, int64_t now);

// "2026-01-02 10:00:00Z" as seconds since 1970; false when the text is not that form.
bool ParseIsoTime(const std::string& text, int64_t& seconds);

}  // namespace mkdat
