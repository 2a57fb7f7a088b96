// Writes or reads the settings file through this platform's private-profile
// functions, so that a file written on one platform can be read on the
// other (built natively and for Windows from this one source):
//   velmora_ini_check write FILE   saves a record of non-default values
//   velmora_ini_check dump FILE    loads FILE and prints key=value per field
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/rule_table.h"
#include "settings/settings.h"

namespace {

velmora::Settings Sample() {
  velmora::Settings s;
  s.smffile = u8"C:\\曲\\表*.mid";  // in code page 932, 表 ends in 5C
  s.newmiddir = "C:\\" + std::string(246, 'n') + ".mid";
  s.playerfile = "C:\\Program Files\\play er.exe";
  s.destination = velmora::Destination::kFixedFile;
  using velmora::Rule;
  s.rules = velmora::RuleSet()
                .With(Rule::kMac).With(Rule::kDelcp).With(Rule::kInnoteoff).With(Rule::kDeltext)
                .With(Rule::kDelnoteoff);
  s.rsflg = true, s.play = true, s.comp = false;
  s.xpos = -5, s.ypos = 70000;
  return s;
}

void Dump(const velmora::Settings& s) {
  std::printf("smffile=%s\nnewmiddir=%s\nplayerfile=%s\n", s.smffile.c_str(), s.newmiddir.c_str(),
              s.playerfile.c_str());
  const struct {
    const char* key;
    long value;
  } fields[] = {{"xpos", s.xpos},
                {"ypos", s.ypos},
                {"n", s.destination == velmora::Destination::kFixedFile},
                {"rsflg", s.rsflg},
                {"play", s.play},
                {"comp", s.comp}};
  for (const auto& f : fields) std::printf("%s=%ld\n", f.key, f.value);
  for (const velmora::RuleEntry& rule : velmora::kRuleTable) std::printf("%s=%d\n", rule.name, s.rules[rule.rule]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmora_ini_check write|dump FILE\n");
    return 2;
  }
  if (!std::strcmp(argv[1], "write")) {
    velmora::SaveSettings(Sample(), argv[2]);
    return 0;
  }
  if (!std::strcmp(argv[1], "dump")) {
    velmora::Settings s;
    velmora::LoadWindowSettings(s, argv[2]);
    velmora::LoadRemainingSettings(s, argv[2]);
    Dump(s);
    return 0;
  }
  return 2;
}
