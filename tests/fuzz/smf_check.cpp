#include "tests/fuzz/smf_check.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "engine/engine.h"
#include "platform/engine_files.h"
#include "verify/smf_reader.h"

namespace velmora::fuzz {

namespace {

using Bytes = std::vector<uint8_t>;

std::string_view View(const uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// What the passes drop by design, so that a conversion with no rules keeps
// every other event.
bool IsDropped(const SmfEvent& e) {
  if (e.status > 0xF0 && e.status != 0xF7 && e.status != 0xFF) return true;  // no place in a track
  if ((e.status & 0xF0) == 0xB0 && e.d1 == 0x4F) return true;                // controller 79
  // An empty text event: pass 2 may add some to carry a delta time above
  // what one quantity holds.
  return e.status == 0xFF && e.type == 0x01 && e.length == 0;
}

bool HasData(const SmfEvent& e) {
  return e.status == 0xFF || e.status == 0xF0 || e.status == 0xF7;
}

bool Same(const TrackList& a, const SmfEvent& x, const TrackList& b, const SmfEvent& y) {
  if (x.time != y.time || x.status != y.status) return false;
  if (HasData(x)) return x.type == y.type && a.DataOf(x) == b.DataOf(y);
  return x.d1 == y.d1 && x.d2 == y.d2;
}

std::string Describe(const TrackList& file, const SmfEvent& e) {
  char b[16];
  std::snprintf(b, sizeof b, "@%llu %02X", static_cast<unsigned long long>(e.time), e.status);
  std::string text = b;
  if (!HasData(e)) {
    std::snprintf(b, sizeof b, " %02X %02X", e.d1, e.d2);
    return text + b;
  }
  if (e.status == 0xFF) {
    std::snprintf(b, sizeof b, " %02X", e.type);
    text += b;
  }
  text += " len " + std::to_string(e.length) + ":";
  std::string_view data = file.DataOf(e);
  for (std::size_t i = 0; i < data.size() && i < 12; ++i) {
    std::snprintf(b, sizeof b, " %02X", static_cast<uint8_t>(data[i]));
    text += b;
  }
  return text;
}

std::string CompareTrack(const TrackList& source, const TrackList& final, std::size_t index) {
  const TrackList::Track& s = source.tracks[index];
  const TrackList::Track& f = final.tracks[index];
  std::string where = " in track " + std::to_string(index);
  for (std::size_t i = 0; i < s.end - s.begin && i < f.end - f.begin; ++i) {
    const SmfEvent& want = source.events[s.begin + i];
    const SmfEvent& got = final.events[f.begin + i];
    if (!Same(source, want, final, got))
      return "event " + std::to_string(i) + where + ": want " + Describe(source, want) + ", got " +
             Describe(final, got);
  }
  if (s.end - s.begin != f.end - f.begin)
    return "event count" + where + ": want " + std::to_string(s.end - s.begin) + ", got " +
           std::to_string(f.end - f.begin);
  if (s.endTime != f.endTime)
    return "end of track" + where + ": want @" + std::to_string(s.endTime) + ", got @" +
           std::to_string(f.endTime);
  return "";
}

RuleSet RulesOf(Rules rules) {
  switch (rules) {
    case Rules::kAll:
      return RuleSet::All();
    case Rules::kNone:
      return RuleSet();
    case Rules::kAllKeepMac:
      return RuleSet::All().With(Rule::kMac, false);
  }
  return RuleSet();
}

// Pass 2 must report every track it finishes once, in order.
struct TrackOrder : EngineReport {
  int next = 0;
  bool ordered = true;
  void ReportProgress(int) override {}
  void ReportTrackResult(int track, int32_t, std::optional<int32_t>) override {
    if (track != next) ordered = false;
    ++next;
  }
};

bool WriteAll(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

Bytes ReadAll(const std::string& path) {
  Bytes bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  unsigned char buffer[1 << 14];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(f);
  return bytes;
}

// The scan and pass 1, and pass 2 when pass 1 succeeds, as the job runs
// them, in memory through stream buffers of `window` bytes. Pass 2 reads a
// copy of pass 1's output that fills its allocation exactly, so that the
// sanitizer sees a read past its end.
void Convert(Engine& engine, const uint8_t* data, std::size_t size, std::size_t window, Run* run) {
  InStream scan, in, mid;
  OutStream out, fin;
  scan.OpenMemory(data, size, window);
  engine.ScanTracks(scan);
  in.OpenMemory(data, size, window);
  out.OpenMemory(&run->mid, window);
  run->pass1 = engine.FilterPass(in, out);
  run->pass2 = kPassOk;
  run->fin.clear();
  if (run->pass1 == kPassOk) {
    const Bytes exact(run->mid);
    mid.OpenMemory(exact, window);
    fin.OpenMemory(&run->fin, window);
    run->pass2 = engine.CompactPass(mid, fin);
  }
}

// The same through files in `dir`.
void Convert(Engine& engine, const Bytes& input, const std::string& dir, Run* run) {
  const std::string source = dir + "/in.mid", mid = dir + "/mid.tmp", fin = dir + "/out.tmp";
  std::remove(mid.c_str());
  std::remove(fin.c_str());
  run->pass2 = kPassOk;
  run->mid.clear();
  run->fin.clear();
  if (!WriteAll(source, input)) {
    run->pass1 = kCannotOpenInput;
    return;
  }
  ScanFile(engine, source);
  run->pass1 = FilterFile(engine, source, mid);
  run->mid = ReadAll(mid);
  if (run->pass1 == kPassOk) {
    run->pass2 = CompactFile(engine, mid, fin);
    run->fin = ReadAll(fin);
  }
}

// The passes on their event-by-event loops and the runs they take straight
// from their buffers must give the same bytes.
std::string CompareSlow(const Run& fast, const Run& slow) {
  if (slow.pass1 != kPassOk || slow.pass2 != kPassOk) return "the event-by-event passes failed";
  if (slow.mid != fast.mid) return "pass 1: the fast path and the event-by-event loop differ";
  if (slow.fin != fast.fin) return "pass 2: the fast path and the event-by-event loop differ";
  return "";
}

}  // namespace

bool TrackList::Read(std::string_view bytes, bool keepEvents) {
  keepEvents_ = keepEvents;
  tracks.clear();
  events.clear();
  data.clear();
  controller79 = -1;
  std::string error;
  return WalkSmfBytes(bytes, keepEvents, this, &header, &fault, &error);
}

void TrackList::Event(const SmfEvent& e, std::string_view bytes) {
  if ((e.status & 0xF0) == 0xB0 && e.d1 == 0x4F && controller79 < 0)
    controller79 = static_cast<int>(tracks.size());
  if (!keepEvents_ || IsDropped(e)) return;
  events.push_back(e);
  if (HasData(e)) {
    events.back().data = static_cast<uint32_t>(data.size());
    data.append(bytes);
  }
}

void TrackList::TrackEnd(SmfEnding ending, uint64_t endTime) {
  Track t;
  t.begin = tracks.empty() ? 0 : tracks.back().end;
  t.end = events.size();
  t.ending = ending;
  t.endTime = endTime;
  tracks.push_back(t);
}

std::string Checker::CheckConversion(const uint8_t* data, std::size_t size, Rules rules,
                                     const Buffers& buffers) {
  const RuleSet ruleSet = RulesOf(rules);
  TrackTable table;
  Engine engine(ruleSet, table);
  TrackOrder order;
  engine.SetReport(&order);
  const std::size_t window = buffers.window ? buffers.window : std::min(kStreamBuffer, 2 * size + 64);
  Convert(engine, data, size, window, &run_);
  const bool slow = buffers.slowWindow > 0 && run_.pass1 == kPassOk && run_.pass2 == kPassOk;
  if (slow) {
    TrackTable slowTable;
    Engine slowEngine(ruleSet, slowTable);
    slowEngine.EventByEvent(true);
    Convert(slowEngine, data, size, buffers.slowWindow, &slow_);
  }
  run_.scanned = table.trackCount;
  run_.reported = order.ordered ? order.next : -1;
  return CheckRun(View(data, size), rules, run_, slow ? &slow_ : nullptr);
}

std::string Checker::CheckConversion(const Bytes& input, Rules rules, const std::string& dir) {
  const RuleSet ruleSet = RulesOf(rules);
  TrackTable table, slowTable;
  Engine engine(ruleSet, table), slowEngine(ruleSet, slowTable);
  TrackOrder order;
  engine.SetReport(&order);
  Convert(engine, input, dir, &run_);
  slowEngine.EventByEvent(true);
  Convert(slowEngine, input, dir, &slow_);
  run_.scanned = table.trackCount;
  run_.reported = order.ordered ? order.next : -1;
  return CheckRun(View(input.data(), input.size()), rules, run_, &slow_);
}

namespace {

// Where the first chunk from `at` on stands that is no foreign chunk (a type
// of four printable characters, neither "MThd" nor "MTrk", and a length
// that fits in the input), which the conversion keeps as it stands.
std::size_t SkipForeignChunks(std::string_view input, std::size_t at) {
  for (;;) {
    if (at + 8 > input.size()) return at;
    const std::string_view type = input.substr(at, 4);
    if (type == "MThd" || type == "MTrk") return at;
    for (char c : type)
      if (c < 0x20 || c >= 0x7F) return at;
    const uint64_t length = (uint64_t{static_cast<unsigned char>(input[at + 4])} << 24) |
                            (static_cast<unsigned char>(input[at + 5]) << 16) |
                            (static_cast<unsigned char>(input[at + 6]) << 8) | static_cast<unsigned char>(input[at + 7]);
    if (at + 8 + length > input.size()) return at;
    at += 8 + length;
  }
}

}  // namespace

std::string Checker::CheckRun(std::string_view input, Rules rules, const Run& run, const Run* slow) {
  const bool compare = rules == Rules::kNone;
  // Taken as an SMF: a header chunk that fits the input, followed by
  // nothing, or by a track chunk behind any foreign chunks.
  const std::size_t headerEnd =
      source_.Read(input, compare) ? std::size_t{source_.header.start} + 8 + source_.header.length : 0;
  const bool smf = headerEnd > 0 && headerEnd <= input.size() &&
                   (headerEnd == input.size() || input.substr(SkipForeignChunks(input, headerEnd), 4) == "MTrk");
  if (!smf) return run.pass1 == kNotSmf ? "" : "pass 1 gave " + std::to_string(static_cast<int>(run.pass1)) + " for a non-SMF";
  if (run.pass1 != kPassOk) return "pass 1 gave " + std::to_string(static_cast<int>(run.pass1));
  if (run.pass2 != kPassOk) return "pass 2 gave " + std::to_string(static_cast<int>(run.pass2));
  if (slow) {
    std::string fault = CompareSlow(run, *slow);
    if (!fault.empty()) return fault;
  }

  // The final file: well-formed for a strict reader, with the source's
  // header but for the track count (bytes 10 and 11, which the reader
  // holds against the tracks).
  const std::string_view final = View(run.fin.data(), run.fin.size());
  if (!final_.Read(final, compare)) return "the final file is no SMF";
  if (!final_.fault.empty()) return "final file: " + final_.fault;
  const std::string_view header = input.substr(source_.header.start, headerEnd - source_.header.start);
  if (final.size() < header.size() || final.substr(0, 10) != header.substr(0, 10) ||
      final.substr(12, header.size() - 12) != header.substr(12))
    return "final header differs from the source's";
  if (final_.controller79 >= 0)
    return "controller 79 left in final track " + std::to_string(final_.controller79);
  if (final_.tracks.size() != source_.tracks.size())
    return "track count: source " + std::to_string(source_.tracks.size()) + ", final " +
           std::to_string(final_.tracks.size());
  if (run.reported != static_cast<int>(final_.tracks.size())) return "track reports out of order";
  // The scan lists every track but one cut off by the end of the input.
  std::size_t listed = source_.tracks.size();
  if (listed > 0 && source_.tracks.back().ending == SmfEnding::kFileEnd) --listed;
  if (run.scanned != static_cast<int>(listed))
    return "scan counted " + std::to_string(run.scanned) + " tracks";
  if (!compare) return "";

  // No rules: every event stays at its time, but for what the passes drop
  // by design. Tracks below the first listed one get every rule.
  for (std::size_t t = source_.header.format & 0xFF; t < final_.tracks.size(); ++t) {
    std::string fault = CompareTrack(source_, final_, t);
    if (!fault.empty()) return fault;
  }
  return "";
}

std::string Checker::CheckInput(const uint8_t* data, std::size_t size) {
  // A hash of the whole input picks how it runs, so that the choices share
  // out evenly whatever bytes MIDI data favours (delta times of 0, say).
  uint64_t h = 14695981039346656037u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211u;
  h ^= h >> 29;
  // The rule set: no rules, whose result is compared event by event with
  // the source, for half of the inputs; every rule for a third; every rule
  // but with the MacBinary header kept for a sixth.
  const Rules rules = h % 6 < 3 ? Rules::kNone : h % 6 < 5 ? Rules::kAll : Rules::kAllKeepMac;
  // The buffers. A quarter of the inputs run through buffers of a few
  // hundred bytes, so that the runs of events the passes take from them end
  // at buffer edges; the rest as the product does. An eighth run once more
  // on the passes' event-by-event loops through buffers of a few bytes,
  // where events and lengths stand across every kind of buffer edge.
  Buffers buffers;
  if ((h >> 8) % 4 == 0) buffers.window = 16 + (h >> 16) % 509;
  if ((h >> 32) % 8 == 0) buffers.slowWindow = 1 + (h >> 40) % 29;
  std::string fault = CheckConversion(data, size, rules, buffers);
  if (fault.empty()) return "";
  static const char* const kNames[] = {"all rules: ", "no rules: ", "all rules, MacBinary header kept: "};
  return kNames[static_cast<int>(rules)] + fault;
}

}  // namespace velmora::fuzz
