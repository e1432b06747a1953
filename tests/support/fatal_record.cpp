/*
 * Gathers reported errors in one process-wide list.
 */
#include "fatal_record.h"

namespace kxtest {

std::vector<FatalRecord>& Fatals() {
  static std::vector<FatalRecord> fatals;
  return fatals;
}

int32_t RecordFatal(const char* message, const char* title) {
  // A std::string cannot be built from null.
  Fatals().push_back({message ? message : "", title ? title : ""});
  return 0;
}

}  // namespace kxtest
