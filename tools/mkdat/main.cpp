// mkdat: the packer of data archives for Setup.exe.
#include <iostream>
#include <string>
#include <vector>

#include "tools/mkdat/Cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = mkdat::RunMkdat(args, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
