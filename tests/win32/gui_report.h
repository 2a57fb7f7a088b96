// The driver's verdicts: one line per check on stdout ("ok" or "FAIL"),
// texts in code page 932 as the program shows them, control characters
// escaped so that a message box text stays on one line.
#ifndef VELMORA_TESTS_WIN32_GUI_REPORT_H
#define VELMORA_TESTS_WIN32_GUI_REPORT_H

#include <string>

namespace velmora::gui {

class Report {
 public:
  // Returns `ok`, so a caller can stop a scenario that cannot go on.
  bool Check(bool ok, const std::string& what, const std::string& detail = std::string());
  bool Equal(const std::string& what, const std::string& expected, const std::string& got);
  bool Equal(const std::string& what, long long expected, long long got);
  // A line that is no verdict (a scenario heading, a hint).
  void Note(const std::string& text);
  int passed() const { return passed_; }
  int failed() const { return failed_; }

 private:
  int passed_ = 0;
  int failed_ = 0;
};

// The text with \n, \r, \t and other control bytes written as escapes.
std::string Printable(const std::string& text);

}  // namespace velmora::gui

#endif
