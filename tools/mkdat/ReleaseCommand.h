// mkdat release: the decisions of the distribution command (tools/make-distribution.sh), one
// action per call, so that the script only calls programs in order and reports. Each action
// prints its result on out and its findings on err ("mkdat: ..."); exit code 0 when the
// distribution may go on, 1 when a finding stops it, 2 for a command line of its own that
// cannot be understood.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace mkdat {

// args: what follows "release" on mkdat's command line.
int RunRelease(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The actions, for mkdat --help.
extern const char kReleaseHelp[];

}  // namespace mkdat
