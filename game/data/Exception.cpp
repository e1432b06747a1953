/*
 * Builds message texts; a format without a placeholder comes back unchanged.
 */
#include "Exception.h"


std::string FillMessage(const char* format, const std::string& arg) {
  std::string text(format);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, arg);
  return text;
}
