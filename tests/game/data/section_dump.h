// A section tree as text, one value a line, nested sections indented, for
// comparing whole trees in one assertion.
#pragma once

#include <string>

#include "Section.h"

inline std::string Dump(const Section& s, const std::string& indent = "") {
  std::string out;
  for (const auto& [key, value] : s.Values()) {
    out += indent + "[" + std::string(key) + "]";
    switch (value.type) {
      case Section::TypeString: out += "s:" + *value.AsString() + "\n"; break;
      case Section::TypeInt: out += "i:" + std::to_string(*value.AsInt()) + "\n"; break;
      case Section::TypeDouble: out += "d:" + std::to_string(*value.AsDouble()) + "\n"; break;
      case Section::TypeSection: out += "{\n" + Dump(*value.AsSection(), indent + "  ") + indent + "}\n"; break;
    }
  }
  return out;
}
