/*
 * Runs the checks of an archive in turn on one open stream, joins their findings in one list and
 * derives from it the messages, the summary line and the exit code. The inspection comes first
 * because the later checks work from its report, and the pin's check also takes the result of the
 * digest table's. The pin and the folder are compared only on request.
 */
#include "tools/mkdat/Verify.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "tools/mkdat/ArchiveInspector.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/FolderComparison.h"
#include "tools/mkdat/Platform.h"
#include "tools/mkdat/SetupCheck.h"
#include "tools/mkdat/TableCheck.h"

namespace mkdat {

namespace {

std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

size_t CountOf(const std::vector<Finding>& findings, Severity severity) {
  return static_cast<size_t>(std::count_if(
      findings.begin(), findings.end(), [&](const Finding& f) { return f.severity == severity; }));
}

void PrintFindings(const std::string& archive, const std::vector<Finding>& findings,
                   std::ostream& err) {
  const std::string prefix = "mkdat: " + EscapeControls(archive) + ": ";
  // Findings appear in the order of the checks, not by severity, so an error can fall among those
  // only counted. Of 23 findings, 20 are printed and 3 are summed up.
  for (size_t i = 0; i < findings.size() && i < kFindingsShown; ++i) {
    const Finding& f = findings[i];
    err << prefix << (f.severity == Severity::Error ? "error: " : "warning: ")
        << EscapeControls(Describe(f)) << "\n";
  }
  // This return also guards the next line, where begin() + kFindingsShown must not pass the end.
  if (findings.size() <= kFindingsShown) return;
  const std::vector<Finding> rest(findings.begin() + kFindingsShown, findings.end());
  err << prefix << "... and " << rest.size() << " more ("
      << Count(CountOf(rest, Severity::Error), "error", "errors") << ", "
      << Count(CountOf(rest, Severity::Warning), "warning", "warnings") << ")\n";
}

}  // namespace

int RunVerify(const VerifyRequest& request, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<rtl::TStream> file = OpenInput(request.archive);
  const ArchiveReport report = InspectArchive(*file);
  std::vector<Finding> findings = report.findings;
  const TableCheck table = CheckDigestTable(*file, report);
  const std::vector<Finding>& digests = table.findings;
  findings.insert(findings.end(), digests.begin(), digests.end());
  // Stays empty when no pin was asked for, which the summary must tell apart from a pin with 0
  // findings.
  std::optional<size_t> pinFindings;
  if (request.setup) {
    const std::vector<Finding> pin =
        CheckAgainstSetup(*request.setup, request.archive, *file, report, table);
    findings.insert(findings.end(), pin.begin(), pin.end());
    pinFindings = pin.size();
  }
  std::optional<FolderComparison> comparison;
  if (request.against) {
    comparison = CompareWithFolder(*file, report, *request.against, request.scan);
    findings.insert(findings.end(), comparison->findings.begin(), comparison->findings.end());
  }
  PrintFindings(request.archive, findings, err);

  const size_t errors = CountOf(findings, Severity::Error);
  // Only errors of the archive itself, from the inspection or the digest table, make it broken. A
  // sound archive with two files unlike the folder's has errors of 2 and is said to differ.
  const bool broken = report.HasErrors() ||
                      std::any_of(digests.begin(), digests.end(),
                                  [](const Finding& f) { return f.severity == Severity::Error; });
  std::string summary = EscapeControls(request.archive) + ": " +
                        (broken       ? "broken"
                         : errors > 0 ? "differs"
                                      : "OK") +
                        ", " + Count(report.entries.size(), "entry", "entries") + ", " +
                        std::to_string(report.fileSize) + " bytes, " +
                        Count(errors, "error", "errors") + ", " +
                        Count(CountOf(findings, Severity::Warning), "warning", "warnings");
  if (comparison)
    summary += "; against " + EscapeControls(*request.against) + ": " +
               std::to_string(comparison->same) + " same, " +
               std::to_string(comparison->differing) + " different, " +
               std::to_string(comparison->missingFromFolder) + " missing from the folder, " +
               std::to_string(comparison->missingFromArchive) + " not in the archive";
  if (pinFindings)
    summary += "; against the pin of " + EscapeControls(*request.setup) + ": " +
               (*pinFindings == 0 ? "same" : "differs");
  // Warnings alone still give OK and exit code 0.
  if (errors == 0) {
    out << summary << "\n";
    return 0;
  }
  err << "mkdat: " << summary << "\n";
  return 1;
}

}  // namespace mkdat
