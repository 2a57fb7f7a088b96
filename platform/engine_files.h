// The engine's streams on files: what the engine itself never does, since
// it depends on the standard library only.
#ifndef VELMORA_PLATFORM_ENGINE_FILES_H
#define VELMORA_PLATFORM_ENGINE_FILES_H

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/rmid_container.h"

namespace velmora {

// The file at `path` to read, from any thread at once; nullptr when it
// cannot be opened.
std::shared_ptr<ByteSource> FileSource(const std::string& path);
// The file at `path` to write, created or emptied; nullptr when that fails.
std::unique_ptr<ByteSink> FileSink(const std::string& path);

// Whether the file at `path` is an RMID container, and its chunks.
bool FindRmidFile(const std::string& path, RmidContainer* container);

// Streams on files; false when the file cannot be opened or created. The
// path stays the stream's name() either way. A file in an RMID container is
// read as the SMF in its data chunk, and the scan and the passes on files
// below write an RMID source's result as the same container.
bool OpenIn(InStream* in, const std::string& path);
bool OpenOut(OutStream* out, const std::string& path);

// Scratch files made in the folder `dir` (ending in its separator), each
// deleted when released.
class ScratchFilesIn : public ScratchFiles {
 public:
  explicit ScratchFilesIn(std::string dir) : dir_(std::move(dir)) {}
  std::unique_ptr<ScratchFile> Make() override;
  const std::string& name() const override { return dir_; }

 private:
  std::string dir_;
};

// The scan (on up to `workers` threads) and the passes on files; the output
// is created only when the input opens.
PassResult ScanFile(Engine& engine, const std::string& path, int workers = 1);
PassResult FilterFile(Engine& engine, const std::string& inputPath, const std::string& outputPath);
PassResult CompactFile(Engine& engine, const std::string& inputPath, const std::string& outputPath);
// Both passes at once (Engine::Convert).
PassResult ConvertFile(Engine& engine, const std::string& inputPath, const std::string& outputPath,
                       const ConvertOptions& options);

}  // namespace velmora

#endif
