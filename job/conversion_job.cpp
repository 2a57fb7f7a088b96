#include "job/conversion_job.h"

#include <cstdarg>
#include <cstdio>

#include "job/pass_error.h"
#include "platform/code_page.h"
#include "platform/platform.h"
#include "resources/texts.h"
#include "verify/note_count.h"

namespace velmora {

namespace {

std::string Format(const char* tmpl, ...) {
  va_list args;
  va_start(args, tmpl);
  va_list again;
  va_copy(again, args);
  int size = std::vsnprintf(nullptr, 0, tmpl, args);
  va_end(args);
  std::string text(size > 0 ? size : 0, '\0');
  if (size > 0) std::vsnprintf(&text[0], size + 1, tmpl, again);
  va_end(again);
  return text;
}

// A folder whose name ends in a double-byte character with the second byte
// 5C (表, ソ) does not end in a backslash on Windows: it gets one.
std::string WithSeparator(std::string dir) {
  bool ends = !dir.empty() && dir.back() == platform::kSeparator &&
              (platform::kSeparator != '\\' || IsTrueBackslash(dir, dir.size() - 1));
  if (!ends) dir += platform::kSeparator;
  return dir;
}

// The failure of a step after the passes, told the way a failed pass is.
std::string FileErrorText(const std::string& path) {
  return FormatPassError(kCannotCreateOutput, path) + TEXT_PASS2_FAILED;
}

}  // namespace

JobCounts ConversionJob::ConvertMatchingFiles(int command) {
  JobCounts counts;
  // The Windows program's field holds 259 bytes; the command line takes any path.
  settings_.smffile = ui_.ReadFileField();
  const std::string& pattern = settings_.smffile;

  // The search runs in the pattern's folder. A folder that cannot be entered
  // matches nothing: the pattern's name alone must never be looked for in
  // whatever folder happens to be current.
  std::string dir = platform::DirectoryOf(pattern);
  std::string name = pattern;
  if (!dir.empty()) {
    if (!platform::SetCurrentDir(dir)) return counts;
    name = pattern.substr(dir.size());
  }
  std::string searchDir = platform::GetCurrentDir();
  for (const std::string& found : platform::FindFiles(name)) {
    ++counts.matched;
    // A save dialog may have moved the current directory while browsing.
    platform::SetCurrentDir(searchDir);
    FileOutcome outcome = ConvertFile(command, found);
    if (outcome == FileOutcome::kConverted) ++counts.converted;
    if (outcome == FileOutcome::kFailed) ++counts.failed;
  }
  return counts;
}

FileOutcome ConversionJob::ConvertFile(int command, const std::string& foundName) {
  const std::string source = WithSeparator(platform::GetCurrentDir()) + foundName;
  ui_.FileStarted(source);
  enum class Mode { kInPlace, kFixed, kChosen } mode;
  std::string target;
  if ((command & 0xFFFF) == kCommandConvertAs) {
    if (!ui_.ChooseSaveFile(source, &target)) return FileOutcome::kSkipped;
    mode = Mode::kChosen;
  } else if (settings_.n == 0) {
    target = settings_.newmiddir;
    mode = Mode::kFixed;
  } else {
    mode = Mode::kInPlace;
  }

  bool keepRules = !listedPath_.empty() && platform::SamePath(source, listedPath_);
  std::vector<TrackOptions> rules = table_.options;
  int listedCount = table_.trackCount;
  engine_.ScanTracks(source);
  if (keepRules && table_.trackCount == listedCount) table_.options = rules;

  const std::string final = platform::MakeTempFile(workDir_.path, "velm");
  const std::string intermediate = platform::MakeTempFile(workDir_.path, "velm");
  FileOutcome outcome = FileOutcome::kFailed;
  engine_.SetReport(&ui_);

  if (platform::FileSize(source) < 0) {
    ui_.ShowError(TEXT_STR_SOURCE_MISSING);
  } else if (final.empty() || intermediate.empty()) {
    // No temporary file could be made: name the folder, not an empty path.
    ui_.ShowInfo(FileErrorText(workDir_.path), true);
  } else {
    ui_.ShowWaitCursor();
    PassResult result = engine_.FilterPass(source, intermediate);
    if (result != kPassOk) {
      ui_.ShowInfo(FormatPassError(result, engine_.failedPath()) + TEXT_STR_PASS1_FAILED, true);
    } else {
      long long sourceSize = platform::FileSize(source);
      ui_.ShowWaitCursor();
      result = engine_.CompactPass(intermediate, final);
      if (result != kPassOk) {
        ui_.ShowInfo(FormatPassError(result, engine_.failedPath()) + TEXT_PASS2_FAILED, true);
      } else if (!MayPlace(source, final)) {
        // Nothing is placed that loses music: the source stays as it was.
        ui_.ShowInfo(FormatPassError(kNotSmf, source) + TEXT_STR_PASS1_FAILED, true);
      } else {
        long long newSize = platform::FileSize(final);
        outcome = mode == Mode::kInPlace ? PlaceInPlace(source, final) : PlaceAt(target, final);
        if (outcome == FileOutcome::kConverted) {
          ui_.FileConverted(source, mode == Mode::kInPlace ? source : target, sourceSize, newSize);
          if (settings_.comp == 1) {
            long long percent = sourceSize > 0 ? newSize * 100 / sourceSize : 0;
            ui_.ShowInfo(Format(TEXT_STR_DONE, static_cast<long>(newSize), static_cast<long>(sourceSize),
                                static_cast<long>(percent), static_cast<long>(sourceSize - newSize)),
                         false);
          }
          if (settings_.play == 0) StartPlayer(mode == Mode::kInPlace ? source : target);
        }
      }
    }
  }
  engine_.SetReport(nullptr);
  ui_.SetProgress(0);
  if (!final.empty()) platform::DeleteFile(final);
  if (!intermediate.empty()) platform::DeleteFile(intermediate);
  return outcome;
}

// False when the result loses or invents notes, or no reader would take it,
// and is not to be placed all the same.
bool ConversionJob::MayPlace(const std::string& source, const std::string& final) {
  std::string lost = NotesLost(source, final);
  if (lost.empty()) return true;
  ui_.NotesLost(source, lost, placeWhenNotesLost_);
  return placeWhenNotesLost_;
}

FileOutcome ConversionJob::PlaceInPlace(const std::string& source, const std::string& final) {
  std::string backup = source;
  backup.back() = '_';
  // A name ending in "_" is its own backup name: deleting "the old backup"
  // would delete the source.
  if (backup == source) {
    ui_.ShowInfo(FileErrorText(backup), true);
    return FileOutcome::kFailed;
  }
  if (!platform::MoveFile(source, backup)) {
    if (!ui_.AskYesNo(Format(TEXT_STR_OVERWRITE, backup.c_str()))) return FileOutcome::kSkipped;
    platform::DeleteFile(backup);
    if (!platform::MoveFile(source, backup)) {
      ui_.ShowInfo(FileErrorText(backup), true);
      return FileOutcome::kFailed;
    }
  }
  if (!platform::PlaceFile(final, source, false)) {
    // Never lose the source: put the original back under its name.
    platform::DeleteFile(source);
    std::string text = FileErrorText(source);
    // The original stays under the backup name: tell the user where it is.
    if (!platform::MoveFile(backup, source)) text += Format(TEXT_ORIGINAL_KEPT_AS, backup.c_str());
    ui_.ShowInfo(text, true);
    return FileOutcome::kFailed;
  }
  return FileOutcome::kConverted;
}

FileOutcome ConversionJob::PlaceAt(const std::string& target, const std::string& final) {
  // A copy cut off by a full disk must not stay where no file was before.
  const bool existed = platform::FileExists(target);
  if (platform::PlaceFile(final, target, true)) return FileOutcome::kConverted;
  if (!existed) platform::DeleteFile(target);
  if (!ui_.AskYesNo(Format(TEXT_STR_OVERWRITE, target.c_str()))) return FileOutcome::kSkipped;
  if (platform::PlaceFile(final, target, false)) return FileOutcome::kConverted;
  if (!existed) platform::DeleteFile(target);
  ui_.ShowInfo(FileErrorText(target), true);
  return FileOutcome::kFailed;
}

void ConversionJob::StartPlayer(const std::string& converted) {
  std::string program = settings_.playerfile;
  if (program.empty() && !platform::FindExecutable(converted, &program)) {
    ui_.ShowError(TEXT_STR_NO_PLAYER);
    return;
  }
  if (!platform::StartProgram(program, converted)) ui_.ShowError(TEXT_STR_NO_PLAYER);
}

}  // namespace velmora
