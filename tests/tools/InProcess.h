// mkdat run in the test's own process, as its command line would run it.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tools/mkdat/Cli.h"

namespace mkdat_test {

struct Outcome {
  int code = -1;
  std::string out, err;
};

inline Outcome InProcess(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Outcome o;
  o.code = mkdat::RunMkdat(args, out, err);
  o.out = out.str();
  o.err = err.str();
  return o;
}

}  // namespace mkdat_test
