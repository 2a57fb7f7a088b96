// Helpers for the tests that run under Wine: scratch folders and files.
#ifndef VELMORA_TESTS_WIN32_WIN32_SUPPORT_H
#define VELMORA_TESTS_WIN32_WIN32_SUPPORT_H

#include <string>
#include <vector>

namespace velmora::test {

// A fresh folder under the temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }  // no trailing backslash
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

void WriteText(const std::string& path, const std::string& text);
// The file's bytes; "<missing>" when it cannot be read.
std::string ReadText(const std::string& path);
bool IsDir(const std::string& path);
// The names in a folder, "." and ".." left out, sorted.
std::vector<std::string> ListDir(const std::string& dir);
std::vector<std::string> Sorted(std::vector<std::string> names);

// This test program's own path.
std::string OwnPath();

}  // namespace velmora::test

#endif
