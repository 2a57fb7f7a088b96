// The private-profile (INI) functions on Windows: the system's own, through
// the wide functions. A settings file keeps the form it has. One that is
// not Unicode holds code page 932 bytes, as the program has always written
// it on a Japanese system; such a file stays so while every text fits code
// page 932 and the system reads it as code page 932. Otherwise it becomes a
// UTF-16LE file with a byte-order mark, which the system's functions then
// keep in Unicode.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/code_page.h"
#include "platform/platform.h"
#include "platform/utf16_win32.h"

namespace velmora {
namespace platform {

namespace {

constexpr char kByteOrderMark[] = "\xFF\xFE";

std::string ReadBytes(const std::string& path) {
  std::ifstream file(Utf16(path).c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool IsUnicodeFile(const std::string& bytes) { return bytes.compare(0, 2, kByteOrderMark) == 0; }

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Whether the system reads and writes a file that is not Unicode as code
// page 932 bytes.
bool SystemIsCp932() { return GetACP() == 932; }

// The file's narrow bytes (code page 932, or UTF-8 from the POSIX side) as
// UTF-16LE with a byte-order mark: the form the system keeps in Unicode.
std::string AsUnicodeFile(const std::string& bytes) {
  return std::string(kByteOrderMark, 2) + Utf8ToUtf16Le(MidiTextToUtf8(bytes));
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(Utf16(path).c_str(), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.flush();
  return static_cast<bool>(file);
}

// Where the system would not read the file's bytes as code page 932, the
// lookup runs on a Unicode copy of it in the temporary folder.
class ReadableFile {
 public:
  explicit ReadableFile(const std::string& iniPath) : path_(Utf16(iniPath)) {
    const std::string bytes = ReadBytes(iniPath);
    if (SystemIsCp932() || IsUnicodeFile(bytes) || IsAscii(bytes)) return;
    std::string dir;
    if (!GetTempDir(&dir)) return;
    copy_ = MakeTempFile(dir, "vel");
    if (!copy_.empty() && WriteBytes(copy_, AsUnicodeFile(bytes))) path_ = Utf16(copy_);
  }
  ~ReadableFile() {
    if (!copy_.empty()) DeleteFile(copy_);
  }
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  const wchar_t* path() const { return path_.c_str(); }

 private:
  std::wstring path_;
  std::string copy_;
};

}  // namespace

// The buffer grows until the whole value fits (GetPrivateProfileStringW
// returns size - 1 when it had to cut the text).
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                             const std::string& iniPath) {
  const ReadableFile file(iniPath);
  const std::wstring sectionW = Utf16(section), keyW = Utf16(key), fallbackW = Utf16(fallback);
  std::vector<wchar_t> buffer(512);
  for (;;) {
    DWORD length = GetPrivateProfileStringW(sectionW.c_str(), keyW.c_str(), fallbackW.c_str(), buffer.data(),
                                            static_cast<DWORD>(buffer.size()), file.path());
    if (length + 1 < buffer.size()) return Utf8(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

int GetProfileInt(const std::string& section, const std::string& key, int fallback,
                  const std::string& iniPath) {
  return static_cast<int>(
      GetPrivateProfileIntW(Utf16(section).c_str(), Utf16(key).c_str(), fallback, Utf16(iniPath).c_str()));
}

// A text the file's narrow form cannot hold as code page 932 turns the file
// into Unicode first; the system then writes the text into that form.
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& iniPath) {
  const std::string bytes = ReadBytes(iniPath);
  if (!IsUnicodeFile(bytes)) {
    const std::string entry = section + key + value;
    std::string cp932;
    const bool staysNarrow = SystemIsCp932() ? Utf8ToCp932(entry, &cp932) : IsAscii(entry) && IsAscii(bytes);
    if (!staysNarrow && !WriteBytes(iniPath, AsUnicodeFile(bytes))) return false;
  }
  return WritePrivateProfileStringW(Utf16(section).c_str(), Utf16(key).c_str(), Utf16(value).c_str(),
                                    Utf16(iniPath).c_str()) != 0;
}

}  // namespace platform
}  // namespace velmora
