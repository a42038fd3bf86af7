// The command line of mkdat: parses the arguments, runs a command, prints its results on
// out and its messages ("mkdat: ...") on err. Returns the exit code: 0 success, 1 failure,
// 2 a command line that cannot be understood.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace mkdat {

int RunMkdat(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace mkdat
