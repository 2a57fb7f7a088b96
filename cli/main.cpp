// velmora: the command-line front end on the same job and settings as the
// Windows program's convert command.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_ui.h"
#include "cli/console_text.h"
#include "cli/json_report.h"
#include "cli/stats_report.h"
#include "job/conversion_job.h"
#include "platform/platform.h"
#include "settings/rule_table.h"
#include "version.h"

namespace velmora {
namespace {

// The help; the rules' lines come from the rule table.
std::string Usage() {
  std::string text =
      "Usage: velmora [OPTIONS] FILE|PATTERN...\n"
      "Make Standard MIDI Files smaller without changing the music.\n"
      "Each file is converted in place, its original kept with the last\n"
      "character of its name changed to '_' (song.mid -> song.mi_).\n"
      "\n"
      "Options:\n"
      "  -e, --enable LIST   turn these rules on (comma-separated), all others off:\n";
  for (const RuleEntry& rule : kRuleTable) {
    char line[128];
    std::snprintf(line, sizeof line, "                        %-10s %s\n", rule.name, rule.help);
    text += line;
  }
  return text +
         "                      or 'all', or 'none'\n"
         "  -o, --output FILE   write the result to FILE instead of in place; of several\n"
         "                      files, each result replaces the one before (asked first)\n"
         "  -y, --yes           answer yes when asked to overwrite\n"
         "  -n, --no            answer no when asked to overwrite\n"
         "      --ini FILE      take every setting from an INI file of the program\n"
         "      --scan          list the tracks (index, size, name); convert nothing\n"
         "      --json          print a machine-readable report\n"
         "      --stats         after each conversion, the bytes each rule saved\n"
         "      --verify        after each conversion, compare the original and the\n"
         "                      result as a player hears them, all tracks together,\n"
         "                      channel by channel: every note, how long it sounds and\n"
         "                      the controllers it starts with, every change while a\n"
         "                      channel sounds, the tempo map, and the exclusive and\n"
         "                      meta events; a difference no enabled rule allows makes\n"
         "                      the exit status 1\n"
         "      --verify-only SOURCE RESULT\n"
         "                      convert nothing: compare RESULT with SOURCE as --verify\n"
         "                      does, under the rules of -e or --ini\n"
         "      --force         place a result even when it would lose or add notes (a\n"
         "                      damaged source), saying what changed; without it such a\n"
         "                      file is left as it is and counts as failed\n"
         "  -q, --quiet         print errors only\n"
         "  -h, --help          show this help\n"
         "  -V, --version       show the version\n"
         "\n"
         "Without -e the rules come from --ini, or are all off.\n"
         "Exit status: 0 when every file converted (and verified), 1 when any failed,\n"
         "2 for a usage error.\n";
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
  std::vector<std::string> verifyOnly;  // SOURCE and RESULT of --verify-only
  std::vector<std::string> files;
};

int UsageError(const std::string& text) {
  std::cerr << "velmora: " << text << "\nTry 'velmora --help'.\n";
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
bool ShowVerify(const VerifyResult& verify, const Options& options) {
  if (options.json) return !verify.Failed();
  if (!options.quiet) {
    std::cout << VerifyText(verify);
  } else if (verify.Failed()) {
    std::cerr << VerifyText(verify);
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
  for (const std::string& file : options.files) {
    int16_t result = engine.ScanTracks(file);
    if (result != kScanOk) {
      std::cerr << "velmora: " << file << ": "
                << (result == kCannotOpenInput ? "cannot be read" : "not a Standard MIDI File") << '\n';
      status = 1;
      continue;
    }
    if (options.json) {
      std::cout << ScanJson(file, table) << '\n';
      continue;
    }
    std::cout << file << ": format " << table.firstTrack << ", " << table.trackCount << " tracks, title \""
              << ConsoleText(table.NameOf(0)) << "\"\n";
    for (int t = table.firstTrack; t < table.trackCount; ++t) {
      char line[64];
      std::snprintf(line, sizeof line, "%5d %10d  ", t, static_cast<int>(table.LengthBeforeOf(t)));
      std::cout << line << ConsoleText(table.NameOf(t)) << '\n';
    }
  }
  return status;
}

// Reads the arguments into `options`; returns an exit status when the run
// ends here (help, version, a usage error), -1 otherwise.
int ParseArguments(int argc, char** argv, Options* out) {
  Options& options = *out;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) return false;
      *into = argv[++i];
      return true;
    };
    if (arg == "-e" || arg == "--enable") {
      if (!value(&options.enable)) return UsageError(arg + " needs a list");
      options.enableGiven = true;
    } else if (arg.rfind("--enable=", 0) == 0) {
      options.enable = arg.substr(9);
      options.enableGiven = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!value(&options.output)) return UsageError(arg + " needs a file");
      options.outputGiven = true;
    } else if (arg == "-y" || arg == "--yes") {
      options.answer = Answer::kYes;
    } else if (arg == "-n" || arg == "--no") {
      options.answer = Answer::kNo;
    } else if (arg == "--ini") {
      if (!value(&options.ini)) return UsageError("--ini needs a file");
    } else if (arg == "--scan") {
      options.scan = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "--verify") {
      options.verify = true;
    } else if (arg == "--verify-only") {
      if (i + 2 >= argc) return UsageError("--verify-only needs a source and a result");
      options.verifyOnly = {argv[i + 1], argv[i + 2]};
      i += 2;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << Usage();
      return 0;
    } else if (arg == "-V" || arg == "--version") {
      std::cout << "velmora " << VELMORA_VERSION << '\n';
      return 0;
    } else if (arg == "--") {
      for (++i; i < argc; ++i) options.files.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option " + arg);
    } else {
      options.files.push_back(arg);
    }
  }
  if (!options.verifyOnly.empty() && !options.files.empty()) return UsageError("--verify-only takes no further file");
  if (options.files.empty() && options.verifyOnly.empty()) return UsageError("no file given");
  return -1;
}

// The settings of --ini, then -e and -o; an exit status when they cannot be
// had, -1 otherwise.
int MakeSettings(const Options& options, Settings* settings) {
  if (!options.ini.empty()) {
    if (!platform::FileExists(options.ini)) {
      std::cerr << "velmora: " << options.ini << ": no such settings file\n";
      return 1;
    }
    LoadWindowSettings(*settings, options.ini);
    LoadRemainingSettings(*settings, options.ini);
  }
  std::string bad;
  if (options.enableGiven && !ParseRules(options.enable, &settings->rules, &bad)) {
    return UsageError("unknown rule " + bad);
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
  engine.ScanTracks(options.verifyOnly[0]);
  VerifyResult verify = VerifyConversion(options.verifyOnly[0], options.verifyOnly[1], RulesOf(table, settings.rules));
  if (options.json) std::cout << VerifyJson(verify) << '\n';
  return ShowVerify(verify, options) ? 0 : 1;
}

// Converts every file of the command line; the exit status.
int ConvertAll(Options& options, Settings& settings) {
  // The work dir makes the temporary folder current: fix every path first.
  std::string cwd = platform::GetCurrentDir();
  for (std::string& file : options.files) file = Absolute(file, cwd);
  if (options.outputGiven) settings.newmiddir = Absolute(settings.newmiddir, cwd);

  WorkDir workDir = CreateWorkDir();
  TrackTable table;
  Engine engine(settings.rules, table);
  engine.CountSavings(options.stats);
  CliUi ui(options.answer, options.quiet, options.json, settings.comp, &table);
  ConversionJob job(settings, table, engine, workDir, ui);
  job.PlaceWhenNotesLost(options.force);
  int status = 0;
  for (const std::string& pattern : options.files) {
    const std::vector<std::string> sources = job.MatchingFiles(pattern);
    if (sources.empty()) {
      ui.NoMatch(pattern);
      status = 1;
    }
    for (const std::string& source : sources) {
      Outcome outcome = job.Convert(source, settings.destination, settings.newmiddir);
      ui.FileDone(outcome);
      if (outcome.status != Status::kConverted) {
        status = 1;
        continue;
      }
      FileReport& report = ui.Current();
      if (options.stats) {
        report.savings = engine.savings();
        if (!options.json) {
          std::cout << StatsText(source, engine.savings(), outcome.sourceSize, outcome.newSize, table.sharedChannels);
        }
      }
      if (options.verify) {
        // In place, the original is now the backup.
        const std::string& original = outcome.backup.empty() ? source : outcome.backup;
        report.verify = VerifyConversion(original, outcome.output, RulesOf(table, settings.rules));
        if (!ShowVerify(*report.verify, options)) status = 1;
      }
      if (settings.play) job.StartPlayer(outcome.output);
    }
  }
  RemoveWorkDir(workDir);
  if (options.json) std::cout << ConvertJson(ui.reports()) << '\n';
  return status;
}

int Run(int argc, char** argv) {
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

int main(int argc, char** argv) { return velmora::Run(argc, argv); }
