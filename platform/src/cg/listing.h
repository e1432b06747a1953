// The runtime's listing lines, written by the runtime and its compiler program.
#pragma once

#include <string>

namespace kxp::cg {

// "name(line) : error: what", or "name : error: what" without a line.
inline std::string ListingLine(const std::string& name, int line, const std::string& what) {
  return line > 0 ? name + "(" + std::to_string(line) + ") : error: " + what + "\n" : name + " : error: " + what + "\n";
}

}  // namespace kxp::cg
