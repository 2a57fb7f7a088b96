#include "cli/conversion_run.h"

#include <algorithm>
#include <cstdio>

#include "cli/cli_texts.h"
#include "cli/interrupts.h"
#include "cli/json_report.h"
#include "cli/stats_report.h"
#include "cli/workers.h"
#include "job/conversion_job.h"
#include "platform/code_page.h"
#include "platform/engine_files.h"
#include "platform/platform.h"

namespace velmora {

namespace {

// The rules each track of the file scanned last was converted with, as the
// engine gives them.
VerifyRules RulesOf(const TrackTable& table, RuleSet rules) {
  VerifyRules r{rules, {}, rules.TrackRules()};
  int listed = std::max(table.firstTrack, static_cast<int>(table.options.size()));
  for (int t = 0; t < listed; ++t) r.tracks.push_back(table.RulesOf(t, rules));
  return r;
}

// Prints one file's comparison; true when it found no fault.
bool ShowVerify(const VerifyResult& verify, const Options& options, std::ostream& out = std::cout,
                std::ostream& err = std::cerr) {
  if (options.json) return !verify.Failed();
  if (!options.quiet) {
    out << VerifyText(verify);
  } else if (verify.Failed()) {
    err << VerifyText(verify);
  }
  return !verify.Failed();
}

std::string Absolute(const std::string& path, const std::string& cwd) {
  bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
  return absolute ? path : platform::JoinPath(cwd, path);
}

// A file the scan could not read: told, and with --json in `scans`.
void ScanFailed(const Options& options, const std::string& file, PassResult result, std::vector<std::string>* scans) {
  const bool there = platform::FileExists(file);
  const std::string text = there ? PassErrorText(result, file) : TextWith(Msg::kSourceMissing, file);
  if (!options.json || !options.quiet) std::cerr << "velmora: " << text << '\n';
  const char* code = !there ? "no-source" : result == kNotSmf ? "not-smf" : "cannot-read";
  if (options.json) scans->push_back(ScanFailedJson(file, code, text));
}

void PrintTracks(const std::string& file, const TrackTable& table, const RmidContainer* rmid) {
  std::cout << file << ": format " << table.firstTrack << ", " << table.trackCount << " tracks, title \""
            << MidiTextToUtf8(table.NameOf(0)) << "\"\n";
  if (rmid) {
    std::cout << "  RMID container:";
    for (std::size_t i = 0; i < rmid->chunks.size(); ++i) {
      const RiffChunk& c = rmid->chunks[i];
      std::cout << (i ? ", " : " ") << c.type << ' ' << c.length << " bytes at " << c.start;
    }
    std::cout << '\n';
  }
  for (int t = table.firstTrack; t < table.trackCount; ++t) {
    char line[64];
    std::snprintf(line, sizeof line, "%5d %10d  ", t, static_cast<int>(table.LengthBeforeOf(t)));
    std::cout << line << MidiTextToUtf8(table.NameOf(t)) << '\n';
  }
}

// The files of the command line, each pattern's matches in their place.
std::vector<Item> MatchingItems(const Options& options) {
  std::vector<Item> items;
  for (const std::string& pattern : options.files) {
    const std::vector<std::string> sources = ConversionJob::MatchingFiles(pattern);
    if (sources.empty()) items.push_back({pattern, false});
    for (const std::string& source : sources) items.push_back({source, true});
  }
  return items;
}

void PrintRules(const std::vector<std::string>& rules) {
  std::string list;
  for (const std::string& name : rules) list += (list.empty() ? "" : ", ") + name;
  std::cout << TextWith(Msg::kRules, list.empty() ? TextOf(Msg::kNoRules) : list) << '\n';
}

// Converts every file of the command line with its temporary files in
// `workDir`, the report of each into `reports`; the exit status.
int ConvertFiles(const Options& given, const Settings& settings, const WorkDir& workDir,
                 std::vector<FileReport>* reports) {
  Options options = given;
  const std::vector<Item> items = MatchingItems(options);
  options.nameFiles = items.size() > 1;
  // All results go to one file with -o: one after another, as asked; so do
  // files that may ask before they are overwritten. A file alone has the
  // workers for its tracks; more workers than files are never started.
  const bool oneByOne = settings.destination == Destination::kFixedFile || options.answer == Answer::kAsk;
  const int workers = oneByOne ? 1 : std::min<int>(options.jobs, static_cast<int>(items.size()));
  if (workers > 1) return ConvertOnWorkers(options, settings, workDir, items, workers, reports);
  CliUi ui(options.answer, options.quiet, options.json, settings.comp, nullptr);
  int status = 0;
  for (const Item& item : items) {
    ui.StopIfInterrupted();
    status |= item.matched ? ConvertOne(options, settings, workDir, item.source, options.jobs, std::cout, std::cerr,
                                        reports)
                           : TellNoMatch(ui, item.source, reports);
  }
  ui.StopIfInterrupted();
  return status;
}

}  // namespace

int TellNoMatch(CliUi& ui, const std::string& pattern, std::vector<FileReport>* reports) {
  ui.NoMatch(pattern);
  reports->push_back(ui.reports().back());
  return 1;
}

int Scan(const Options& options, const Settings& settings) {
  TrackTable table;
  Engine engine(settings.rules, table);
  int status = 0;
  std::vector<std::string> scans;  // with --json, one document for every file
  for (const std::string& file : options.files) {
    const PassResult result = ScanFile(engine, file, options.jobs);
    RmidContainer rmid;
    const RmidContainer* container = result == kScanOk && FindRmidFile(file, &rmid) ? &rmid : nullptr;
    if (result != kScanOk) {
      ScanFailed(options, file, result, &scans);
      status = 1;
    } else if (options.json) {
      scans.push_back(ScanJson(file, table, container));
    } else {
      PrintTracks(file, table, container);
    }
  }
  if (options.json) std::cout << ScanListJson(scans) << '\n';
  return status;
}

int VerifyOnly(const Options& options, const Settings& settings) {
  TrackTable table;
  Engine engine(settings.rules, table);
  ScanFile(engine, options.verifyOnly[0], options.jobs);
  VerifyResult verify = VerifyConversion(options.verifyOnly[0], options.verifyOnly[1], RulesOf(table, settings.rules));
  if (options.json) std::cout << VerifyJson(verify) << '\n';
  return ShowVerify(verify, options) ? 0 : 1;
}

int ConvertOne(const Options& options, const Settings& settings, const WorkDir& workDir, const std::string& source,
               int trackWorkers, std::ostream& out, std::ostream& err, std::vector<FileReport>* reports) {
  TrackTable table;
  CliUi ui(options.answer, options.quiet, options.json, settings.comp, &table, out, err);
  ui.NameFiles(options.nameFiles);
  ConversionJob job(settings, table, workDir, ui);
  job.PlaceAnyway(options.force);
  job.TrackWorkers(trackWorkers);
  // A file on one of several workers, each converting a file of its own,
  // counts its source's notes on its own worker.
  job.CountAlongside(trackWorkers > 1 || options.jobs <= 1);
  Outcome outcome = job.Convert(source, settings.destination, settings.newmiddir);
  ui.FileDone(outcome);
  ui.StopIfInterrupted();
  int status = Succeeded(outcome) ? 0 : 1;
  if (outcome.status == Status::kConverted) {
    FileReport& report = ui.Current();
    if (options.stats) {
      report.savings = outcome.savings;
      if (!options.json && !options.quiet) {
        out << StatsText(source, outcome.savings, outcome.sourceSize, outcome.newSize, table.sharedChannels,
                         table.heard.inTimeOrder);
      }
    }
    if (options.verify) {
      // In place, the original is now the backup.
      const std::string& original = outcome.backup.empty() ? source : outcome.backup;
      report.verify = VerifyConversion(original, outcome.output, RulesOf(table, settings.rules));
      if (!ShowVerify(*report.verify, options, out, err)) status = 1;
    }
    if (settings.play) job.StartPlayer(outcome.output);
  }
  for (FileReport& report : ui.reports()) reports->push_back(std::move(report));
  return status;
}

int ConvertAll(Options& options, Settings& settings) {
  // The work dir makes the temporary folder current: fix every path first.
  std::string cwd = platform::GetCurrentDir();
  for (std::string& file : options.files) file = Absolute(file, cwd);
  if (options.outputGiven) settings.newmiddir = Absolute(settings.newmiddir, cwd);

  const std::vector<std::string> rules = RuleNames(settings.rules);
  if (!options.quiet && !options.json) PrintRules(rules);
  CatchInterrupts();
  WorkDir workDir = CreateWorkDir();
  std::vector<FileReport> reports;
  try {
    const int status = ConvertFiles(options, settings, workDir, &reports);
    RemoveWorkDir(workDir);
    if (options.json) std::cout << ConvertJson(rules, reports) << '\n';
    return status;
  } catch (const Interrupted& stop) {
    // The engine has closed its files by now: Windows deletes no open file.
    RemoveWorkDir(workDir);
    std::cerr << "velmora: " << stop.text << '\n';
    if (options.json) std::cout << ConvertJson(rules, reports, &stop) << '\n';
    return 128 + stop.signal;
  }
}

}  // namespace velmora
