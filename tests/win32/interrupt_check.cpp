// Ctrl-C for velmora-cli.exe under Wine (scripts/test.d/30-win32.sh):
//   velmora_interrupt_check CLI FOLDER
// converts a generated file of 16 MB in place in FOLDER with FOLDER\tmp as
// the temporary folder, which already holds the work dir of a run that is
// gone (its lock free) and one of a run that lives (this program holds its
// lock). Once the conversion has made its temporary files, Ctrl-C comes
// through GenerateConsoleCtrlEvent: the program runs in a console of its
// own, which this one attaches to (a process under Wine without one gets
// no control events). Prints one line per check; exit status 0 when all
// pass.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "job/work_dir.h"

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

// 16 tracks of notes, a repeated controller and pressure, a channel each.
std::string BigSong() {
  auto be = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  std::string song = "MThd" + be(6, 4) + be(1, 2) + be(16, 2) + be(480, 2);
  for (int ch = 0; ch < 16; ++ch) {
    const char event[] = {0x00, static_cast<char>(0x90 | ch), 60, 100, 0x00, static_cast<char>(0xB0 | ch), 7, 100,
                          0x00, static_cast<char>(0xB0 | ch), 7, 100, 0x00, static_cast<char>(0xD0 | ch), 40,
                          0x10, static_cast<char>(0x80 | ch), 60, 0};
    std::string body;
    for (int i = 0; i < 55000; ++i) body.append(event, sizeof event);
    body += std::string("\x00\xFF\x2F\x00", 4);
    song += "MTrk" + be(static_cast<uint32_t>(body.size()), 4) + body;
  }
  return song;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::string Read(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, got);
  std::fclose(f);
  return bytes;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> List(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::string(data.cFileName) != "." && std::string(data.cFileName) != "..") names.push_back(data.cFileName);
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return names;
}

// The run's temporary files: those in a work dir other than the two left.
int TempFiles(const std::string& tmp) {
  int count = 0;
  for (const std::string& dir : List(tmp + "\\velmtmp*")) {
    if (dir != "velmtmp7" && dir != "velmtmp8") count += static_cast<int>(List(tmp + "\\" + dir + "\\vel*.tmp").size());
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmora_interrupt_check CLI FOLDER\n");
    return 2;
  }
  const std::string cli = argv[1], folder = argv[2];
  const std::string tmp = folder + "\\tmp", song = folder + "\\big.mid", log = folder + "\\stderr.txt";
  const std::string lock = std::string("\\") + velmora::kWorkDirLock;
  CreateDirectoryA(tmp.c_str(), nullptr);
  CreateDirectoryA((tmp + "\\velmtmp7").c_str(), nullptr);
  Write(tmp + "\\velmtmp7" + lock, "");
  Write(tmp + "\\velmtmp7\\vel1A.tmp", "left by a run that was killed");
  CreateDirectoryA((tmp + "\\velmtmp8").c_str(), nullptr);
  HANDLE live = CreateFileA((tmp + "\\velmtmp8" + lock).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(live != INVALID_HANDLE_VALUE, "the lock of a living run held");
  const std::string original = BigSong();
  Check(Write(song, original), "big.mid written");
  SetEnvironmentVariableA("TMP", tmp.c_str());
  SetEnvironmentVariableA("TEMP", tmp.c_str());

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = output;
  startup.hStdError = output;
  std::string line = "\"" + cli + "\" -q -e all \"" + song + "\"";
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr, nullptr, &startup,
                      &process)) {
    Check(false, "velmora-cli.exe started");
    return 1;
  }
  CloseHandle(output);
  while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT && TempFiles(tmp) < 2) {
  }
  Check(WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT, "the conversion made its temporary files");
  FreeConsole();
  const bool attached = AttachConsole(process.dwProcessId) != 0;
  SetConsoleCtrlHandler(nullptr, TRUE);  // the event reaches this process too
  Check(attached && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), "Ctrl-C sent to the program's console");
  const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  Check(ended && code == 130, "exit status 130 after Ctrl-C (" + std::to_string(code) + ")");
  const std::string said = Read(log);
  // In the language of the system: Japanese in the test prefix.
  const std::string ending = " (Ctrl-C)\r\n";
  Check(said.rfind("velmora: ", 0) == 0 && said.find(song) != std::string::npos &&
            said.find('\n') == said.size() - 1 && said.size() > ending.size() &&
            said.compare(said.size() - ending.size(), ending.size(), ending) == 0,
        "one line says what was interrupted: " + said.substr(0, said.find('\r')));
  Check(Read(song) == original && !Exists(folder + "\\big.mi_"), "big.mid is as it was, no backup");
  Check(!Exists(tmp + "\\velmtmp7"), "the work dir of the run that is gone was removed at start-up");
  Check(Exists(tmp + "\\velmtmp8" + lock), "the work dir of the living run was left alone");
  CloseHandle(live);
  DeleteFileA((tmp + "\\velmtmp8" + lock).c_str());
  RemoveDirectoryA((tmp + "\\velmtmp8").c_str());
  Check(List(tmp + "\\*").empty(), "the program's own work dir was removed");
  std::printf("interrupt_check: %d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
