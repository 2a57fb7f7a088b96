// Where the next track chunk does not stand right behind an end-of-track
// event, the walk finds it by the chunk's declared length and behind
// foreign chunks, which it keeps where they stand, so that no track behind
// them is lost; a track that lacks
// its end-of-track event ends where its chunk does, if a chunk or the end
// of the file stands there; data bytes before a track's first status go.
#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace velmora::test {
namespace {

Bytes Chunk(const char* id, const std::string& bodyHex) {
  Bytes body = FromHex(bodyHex);
  std::size_t n = body.size();
  Bytes out(id, id + 4);
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<unsigned char>(n >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes kHeader = FromHex("4D 54 68 64 00 00 00 06 00 01 00 02 01 E0");
const std::string kFirst = "00 FF 03 01 41 00 FF 2F 00";
const std::string kSecond = "00 90 3C 40 10 80 3C 40 00 FF 2F 00";

TEST(NextTrack, IsFoundBehindStrayBytesAndForeignChunks) {
  const Bytes foreign = Chunk("XFKM", "01 02 03 04 05");
  struct Case {
    const char* name;
    Bytes file;
    Bytes final;
  } cases[] = {
      {"bytes behind end-of-track inside the chunk",
       Join({kHeader, Chunk("MTrk", kFirst + " 00 00 00"), Chunk("MTrk", kSecond)}),
       Join({kHeader, Chunk("MTrk", kFirst), Chunk("MTrk", kSecond)})},
      {"a foreign chunk between tracks", Join({kHeader, Chunk("MTrk", kFirst), foreign, Chunk("MTrk", kSecond)}),
       Join({kHeader, Chunk("MTrk", kFirst), foreign, Chunk("MTrk", kSecond)})},
      {"both", Join({kHeader, Chunk("MTrk", kFirst + " 7F"), Chunk("abcd", ""), Chunk("MTrk", kSecond)}),
       Join({kHeader, Chunk("MTrk", kFirst), Chunk("abcd", ""), Chunk("MTrk", kSecond)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conversion conv = Convert(c.file, NoRules());
    ASSERT_EQ(conv.pass1, kPassOk);
    ASSERT_EQ(conv.pass2, kPassOk);
    EXPECT_EQ(Hex(conv.final), Hex(c.final));
    ASSERT_EQ(conv.report.tracks.size(), 2u);
    EXPECT_EQ(conv.report.tracks[1].percent, 100);  // the scan measured the second track too
  }
}

TEST(NextTrack, TheWalkStillEndsAtAJoinedFileGarbageOrAWrongLength) {
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"a second header", Join({kHeader, Chunk("MTrk", kFirst), kHeader, Chunk("MTrk", kSecond)})},
      {"bytes that are no chunk", Join({kHeader, Chunk("MTrk", kFirst), FromHex("00 00 00 00 00 00 00 00")})},
      {"a foreign chunk longer than the file", Join({kHeader, Chunk("MTrk", kFirst), FromHex("58 46 49 52 7F 00 00 00")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conversion conv = Convert(c.file, NoRules());
    ASSERT_EQ(conv.pass2, kPassOk);
    Bytes oneTrack = kHeader;
    oneTrack[11] = 1;  // the header counts the track the result holds
    EXPECT_EQ(Hex(conv.final), Hex(Join({oneTrack, Chunk("MTrk", kFirst)})));
  }
}

TEST(TrackEnd, ATrackWithoutItsEndOfTrackEndsWhereItsChunkDoes) {
  const std::string noEnd = "00 90 3C 40 10 80 3C 40";
  const std::string ended = noEnd + " 00 FF 2F 00";
  Bytes shortLength = Chunk("MTrk", kSecond);
  shortLength[7] = 4;  // points into its own events, where no chunk starts
  struct Case {
    const char* name;
    Bytes file;
    Bytes final;
  } cases[] = {
      {"a track chunk follows", Join({kHeader, Chunk("MTrk", noEnd), Chunk("MTrk", kSecond)}),
       Join({kHeader, Chunk("MTrk", ended), Chunk("MTrk", kSecond)})},
      {"a foreign chunk follows", Join({kHeader, Chunk("MTrk", noEnd), Chunk("XFKM", "01 02"), Chunk("MTrk", kSecond)}),
       Join({kHeader, Chunk("MTrk", ended), Chunk("XFKM", "01 02"), Chunk("MTrk", kSecond)})},
      {"an event runs past the chunk's end", Join({kHeader, Chunk("MTrk", noEnd + " 00 FF 01 7F 41"), Chunk("MTrk", kSecond)}),
       Join({kHeader, Chunk("MTrk", ended), Chunk("MTrk", kSecond)})},
      {"the end-of-track event's last byte is missing", Join({kHeader, Chunk("MTrk", noEnd + " 00 FF 2F"), Chunk("MTrk", kSecond)}),
       Join({kHeader, Chunk("MTrk", ended), Chunk("MTrk", kSecond)})},
      {"a length with no chunk behind it is not trusted", Join({kHeader, shortLength, Chunk("MTrk", kFirst)}),
       Join({kHeader, Chunk("MTrk", ended), Chunk("MTrk", kFirst)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conversion conv = Convert(c.file, NoRules());
    ASSERT_EQ(conv.pass2, kPassOk);
    EXPECT_EQ(Hex(conv.final), Hex(c.final));
    EXPECT_EQ(conv.report.tracks.size(), 2u);  // the scan lists both
  }
}

TEST(TrackEnd, DataBytesBeforeATracksFirstChannelStatusAreDropped) {
  struct Case {
    const char* name;
    std::string track, final;
  } cases[] = {
      {"at the start", "00 3C 40 00 90 3C 40 10 3C 00 00 FF 2F 00", "00 90 3C 40 10 3C 00 00 FF 2F 00"},
      {"after a meta event", "00 FF 51 03 07 A1 20 00 3C 40 90 3C 40 10 3C 00 00 FF 2F 00",
       "00 FF 51 03 07 A1 20 00 90 3C 40 10 3C 00 00 FF 2F 00"},
      {"up to the end of the track", "00 FF 51 03 07 A1 20 10 3C 40 00 FF 2F 00", "00 FF 51 03 07 A1 20 10 FF 2F 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conversion conv = Convert(Join({kHeader, Chunk("MTrk", c.track), Chunk("MTrk", kSecond)}), NoRules());
    ASSERT_EQ(conv.pass2, kPassOk);
    EXPECT_EQ(Hex(conv.final), Hex(Join({kHeader, Chunk("MTrk", c.final), Chunk("MTrk", kSecond)})));
  }
}

TEST(NextTrack, ADeclaredLengthIsNotUsedWhereTheNextTrackStandsRightThere) {
  // Track 0 claims to run into track 1: the walk trusts the end-of-track event.
  Bytes file = Join({kHeader, Chunk("MTrk", kFirst), Chunk("MTrk", kSecond)});
  file[14 + 7] = 0x0D;
  Conversion conv = Convert(file, NoRules());
  ASSERT_EQ(conv.pass2, kPassOk);
  EXPECT_EQ(conv.report.tracks.size(), 2u);
}

}  // namespace
}  // namespace velmora::test
