// Trimming of listed characters from the ends of a string, in place.
#pragma once

#include <string>

// Erases the leading run of characters listed in chars; a string made only
// of listed characters is left as it was.
void TrimLeft(std::string& text, const char* chars);
// Erases the trailing run of characters listed in chars; a string made only
// of listed characters becomes empty.
void TrimRight(std::string& text, const char* chars);
// TrimLeft, then TrimRight.
void Trim(std::string& text, const char* chars);
