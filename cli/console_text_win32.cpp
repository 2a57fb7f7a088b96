#include "cli/console_text.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <iostream>
#include <streambuf>

#include "cli/cli_texts.h"
#include "platform/code_page.h"
#include "platform/utf16_win32.h"

namespace velmora {

namespace {

// A stream buffer over a standard handle that writes as soon as a
// character is whole: UTF-16 through WriteConsoleW to a console, UTF-8
// with CRLF line ends to anything else.
class Utf8Output : public std::streambuf {
 public:
  explicit Utf8Output(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode;
    console_ = GetConsoleMode(handle_, &mode) != 0;
  }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    pending_.append(data, static_cast<std::size_t>(size));
    WriteWhole();
    return size;
  }

 private:
  // Everything up to the last whole character; a character cut between
  // two writes waits for its rest.
  void WriteWhole() {
    std::size_t end = pending_.size();
    for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
      const unsigned char b = static_cast<unsigned char>(pending_[pending_.size() - back]);
      if (IsUtf8Continuation(b)) continue;
      const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(b), 1);
      if (length > back) end = pending_.size() - back;
      break;
    }
    const std::string whole = pending_.substr(0, end);
    pending_.erase(0, end);
    DWORD written;
    if (console_) {
      const std::wstring text = platform::Utf16(whole);
      WriteConsoleW(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      return;
    }
    std::string bytes;
    for (char c : whole) {
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
    WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

  HANDLE handle_;
  bool console_;
  std::string pending_;
};

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(platform::Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

void UseUtf8Streams() {
  // Never freed: the streams use them up to the very end of the program,
  // after every static object is gone.
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(new Utf8Output(STD_OUTPUT_HANDLE));
  std::cerr.rdbuf(new Utf8Output(STD_ERROR_HANDLE));
}

// Japanese where Windows' display language is.
TextColumn UserLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? kJapaneseColumn : kEnglishColumn;
}

}  // namespace velmora
