#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

#include "cli/cli_texts.h"
#include "cli/json_report.h"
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
    std::snprintf(line, sizeof line, "                        %-10s %s\n", rule.name, rule.help[RunLanguage()]);
    rules += line;
  }
  return FillIn(TextOf(Msg::kHelp), rules);
}

// Whether --json stands among the arguments (before a "--"), as itself or
// abbreviated: a refusal that comes before getopt_long reaches it is one
// JSON document all the same.
bool JsonAsked(int argc, char** argv) {
  const std::string json = "--json";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return false;
    if (arg.size() >= 4 && json.compare(0, arg.size(), arg) == 0) return true;
  }
  return false;
}

// What ends the run before anything is converted, on standard error and,
// with --json, as the run's one document: `code` says what it was.
int Refuse(const Options& options, int status, const std::string& text, const char* code) {
  std::cerr << "velmora: " << text << '\n';
  if (status == 2) std::cerr << TextOf(Msg::kTryHelp) << '\n';
  if (options.json) std::cout << RefusalJson(code, text) << '\n';
  return status;
}

int UsageError(const Options& options, const std::string& text) { return Refuse(options, 2, text, "usage"); }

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
      for (const RuleEntry& entry : kRuleTable) {
        if (kSafeRules[entry.rule]) rules->Set(entry.rule, true);
      }
    } else if (const RuleEntry* rule = FindRule(item)) {
      rules->Set(rule->rule, true);
    } else {
      *bad = item;
      return false;
    }
  }
  return true;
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
int RefusedOption(const Options& options, int c, char** argv) {
  const std::string arg = argv[optind - 1];
  for (const option& o : kLongOptions) {
    if (c == ':' && o.name && o.val == optopt) {
      const std::string name = arg.rfind("--", 0) == 0 ? "--" + std::string(o.name) : std::string("-") + static_cast<char>(optopt);
      return UsageError(options, optopt == 'e'   ? TextWith(Msg::kNeedsList, name)
                                 : optopt == 'j' ? TextWith(Msg::kNeedsNumber, name)
                                 : optopt == kVerifyOnly ? TextOf(Msg::kNeedsTwoFiles) : TextWith(Msg::kNeedsFile, name));
    }
  }
  if (optopt != 0) {
    return UsageError(options, TextWith(Msg::kUnknownOption, std::string("-") + static_cast<char>(optopt)));
  }
  const std::string given = arg.substr(0, arg.find('='));
  int matches = 0;
  for (const option& o : kLongOptions) {
    if (o.name && given.size() > 2 && std::string("--") .append(o.name).compare(0, given.size(), given) == 0) ++matches;
  }
  return UsageError(options, TextWith(matches > 1 ? Msg::kAmbiguousOption : Msg::kUnknownOption, given));
}

// -j's number: any that is not negative.
int TakeJobs(Options& options) {
  char* end = nullptr;
  errno = 0;
  long jobs = std::strtol(optarg, &end, 10);
  if (end == optarg || *end || jobs < 0 || errno == ERANGE) return UsageError(options, TextWith(Msg::kNeedsNumber, "-j"));
  options.jobs = static_cast<int>(std::min<long>(jobs, INT_MAX));
  options.jobsGiven = true;
  return -1;
}

// One option getopt_long gave: an exit status when the run ends here, -1
// otherwise.
int TakeOption(int c, int argc, char** argv, Options& options) {
  switch (c) {
    case 'e': options.enable = optarg, options.enableGiven = true; return -1;
    case 'o': options.output = optarg, options.outputGiven = true; return -1;
    case 'y': options.answer = Answer::kYes; return -1;
    case 'n': options.answer = Answer::kNo; return -1;
    case 'q': options.quiet = true; return -1;
    case 'j': return TakeJobs(options);
    case kIni: options.ini = optarg; return -1;
    case kScan: options.scan = true; return -1;
    case kJson: options.json = true; return -1;
    case kStats: options.stats = true; return -1;
    case kForce: options.force = true; return -1;
    case kVerify: options.verify = true; return -1;
    case kVerifyOnly:
      // Two arguments: the source as the option's, the result after it.
      if (optind >= argc) return UsageError(options, TextOf(Msg::kNeedsTwoFiles));
      options.verifyOnly = {optarg, argv[optind++]};
      return -1;
    case 'h': std::cout << Usage(); return 0;
    case 'V': std::cout << "velmora " << VELMORA_VERSION << '\n'; return 0;
    default: return RefusedOption(options, c, argv);
  }
}

}  // namespace

int ParseArguments(int argc, char** argv, Options* out) {
  Options& options = *out;
  options.json = JsonAsked(argc, argv);
  opterr = 0;  // the refusals are told in this run's language
  optind = 1;
  for (int c; (c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1;) {
    const int status = TakeOption(c, argc, argv, options);
    if (status >= 0) return status;
  }
  for (int i = optind; i < argc; ++i) options.files.push_back(argv[i]);
  if (!options.verifyOnly.empty() && !options.files.empty()) return UsageError(options, TextOf(Msg::kVerifyOnlyAlone));
  if (options.files.empty() && options.verifyOnly.empty()) return UsageError(options, TextOf(Msg::kNoFile));
  if (options.jobs == 0) options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Workers cannot share one terminal for the overwrite question.
  if (options.jobsGiven && options.jobs > 1 && options.answer == Answer::kAsk)
    return UsageError(options, TextOf(Msg::kJobsNeedAnswer));
  return -1;
}

int MakeSettings(const Options& options, Settings* settings) {
  if (!options.ini.empty()) {
    if (!platform::FileExists(options.ini)) {
      return Refuse(options, 1, TextWith(Msg::kNoSettingsFile, options.ini), "no-settings-file");
    }
    LoadWindowSettings(*settings, options.ini);
    LoadRemainingSettings(*settings, options.ini);
  }
  std::string bad;
  // Without -e and --ini: the rules that change nothing a player plays.
  if (!options.enableGiven && options.ini.empty()) settings->rules = kSafeRules;
  if (options.enableGiven && !ParseRules(options.enable, &settings->rules, &bad)) {
    return UsageError(options, TextWith(Msg::kUnknownRule, bad));
  }
  if (options.outputGiven) {
    settings->destination = Destination::kFixedFile;
    settings->newmiddir = options.output;
  }
  return -1;
}

std::vector<std::string> RuleNames(RuleSet rules) {
  std::vector<std::string> names;
  for (const RuleEntry& rule : kRuleTable) {
    if (rules[rule.rule]) names.push_back(rule.name);
  }
  return names;
}

}  // namespace velmora
