// Helpers for the native tests: hex bytes, SMF builders, scratch folders.
#ifndef VELMORA_TESTS_TEST_SUPPORT_H
#define VELMORA_TESTS_TEST_SUPPORT_H

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace velmora::test {

using Bytes = std::vector<unsigned char>;

// "4D 54 68 64" or "4D546864"; blanks are ignored.
Bytes FromHex(const std::string& hex);
std::string Hex(const Bytes& bytes);

// A header chunk and one MTrk chunk per given track body (hex).
Bytes Smf(int format, const std::vector<std::string>& trackBodies);
// The same with the track bodies given as bytes.
Bytes SmfBytes(int format, const std::vector<Bytes>& trackBodies);
// The 128 bytes of a MacBinary header (byte 0 is never "M"), and a file
// behind one.
Bytes MacBinaryHeader();
Bytes WithMacBinaryHeader(const Bytes& smf);

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

// A fresh directory under the temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Records what the engine reports.
struct RecordingReport : EngineReport {
  struct Track {
    int index;
    int32_t newLength;
    std::optional<int32_t> percent;
  };
  std::vector<int> progress;
  std::vector<Track> tracks;
  void ReportProgress(int position) override { progress.push_back(position); }
  void ReportTrackResult(int track, int32_t newLength, std::optional<int32_t> percent) override {
    tracks.push_back({track, newLength, percent});
  }
};

// RuleSet with every engine rule on (mac at -1) or off.
RuleSet AllRules();
RuleSet NoRules();

// Runs scan, pass 1 and pass 2 on `input` as the job does, in memory,
// through stream buffers of `window` bytes.
struct Conversion {
  PassResult pass1 = kPassOk;
  PassResult pass2 = kPassOk;
  Bytes intermediate;
  Bytes final;
  RecordingReport report;
};
Conversion Convert(const Bytes& input, const RuleSet& settings, std::size_t window = kStreamBuffer);

}  // namespace velmora::test

#endif
