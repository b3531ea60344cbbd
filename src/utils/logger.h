// The console logger: one line per call on standard output, shown from the
// verbosity level of its kind upwards. Warnings are shown at every level.
#pragma once

#include <cstdint>
#include <string_view>

namespace utils {

// 0 warnings only, 1 info (the default), 2 debug, 3 and above trace.
using LogVerbose = uint8_t;

struct Logger {
  LogVerbose Verbose = 1;

  // Each prints its prefix, the finished text unchanged and a line feed in
  // one write; a failed write is ignored.
  void Warn(std::string_view text) const;
  void Info(std::string_view text) const;
  void Debug(std::string_view text) const;
  void Trace(std::string_view text) const;
};

}  // namespace utils
