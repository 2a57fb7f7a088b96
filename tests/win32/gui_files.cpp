/*
 * Builds small MIDI files byte by byte, moves whole files to and from disk, and turns INI text
 * into key=value pairs and back. MakeSmf wraps event bytes, such as those of BusyEvents, into
 * chunks, and TrackLengths walks the same layout to read the lengths back. INI text is written
 * through MakeIni and read through ReadBytes, then IniText, which settles the encoding, then
 * ReadIniSection. No state is kept between calls, so each read goes to the disk again.
 */
#include "tests/win32/gui_files.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/utf16_win32.h"

namespace velmora::gui {

namespace {

std::string Be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

uint32_t ReadBe32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended and spoiling the
  // higher bits.
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out += static_cast<char>(value);
  return out;
}

}  // namespace

std::string MakeSmf(int format, const std::vector<TrackSpec>& tracks) {
  // The header's data is 6 bytes: format, track count and a division of 0x01E0, 480 ticks per
  // quarter note. The count fills only the low byte, so at most 255 tracks fit.
  std::string smf = "MThd" + Be32(6) + Bytes({0, format, 0, static_cast<int>(tracks.size()), 1, 0xE0});
  for (const TrackSpec& track : tracks) {
    std::string data;
    if (!track.name.empty()) {
      // The name's length is written as a single byte, so a name must stay below 128 bytes.
      data += Bytes({0, 0xFF, 0x03, static_cast<int>(track.name.size())}) + track.name;
    }
    data += track.events + Bytes({0, 0xFF, 0x2F, 0});
    smf += "MTrk" + Be32(static_cast<uint32_t>(data.size())) + data;
  }
  return smf;
}

std::vector<int32_t> TrackLengths(const std::string& smf) {
  std::vector<int32_t> lengths;
  // The first track follows the header at the length the header declares: 8 + 6 = 14 for files
  // from MakeSmf.
  size_t at = 8 + (smf.size() >= 8 ? ReadBe32(smf, 4) : 0);
  while (at + 8 <= smf.size()) {
    const uint32_t length = ReadBe32(smf, at + 4);
    if (smf.compare(at, 4, "MTrk") == 0) lengths.push_back(static_cast<int32_t>(length));
    // Chunks of other types are stepped over by their length without being listed.
    at += 8 + length;
  }
  return lengths;
}

std::string BusyEvents(int channel, int firstKey, int notes) {
  std::string events = Bytes({0, 0xC0 | channel, 0});
  for (int i = 0; i < notes; ++i) {
    // Keys repeat after twelve notes, so 60 with 8 notes runs from 60 to 67, and firstKey + 11 is
    // the highest reached.
    const int key = firstKey + i % 12;
    events += Bytes({0, 0x90 | channel, key, 100, 0x60, 0x80 | channel, key, 64});
    // The second controller message repeats the first with no time between them. Each note adds 8
    // + 11 = 19 bytes.
    events += Bytes({0, 0xD0 | channel, 16, 0, 0xB0 | channel, 7, 100, 0, 0xB0 | channel, 7, 100});
  }
  return events;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = _wfopen(platform::Utf16(path).c_str(), L"wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and a failed final
  // flush counts as failure.
  return std::fclose(file) == 0 && ok;
}

std::string ReadBytes(const std::string& path, bool* found) {
  FILE* file = _wfopen(platform::Utf16(path).c_str(), L"rb");
  if (found) *found = file != nullptr;
  if (!file) return std::string();
  std::string bytes;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(platform::Utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> List(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(platform::Utf16(dir + "\\" + pattern).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = platform::Utf8(data.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return names;
}

bool RemoveTree(const std::string& dir) {
  if (!Exists(dir)) return true;
  std::wstring from = platform::Utf16(dir);
  // pFrom is a list of paths ended by an empty one, so the path needs a second terminating null.
  from.append(2, L'\0');
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationW(&operation);
  // Success is judged by whether the folder is gone, not by the shell call's return value.
  return !Exists(dir);
}

IniLines ReadIniSection(const std::string& path, const std::string& section) {
  IniLines lines;
  const std::string text = IniText(path);
  bool inside = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Section names compare without regard to case, while IniValue matches keys exactly.
      inside = lstrcmpiW(platform::Utf16(line).c_str(), platform::Utf16("[" + section + "]").c_str()) == 0;
      continue;
    }
    const size_t equals = line.find('=');
    // The split is at the first "=", so a value may contain more of them. Repeated keys are all
    // kept, and IniValue returns the first.
    if (inside && equals != std::string::npos) {
      lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  return lines;
}

std::string IniValue(const IniLines& lines, const std::string& key) {
  for (const auto& line : lines) {
    if (line.first == key) return line.second;
  }
  // A marker, so that an absent key can be told from one with an empty value.
  return "<missing>";
}

std::string MakeIni(const std::string& section, const IniLines& lines) {
  std::string text = "[" + section + "]\r\n";
  for (const auto& line : lines) text += line.first + "=" + line.second + "\r\n";
  const std::wstring wide = platform::Utf16(text);
  // The first call only measures. With the length passed explicitly, no terminating null is
  // counted or written.
  const int size = WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string cp932(size > 0 ? size : 0, '\0');
  if (size > 0) WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), &cp932[0], size, nullptr, nullptr);
  return cp932;
}

bool IniIsUnicode(const std::string& path) { return ReadBytes(path).compare(0, 2, "\xFF\xFE") == 0; }

std::string IniText(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  if (IniIsUnicode(path)) {
    // Skips the two bytes of the byte-order mark and counts in UTF-16 units: a file of 10 bytes
    // holds 4.
    return platform::Utf8(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  }
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(932, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(length > 0 ? length : 0, L'\0');
  if (length > 0) MultiByteToWideChar(932, 0, bytes.data(), size, &wide[0], length);
  return platform::Utf8(wide);
}

}  // namespace velmora::gui
