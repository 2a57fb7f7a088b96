// velmora: the command-line front end on the same job and settings as the
// Windows program's convert command.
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
#include "version.h"

namespace velmora {
namespace {


constexpr const char* kUsage =
    "Usage: velmora [OPTIONS] FILE|PATTERN...\n"
    "Make Standard MIDI Files smaller without changing the music.\n"
    "Each file is converted in place, its original kept with the last\n"
    "character of its name changed to '_' (song.mid -> song.mi_).\n"
    "\n"
    "Options:\n"
    "  -e, --enable LIST   turn these rules on (comma-separated), all others off:\n"
    "                        delcp      delete channel pressure\n"
    "                        delkp      delete polyphonic key pressure\n"
    "                        p          turn the sustain pedal into delayed note-offs\n"
    "                        delmulti   delete repeats of the same value\n"
    "                        innoteoff  drop controllers while no note sounds\n"
    "                        deltext    delete text meta events\n"
    "                        useuex     GS/XG master volume as Universal SysEx\n"
    "                        delnoteoff write note-offs as note-ons with velocity 0\n"
    "                        mac        delete a 128-byte MacBinary header\n"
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

// Sets the rules of `list` on and every other rule off; false on a bad name.
bool ApplyEnable(const std::string& list, Settings& s, std::string* bad) {
  int16_t* rules[] = {&s.delcp, &s.delkp, &s.p, &s.delmulti, &s.innoteoff, &s.deltext, &s.useuex, &s.delnoteoff};
  const char* names[] = {"delcp", "delkp", "p", "delmulti", "innoteoff", "deltext", "useuex", "delnoteoff"};
  for (int16_t* rule : rules) *rule = -1;
  s.mac = 0;
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item == "none") continue;
    if (item == "all") {
      for (int16_t* rule : rules) *rule = 0;
      s.mac = -1;
      continue;
    }
    if (item == "mac") {
      s.mac = -1;
      continue;
    }
    bool known = false;
    for (int i = 0; i < 8; ++i) {
      if (item == names[i]) {
        *rules[i] = 0;
        known = true;
      }
    }
    if (!known) {
      *bad = item;
      return false;
    }
  }
  return true;
}

// The rules as the conversion applies them, for the comparison.
VerifyRules RulesOf(const Settings& s) {
  VerifyRules r;
  r.delcp = s.delcp == 0;
  r.delkp = s.delkp == 0;
  r.p = s.p == 0;
  r.delmulti = s.delmulti == 0;
  r.innoteoff = s.innoteoff == 0;
  r.delnoteoff = s.delnoteoff == 0;
  r.deltext = s.deltext == 0;
  r.useuex = s.useuex == 0;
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

int Scan(const Options& options, Settings& settings) {
  TrackTable table;
  Engine engine(settings, table);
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

int Run(int argc, char** argv) {
  Options options;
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
      std::cout << kUsage;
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

  Settings settings;
  if (!options.ini.empty()) {
    if (!platform::FileExists(options.ini)) {
      std::cerr << "velmora: " << options.ini << ": no such settings file\n";
      return 1;
    }
    LoadWindowSettings(settings, options.ini);
    LoadRemainingSettings(settings, options.ini);
  }
  std::string bad;
  if (options.enableGiven && !ApplyEnable(options.enable, settings, &bad)) return UsageError("unknown rule " + bad);
  if (options.outputGiven) {
    settings.n = 0;
    settings.newmiddir = options.output;
  }
  if (options.scan) return Scan(options, settings);
  if (!options.verifyOnly.empty()) {
    VerifyResult verify = VerifyConversion(options.verifyOnly[0], options.verifyOnly[1], RulesOf(settings));
    if (options.json) std::cout << VerifyJson(verify) << '\n';
    return ShowVerify(verify, options) ? 0 : 1;
  }

  // The work dir makes the temporary folder current: fix every path first.
  std::string cwd = platform::GetCurrentDir();
  for (std::string& file : options.files) file = Absolute(file, cwd);
  if (options.outputGiven) settings.newmiddir = Absolute(settings.newmiddir, cwd);

  WorkDir workDir = CreateWorkDir();
  TrackTable table;
  Engine engine(settings, table);
  CliUi ui(options.answer, options.quiet, options.json, &table);
  if (options.verify) ui.VerifyWith(RulesOf(settings));
  if (options.stats) {
    engine.CountSavings(true);
    ui.CollectSavingsFrom(&engine);
  }
  ConversionJob job(settings, table, engine, workDir, ui);
  job.PlaceWhenNotesLost(options.force);
  int status = 0;
  for (const std::string& file : options.files) {
    ui.BeginFile(file);
    std::size_t reported = ui.reports().size();
    JobCounts counts = job.ConvertMatchingFiles(kCommandConvert);
    for (std::size_t r = reported; r < ui.reports().size(); ++r) {
      const FileReport& report = ui.reports()[r];
      if (report.savings && !options.json) std::cout << StatsText(report.source, *report.savings, report.sourceSize, report.newSize, report.sharedChannels);
      if (report.verify && !ShowVerify(*report.verify, options)) status = 1;
    }
    if (counts.matched == 0) {
      ui.NoMatch(file);
      status = 1;
    }
    if (counts.converted != counts.matched) status = 1;
  }
  RemoveWorkDir(workDir);
  if (options.json) std::cout << ConvertJson(ui.reports()) << '\n';
  return status;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) { return velmora::Run(argc, argv); }
