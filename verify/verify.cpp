/*
 * Checks a converted MIDI file against its source by playing both through listeners in step and
 * comparing what each hears. Two merged walks feed one listener each, one tick at a time, and the
 * comparison looks at both after every tick. Once the events run out, notes still sounding are
 * closed, and only then are totals and differences gathered. A file that fails to open ends the
 * check early with only the names and the error set.
 */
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

// A rise counts as 0, so gains never show as negative losses: 5 then 8 gives 0, 8 then 5 gives 3.
long Fewer(long before, long after) {
  return std::max(0L, before - after);
}

// The latest end among the tracks, or 0 without tracks.
uint64_t EndOf(const SmfMergedWalk& walk) {
  uint64_t end = 0;
  for (const SmfTrack& t : walk.tracks()) end = std::max(end, t.endTime);
  return end;
}

}  // namespace

VerifyResult VerifyConversion(const std::string& source, const std::string& result, const VerifyRules& rules,
                              const SmfLayout* sourceLayout, const SmfLayout* resultLayout) {
  VerifyResult out;
  out.source = source;
  out.result = result;
  SmfMergedWalk before, after;
  std::string error;
  if (!before.Open(source, &error, sourceLayout)) {
    out.error = source + ": " + error;
    return out;
  }
  if (!after.Open(result, &error, resultLayout)) {
    out.error = result + ": " + error;
    return out;
  }
  Listener src(RulesByTrack(rules, before.tracks().size()), rules.file, true, before.header().division);
  Listener res(RulesByTrack(rules, after.tracks().size()), rules.file, false, after.header().division);
  Comparison comparison(&out.counts);
  std::string_view aData, bData;
  const SmfEvent *a = before.Next(&aData), *b = after.Next(&bData);
  // Tick by tick: each file hears its events of the tick, then the two are compared.
  while (a || b) {
    // A finished walk counts as kOpen, leaving the choice to the other. With events at 480 and
    // 960, the tick is 480 and the second listener hears an empty tick.
    const uint64_t tick = std::min(a ? a->time : kOpen, b ? b->time : kOpen);
    src.StartTick(tick);
    // The event and its data live only until the following Next, so the listener takes them first.
    for (; a && a->time == tick; a = before.Next(&aData)) src.Event(*a, aData);
    src.EndTick();
    res.StartTick(tick);
    for (; b && b->time == tick; b = after.Next(&bData)) res.Event(*b, bData);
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
  // The arguments are swapped because this counts a gain: 2 in the source and 10 in the result
  // give 8.
  c.noteOffsAsNoteOn = Fewer(res.noteOnZero, src.noteOnZero);
  out.differences = comparison.Differences();
  return out;
}

}  // namespace velmora
