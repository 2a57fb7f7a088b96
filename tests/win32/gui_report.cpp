/*
 * Prints the driver's verdicts and counts them. Both Equal overloads build a detail text and end
 * in Check, the one place that counts and prints a verdict; Note prints without counting.
 */
#include "tests/win32/gui_report.h"

#include <cstdio>

namespace velmora::gui {

std::string Printable(const std::string& text) {
  std::string out;
  // Unsigned, because a lead byte such as 0x83 would be negative in a signed char and be escaped
  // as a control byte.
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool Report::Check(bool ok, const std::string& what, const std::string& detail) {
  ++(ok ? passed_ : failed_);
  std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what.c_str(), detail.empty() ? "" : ": ",
              detail.c_str());
  // Flushed per line so that the verdicts so far survive if the driver is killed while stdout is a
  // pipe or file.
  std::fflush(stdout);
  return ok;
}

bool Report::Equal(const std::string& what, const std::string& expected, const std::string& got) {
  if (expected == got) return Check(true, what, "\"" + Printable(got) + "\"");
  return Check(false, what, "expected \"" + Printable(expected) + "\", got \"" + Printable(got) + "\"");
}

bool Report::Equal(const std::string& what, long long expected, long long got) {
  if (expected == got) return Check(true, what, std::to_string(got));
  return Check(false, what, "expected " + std::to_string(expected) + ", got " + std::to_string(got));
}

void Report::Note(const std::string& text) {
  std::printf("# %s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace velmora::gui
