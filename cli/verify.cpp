/*
 * Compares a source MIDI file with its converted result, track by track, and sorts the differences
 * into lost, moved or added notes, effects a rule accounts for, and unexplained ones. Build splits
 * both versions of a track into notes, spare note ends and other events, and marks on the source
 * side what a rule could have removed; the Compare functions then pair the two sides and fill the
 * counts. One ChannelState runs through the source tracks, which must therefore be built in file
 * order. VerifyText prints the counts, or a single line when a file could not be read.
 */
#include "cli/verify.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "cli/smf_reader.h"

namespace velmora {

namespace {

constexpr std::size_t kMaxDetails = 8;  // unexplained differences spelt out per track

// Filled by position in VerifyConversion, so the order of these fields must match the initialisers
// there.
struct TrackRules {
  bool delcp, delkp, p, delmulti, innoteoff, delnoteoff;
};

// What the rules remember per channel from track to track, in file order:
// enough to tell whether a dropped event was a repeat or came in a silence.
struct ChannelState {
  int lastCc[16][128];  // last value of each controller, -1 for none
  int lastBend[16];     // last pitch bend (lsb | msb << 7), -1 for none
  // Data bytes end at 0x7F, so 0xFF cannot be mistaken for a parameter number that was really
  // sent.
  int nrpnMsb[16] = {}, nrpnLsb[16] = {};  // 0xFF after a registered parameter: data entry repeats stay
  long sounding[16] = {};                  // note-ons minus note ends, counted in tracks with innoteoff on

  ChannelState() {
    std::fill(&lastCc[0][0], &lastCc[0][0] + 16 * 128, -1);
    std::fill(lastBend, lastBend + 16, -1);
  }
};

// While the note sounds, endStatus is 0 and end is not yet meaningful; Build fills them at the
// matching note end, or sets end to the track's end time.
struct Note {
  uint8_t channel, key, velocity;
  uint64_t start, end;
  uint8_t endStatus;  // 0x80 note-off, 0x90 note-on velocity 0, 0 none (the track ended)
  uint8_t endVelocity;
};

// A note end with no note sounding on its key (a spare note-off).
struct LooseEnd {
  uint64_t time;
  uint8_t channel, key, status, velocity;
};

struct Other {
  uint64_t time;
  std::string bytes;    // status and data
  int kind;             // a DropKind, or -1 for events no rule removes
  int reason;           // the DropReason that would explain its removal, or -1
  std::string rewrite;  // a GS/XG master volume under useuex: what it becomes
};

struct TrackView {
  std::vector<Note> notes;
  std::vector<Other> others;
  std::vector<LooseEnd> looseEnds;
  bool hasEnd;
  uint64_t endTime;
};

// Controllers whose repeats, or changes in a silence, a rule may drop. Bank select (0 and 32),
// parameter selection (98-101) and the channel mode messages (from 120) are outside; 64 and 79
// have their own cases in ChannelReason.
bool Repeatable(int cc) { return cc >= 1 && cc <= 97 && cc != 32 && cc != 64 && cc != 79; }

// GS (41 10 42 12 40 00 04 vv cs F7) and XG (43 10 4C 00 00 04 vv F7)
// master volume: the Universal message it becomes, or empty.
std::string MasterVolumeRewrite(const SmfEvent& e) {
  const std::string& d = e.data;
  // The lengths are given because both patterns hold zero bytes, at which a plain C string would
  // end.
  static const std::string gs("\x41\x10\x42\x12\x40\x00\x04", 7), xg("\x43\x10\x4C\x00\x00\x04", 6);
  char volume;
  // The status byte is not part of the data, so the volume of the GS form is at index 7. Its
  // checksum at index 8 is not compared.
  if (d.size() == 10 && d.compare(0, 7, gs) == 0 && d[9] == '\xF7') {
    volume = d[7];
  } else if (d.size() == 8 && d.compare(0, 6, xg) == 0 && d[7] == '\xF7') {
    volume = d[6];
  } else {
    return std::string();
  }
  // The status goes in front so that the result has the form of Other::bytes and can be compared
  // with it directly. GS data 41 10 42 12 40 00 04 64 58 F7 after F0 becomes F0 7F 7F 04 01 00 64
  // F7.
  return std::string(1, static_cast<char>(e.status)) + std::string("\x7F\x7F\x04\x01\x00", 5) + volume + '\xF7';
}

// Why an enabled rule may have removed this channel event; -1 when none may.
// Updates `state` as the converter's rules follow the events.
int ChannelReason(const SmfEvent& e, const TrackRules& r, ChannelState& s) {
  int ch = e.status & 0x0F;
  int a = static_cast<uint8_t>(e.data[0]);
  switch (e.status & 0xF0) {
    case 0xA0:
      return r.delkp ? kByDelkp : -1;
    case 0xD0:
      return r.delcp ? kByDelcp : -1;
    case 0xE0: {
      // E0 00 40 gives 0 | 64 << 7 = 8192, the centre position.
      int bend = a | static_cast<uint8_t>(e.data[1]) << 7;
      // The repeat is tested first, so a bend that is both a repeat and in a silence is put down
      // to delmulti.
      int reason = (r.delmulti && bend == s.lastBend[ch]) ? kByDelmulti
                   : (r.innoteoff && s.sounding[ch] == 0) ? kByInnoteoff
                                                          : -1;
      s.lastBend[ch] = bend;
      return reason;
    }
    case 0xB0: {
      int v = static_cast<uint8_t>(e.data[1]);
      int reason = -1;
      // Controller 79 may go whatever rules are on, so no flag is asked.
      if (a == 79) {
        reason = kByMarker;
      } else if (a == 64) {
        reason = r.p ? kBySustain : -1;
      } else if (Repeatable(a) && r.delmulti && v == s.lastCc[ch][a] &&
                 (a != 6 || (s.nrpnMsb[ch] != 0xFF && s.nrpnLsb[ch] != 0xFF))) {
        reason = kByDelmulti;
      } else if (Repeatable(a) && a != 6 && r.innoteoff && s.sounding[ch] == 0) {
        reason = kByInnoteoff;
      }
      // Selecting a parameter forgets the last data entry value, because the same value sent to
      // another parameter is no repeat. With 98 = 8, 6 = 64, 98 = 9, 6 = 64, the second 64 has to
      // stay.
      if (a >= 98 && a <= 101) s.lastCc[ch][6] = -1;
      // Registered selection spoils both halves at once, and 99 and 98 each restore only their
      // own. Both must therefore be sent again before a repeated data entry counts as removable.
      if (a == 100 || a == 101) s.nrpnMsb[ch] = s.nrpnLsb[ch] = 0xFF;
      if (a == 99) s.nrpnMsb[ch] = v;
      if (a == 98) s.nrpnLsb[ch] = v;
      // Stored only after the comparison above, which needs the previous value.
      s.lastCc[ch][a] = v;
      return reason;
    }
  }
  return -1;
}

// Program changes get -1, as no rule removes them; CompareOthers then reports a missing one as
// unexplained.
int KindOf(uint8_t status) {
  switch (status & 0xF0) {
    case 0xA0: return kDropKeyPressure;
    case 0xB0: return kDropController;
    case 0xD0: return kDropChannelPressure;
    case 0xE0: return kDropPitchBend;
  }
  return -1;
}

// The track as notes and other events. With `rules` (the source), every
// other event carries the reason that would explain its removal.
TrackView Build(const SmfTrack& track, int index, const TrackRules* rules, const VerifyRules& global,
                ChannelState* state) {
  TrackView view{{}, {}, {}, track.hasEnd, track.endTime};
  // Positions in view.notes are kept, not pointers, because the vector may move its elements as it
  // grows.
  std::unordered_map<int, std::vector<std::size_t>> open;  // channel * 128 + key -> sounding notes, oldest first
  for (const SmfEvent& e : track.events) {
    // A channel event with a data byte of 0x80 or more is compared as plain bytes and never
    // explained by a rule. This also keeps such bytes from being used as a key or controller
    // index.
    bool clean = std::all_of(e.data.begin(), e.data.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    uint8_t type = e.status & 0xF0;
    if (e.status < 0xF0 && clean && (type == 0x80 || type == 0x90)) {
      int ch = e.status & 0x0F;
      uint8_t key = e.data[0], velocity = e.data[1];
      bool starts = type == 0x90 && velocity > 0;
      if (rules && rules->innoteoff) state->sounding[ch] += starts ? 1 : -1;
      std::vector<std::size_t>& sounding = open[ch * 128 + key];
      if (starts) {
        sounding.push_back(view.notes.size());
        view.notes.push_back({static_cast<uint8_t>(ch), key, velocity, e.time, 0, 0, 0});
        continue;
      }
      // Overlapping notes on one key end in the order they began. With starts at ticks 0 and 10
      // and ends at 20 and 30, the first note gets 20 and the second 30.
      if (!sounding.empty()) {
        Note& note = view.notes[sounding.front()];
        sounding.erase(sounding.begin());
        note.end = e.time;
        // A note-on with velocity 0 is recorded as 0x90 here, which lets the comparison tell it
        // from a true note-off.
        note.endStatus = type;
        note.endVelocity = velocity;
        continue;
      }
      view.looseEnds.push_back({e.time, static_cast<uint8_t>(ch), key, type, velocity});
      continue;
    }
    Other other{e.time, std::string(1, static_cast<char>(e.status)) + e.data, -1, -1, std::string()};
    if (e.status < 0xF0) {
      other.kind = KindOf(e.status);
      if (rules && clean) other.reason = ChannelReason(e, *rules, *state);
      if (!clean) other.kind = -1;
    } else if (e.status == 0xFF) {
      uint8_t meta = e.data[0];
      other.kind = kDropMeta;
      // Types 01 to 0E may go under deltext, except the name (03) of the first track. Other metas,
      // such as a tempo, get no reason, so their loss is unexplained.
      if (global.deltext && meta >= 0x01 && meta <= 0x0E && !(meta == 0x03 && index == 0)) other.reason = kByDeltext;
    } else if (e.status == 0xF0 || e.status == 0xF7) {
      if (global.useuex) other.rewrite = MasterVolumeRewrite(e);
    } else {
      other.kind = kDropStray;
      other.reason = kByInvalid;
    }
    view.others.push_back(std::move(other));
  }
  // Notes still sounding when the events run out are given the track's end, so a note left open on
  // both sides compares equal if the tracks end together.
  for (Note& note : view.notes) {
    if (note.endStatus == 0) note.end = track.endTime;
  }
  return view;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size() && i < 12; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", static_cast<uint8_t>(bytes[i]));
    out += buf;
  }
  return bytes.size() > 12 ? out + " ..." : out;
}

// The count covers every call; only the text is capped, so the number reported can exceed the
// lines shown.
void Unexplained(VerifyCounts& c, uint64_t time, const std::string& what) {
  ++c.unexplained;
  if (c.details.size() < kMaxDetails) c.details.push_back("tick " + std::to_string(time) + ": " + what);
}

// The time takes a fixed number of bytes in front, so two keys are equal only when both time and
// bytes are.
std::string Key(uint64_t time, const std::string& bytes) {
  return std::string(reinterpret_cast<const char*>(&time), sizeof time) + bytes;
}

void CompareNotes(const TrackView& src, const TrackView& res, const TrackRules& rules, VerifyCounts& c) {
  auto key = [](const Note& n) {
    // Velocity takes 7 bits, key 7 and channel 4, which puts the start at bit 18: start 2, channel
    // 1, key 60, velocity 100 gives 548452. The end is left out, so that a note with a moved end
    // still finds its partner.
    return n.start << 18 | static_cast<uint64_t>(n.channel) << 14 | static_cast<uint64_t>(n.key) << 7 | n.velocity;
  };
  std::unordered_map<uint64_t, std::vector<std::size_t>> byStart;  // result notes, in order
  // Filled backwards so that back() is the earliest of equal notes; pairing then follows file
  // order on both sides.
  for (std::size_t i = res.notes.size(); i-- > 0;) byStart[key(res.notes[i])].push_back(i);
  std::vector<long> srcOnly(16 * 128), resOnly(16 * 128);
  c.notes += static_cast<long>(src.notes.size());
  for (const Note& s : src.notes) {
    auto found = byStart.find(key(s));
    if (found == byStart.end() || found->second.empty()) {
      ++srcOnly[s.channel * 128 + s.key];
      // Only a detail line, without raising unexplained: whether the note was lost or moved is
      // settled from the totals at the end.
      if (c.details.size() < kMaxDetails)
        c.details.push_back("tick " + std::to_string(s.start) + ": note " + std::to_string(s.key) + " on channel " +
                            std::to_string(s.channel + 1) + " gone or moved");
      continue;
    }
    const Note& r = res.notes[found->second.back()];
    found->second.pop_back();
    // Under p a changed end is accepted in either direction and counted apart; without p it is
    // unexplained.
    if (r.end != s.end) {
      if (rules.p && r.end > s.end) {
        ++c.endsMoved;
      } else if (rules.p) {
        ++c.endsShortened;
      } else {
        Unexplained(c, s.start, "note " + std::to_string(s.key) + " ends at tick " + std::to_string(r.end) +
                                    " instead of " + std::to_string(s.end));
      }
    }
    // The release velocity is lost in this rewriting and is therefore not compared. In the other
    // cases the kind of end must match, and for a true note-off its velocity too.
    if (s.endStatus == 0x80 && r.endStatus == 0x90 && (rules.delnoteoff || rules.p)) {
      ++c.offsAsNoteOn;
    } else if (s.endStatus != r.endStatus || (s.endStatus == 0x80 && s.endVelocity != r.endVelocity)) {
      Unexplained(c, s.end, "the end of note " + std::to_string(s.key) + " was rewritten");
    }
  }
  for (auto& entry : byStart) {
    for (std::size_t i : entry.second) ++resOnly[res.notes[i].channel * 128 + res.notes[i].key];
  }
  for (std::size_t k = 0; k < srcOnly.size(); ++k) {
    // Unpaired notes on the same channel and key are set against each other: 3 only in the source
    // and 2 only in the result make 2 moved, 1 lost and 0 added. A changed velocity also breaks
    // the pairing and so shows up as moved.
    long moved = std::min(srcOnly[k], resOnly[k]);
    c.notesMoved += moved;
    c.notesLost += srcOnly[k] - moved;
    c.notesAdded += resOnly[k] - moved;
  }
}

// Spare note-offs are compared key by key in order: the same rules may move
// them (p) or rewrite them (delnoteoff, p) as they do the ends of notes.
void CompareLooseEnds(const TrackView& src, const TrackView& res, const TrackRules& rules, VerifyCounts& c) {
  std::unordered_map<int, std::vector<const LooseEnd*>> bySrc, byRes;
  for (const LooseEnd& e : src.looseEnds) bySrc[e.channel * 128 + e.key].push_back(&e);
  for (const LooseEnd& e : res.looseEnds) byRes[e.channel * 128 + e.key].push_back(&e);
  for (auto& entry : bySrc) {
    // A key missing from the result gets an empty list here, so each of its source note-offs is
    // reported as dropped; the last loop passes over that empty list.
    const std::vector<const LooseEnd*>& theirs = byRes[entry.first];
    for (std::size_t i = 0; i < entry.second.size(); ++i) {
      const LooseEnd& s = *entry.second[i];
      std::string what = "note-off of key " + std::to_string(s.key) + " on channel " + std::to_string(s.channel + 1);
      if (i >= theirs.size()) {
        Unexplained(c, s.time, what + " dropped");
        continue;
      }
      const LooseEnd& r = *theirs[i];
      // Only p may shift a spare note-off, and only to a later time. The rewriting is checked
      // separately below, so one note-off can be reported twice.
      if (r.time != s.time && !(rules.p && r.time > s.time)) Unexplained(c, s.time, what + " moved");
      if (s.status == 0x80 && r.status == 0x90 && (rules.delnoteoff || rules.p)) {
        ++c.offsAsNoteOn;
      } else if (s.status != r.status || (s.status == 0x80 && s.velocity != r.velocity)) {
        Unexplained(c, s.time, what + " rewritten");
      }
    }
  }
  for (auto& entry : byRes) {
    // The first `had` entries were paired above; what lies beyond them has no source.
    std::size_t had = bySrc.count(entry.first) ? bySrc[entry.first].size() : 0;
    for (std::size_t i = had; i < entry.second.size(); ++i) Unexplained(c, entry.second[i]->time, "note-off added");
  }
}

void CompareOthers(const TrackView& src, const TrackView& res, VerifyCounts& c) {
  // Source events by time and bytes; of equal events the unexplained ones are
  // taken as kept first, so that a drop is put down to a rule wherever one may.
  std::unordered_map<std::string, std::vector<std::size_t>> kept;
  for (std::size_t i = 0; i < src.others.size(); ++i) kept[Key(src.others[i].time, src.others[i].bytes)].push_back(i);
  for (auto& entry : kept) {
    // Descending order puts reason -1 at the back, where matches are taken. If two equal events
    // have reasons -1 and kByDelmulti and the result holds one, the drop is counted under
    // delmulti.
    std::stable_sort(entry.second.begin(), entry.second.end(),
                     [&](std::size_t a, std::size_t b) { return src.others[a].reason > src.others[b].reason; });
  }
  std::vector<bool> matched(src.others.size());
  std::vector<const Other*> added;
  // Matching goes by time and bytes, so the order of events within one tick plays no part.
  for (const Other& r : res.others) {
    auto found = kept.find(Key(r.time, r.bytes));
    if (found != kept.end() && !found->second.empty()) {
      matched[found->second.back()] = true;
      found->second.pop_back();
    } else {
      added.push_back(&r);
    }
  }
  std::unordered_map<std::string, std::vector<std::size_t>> rewrites;
  for (std::size_t i = 0; i < src.others.size(); ++i) {
    // Only events not found unchanged are candidates, so a master volume message that was kept is
    // not counted as rewritten.
    if (!matched[i] && !src.others[i].rewrite.empty()) rewrites[Key(src.others[i].time, src.others[i].rewrite)].push_back(i);
  }
  for (const Other* r : added) {
    auto found = rewrites.find(Key(r->time, r->bytes));
    if (found != rewrites.end() && !found->second.empty()) {
      matched[found->second.back()] = true;
      found->second.pop_back();
      ++c.sysexRewritten;
    } else {
      Unexplained(c, r->time, "added " + Hex(r->bytes));
    }
  }
  for (std::size_t i = 0; i < src.others.size(); ++i) {
    const Other& s = src.others[i];
    if (matched[i]) continue;
    // Both values index the dropped table, so both must be set; an exclusive message has neither
    // and is unexplained when missing.
    if (s.kind >= 0 && s.reason >= 0) {
      ++c.dropped[s.kind][s.reason];
    } else {
      Unexplained(c, s.time, "dropped " + Hex(s.bytes));
    }
  }
}

// The result must have an end-of-track event even when the source had none; the times are compared
// only when both have one.
void CompareEnds(const TrackView& src, const TrackView& res, VerifyCounts& c) {
  if (!res.hasEnd) {
    Unexplained(c, res.endTime, "the track has no end-of-track event");
  } else if (src.hasEnd && res.endTime != src.endTime) {
    Unexplained(c, res.endTime, "the track ends at another time than tick " + std::to_string(src.endTime));
  }
}

}  // namespace

const char* DropKindName(int kind) {
  static const char* names[] = {"controllers", "pitchBend", "channelPressure", "keyPressure", "metas", "stray"};
  return names[kind];
}

const char* DropReasonName(int reason) {
  static const char* names[] = {"delmulti", "innoteoff", "p", "cc79", "delcp", "delkp", "deltext", "invalid"};
  return names[reason];
}

// Phrases prints only the reasons listed here for a kind, so a reason newly assigned in Build or
// ChannelReason has to be added too.
const std::vector<int>& ReasonsFor(int kind) {
  static const std::vector<int> reasons[] = {
      {kByDelmulti, kByInnoteoff, kBySustain, kByMarker}, {kByDelmulti, kByInnoteoff}, {kByDelcp}, {kByDelkp},
      {kByDeltext}, {kByInvalid}};
  return reasons[kind];
}

// Details are not merged: they stay with their track, and the total keeps only its own, such as a
// changed header.
void VerifyCounts::Add(const VerifyCounts& o) {
  notes += o.notes;
  notesLost += o.notesLost;
  notesMoved += o.notesMoved;
  notesAdded += o.notesAdded;
  endsMoved += o.endsMoved;
  endsShortened += o.endsShortened;
  offsAsNoteOn += o.offsAsNoteOn;
  for (int k = 0; k < kDropKinds; ++k) {
    for (int r = 0; r < kDropReasons; ++r) dropped[k][r] += o.dropped[k][r];
  }
  sysexRewritten += o.sysexRewritten;
  unexplained += o.unexplained;
}

VerifyResult VerifyConversion(const std::string& source, const std::string& result, const VerifyRules& rules) {
  VerifyResult out;
  out.source = source;
  out.result = result;
  SmfFile before, after;
  std::string error;
  if (!ReadSmf(source, &before, &error)) {
    out.error = source + ": " + error;
    return out;
  }
  if (!ReadSmf(result, &after, &error)) {
    out.error = result + ": " + error;
    return out;
  }
  if (before.format != after.format || before.division != after.division ||
      before.declaredTracks != after.declaredTracks) {
    Unexplained(out.total, 0, "the header changed");
  }
  // Tracks numbered below the low byte of the format take all rules: format 1 puts track 0 under
  // them, format 0 puts none there by number.
  const int firstListed = before.format & 0xFF;
  const TrackRules chosen{rules.delcp, rules.delkp, rules.p, rules.delmulti, rules.innoteoff, rules.delnoteoff};
  const TrackRules all{true, true, true, true, true, true};
  // Stands in for a track that only one side has, so the comparisons still run and count its notes
  // as lost or added.
  const SmfTrack none;
  ChannelState state;
  std::size_t count = std::max(before.tracks.size(), after.tracks.size());
  for (std::size_t t = 0; t < count; ++t) {
    const SmfTrack& src = t < before.tracks.size() ? before.tracks[t] : none;
    const SmfTrack& res = t < after.tracks.size() ? after.tracks[t] : none;
    // A last track cut short is not counted by the scan and so takes all rules.
    bool allRules = static_cast<int>(t) < firstListed || (t < before.tracks.size() && !src.hasEnd);
    const TrackRules& trackRules = allRules ? all : chosen;
    TrackView srcView = Build(src, static_cast<int>(t), &trackRules, rules, &state);
    TrackView resView = Build(res, static_cast<int>(t), nullptr, rules, nullptr);
    TrackVerify track{static_cast<int>(t), allRules, VerifyCounts()};
    if (t >= after.tracks.size()) Unexplained(track.counts, 0, "the track is missing from the result");
    if (t >= before.tracks.size()) Unexplained(track.counts, 0, "the track is new in the result");
    CompareNotes(srcView, resView, trackRules, track.counts);
    CompareLooseEnds(srcView, resView, trackRules, track.counts);
    CompareOthers(srcView, resView, track.counts);
    // Skipped for a missing track, which would otherwise be reported a second time for lacking its
    // end.
    if (t < after.tracks.size()) CompareEnds(srcView, resView, track.counts);
    // Has to come before the move below, which empties the track's counts.
    out.total.Add(track.counts);
    out.tracks.push_back(std::move(track));
  }
  return out;
}

namespace {

// Counts of zero are left out, so a plain track reads "120 notes" and a changed one "120 notes, 3
// lost; controllers dropped: delmulti 5, p 2".
std::string Phrases(const VerifyCounts& c) {
  std::string out = std::to_string(c.notes) + " notes";
  auto add = [&](const char* what, long n) {
    if (n) out += ", " + std::to_string(n) + " " + what;
  };
  add("lost", c.notesLost);
  add("moved", c.notesMoved);
  add("added", c.notesAdded);
  add("ends moved to the pedal release (p)", c.endsMoved);
  add("ends moved earlier by a spare note-off at the pedal release (p)", c.endsShortened);
  add("note-offs as note-on velocity 0", c.offsAsNoteOn);
  for (int k = 0; k < kDropKinds; ++k) {
    std::string reasons;
    for (int r : ReasonsFor(k)) {
      if (!c.dropped[k][r]) continue;
      reasons += (reasons.empty() ? "" : ", ") + std::string(DropReasonName(r)) + " " + std::to_string(c.dropped[k][r]);
    }
    if (!reasons.empty()) out += "; " + std::string(DropKindName(k)) + " dropped: " + reasons;
  }
  if (c.sysexRewritten) out += "; master volume as Universal SysEx (useuex): " + std::to_string(c.sysexRewritten);
  if (c.unexplained) out += "; UNEXPLAINED " + std::to_string(c.unexplained);
  return out;
}

}  // namespace

std::string VerifyText(const VerifyResult& v) {
  std::string out = "verify " + v.source + " -> " + v.result + ": ";
  if (!v.error.empty()) return out + "FAILED (" + v.error + ")\n";
  out += v.Failed() ? "FAILED\n" : "ok\n";
  // These belong to no single track, so they come before the track lines.
  for (const std::string& detail : v.total.details) out += "    ! " + detail + "\n";
  for (const TrackVerify& t : v.tracks) {
    char label[32];
    // Tracks are numbered from 0, and 32 bytes hold the label for an index of up to nine digits.
    std::snprintf(label, sizeof label, "  track %3d%s: ", t.index, t.allRules ? " (all rules)" : "");
    out += label + Phrases(t.counts) + "\n";
    for (const std::string& detail : t.counts.details) out += "    ! " + detail + "\n";
  }
  return out + "  total: " + Phrases(v.total) + "\n";
}

}  // namespace velmora
