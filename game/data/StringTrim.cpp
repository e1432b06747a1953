/*
 * Looks for the outermost character not listed in chars and erases what lies beyond it.
 */
#include "StringTrim.h"

void TrimLeft(std::string& text, const char* chars) {
  const std::size_t first = text.find_first_not_of(chars);
  if (first != std::string::npos) text.erase(0, first);
}

void TrimRight(std::string& text, const char* chars) {
  const std::size_t last = text.find_last_not_of(chars);
  text.erase(last == std::string::npos ? 0 : last + 1);
}

void Trim(std::string& text, const char* chars) {
  // With a space listed, a string of three spaces passes TrimLeft unchanged and TrimRight empties
  // it.
  TrimLeft(text, chars);
  TrimRight(text, chars);
}
