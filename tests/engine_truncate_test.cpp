// Robustness: rich files cut at every length, and files larger than the
// stream buffers. The output is checked with a reader of this file's own,
// which shares nothing with the engine.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine_files.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

// One event with its status resolved: meta FF type data..., exclusive
// F0/F7 data..., channel status data...
struct Event {
  uint64_t time;
  Bytes bytes;
  bool operator==(const Event& o) const { return time == o.time && bytes == o.bytes; }
};
struct Track {
  std::vector<Event> events;
  bool ended = false;  // its end-of-track event was read
};

std::string Describe(const std::vector<Track>& tracks) {
  std::string s;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    s += "track " + std::to_string(t) + (tracks[t].ended ? "" : " (cut)") + ":\n";
    for (const Event& e : tracks[t].events) s += "  " + std::to_string(e.time) + " " + Hex(e.bytes) + "\n";
  }
  return s;
}

int ChannelDataBytes(int status) {
  int kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Reads an SMF. Strict: any flaw of a well-formed SMF is an error (and a
// control change 79 too, since pass 2 drops every one); running status only
// after channel events. Lenient, for a source cut short: a track ends at its
// first incomplete event.
struct Reader {
  const Bytes& b;
  bool strict;
  std::string error;

  bool Fail(const std::string& what, std::size_t at) {
    if (error.empty()) error = what + " at offset " + std::to_string(at);
    return false;
  }

  bool Quantity(std::size_t& pos, std::size_t end, uint64_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos >= end) return false;
      int v = b[pos++];
      value = (value << 7) | (v & 0x7F);
      if (v < 0x80) return true;
    }
    return Fail("quantity longer than four bytes", pos);
  }

  // Reads the events of one chunk's data from `pos` to `end`.
  bool Events(std::size_t pos, std::size_t end, Track& track) {
    uint64_t now = 0;
    int running = -1;
    while (pos < end) {
      std::size_t start = pos;
      uint64_t delta;
      if (!Quantity(pos, end, delta) || pos >= end) return strict ? Fail("event cut short", start) : true;
      now += delta;
      int status = b[pos];
      if (status >= 0x80) {
        ++pos;
      } else if (running < 0) {
        return Fail("running status without a channel status", pos);
      } else {
        status = running;
      }
      Event e{now, {static_cast<unsigned char>(status)}};
      if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        running = -1;
        if (status == 0xFF) {
          if (pos >= end) return strict ? Fail("meta cut short", start) : true;
          e.bytes.push_back(b[pos++]);
        }
        uint64_t length;
        if (!Quantity(pos, end, length) || end - pos < length) return strict ? Fail("data cut short", start) : true;
        e.bytes.insert(e.bytes.end(), b.begin() + pos, b.begin() + pos + length);
        pos += length;
        if (status == 0xFF && e.bytes[1] == 0x2F) {
          if (length != 0) return Fail("end of track with data", start);
          if (strict && pos != end) return Fail("events after the end of track", pos);
          track.events.push_back(e);
          track.ended = true;
          return true;
        }
      } else if (status >= 0xF0) {
        if (strict) return Fail("system status in a track", start);
        if (pos >= end) return true;
        e.bytes.push_back(b[pos++]);
      } else {
        running = status;
        int n = ChannelDataBytes(status);
        if (end - pos < static_cast<std::size_t>(n)) return strict ? Fail("channel event cut short", start) : true;
        for (int i = 0; i < n; ++i) {
          if (b[pos] >= 0x80) return Fail("data byte from 80", pos);
          e.bytes.push_back(b[pos++]);
        }
        if (strict && (status & 0xF0) == 0xB0 && e.bytes[1] == 0x4F) return Fail("control change 79", start);
      }
      track.events.push_back(e);
    }
    return strict ? Fail("track without end of track", pos) : true;
  }

  bool Read(std::vector<Track>& tracks) {
    std::size_t off = !b.empty() && b[0] != 'M' ? 128 : 0;
    if (b.size() < off + 14 || std::string(b.begin() + off, b.begin() + off + 4) != "MThd")
      return Fail("no header chunk", 0);
    if (strict && off != 0) return Fail("MacBinary header in the output", 0);
    uint32_t headerLength = (b[off + 4] << 24) | (b[off + 5] << 16) | (b[off + 6] << 8) | b[off + 7];
    if (headerLength < 6) return Fail("short header chunk", off);
    std::size_t pos = off + 8 + headerLength;
    while (pos < b.size()) {
      if (b.size() - pos < 4) return strict ? Fail("bytes after the last chunk", pos) : true;
      if (std::string(b.begin() + pos, b.begin() + pos + 4) != "MTrk") {
        return strict ? Fail("chunk other than MTrk", pos) : true;
      }
      tracks.emplace_back();
      if (b.size() - pos < 8) return strict ? Fail("length field cut short", pos) : true;
      uint32_t length = (b[pos + 4] << 24) | (b[pos + 5] << 16) | (b[pos + 6] << 8) | b[pos + 7];
      std::size_t data = pos + 8;
      std::size_t end = data + length;
      if (end > b.size()) {
        if (strict) return Fail("chunk length past the end of the file", pos);
        end = b.size();
      }
      if (!Events(data, end, tracks.back())) return false;
      if (!strict && !tracks.back().ended) return true;
      pos = end;
    }
    return true;
  }
};

std::string CheckWellFormed(const Bytes& file, std::vector<Track>* tracks = nullptr) {
  std::vector<Track> read;
  Reader r{file, true, {}};
  r.Read(read);
  if (tracks) *tracks = read;
  return r.error;
}

std::vector<Track> ReadSource(const Bytes& file) {
  std::vector<Track> tracks;
  Reader r{file, false, {}};
  r.Read(tracks);
  EXPECT_EQ(r.error, "");
  return tracks;
}

// What a conversion keeps of `source` when only `dropped` events go: every
// other event at its time, control change 79 and system statuses gone, and a
// cut-off track ended at the time of its last complete event.
std::vector<Track> Expected(const std::vector<Track>& source, const std::function<bool(const Event&)>& dropped) {
  std::vector<Track> out;
  for (const Track& t : source) {
    Track k;
    uint64_t last = 0;
    for (const Event& e : t.events) {
      last = e.time;
      int s = e.bytes[0];
      bool marker = ((s & 0xF0) == 0xB0 && e.bytes[1] == 0x4F) || (s >= 0xF1 && s != 0xF7 && s != 0xFF);
      if (!marker && !dropped(e)) k.events.push_back(e);
    }
    if (!t.ended) k.events.push_back({last, {0xFF, 0x2F}});
    k.ended = true;
    out.push_back(k);
  }
  return out;
}

bool Never(const Event&) { return false; }

void Append(Bytes& to, const std::string& hex) {
  Bytes b = FromHex(hex);
  to.insert(to.end(), b.begin(), b.end());
}

// Every kind of event: all meta types, texts, exclusive events (master
// volume, long, escaped, empty), every channel message with and without
// running status, sustain, parameter numbers, repeats, silences, a source
// control change 79, a system status, long delta times.
Bytes RichFile() {
  std::string longSysex = "00 F0 81 00";
  for (int i = 0; i < 127; ++i) longSysex += " 31";
  longSysex += " F7";
  return Smf(1, {
      "00 FF 00 02 00 01 00 FF 03 05 53 6F 6E 67 31 00 FF 02 03 28 63 29 00 FF 01 04 74 65 78 74 "
      "00 FF 51 03 07 A1 20 00 FF 58 04 04 02 18 08 00 FF 59 02 FE 00 00 FF 06 02 41 31 00 FF 07 01 43 "
      "00 FF 20 01 00 00 FF 7F 03 43 7B 01 00 FF 21 01 00 00 B0 07 64 00 D0 20 83 60 FF 51 03 06 1A 80 "
      "00 FF 2F 00",
      "00 FF 03 04 50 69 61 6E 00 FF 04 03 47 50 31 00 C0 00 00 B0 00 00 00 20 00 00 B0 65 00 00 64 00 "
      "00 06 02 00 06 02 00 B0 63 01 00 62 08 00 06 02 00 06 02 00 B0 07 64 10 07 64 10 07 65 "
      "00 F0 0A 41 10 42 12 40 00 04 64 5C F7 00 F0 08 43 10 4C 00 00 04 50 F7 " + longSysex +
      " 00 F7 02 43 F7 00 F0 00 00 B0 40 7F 00 90 3C 64 00 3E 60 00 40 5C 60 80 3C 40 00 3E 40 "
      "10 90 40 00 10 90 3E 50 00 A0 3E 30 00 30 10 10 D0 40 00 40 00 41 00 E0 00 40 00 00 40 00 00 41 "
      "20 B0 40 00 00 B0 4F 05 10 07 60 00 FF 05 03 6C 61 6C 10 F4 12 00 90 43 64 "
      "83 FF FF 7F 80 43 40 00 B0 40 7F 00 90 45 64 10 80 45 40 00 FF 2F 00",
      "00 FF 03 02 42 61 00 B1 0A 20 10 B1 0A 30 00 E1 00 50 05 E1 10 50 10 91 30 64 00 B1 0A 30 "
      "10 81 30 40 00 B1 0B 7F 00 C1 05 00 B1 7B 00 00 79 00 81 00 91 32 64 20 32 00 00 FF 2F 00",
  });
}

RuleSet WithMac(RuleSet s, bool mac) { return s.With(Rule::kMac, mac); }

void CutAtEveryLength(const Bytes& file, std::size_t headerOffset) {
  const std::size_t firstTrack = file[headerOffset + 9];
  struct Run {
    const char* name;
    RuleSet settings;
  } runs[] = {
      {"all rules", AllRules()},
      {"all rules, mac 0", WithMac(AllRules(), false)},
      {"no rules", NoRules()},
  };
  for (std::size_t n = 0; n <= file.size(); ++n) {
    Bytes cut(file.begin(), file.begin() + n);
    std::vector<Track> source = n >= headerOffset + 14 ? ReadSource(cut) : std::vector<Track>{};
    for (const Run& run : runs) {
      SCOPED_TRACE(std::string(run.name) + ", cut at " + std::to_string(n));
      Conversion c = Convert(cut, run.settings);
      if (n < headerOffset + 14) {
        EXPECT_EQ(c.pass1, kNotSmf);
        continue;
      }
      if (n >= headerOffset + 18) {
        EXPECT_EQ(c.pass1, kPassOk);
      }
      if (c.pass1 != kPassOk) {
        EXPECT_EQ(c.pass1, kNotSmf);
        continue;
      }
      ASSERT_EQ(c.pass2, kPassOk);
      std::vector<Track> final;
      std::string error = CheckWellFormed(c.final, &final);
      ASSERT_EQ(error, "") << Hex(c.final);
      if (!run.settings[Rule::kDelcp]) {
        // Without rules nothing changes, but for the unlisted tracks
        // (below the format number), which every rule applies to.
        std::vector<Track> expected = Expected(source, Never);
        ASSERT_EQ(final.size(), expected.size());
        for (std::size_t t = firstTrack; t < final.size(); ++t) {
          EXPECT_TRUE(final[t].events == expected[t].events)
              << "track " << t << ", got\n" << Describe(final) << "expected\n" << Describe(expected);
        }
      }
    }
  }
}

TEST(Truncated, RichFileCutAtEveryLength) { CutAtEveryLength(RichFile(), 0); }

TEST(Truncated, RichFileBehindMacBinaryHeaderCutAtEveryLength) { CutAtEveryLength(WithMacBinaryHeader(RichFile()), 128); }

TEST(Truncated, WholeRichFileKeepsItsEventsWithoutRules) {
  Bytes file = RichFile();
  Conversion c = Convert(file, NoRules());
  ASSERT_EQ(c.pass2, kPassOk);
  std::vector<Track> final;
  ASSERT_EQ(CheckWellFormed(c.final, &final), "");
  std::vector<Track> source = ReadSource(file);
  ASSERT_EQ(source.size(), 3u);
  for (const Track& t : source) EXPECT_TRUE(t.ended);
  std::vector<Track> expected = Expected(source, Never);
  ASSERT_EQ(final.size(), expected.size());
  for (std::size_t t = 1; t < final.size(); ++t) EXPECT_TRUE(final[t].events == expected[t].events) << t;
  EXPECT_LT(c.final.size(), file.size());  // running status at least
}

// The stream buffers are no part of the result: every buffer size, down to
// one byte, gives the bytes of the 64 KiB buffers, and so do files.
TEST(StreamWindows, EveryBufferSizeGivesTheSameFiles) {
  struct Run {
    const char* name;
    Bytes file;
    RuleSet settings;
  } runs[] = {
      {"all rules", RichFile(), AllRules()},
      {"no rules", RichFile(), NoRules()},
      {"MacBinary kept", WithMacBinaryHeader(RichFile()), WithMac(AllRules(), false)},
      {"MacBinary left out", WithMacBinaryHeader(RichFile()), AllRules()},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    Conversion whole = Convert(run.file, run.settings);
    ASSERT_EQ(whole.pass2, kPassOk);
    ScratchDir dir;
    WriteFile(dir.File("in.mid"), run.file);
    TrackTable table;
    Engine engine(run.settings, table);
    ScanFile(engine, dir.File("in.mid"));
    ASSERT_EQ(FilterFile(engine, dir.File("in.mid"), dir.File("mid.tmp")), kPassOk);
    ASSERT_EQ(CompactFile(engine, dir.File("mid.tmp"), dir.File("out.tmp")), kPassOk);
    EXPECT_EQ(Hex(ReadFile(dir.File("mid.tmp"))), Hex(whole.intermediate));
    EXPECT_EQ(Hex(ReadFile(dir.File("out.tmp"))), Hex(whole.final));
    for (std::size_t window : {1, 2, 3, 4, 5, 7, 8, 13, 16, 17, 31, 64, 100, 257}) {
      SCOPED_TRACE("buffer of " + std::to_string(window));
      Conversion c = Convert(run.file, run.settings, window);
      ASSERT_EQ(c.pass2, kPassOk);
      EXPECT_EQ(Hex(c.intermediate), Hex(whole.intermediate));
      EXPECT_EQ(Hex(c.final), Hex(whole.final));
      EXPECT_EQ(c.report.progress, whole.report.progress);
    }
  }
}

// A track of many small events of varied sizes with long exclusive events
// among them, so that events straddle the 64 KiB stream buffers at many
// offsets; `pad` shifts everything.
Bytes LargeTrack(int pad) {
  Bytes t;
  auto sysex = [&](uint32_t length) {
    Append(t, "00 F0");
    if (length >= 1u << 14) t.push_back(0x80 | (length >> 14));
    if (length >= 1u << 7) t.push_back(0x80 | ((length >> 7) & 0x7F));
    t.push_back(length & 0x7F);
    for (uint32_t i = 1; i < length; ++i) t.push_back(static_cast<unsigned char>(i & 0x7F));
    t.push_back(0xF7);
  };
  sysex(65400 + pad);
  for (int i = 0; i < 9000; ++i) {
    int delta = (i * 37) % 300;
    if (delta >= 128) t.push_back(0x80 | (delta >> 7));
    t.push_back(delta & 0x7F);
    int key = 30 + i % 60;
    switch (i % 8) {
      case 0: t.insert(t.end(), {0x90, static_cast<unsigned char>(key), 0x64, 0x00, 0x3C, 0x50}); break;
      case 1: t.insert(t.end(), {0x80, static_cast<unsigned char>(key), 0x40}); break;
      case 2: t.insert(t.end(), {0xD0, static_cast<unsigned char>(i & 0x7F), 0x05, 0x11}); break;
      case 3: {
        Append(t, "FF 01");
        int n = i % 23;
        t.push_back(static_cast<unsigned char>(n));
        for (int k = 0; k < n; ++k) t.push_back(0x41 + k);
        break;
      }
      case 4: t.insert(t.end(), {0xB0, 0x07, static_cast<unsigned char>(i & 0x7F)}); break;
      case 5: t.insert(t.end(), {0xE0, 0x00, static_cast<unsigned char>(i & 0x7F), 0x10, 0x01, 0x40}); break;
      case 6: {
        Append(t, "F0");
        int n = 1 + i % 11;
        t.push_back(static_cast<unsigned char>(n));
        for (int k = 1; k < n; ++k) t.push_back(0x10 + k);
        t.push_back(0xF7);
        break;
      }
      default: t.insert(t.end(), {0xC0, static_cast<unsigned char>(i & 0x7F)}); break;
    }
    if (i == 4500) sysex(70000);
  }
  Append(t, "00 FF 2F 00");
  return t;
}

TEST(LargeFiles, EventsAcrossBufferEdgesKeepTheirTimes) {
  for (int pad : {0, 1, 2, 3, 5, 8, 13}) {
    SCOPED_TRACE(pad);
    Bytes file = SmfBytes(1, {FromHex("00 FF 51 03 07 A1 20 00 FF 2F 00"), LargeTrack(pad)});
    ASSERT_GT(file.size(), 3u * 65536);
    std::vector<Track> source = ReadSource(file);

    Conversion plain = Convert(file, NoRules());
    ASSERT_EQ(plain.pass2, kPassOk);
    std::vector<Track> final;
    ASSERT_EQ(CheckWellFormed(plain.final, &final), "");
    std::vector<Track> expected = Expected(source, Never);
    ASSERT_EQ(final.size(), expected.size());
    for (std::size_t t = 0; t < final.size(); ++t) EXPECT_TRUE(final[t].events == expected[t].events) << t;

    // Channel pressure and texts go: markers and merged delta times all
    // over the buffer edges, and nothing else may change.
    RuleSet s = NoRules();
    s.Set(Rule::kDelcp, true);
    s.Set(Rule::kDeltext, true);
    Conversion dropping = Convert(file, s);
    ASSERT_EQ(dropping.pass2, kPassOk);
    ASSERT_EQ(CheckWellFormed(dropping.final, &final), "");
    expected = Expected(source, [](const Event& e) {
      return (e.bytes[0] & 0xF0) == 0xD0 || (e.bytes[0] == 0xFF && e.bytes[1] == 0x01);
    });
    ASSERT_EQ(final.size(), expected.size());
    for (std::size_t t = 0; t < final.size(); ++t) EXPECT_TRUE(final[t].events == expected[t].events) << t;

    Conversion all = Convert(file, AllRules());
    ASSERT_EQ(all.pass2, kPassOk);
    EXPECT_EQ(CheckWellFormed(all.final), "");
  }
}

TEST(LargeFiles, HeldBackChangeReturnsFromFarBehind) {
  // A controller held back in a silence returns over its marker after more
  // than a buffer of output has been written behind it.
  Bytes body = FromHex("00 B0 07 50 00 B0 0A 20");
  Append(body, "00 F0 84 A2 70");  // 70000 bytes of exclusive data
  for (int i = 1; i < 70000; ++i) body.push_back(0x22);
  body.push_back(0xF7);
  Append(body, "00 90 3C 64 10 80 3C 40 00 FF 2F 00");
  Bytes file = SmfBytes(0, {body});
  RuleSet s = NoRules();
  s.Set(Rule::kInnoteoff, true);
  Conversion c = Convert(file, s);
  ASSERT_EQ(c.pass2, kPassOk);
  EXPECT_TRUE(c.intermediate == file);
  EXPECT_TRUE(c.final == file);
}

}  // namespace
}  // namespace velmora::test
