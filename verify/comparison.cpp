/*
 * Compares two files heard in step and collects what differs. Tick pairs the note-ons of one tick,
 * then takes the note ends, parameter changes, tempo and other events, and empties both listeners'
 * lists. Pairs live in reused slots whose numbers tag the notes in both listeners, while unpaired
 * notes wait in a pool per channel and key. Findings raise a counter, and their details go to
 * first_ through a callable that fills in the difference. Finish belongs after the last Tick,
 * since until then a waiting note may still find a partner and count as moved.
 */
#include "verify/comparison.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "verify/difference_names.h"
#include "verify/exclusive_messages.h"
#include "verify/key_walk.h"

namespace velmora::verify {

namespace {

// The changes of one tick that count, into `out` in (channel, param) order:
// of each parameter only the last value, and none to the value already in
// effect. With `soundingOnly`, only those made while the channel sounds.
// `order` is room for the sort.
void Normalised(const std::vector<Change>& changes, Effects* effects, bool soundingOnly, std::vector<uint64_t>* order,
                std::vector<Change>* out) {
  // Each change as its (channel, param) above its place: sorted, those of
  // one parameter stay in their order.
  order->clear();
  // Channel 2, parameter 7 at place 5 becomes 2 << 56 | 7 << 32 | 5. A parameter must stay below 1
  // << 24, or it would run into the channel's bits.
  for (uint32_t i = 0; i < changes.size(); ++i)
    order->push_back(uint64_t{changes[i].channel} << 56 | uint64_t{changes[i].param} << 32 | i);
  std::sort(order->begin(), order->end());
  out->clear();
  for (std::size_t k = 0; k < order->size(); ++k) {
    // An equal upper half in the next entry means a later change of the same parameter, so this
    // one is skipped. With 100 in effect, the changes 90 and then 100 in one tick leave nothing to
    // report.
    if (k + 1 < order->size() && (*order)[k + 1] >> 32 == (*order)[k] >> 32) continue;
    const Change& ch = changes[static_cast<uint32_t>((*order)[k])];
    int& effect = effects->Of(ch.channel, ch.param);
    if (ch.value == effect) continue;
    // Stored before the sounding test, so that a change made in silence still moves the value in
    // effect. Setting the same value again while the channel sounds is then no change.
    effect = ch.value;
    if (ch.sounding || !soundingOnly) out->push_back(ch);
  }
}

// Sorts by the very key CompareOthers walks by. Whether an event may go is not part of it, so
// events that are equal here can still differ in mayGo.
bool OtherBefore(const Other& x, const Other& y) {
  return std::tie(x.head, x.data) < std::tie(y.head, y.data);
}

}  // namespace

// Note-ons come before note ends because pairing tags the notes with the slots that Ended looks
// up. The lists are cleared last, since every step before reads them.
void Comparison::Tick(uint64_t tick, Listener& src, Listener& res) {
  if (!src.noteOns_.empty() || !res.noteOns_.empty()) CompareNoteOns(tick, src, res);
  for (const NoteEnd& end : src.noteEnds_) Ended(end, true);
  for (const NoteEnd& end : res.noteEnds_) Ended(end, false);
  if (!src.changes_.empty() || !res.changes_.empty()) {
    // Both sides are normalised even if only one has changes: the call also empties the output
    // list, which may still hold an earlier tick's changes or the tempo's.
    Normalised(src.changes_, &srcEffects_, true, &sourceOrder_, &sourceChanges_);
    Normalised(res.changes_, &resEffects_, true, &resultOrder_, &resultChanges_);
    CompareChanges(tick, sourceChanges_, resultChanges_, false, &c_->changes);
  }
  // The tempo belongs to no channel, so its changes count whether or not anything sounds. It has
  // its own values in effect but borrows the same work lists.
  if (!src.tempo_.empty() || !res.tempo_.empty()) {
    Normalised(src.tempo_, &srcTempo_, false, &sourceOrder_, &sourceChanges_);
    Normalised(res.tempo_, &resTempo_, false, &resultOrder_, &resultChanges_);
    CompareChanges(tick, sourceChanges_, resultChanges_, true, &c_->tempo);
  }
  if (!src.others_.empty() || !res.others_.empty()) CompareOthers(src.others_, res.others_);
  src.ClearTick();
  res.ClearTick();
}

// Unpair takes a waiting partner before it lets a note wait, so a pool never holds lost and added
// notes at once. The pools are not emptied here: a second call would count them again.
void Comparison::Finish() {
  for (std::size_t pitch = 0; pitch < pools_.size(); ++pitch) {
    const Pool& pool = pools_[pitch];
    // Undoes channel * 128 + key and counts channels from 1: pitch 1340 is channel 11, key 60.
    const int channel = static_cast<int>(pitch / 128) + 1, key = static_cast<int>(pitch % 128);
    // Notes beyond the first kShown are known only by number, so they enter the totals but get no
    // entry of their own below.
    c_->notesLost += static_cast<long>(pool.lost.size()) + pool.lostMore;
    c_->notesAdded += static_cast<long>(pool.added.size()) + pool.addedMore;
    for (const Unpaired& n : pool.lost)
      first_.Add(n.tick, channel, key, kLost, [&](VerifyDifference* d) {
        d->kind = VerifyDifferenceKind::kNoteLost;
        d->velocity = n.velocity;
        d->text = "note-on (velocity " + std::to_string(n.velocity) + ") is missing from the result";
      });
    for (const Unpaired& n : pool.added)
      first_.Add(n.tick, channel, key, kAdded, [&](VerifyDifference* d) {
        d->kind = VerifyDifferenceKind::kNoteAdded;
        d->velocity = n.velocity;
        d->text = "note-on (velocity " + std::to_string(n.velocity) + ") is not in the source";
      });
  }
}

// Gives at most one difference per track, the first that applies, and needs both walks to have
// read their tracks' ends.
void Comparison::CompareFiles(const SmfMergedWalk& s, const SmfMergedWalk& r) {
  auto say = [&](uint64_t tick, Category category, long* count, auto fill) {
    ++*count;
    first_.Add(tick, 0, -1, category, fill);
  };
  // Header differences are filed under kFiles at tick 0 but raise the tempo counter; those of the
  // tracks raise `other`.
  auto header = [&](VerifyDifferenceKind kind, const char* what, int before, int after) {
    if (before == after) return;
    say(0, kFiles, &c_->tempo, [&](VerifyDifference* d) {
      d->kind = kind;
      d->sourceValue = before;
      d->resultValue = after;
      d->text = std::string("the header's ") + what + " is " + std::to_string(after) + " instead of " +
                std::to_string(before);
    });
  };
  header(VerifyDifferenceKind::kHeaderFormat, "format", s.header().format, r.header().format);
  header(VerifyDifferenceKind::kHeaderDivision, "division", s.header().division, r.header().division);
  const std::vector<SmfTrack>&a = s.tracks(), &b = r.tracks();
  for (std::size_t t = 0; t < std::max(a.size(), b.size()); ++t) {
    const std::string track = "track " + std::to_string(t);
    auto trackSays = [&](uint64_t tick, VerifyDifferenceKind kind, std::string text) {
      say(tick, kFiles, &c_->other, [&](VerifyDifference* d) {
        d->kind = kind;
        d->track = static_cast<int>(t);
        // Only this kind reads both tracks. For a missing or added track, `t` lies past the end of
        // one of the two lists.
        if (kind == VerifyDifferenceKind::kTrackEnd) {
          d->sourceTick = a[t].endTime;
          d->resultTick = b[t].endTime;
        }
        d->text = track + text;
      });
    };
    // The two size tests must come first: the later branches index b[t] and a[t]. A result track
    // without an end event is reported as such even if its end time differs too.
    if (t >= b.size()) {
      trackSays(0, VerifyDifferenceKind::kTrackMissing, " is missing from the result");
    } else if (t >= a.size()) {
      trackSays(0, VerifyDifferenceKind::kTrackAdded, " is not in the source");
    } else if (!b[t].hasEnd) {
      trackSays(b[t].endTime, VerifyDifferenceKind::kTrackWithoutEnd, " has no end-of-track event");
    } else if (b[t].endTime != a[t].endTime) {
      trackSays(a[t].endTime, VerifyDifferenceKind::kTrackEnd,
                " ends at tick " + std::to_string(b[t].endTime) + " instead of " + std::to_string(a[t].endTime));
    }
  }
}

// A changed velocity prevents pairing here but not in Unpair: 100 in the source against 90 in the
// result, same key and tick, leaves one lost and one added note, which Unpair joins into a moved
// one.
void Comparison::CompareNoteOns(uint64_t tick, Listener& src, Listener& res) {
  const std::vector<NoteStart>&s = src.noteOns_, &r = res.noteOns_;
  // Each note-on as its (channel, key, velocity) above its place: sorted,
  // those of one key and velocity stay in their order.
  auto byKey = [](const std::vector<NoteStart>& notes, std::vector<uint64_t>* order) {
    order->clear();
    for (uint32_t i = 0; i < notes.size(); ++i)
      order->push_back(uint64_t{notes[i].channel} << 48 | uint64_t{notes[i].key} << 40 |
                       uint64_t{notes[i].velocity} << 32 | i);
    std::sort(order->begin(), order->end());
  };
  byKey(s, &sourceOrder_);
  byKey(r, &resultOrder_);
  const std::vector<uint64_t>&so = sourceOrder_, &ro = resultOrder_;
  auto of = [](const std::vector<NoteStart>& notes, uint64_t entry) -> const NoteStart& {
    // The cast keeps the low 32 bits, the note's place in its list.
    return notes[static_cast<uint32_t>(entry)];
  };
  // Shifting the place away leaves channel, key and velocity as the key. Of two equal notes in the
  // source against one in the result, one is left for Unpair.
  PairByKey(
      so.size(), ro.size(), [&](std::size_t i) { return so[i] >> 32; }, [&](std::size_t j) { return ro[j] >> 32; },
      [&](std::size_t i, std::size_t j) { Paired(tick, of(s, so[i]), of(r, ro[j]), src, res); },
      [&](std::size_t i) {
        const NoteStart& n = of(s, so[i]);
        // Without this tag the note's end would reach Ended with an id that could be taken for a
        // slot.
        src.Retag(n.channel * 128 + n.key, n.id, kUnpaired);
        Unpair(tick, n, true);
      },
      [&](std::size_t j) {
        const NoteStart& n = of(r, ro[j]);
        res.Retag(n.channel * 128 + n.key, n.id, kUnpaired);
        Unpair(tick, n, false);
      });
}

void Comparison::Paired(uint64_t tick, const NoteStart& x, const NoteStart& y, Listener& src, Listener& res) {
  if (x.state != y.state) StateDiffers(tick, x, y, src, res);
  uint32_t slot;
  // Slots of finished pairs are used again, so pairs_ grows with the number of pairs open at once
  // and not with the length of the file.
  if (free_.empty()) {
    slot = static_cast<uint32_t>(pairs_.size());
    pairs_.emplace_back();
  } else {
    slot = free_.back();
    free_.pop_back();
  }
  Pair& pair = pairs_[slot];
  pair.start = tick;
  pair.channel = x.channel;
  pair.key = x.key;
  // A reused slot still holds the ends of its former pair; left there, Ended would take the new
  // pair for finished at its first end.
  pair.srcEnd = pair.resEnd = kOpen;
  src.Retag(x.channel * 128 + x.key, x.id, slot);
  res.Retag(y.channel * 128 + y.key, y.id, slot);
}

// Either joins the note with one of the other file waiting on its key, at whatever tick and
// velocity, or lets it wait itself. Nothing is counted as lost or added before Finish.
void Comparison::Unpair(uint64_t tick, const NoteStart& n, bool lost) {
  Pool& pool = pools_[n.channel * 128 + n.key];
  std::vector<Unpaired>& partners = lost ? pool.added : pool.lost;
  long& partnersMore = lost ? pool.addedMore : pool.lostMore;
  if (partners.empty() && partnersMore == 0) {
    std::vector<Unpaired>& mine = lost ? pool.lost : pool.added;
    long& mineMore = lost ? pool.lostMore : pool.addedMore;
    // Once a note has only been counted, later ones are only counted too. Taking a partner can
    // make room in the list again, and a newer note put there would stand before older ones.
    if (mine.size() < kShown && mineMore == 0) {
      mine.push_back({tick, n.velocity});
    } else {
      ++mineMore;
    }
    return;
  }
  ++c_->notesMoved;
  // The listed partners are used up, but counted ones remain. One of them is taken, and as its
  // tick and velocity were not kept, the move is counted without details.
  if (partners.empty()) {
    --partnersMore;
    return;
  }
  const Unpaired other = partners.front();
  partners.erase(partners.begin());
  // `a` is the source's note and `b` the result's, whichever came last. A source note at 480 met
  // by a result note at 500 is filed under tick 480, so differences can reach first_ out of tick
  // order.
  const Unpaired a = lost ? Unpaired{tick, n.velocity} : other, b = lost ? other : Unpaired{tick, n.velocity};
  first_.Add(a.tick, n.channel + 1, n.key, kMoved, [&](VerifyDifference* d) {
    d->kind = VerifyDifferenceKind::kNoteMoved;
    d->velocity = a.velocity;
    d->otherVelocity = b.velocity;
    d->resultTick = b.tick;
    d->text = "note-on (velocity " + std::to_string(a.velocity) + ") comes at tick " + std::to_string(b.tick) +
              " with velocity " + std::to_string(b.velocity);
  });
}

// The count rises at once, while the costlier rebuilding of both states sits in the callable, so
// it is done only if first_ runs it.
void Comparison::StateDiffers(uint64_t tick, const NoteStart& x, const NoteStart& y, const Listener& src, const Listener& res) {
  ++c_->stateAtNoteOn;
  first_.Add(tick, x.channel + 1, x.key, kStates, [&](VerifyDifference* d) {
    const std::map<uint32_t, int> before = src.StateAt(x.channel, x.order), after = res.StateAt(y.channel, y.order);
    std::vector<uint32_t> params;
    // Parameters of both states are gathered, since one may be set on a single side; `value` reads
    // the absent side as kUnset, which then differs.
    for (const auto* state : {&before, &after})
      for (const auto& entry : *state) params.push_back(entry.first);
    std::sort(params.begin(), params.end());
    params.erase(std::unique(params.begin(), params.end()), params.end());
    auto value = [](const std::map<uint32_t, int>& state, uint32_t p) {
      auto found = state.find(p);
      return found == state.end() ? kUnset : found->second;
    };
    d->kind = VerifyDifferenceKind::kStateAtNoteOn;
    bool found = false;
    for (uint32_t p : params) {
      int a = value(before, p), b = value(after, p);
      if (a == b) continue;
      // The lowest differing parameter fills the fields, the others are only counted. If 7, 10 and
      // 91 differ, with 7 at 100 in the source and 90 in the result, the text is "note-on hears
      // controller 7 = 90 instead of 100 (and 2 more)".
      if (found) {
        ++d->more;
        continue;
      }
      found = true;
      d->param = ParamOf(p);
      d->sourceValue = a;
      d->resultValue = b;
      d->text = "note-on hears " + ParamName(p) + " = " + ValueText(p, b) + " instead of " + ValueText(p, a);
    }
    // The maps may show no difference although the notes' state fields did; the text then stays
    // general.
    if (!found) d->text = "note-on hears another controller state";
    if (d->more) d->text += " (and " + std::to_string(d->more) + " more)";
  });
}

void Comparison::Ended(const NoteEnd& end, bool source) {
  // Ids from kUnpaired up are no slots and must not index pairs_.
  if (end.id >= kUnpaired) return;
  Pair& p = pairs_[end.id];
  (source ? p.srcEnd : p.resEnd) = end.tick;
  // The first of the two ends only leaves its tick; the comparison waits for the second.
  if (p.srcEnd == kOpen || p.resEnd == kOpen) return;
  if (p.srcEnd != p.resEnd) {
    ++c_->spans;
    // Filed under the tick where the note starts, not where it ends.
    first_.Add(p.start, p.channel + 1, p.key, kSpans, [&](VerifyDifference* d) {
      d->kind = VerifyDifferenceKind::kSpan;
      d->sourceTick = p.srcEnd;
      d->resultTick = p.resEnd;
      d->text = "sounds until tick " + std::to_string(p.resEnd) + " instead of " + std::to_string(p.srcEnd);
    });
  }
  // Freed only after both ends are in, when no further end will name this slot, and after the last
  // use of `p`.
  free_.push_back(end.id);
}

// Both lists must come from Normalised: sorted by channel and parameter, with one entry for each
// parameter.
void Comparison::CompareChanges(uint64_t tick, const std::vector<Change>& s, const std::vector<Change>& r, bool tempo,
                    long* count) {
  // The value is left out of the key, so a change to 100 against one to 90 is paired and reported
  // as one wrong value instead of a missing and an added change.
  auto key = [](const Change& x) { return std::make_pair(x.channel, x.param); };
  auto say = [&](const Change& x, VerifyDifferenceKind kind, int before, int after) {
    ++*count;
    // Key pressures have one parameter per key, so the key can be read off the parameter; anything
    // else is filed with key -1.
    bool keyed = !tempo && x.param >= kKeyPressure && x.param < kPlain;
    first_.Add(tick, tempo ? 0 : x.channel + 1, keyed ? static_cast<int>(x.param - kKeyPressure) : -1,
               tempo ? kTempo : kChanges, [&](VerifyDifference* d) {
                 d->kind = kind;
                 d->param = tempo ? VerifyParam{VerifyParam::kTempo, 0} : ParamOf(x.param);
                 d->sourceValue = before;
                 d->resultValue = after;
                 std::string what = tempo ? "tempo" : ParamName(x.param);
                 std::string when = tempo ? "" : " while the channel sounds";
                 if (kind == VerifyDifferenceKind::kChangeMissing) {
                   d->text = what + " change to " + ValueText(x.param, before) + when + " is missing";
                 } else if (kind == VerifyDifferenceKind::kChangeAdded) {
                   d->text = what + " changes to " + ValueText(x.param, after) + when + ", which the source does not";
                 } else {
                   d->text = what + " changes to " + ValueText(x.param, after) + " instead of " +
                             ValueText(x.param, before) + when;
                 }
               });
  };
  PairByKey(
      s.size(), r.size(), [&](std::size_t i) { return key(s[i]); }, [&](std::size_t j) { return key(r[j]); },
      [&](std::size_t i, std::size_t j) {
        if (s[i].value != r[j].value) say(s[i], VerifyDifferenceKind::kChangeValue, s[i].value, r[j].value);
      },
      [&](std::size_t i) { say(s[i], VerifyDifferenceKind::kChangeMissing, s[i].value, kUnset); },
      [&](std::size_t j) { say(r[j], VerifyDifferenceKind::kChangeAdded, kUnset, r[j].value); });
}

void Comparison::SayOther(const Other& o, bool missing) {
  ++c_->other;
  first_.Add(o.tick, OtherChannel(o), -1, kOthers, [&](VerifyDifference* d) {
    d->kind = missing ? VerifyDifferenceKind::kEventMissing : VerifyDifferenceKind::kEventAdded;
    d->event = EventBytes(o);
    d->text = OtherText(o) + (missing ? " is missing from the result" : " is not in the source");
  });
}

// Equal events form one run on each side, and only the surplus of a run is looked at. Both lists
// are sorted in place, and `gone` and `added` hold places in that order, so it must not change
// before Rewritten is done.
void Comparison::CompareOthers(std::vector<Other>& s, std::vector<Other>& r) {
  std::sort(s.begin(), s.end(), OtherBefore);
  std::sort(r.begin(), r.end(), OtherBefore);
  std::vector<uint32_t> gone, added;  // master volume messages that may have been rewritten, and candidates
  auto key = [](const Other& o) { return std::tie(o.head, o.data); };
  WalkByKey(
      s.size(), r.size(), [&](std::size_t i) { return key(s[i]); }, [&](std::size_t j) { return key(r[j]); },
      [&](std::size_t i0, std::size_t i, std::size_t j0, std::size_t j) {
        // One of the two runs may be empty, so the sample comes from the side that has an event.
        const Other& first = i0 < i ? s[i0] : r[j0];
        long mayGo = 0, mayAdd = 0;
        for (std::size_t k = i0; k < i; ++k) mayGo += s[k].mayGo;
        for (std::size_t k = j0; k < j; ++k) mayAdd += r[k].mayGo;
        // Five equal events in the source against two in the result lack three; if two of the five
        // may go, two are counted as allowed and one is reported. A negative number means the
        // result has more, and the same reckoning runs with mayAdd.
        long lacking = static_cast<long>(i - i0) - static_cast<long>(j - j0);
        long allowed = std::clamp(lacking, 0L, mayGo);
        long allowedAdded = std::clamp(-lacking, 0L, mayAdd);
        bool meta = first.head >> 16 == 0xFF;
        (IsSustain(first.head) ? c_->sustainGone : meta ? c_->textsGone : c_->controllersGone) += allowed;
        (IsSustain(first.head) ? c_->sustainAdded : c_->timeCarriers) += allowedAdded;
        // The bound at 0 makes this loop empty when the result has as many or more; the loop below
        // is its mirror.
        for (uint32_t k = static_cast<uint32_t>(i0 + allowed); k < i0 + std::max(lacking, 0L); ++k) {
          // Master volumes are held back: a rewritten message has other data and so falls into
          // another run, which the walk may not have reached yet.
          if (first.volume >= 0) {
            gone.push_back(k);
          } else {
            SayOther(s[k], true);
          }
        }
        for (uint32_t k = static_cast<uint32_t>(j0 + allowedAdded); k < j0 + std::max(-lacking, 0L); ++k) {
          if (UniversalVolume(first.data) >= 0) {
            added.push_back(k);
          } else {
            SayOther(r[k], false);
          }
        }
      });
  Rewritten(s, r, &gone, &added);
}

// A master volume of the source against a Universal one with the same
// status and volume.
void Comparison::Rewritten(const std::vector<Other>& s, const std::vector<Other>& r, std::vector<uint32_t>* gone,
                           std::vector<uint32_t>* added) {
  // The two sides encode the volume differently, so the source's stored volume is set against the
  // one UniversalVolume reads from the result's bytes.
  auto sourceKey = [&](uint32_t x) { return std::make_tuple(s[x].head, s[x].volume); };
  auto resultKey = [&](uint32_t y) { return std::make_tuple(r[y].head, UniversalVolume(r[y].data)); };
  // Both lists arrive ordered by their bytes and must be sorted anew by status and volume for the
  // pairing.
  std::sort(gone->begin(), gone->end(), [&](uint32_t x, uint32_t y) { return sourceKey(x) < sourceKey(y); });
  std::sort(added->begin(), added->end(), [&](uint32_t x, uint32_t y) { return resultKey(x) < resultKey(y); });
  // Two source messages of one volume against a single Universal one give one rewritten and one
  // missing event.
  PairByKey(
      gone->size(), added->size(), [&](std::size_t i) { return sourceKey((*gone)[i]); },
      [&](std::size_t j) { return resultKey((*added)[j]); }, [&](std::size_t, std::size_t) { ++c_->sysexRewritten; },
      [&](std::size_t i) { SayOther(s[(*gone)[i]], true); }, [&](std::size_t j) { SayOther(r[(*added)[j]], false); });
}
}  // namespace velmora::verify
