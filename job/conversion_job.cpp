#include "job/conversion_job.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/code_page.h"
#include "platform/engine_files.h"
#include "platform/open_file.h"
#include "platform/platform.h"
#include "verify/note_count.h"
#include "verify/verify.h"

namespace velmora {

namespace {

void Fail(Outcome* outcome, Failure failure, const std::string& path, PassResult result = kCannotCreateOutput) {
  outcome->status = Status::kFailed;
  outcome->failure = failure;
  outcome->failedPath = path;
  outcome->passResult = result;
}

// Left as it was on purpose, for `why`.
void Skip(Outcome* outcome, Failure why) {
  outcome->status = Status::kSkipped;
  outcome->failure = why;
}

// Whether the files at `a` and `b` hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> x(OpenFile(a, "rb"), std::fclose), y(OpenFile(b, "rb"), std::fclose);
  if (!x || !y) return false;
  std::vector<char> p(1 << 16), q(1 << 16);
  for (;;) {
    const std::size_t n = std::fread(p.data(), 1, p.size(), x.get()), m = std::fread(q.data(), 1, q.size(), y.get());
    if (n != m || std::memcmp(p.data(), q.data(), n) != 0) return false;
    if (n == 0) return !std::ferror(x.get()) && !std::ferror(y.get());
  }
}

}  // namespace

std::vector<std::string> ConversionJob::MatchingFiles(const std::string& pattern) {
  // The search runs in the pattern's folder. A folder that cannot be entered
  // matches nothing: the pattern's name alone must never be looked for in
  // whatever folder happens to be current.
  std::string dir = platform::DirectoryOf(pattern);
  std::string name = pattern;
  if (!dir.empty()) {
    if (!platform::SetCurrentDir(dir)) return {};
    name = pattern.substr(dir.size());
  }
  const std::string searchDir = platform::GetCurrentDir();
  std::vector<std::string> files = platform::FindFiles(name);
  for (std::string& file : files) file = platform::JoinPath(searchDir, file);
  return files;
}

JobCounts ConversionJob::ConvertMatchingFiles(const std::string& pattern, Destination destination) {
  JobCounts counts;
  const std::vector<std::string> sources = MatchingFiles(pattern);
  const std::string searchDir = platform::GetCurrentDir();
  for (const std::string& source : sources) {
    ++counts.matched;
    // A save dialog may have moved the current directory while browsing.
    platform::SetCurrentDir(searchDir);
    Outcome outcome = ConvertFound(source, destination);
    ui_.FileDone(outcome);
    if (outcome.status == Status::kConverted) {
      ++counts.converted;
      if (settings_.play) StartPlayer(outcome.output);
    }
    if (outcome.status == Status::kFailed) ++counts.failed;
    ui_.SetProgress(0);
  }
  return counts;
}

Outcome ConversionJob::ConvertFound(const std::string& source, Destination destination) {
  std::string target;
  if (destination == Destination::kChosenFile && !ui_.ChooseSaveFile(source, &target)) {
    Outcome skipped;
    skipped.status = Status::kSkipped;
    skipped.source = source;
    return skipped;
  }
  if (destination == Destination::kFixedFile) target = settings_.newmiddir;
  return Convert(source, destination, target);
}

Outcome ConversionJob::Convert(const std::string& source, Destination destination, const std::string& target) {
  Outcome outcome;
  outcome.source = source;
  ui_.FileStarted(source);
  // The check counts the source's notes while the scan and the passes run.
  NoteCheck check(source, trackWorkers_, countAlongside_);
  Engine engine(settings_.rules, table_);
  ScanKeepingTrackRules(engine, source);

  const std::string final = platform::MakeTempFile(workDir_.path, "velm");
  engine.SetReport(&ui_);
  if (platform::IsDirectory(source)) {
    Skip(&outcome, Failure::kFolder);
  } else if (!platform::FileExists(source)) {
    Fail(&outcome, Failure::kSourceMissing, source);
  } else if (platform::FileSize(source) < 0) {
    Fail(&outcome, Failure::kFilterPass, source, kCannotOpenInput);  // there, but not to be read
  } else if (destination == Destination::kFixedFile && CutToCharacters(target, kTextFieldMax) != target) {
    Fail(&outcome, Failure::kPathTooLong, target);
  } else if (final.empty()) {
    // No temporary file could be made: name the folder, not an empty path.
    Fail(&outcome, Failure::kNoTempFile, workDir_.path);
  } else if (RunPasses(engine, final, &outcome) && MayPlace(final, check, &outcome)) {
    ui_.BeforePlacing();
    if (destination == Destination::kInPlace) PlaceInPlace(final, &outcome);
    else PlaceAt(target, final, &outcome);
  }
  if (!final.empty()) platform::DeleteFile(final);
  return outcome;
}

// The scan lists the file's tracks with the Settings' rules; the listed
// file keeps the rules its tracks were given in the track dialog.
void ConversionJob::ScanKeepingTrackRules(Engine& engine, const std::string& source) {
  bool keepRules = !listedPath_.empty() && platform::SamePath(source, listedPath_);
  std::vector<RuleSet> rules = table_.options;
  int listedCount = table_.trackCount;
  ScanFile(engine, source, trackWorkers_);
  if (keepRules && table_.trackCount == listedCount) table_.options = rules;
}

// Both passes from the source into `final`, the track chunks on the track
// workers, what they hold between the passes spilling into the work dir.
bool ConversionJob::RunPasses(Engine& engine, const std::string& final, Outcome* outcome) {
  ui_.ShowWaitCursor();
  ScratchFilesIn scratch(workDir_.path);
  PassResult result = ConvertFile(engine, outcome->source, final, ConvertOptions{trackWorkers_, ConvertOptions::kMemory, &scratch});
  if (result == kCannotOpenInput || result == kNotSmf) {
    Fail(outcome, Failure::kFilterPass, engine.failedPath(), result);
    return false;
  }
  outcome->sourceSize = platform::FileSize(outcome->source);
  if (result != kPassOk) {
    Fail(outcome, Failure::kCompactPass, engine.failedPath(), result);
    return false;
  }
  outcome->savings = engine.savings();
  return true;
}

// False when the result loses or invents notes, or no reader would take it,
// or it is larger than the source, and is not to be placed all the same:
// the source stays as it was.
bool ConversionJob::MayPlace(const std::string& final, NoteCheck& check, Outcome* outcome) {
  outcome->notesLost = check.NotesLost(final);
  outcome->newSize = platform::FileSize(final);
  // The pad byte behind an RMID container's data chunk comes or goes with
  // the parity of the SMF's size: booked with the repairs, the lines add
  // up to the files' sizes (of an SMF the engine's bookings do already).
  if (outcome->newSize >= 0)
    outcome->savings[Saving::kOther] += (outcome->sourceSize - outcome->newSize) - outcome->savings.Total();
  // A result that is its source byte for byte, and a file a strict reader
  // takes (the count found so), sounds the same: the comparison would find
  // nothing.
  const bool same = check.ResultWellFormed() && outcome->newSize == outcome->sourceSize &&
                    SameBytes(outcome->source, final);
  if (outcome->notesLost.empty() && outcome->sourceSize <= kFullCheckBound && !same)
    CompareMusic(final, check, outcome);
  if (placeAnyway_) return true;
  if (!outcome->notesLost.empty()) {
    Fail(outcome, Failure::kNotesLost, outcome->source, kNotSmf);
    return false;
  }
  if (!outcome->musicChanged.empty()) {
    Fail(outcome, Failure::kMusicChanged, outcome->source, kNotSmf);
    return false;
  }
  if (outcome->newSize > outcome->sourceSize) {
    Skip(outcome, Failure::kNotSmaller);
    return false;
  }
  return true;
}

// The first differences a player would hear between the source and the
// result, under the rules each track was converted with; none when the
// music is the same. Where the files stand is what the count found.
void ConversionJob::CompareMusic(const std::string& final, const NoteCheck& check, Outcome* outcome) const {
  VerifyRules rules{settings_.rules, {}, settings_.rules.TrackRules()};
  for (int t = 0; t < table_.trackCount; ++t) rules.tracks.push_back(table_.RulesOf(t, settings_.rules));
  const VerifyResult verify =
      VerifyConversion(outcome->source, final, rules, check.SourceLayout(), check.ResultLayout());
  if (!verify.Failed()) return;
  if (!verify.error.empty()) {
    outcome->musicChanged = verify.error;
    return;
  }
  for (std::size_t i = 0; i < verify.differences.size() && i < kDifferencesShown; ++i) {
    outcome->musicChanged += (i ? "\n" : "") + VerifyDifferenceLine(verify.differences[i]);
    outcome->differences.push_back(verify.differences[i]);
  }
}

void ConversionJob::PlaceInPlace(const std::string& final, Outcome* outcome) {
  const std::string& source = outcome->source;
  // The last character becomes "_", however many bytes it takes in UTF-8.
  std::size_t last = source.size() - 1;
  while (last > 0 && IsUtf8Continuation(static_cast<unsigned char>(source[last]))) --last;
  const std::string backup = source.substr(0, last) + '_';
  outcome->backup = backup;
  // A name ending in "_" is its own backup name: deleting "the old backup"
  // would delete the source.
  if (backup == source) return Fail(outcome, Failure::kPlace, backup);
  // The backup is a second name of the source, and the result replaces the
  // source in one step: at every moment the source path holds the original
  // or the whole result.
  if (!platform::MakeBackup(source, backup)) {
    if (!ui_.AskOverwrite(backup)) return Skip(outcome, Failure::kNone);
    platform::DeleteFile(backup);
    if (!platform::MakeBackup(source, backup)) return Fail(outcome, Failure::kPlace, backup);
  }
  // The result keeps the original's permissions. A failure leaves the
  // source as it was, and no backup of it.
  if (!platform::PlaceFileLike(final, source, backup)) {
    platform::DeleteFile(backup);
    return Fail(outcome, Failure::kPlace, source);
  }
  outcome->status = Status::kConverted;
  outcome->output = source;
}

void ConversionJob::PlaceAt(const std::string& target, const std::string& final, Outcome* outcome) {
  // PlaceFile never leaves a cut-off file: the target is the old one or
  // the new one, or is not there.
  bool placed = platform::PlaceFile(final, target, true);
  if (!placed) {
    if (!ui_.AskOverwrite(target)) return Skip(outcome, Failure::kNone);
    placed = platform::PlaceFile(final, target, false);
  }
  if (!placed) return Fail(outcome, Failure::kPlace, target);
  outcome->status = Status::kConverted;
  outcome->output = target;
}

void ConversionJob::StartPlayer(const std::string& converted) {
  std::string program = settings_.playerfile;
  if (program.empty() && !platform::FindExecutable(converted, &program)) {
    ui_.PlayerFailed(converted);
    return;
  }
  if (!platform::StartProgram(program, converted)) ui_.PlayerFailed(converted);
}

}  // namespace velmora
