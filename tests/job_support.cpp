/*
 * Stands in for the user in job tests and sets up the process state around them. The scripted
 * front end takes its answers from queues the test fills and appends what the job tells it to
 * vectors the test compares afterwards. The guards save the environment or current directory when
 * built and put it back when destroyed.
 */
#include "tests/job_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "tests/test_support.h"
#include "ui/job_texts.h"

namespace velmora::test {

std::vector<std::string> ScriptedUi::Texts(Kind kind) const {
  std::vector<std::string> texts;
  for (const Message& m : messages)
    if (m.kind == kind) texts.push_back(m.text);
  return texts;
}

// A message with the information icon is filed as kInfoFailure when the outcome failed and as
// kInfo otherwise, so a test can tell the two apart without reading the text. With any other icon
// but the error one, only the outcome is kept.
void ScriptedUi::FileDone(const Outcome& outcome) {
  outcomes.push_back(outcome);
  if (!outcome.notesLost.empty()) {
    notesLost.push_back(outcome.notesLost);
  }
  JobMessage message = MessageOf(outcome, completion);
  if (message.icon == JobMessage::Icon::kError) messages.push_back({Kind::kError, message.text});
  if (message.icon == JobMessage::Icon::kInformation) {
    messages.push_back({outcome.status == Status::kFailed ? Kind::kInfoFailure : Kind::kInfo, message.text});
  }
}

void ScriptedUi::PlayerFailed(const std::string&) { messages.push_back({Kind::kError, PlayerMissingText()}); }

bool ScriptedUi::AskOverwrite(const std::string& path) {
  // Recorded before the script is consulted, so a question that meets an empty queue still shows
  // up, answered No.
  messages.push_back({Kind::kQuestion, OverwriteQuestion(path)});
  if (answers.empty()) return false;
  bool yes = answers.front();
  answers.pop_front();
  return yes;
}

bool ScriptedUi::ChooseSaveFile(const std::string& startPath, std::string* path) {
  saveStarts.push_back(startPath);
  if (chosen.empty()) return false;
  *path = chosen.front();
  chosen.pop_front();
  return true;
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  // Copied before setenv, which may invalidate the pointer from getenv. old_ stays empty if the
  // variable was unset, and the destructor then unsets it again.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_) setenv(name_.c_str(), old_->c_str(), 1);
  else unsetenv(name_.c_str());
}

ScopedCwd::ScopedCwd() : old_(platform::GetCurrentDir()) {}
ScopedCwd::~ScopedCwd() { platform::SetCurrentDir(old_); }

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
  closedir(d);
  // readdir promises no order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void WritePlayerScript(const std::string& path, const std::string& log) {
  // The log is written under another name and renamed, so a reader never
  // sees half of it. The log path is quoted for the shell by hand: the tests
  // choose it without single quotes.
  WriteText(path, "#!/bin/sh\n{ echo $#; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + log +
                      ".part'\nmv '" + log + ".part' '" + log + "'\n");
  chmod(path.c_str(), 0755);
}

void WaitForChildren() {
  // With no children left, waitpid gives -1 with ECHILD and the loop ends; a wait interrupted by a
  // signal is retried.
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
}

std::vector<ScriptedUi::Kind> JobRig::Kinds() const {
  std::vector<ScriptedUi::Kind> kinds;
  for (const auto& m : ui.messages) kinds.push_back(m.kind);
  return kinds;
}

std::vector<std::string> JobRig::TempFiles() const {
  std::vector<std::string> names = ListDir(workDir.path);
  names.erase(std::remove(names.begin(), names.end(), kWorkDirLock), names.end());
  return names;
}

}  // namespace velmora::test
