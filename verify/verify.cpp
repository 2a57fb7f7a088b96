#include "verify/verify.h"

#include <algorithm>
#include <string_view>

#include "verify/comparison.h"
#include "verify/heard.h"
#include "verify/listener.h"
#include "verify/smf_reader.h"

namespace velmora {

namespace {

using verify::Comparison;
using verify::kOpen;
using verify::Listener;
using verify::TrackRules;

// The rules each track was converted with.
std::vector<TrackRules> RulesByTrack(const VerifyRules& rules, std::size_t tracks) {
  std::vector<TrackRules> out;
  for (std::size_t t = 0; t < tracks; ++t) {
    RuleSet r = rules.OfTrack(t);
    out.push_back({r[Rule::kDelcp], r[Rule::kDelkp], r[Rule::kP]});
  }
  return out;
}

long Fewer(long before, long after) {
  return std::max(0L, before - after);
}

uint64_t EndOf(const SmfMergedWalk& walk) {
  uint64_t end = 0;
  for (const SmfTrack& t : walk.tracks()) end = std::max(end, t.endTime);
  return end;
}

}  // namespace

VerifyResult VerifyConversion(const std::string& source, const std::string& result,
                              const VerifyRules& rules) {
  VerifyResult out;
  out.source = source;
  out.result = result;
  SmfMergedWalk before, after;
  std::string error;
  if (!before.Open(source, &error)) {
    out.error = source + ": " + error;
    return out;
  }
  if (!after.Open(result, &error)) {
    out.error = result + ": " + error;
    return out;
  }
  Listener src(RulesByTrack(rules, before.tracks().size()), rules.file, true, before.header().division);
  Listener res(RulesByTrack(rules, after.tracks().size()), rules.file, false, after.header().division);
  Comparison comparison(&out.counts);
  SmfEvent a, b;
  std::string_view aData, bData;
  bool aLeft = before.Next(&a, &aData), bLeft = after.Next(&b, &bData);
  // Tick by tick: each file hears its events of the tick, then the two are compared.
  while (aLeft || bLeft) {
    const uint64_t tick = std::min(aLeft ? a.time : kOpen, bLeft ? b.time : kOpen);
    src.StartTick(tick);
    for (; aLeft && a.time == tick; aLeft = before.Next(&a, &aData)) src.Event(a, aData);
    src.EndTick();
    res.StartTick(tick);
    for (; bLeft && b.time == tick; bLeft = after.Next(&b, &bData)) res.Event(b, bData);
    res.EndTick();
    comparison.Tick(tick, src, res);
  }
  // The notes still sounding end with their file, key by key.
  for (int pitch = 0; pitch < 16 * 128; ++pitch) {
    src.EndFile(EndOf(before), pitch);
    res.EndFile(EndOf(after), pitch);
    comparison.Tick(0, src, res);
  }
  comparison.Finish();
  comparison.CompareFiles(before, after);
  VerifyCounts& c = out.counts;
  c.notes = src.notes;
  c.controllersGone = Fewer(src.controllers, res.controllers);
  c.channelPressureGone = Fewer(src.channelPressures, res.channelPressures);
  c.keyPressureGone = Fewer(src.keyPressures, res.keyPressures);
  c.noteOffsAsNoteOn = Fewer(res.noteOnZero, src.noteOnZero);
  out.differences = comparison.Differences();
  return out;
}

}  // namespace velmora
