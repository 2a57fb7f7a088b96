// velmora: the command-line front end on the same job and settings as the
// Windows program's convert command. Its options (options.cpp), the runs
// they ask for (conversion_run.cpp) and several files at once
// (workers.cpp).
#include <string>
#include <vector>

#include "cli/cli_texts.h"
#include "cli/console_text.h"
#include "cli/conversion_run.h"
#include "cli/options.h"

namespace velmora {
namespace {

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
