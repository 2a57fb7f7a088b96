// velmora: the command-line front end on the same job and settings as the
// Windows program's convert command.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_texts.h"
#include "cli/cli_ui.h"
#include "cli/console_text.h"
#include "cli/interrupts.h"
#include "cli/json_report.h"
#include "cli/stats_report.h"
#include "job/conversion_job.h"
#include "platform/code_page.h"
#include "platform/engine_files.h"
#include "platform/platform.h"
#include "resources/text_format.h"
#include "settings/rule_table.h"
#include "version.h"

namespace velmora {
namespace {

// The help in this run's language; the rules' lines come from the rule table.
std::string Usage() {
  std::string rules;
  for (const RuleEntry& rule : kRuleTable) {
    char line[256];
    std::snprintf(line, sizeof line, "                        %-10s %s\n", rule.name,
                  rule.help[static_cast<int>(UserLanguage() == Language::kJapanese)]);
    rules += line;
  }
  return FillIn(TextOf(Msg::kHelp), rules);
}

struct Options {
  std::string enable;
  bool enableGiven = false;
  std::string output;
  bool outputGiven = false;
  Answer answer = Answer::kAsk;
  std::string ini;
  bool scan = false;
  bool json = false;
  bool quiet = false;
  bool verify = false;
  bool stats = false;
  bool force = false;
  int jobs = 0;  // workers, for the files or one file's tracks; 0: one per core
  bool jobsGiven = false;  // -j on the command line
  bool nameFiles = false;  // more than one file: each report line names its file
  std::vector<std::string> verifyOnly;  // SOURCE and RESULT of --verify-only
  std::vector<std::string> files;
};

int UsageError(const std::string& text) {
  std::cerr << "velmora: " << text << '\n' << TextOf(Msg::kTryHelp) << '\n';
  return 2;
}

// The rules of `list` on, every other rule off; false on a bad name.
bool ParseRules(const std::string& list, RuleSet* rules, std::string* bad) {
  *rules = RuleSet();
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item == "none") continue;
    if (item == "all") {
      *rules = RuleSet::All();
    } else if (item == "safe") {
      *rules = rules->With(Rule::kDelmulti).With(Rule::kDelnoteoff);
    } else if (const RuleEntry* rule = FindRule(item)) {
      rules->Set(rule->rule, true);
    } else {
      *bad = item;
      return false;
    }
  }
  return true;
}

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
  if (absolute) return path;
  std::string base = cwd;
  if (base.empty() || base.back() != platform::kSeparator) base += platform::kSeparator;
  return base + path;
}

int Scan(const Options& options, const Settings& settings) {
  TrackTable table;
  Engine engine(settings.rules, table);
  int status = 0;
  std::vector<std::string> scans;  // with --json, one document for every file
  for (const std::string& file : options.files) {
    PassResult result = ScanFile(engine, file);
    if (result != kScanOk) {
      const bool there = platform::FileExists(file);
      const std::string text = there ? PassErrorText(result, file) : TextWith(Msg::kSourceMissing, file);
      if (!options.json || !options.quiet) std::cerr << "velmora: " << text << '\n';
      const char* code = !there ? "no-source" : result == kNotSmf ? "not-smf" : "cannot-read";
      if (options.json) scans.push_back(ScanFailedJson(file, code, text));
      status = 1;
      continue;
    }
    RmidContainer rmid;
    const bool isRmid = FindRmidFile(file, &rmid);
    if (options.json) {
      scans.push_back(ScanJson(file, table, isRmid ? &rmid : nullptr));
      continue;
    }
    std::cout << file << ": format " << table.firstTrack << ", " << table.trackCount << " tracks, title \""
              << MidiTextToUtf8(table.NameOf(0)) << "\"\n";
    if (isRmid) {
      std::cout << "  RMID container:";
      for (std::size_t i = 0; i < rmid.chunks.size(); ++i) {
        const RiffChunk& c = rmid.chunks[i];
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
  if (options.json) std::cout << ScanListJson(scans) << '\n';
  return status;
}

// The options as getopt_long takes them: grouped short options (-qy),
// -oFILE and -o FILE, --output=FILE and --output FILE, abbreviations.
enum LongOnly { kIni = 256, kScan, kJson, kStats, kForce, kVerify, kVerifyOnly };
constexpr const char* kShortOptions = ":e:o:j:ynqhV";
const option kLongOptions[] = {
    {"enable", required_argument, nullptr, 'e'},     {"output", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"yes", no_argument, nullptr, 'y'},              {"no", no_argument, nullptr, 'n'},
    {"ini", required_argument, nullptr, kIni},       {"scan", no_argument, nullptr, kScan},
    {"json", no_argument, nullptr, kJson},           {"stats", no_argument, nullptr, kStats},
    {"force", no_argument, nullptr, kForce},         {"verify", no_argument, nullptr, kVerify},
    {"verify-only", required_argument, nullptr, kVerifyOnly},
    {"quiet", no_argument, nullptr, 'q'},            {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},          {nullptr, 0, nullptr, 0},
};

// What getopt_long refused, as a usage error: `c` is ':' for a missing
// argument, '?' for an option it does not know or cannot tell apart.
int RefusedOption(int c, char** argv) {
  const std::string arg = argv[optind - 1];
  for (const option& o : kLongOptions) {
    if (c == ':' && o.name && o.val == optopt) {
      const std::string name = arg.rfind("--", 0) == 0 ? "--" + std::string(o.name) : std::string("-") + static_cast<char>(optopt);
      return UsageError(optopt == 'e'   ? TextWith(Msg::kNeedsList, name)
                        : optopt == 'j' ? TextWith(Msg::kNeedsNumber, name)
                        : optopt == kVerifyOnly ? TextOf(Msg::kNeedsTwoFiles) : TextWith(Msg::kNeedsFile, name));
    }
  }
  if (optopt != 0) return UsageError(TextWith(Msg::kUnknownOption, std::string("-") + static_cast<char>(optopt)));
  const std::string given = arg.substr(0, arg.find('='));
  int matches = 0;
  for (const option& o : kLongOptions) {
    if (o.name && given.size() > 2 && std::string("--") .append(o.name).compare(0, given.size(), given) == 0) ++matches;
  }
  return UsageError(TextWith(matches > 1 ? Msg::kAmbiguousOption : Msg::kUnknownOption, given));
}

// Reads the arguments into `options`; returns an exit status when the run
// ends here (help, version, a usage error), -1 otherwise.
int ParseArguments(int argc, char** argv, Options* out) {
  Options& options = *out;
  opterr = 0;  // the refusals are told in this run's language
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 'e': options.enable = optarg, options.enableGiven = true; break;
      case 'o': options.output = optarg, options.outputGiven = true; break;
      case 'y': options.answer = Answer::kYes; break;
      case 'n': options.answer = Answer::kNo; break;
      case 'q': options.quiet = true; break;
      case 'j': {
        char* end = nullptr;
        errno = 0;
        long jobs = std::strtol(optarg, &end, 10);
        if (end == optarg || *end || jobs < 0 || errno == ERANGE) return UsageError(TextWith(Msg::kNeedsNumber, "-j"));
        options.jobs = static_cast<int>(std::min<long>(jobs, INT_MAX));
        options.jobsGiven = true;
        break;
      }
      case kIni: options.ini = optarg; break;
      case kScan: options.scan = true; break;
      case kJson: options.json = true; break;
      case kStats: options.stats = true; break;
      case kForce: options.force = true; break;
      case kVerify: options.verify = true; break;
      case kVerifyOnly:
        // Two arguments: the source as the option's, the result after it.
        if (optind >= argc) return UsageError(TextOf(Msg::kNeedsTwoFiles));
        options.verifyOnly = {optarg, argv[optind++]};
        break;
      case 'h': std::cout << Usage(); return 0;
      case 'V': std::cout << "velmora " << VELMORA_VERSION << '\n'; return 0;
      default: return RefusedOption(c, argv);
    }
  }
  for (int i = optind; i < argc; ++i) options.files.push_back(argv[i]);
  if (!options.verifyOnly.empty() && !options.files.empty()) return UsageError(TextOf(Msg::kVerifyOnlyAlone));
  if (options.files.empty() && options.verifyOnly.empty()) return UsageError(TextOf(Msg::kNoFile));
  if (options.jobs == 0) options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Workers cannot share one terminal for the overwrite question.
  if (options.jobsGiven && options.jobs > 1 && options.answer == Answer::kAsk)
    return UsageError(TextOf(Msg::kJobsNeedAnswer));
  return -1;
}

// The settings of --ini, then -e and -o; an exit status when they cannot be
// had, -1 otherwise.
int MakeSettings(const Options& options, Settings* settings) {
  if (!options.ini.empty()) {
    if (!platform::FileExists(options.ini)) {
      std::cerr << "velmora: " << TextWith(Msg::kNoSettingsFile, options.ini) << '\n';
      return 1;
    }
    LoadWindowSettings(*settings, options.ini);
    LoadRemainingSettings(*settings, options.ini);
  }
  std::string bad;
  // Without -e and --ini: the rules that change nothing a player plays.
  if (!options.enableGiven && options.ini.empty()) ParseRules("safe", &settings->rules, &bad);
  if (options.enableGiven && !ParseRules(options.enable, &settings->rules, &bad)) {
    return UsageError(TextWith(Msg::kUnknownRule, bad));
  }
  if (options.outputGiven) {
    settings->destination = Destination::kFixedFile;
    settings->newmiddir = options.output;
  }
  return -1;
}

int VerifyOnly(const Options& options, const Settings& settings) {
  TrackTable table;
  Engine engine(settings.rules, table);
  ScanFile(engine, options.verifyOnly[0]);
  VerifyResult verify = VerifyConversion(options.verifyOnly[0], options.verifyOnly[1], RulesOf(table, settings.rules));
  if (options.json) std::cout << VerifyJson(verify) << '\n';
  return ShowVerify(verify, options) ? 0 : 1;
}

// The names of the rules that are on, for the report.
std::vector<std::string> RuleNames(RuleSet rules) {
  std::vector<std::string> names;
  for (const RuleEntry& rule : kRuleTable) {
    if (rules[rule.rule]) names.push_back(rule.name);
  }
  return names;
}

// One file converted with an engine of its own, so that no file's result
// depends on the files before it: its report and its exit status.
int ConvertOne(const Options& options, const Settings& settings, const WorkDir& workDir, const std::string& source,
               int trackWorkers, std::ostream& out, std::ostream& err, std::vector<FileReport>* reports) {
  TrackTable table;
  CliUi ui(options.answer, options.quiet, options.json, settings.comp, &table, out, err);
  ui.NameFiles(options.nameFiles);
  ConversionJob job(settings, table, workDir, ui);
  job.PlaceAnyway(options.force);
  job.TrackWorkers(trackWorkers);
  Outcome outcome = job.Convert(source, settings.destination, settings.newmiddir);
  ui.FileDone(outcome);
  ui.StopIfInterrupted();
  int status = Succeeded(outcome) ? 0 : 1;
  if (outcome.status == Status::kConverted) {
    FileReport& report = ui.Current();
    if (options.stats) {
      report.savings = outcome.savings;
      if (!options.json && !options.quiet) {
        out << StatsText(source, outcome.savings, outcome.sourceSize, outcome.newSize, table.sharedChannels);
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

// A file of the command line, or a pattern that matched none.
struct Item {
  std::string source;
  bool matched = true;
};

std::vector<Item> MatchingItems(const Options& options) {
  std::vector<Item> items;
  for (const std::string& pattern : options.files) {
    const std::vector<std::string> sources = ConversionJob::MatchingFiles(pattern);
    if (sources.empty()) items.push_back({pattern, false});
    for (const std::string& source : sources) items.push_back({source, true});
  }
  return items;
}

// What a worker made of one item, told in the items' order.
struct ItemRun {
  std::ostringstream out, err;
  std::vector<FileReport> reports;
  int status = 0;
  bool begun = false;  // false: a request to stop came first
  std::optional<Interrupted> interrupted;
  bool done = false;
};

// The items on `workers` threads, each file with an engine and work files
// of its own. The main thread tells each item's texts and report in the
// items' order as soon as it is done; a request to stop ends it after the
// items begun so far.
int ConvertOnWorkers(const Options& options, const Settings& settings, const WorkDir& workDir,
                     const std::vector<Item>& items, int workers, std::vector<FileReport>* reports) {
  std::vector<ItemRun> runs(items.size());
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable doneOne;
  auto work = [&] {
    for (std::size_t i; (i = next++) < items.size();) {
      ItemRun& run = runs[i];
      run.begun = PendingInterrupt() == 0;
      if (run.begun && items[i].matched) {
        try {
          run.status = ConvertOne(options, settings, workDir, items[i].source, 1, run.out, run.err, &run.reports);
        } catch (const Interrupted& stop) {
          run.interrupted = stop;
        }
      }
      std::lock_guard<std::mutex> lock(mutex);
      run.done = true;
      doneOne.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) threads.emplace_back(work);

  CliUi ui(options.answer, options.quiet, options.json, settings.comp, nullptr);
  std::optional<Interrupted> stopped;
  int status = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ItemRun& run = runs[i];
    {
      std::unique_lock<std::mutex> lock(mutex);
      doneOne.wait(lock, [&] { return run.done; });
    }
    if (stopped) continue;
    std::cout << run.out.str() << std::flush;
    std::cerr << run.err.str() << std::flush;
    if (run.interrupted || !run.begun) {
      const int signal = PendingInterrupt();
      stopped = run.interrupted ? *run.interrupted
                                : Interrupted{signal, TextWith(Msg::kInterruptedAfter, items[i].source) + " (" +
                                                          InterruptName(signal) + ")"};
      continue;
    }
    if (!items[i].matched) {
      ui.NoMatch(items[i].source);
      reports->push_back(ui.reports().back());
      status = 1;
      continue;
    }
    status |= run.status;
    for (FileReport& report : run.reports) reports->push_back(std::move(report));
  }
  for (std::thread& thread : threads) thread.join();
  if (stopped) throw *stopped;
  return status;
}

// Converts every file of the command line with its temporary files in
// `workDir`; the exit status.
int ConvertFiles(const Options& given, const Settings& settings, const WorkDir& workDir) {
  Options options = given;
  const std::vector<std::string> rules = RuleNames(settings.rules);
  if (!options.quiet && !options.json) {
    std::string list;
    for (const std::string& name : rules) list += (list.empty() ? "" : ", ") + name;
    std::cout << TextWith(Msg::kRules, list.empty() ? TextOf(Msg::kNoRules) : list) << '\n';
  }
  const std::vector<Item> items = MatchingItems(options);
  options.nameFiles = items.size() > 1;
  std::vector<FileReport> reports;
  int status = 0;
  // All results go to one file with -o: one after another, as asked; so do
  // files that may ask before they are overwritten. A file alone has the
  // workers for its tracks; more workers than files are never started.
  const bool oneByOne = settings.destination == Destination::kFixedFile || options.answer == Answer::kAsk;
  const int workers = oneByOne ? 1 : std::min<int>(options.jobs, static_cast<int>(items.size()));
  if (workers > 1) {
    status = ConvertOnWorkers(options, settings, workDir, items, workers, &reports);
  } else {
    CliUi ui(options.answer, options.quiet, options.json, settings.comp, nullptr);
    for (const Item& item : items) {
      ui.StopIfInterrupted();
      if (!item.matched) {
        ui.NoMatch(item.source);
        reports.push_back(ui.reports().back());
        status = 1;
        continue;
      }
      status |= ConvertOne(options, settings, workDir, item.source, options.jobs, std::cout, std::cerr, &reports);
    }
    ui.StopIfInterrupted();
  }
  if (options.json) std::cout << ConvertJson(rules, reports) << '\n';
  return status;
}

// Converts every file of the command line; the exit status. Interrupted,
// it removes the work dir all the same, says what it interrupted and exits
// with 128 + the signal number.
int ConvertAll(Options& options, Settings& settings) {
  // The work dir makes the temporary folder current: fix every path first.
  std::string cwd = platform::GetCurrentDir();
  for (std::string& file : options.files) file = Absolute(file, cwd);
  if (options.outputGiven) settings.newmiddir = Absolute(settings.newmiddir, cwd);

  CatchInterrupts();
  WorkDir workDir = CreateWorkDir();
  int status = 0;
  try {
    status = ConvertFiles(options, settings, workDir);
  } catch (const Interrupted& stop) {
    // The engine has closed its files by now: Windows deletes no open file.
    RemoveWorkDir(workDir);
    std::cerr << "velmora: " << stop.text << '\n';
    return 128 + stop.signal;
  }
  RemoveWorkDir(workDir);
  return status;
}

int Run(int argc, char** argv) {
  UseLanguage(UserLanguage());
  Options options;
  int status = ParseArguments(argc, argv, &options);
  if (status >= 0) return status;
  Settings settings;
  status = MakeSettings(options, &settings);
  if (status >= 0) return status;
  if (options.scan) return Scan(options, settings);
  if (!options.verifyOnly.empty()) return VerifyOnly(options, settings);
  return ConvertAll(options, settings);
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  std::vector<std::string> arguments = velmora::Utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(&argument[0]);
  pointers.push_back(nullptr);
  velmora::UseUtf8Streams();
  return velmora::Run(static_cast<int>(arguments.size()), pointers.data());
}
