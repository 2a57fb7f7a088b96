// The Windows program's texts for the job's outcomes, byte for byte.
#include "ui/job_texts.h"

#include <gtest/gtest.h>

#include "resources/difference_texts.h"

namespace velmora {
namespace {

TEST(JobTexts, PassErrorsFillInThePathAsItIs) {
  EXPECT_EQ(PassErrorText(static_cast<PassResult>(0), "a?.mid"), "\nファイル名 a?.mid が正しくありません。\n");
  // Result 1 gives a bare line break and drops the path. The texts begin and end with a line break
  // because the failure sentence is appended to them.
  EXPECT_EQ(PassErrorText(static_cast<PassResult>(1), "ignored"), "\n");
  EXPECT_EQ(PassErrorText(kCannotOpenInput, "C:\\a.mid"), "\nMIDファイル C:\\a.mid が読めません。\n");
  EXPECT_EQ(PassErrorText(kNotSmf, "b.mid"), "\nMIDファイル b.mid が正しくありません。\n");
  EXPECT_EQ(PassErrorText(kCannotCreateOutput, "/tmp/x"), "\nファイルエラー /tmp/x 。\n");
  // The path is text, never a format of its own.
  EXPECT_EQ(PassErrorText(kCannotOpenInput, "100%s%d.mid"), "\nMIDファイル 100%s%d.mid が読めません。\n");
  EXPECT_EQ(OverwriteQuestion("/d/100%s.mi_"), "ファイル /d/100%s.mi_ は存在します。上書きしますか？");
}

TEST(JobTexts, EachOutcomeHasItsMessage) {
  using Icon = JobMessage::Icon;
  // The source is the same in every failure while the failed path varies, so a message that named
  // the wrong one of the two would show up in the cases where they differ, such as /w/velm1.
  auto failed = [](Failure failure, PassResult result, const std::string& path) {
    Outcome o;
    o.failure = failure;
    o.passResult = result;
    o.failedPath = path;
    o.source = "/d/a.mid";
    return o;
  };
  Outcome converted;
  converted.status = Status::kConverted;
  converted.sourceSize = 1000;
  // 905 * 100 / 1000 is 90.5, shown as 90: the percentage is cut off, not rounded.
  converted.newSize = 905;
  Outcome notPlaced = failed(Failure::kPlace, kCannotCreateOutput, "/d/a.mid");
  // The backup is filled in to show that the message leaves it out and names just the path that
  // could not be written.
  notPlaced.backup = "/d/a.mi_";
  // The texts are compared exactly, down to the full stop: failures in the filter pass and lost
  // notes end without "。", while those in the compact pass, temporary file and placing steps end
  // with it. Evening them out would break the match with the Windows texts.
  struct Case {
    const char* what;
    Outcome outcome;
    bool completion;
    Icon icon;
    std::string text;
  } cases[] = {
      {"converted", converted, true, Icon::kInformation,
       "変換が正常に終了しました。\n 905/1000Bytes=90％、95Bytesコンパクトになりました。"},
      {"converted, no completion message", converted, false, Icon::kNone, ""},
      {"source missing", failed(Failure::kSourceMissing, kCannotOpenInput, "/d/a.mid"), true, Icon::kError,
       "ＭＩＤファイルが見つかりません"},
      {"pass 1", failed(Failure::kFilterPass, kNotSmf, "/d/a.mid"), true, Icon::kInformation,
       "\nMIDファイル /d/a.mid が正しくありません。\n変換に失敗しました"},
      {"notes lost", failed(Failure::kNotesLost, kNotSmf, "/d/a.mid"), true, Icon::kInformation,
       "\nMIDファイル /d/a.mid が正しくありません。\n変換に失敗しました"},
      {"pass 2", failed(Failure::kCompactPass, kCannotCreateOutput, "/w/velm1"), true, Icon::kInformation,
       "\nファイルエラー /w/velm1 。\n変換に失敗しました。"},
      {"no temporary file", failed(Failure::kNoTempFile, kCannotCreateOutput, "/w/"), true, Icon::kInformation,
       "\nファイルエラー /w/ 。\n変換に失敗しました。"},
      {"not placed over the source", notPlaced, true, Icon::kInformation,
       "\nファイルエラー /d/a.mid 。\n変換に失敗しました。"},
  };
  for (const Case& c : cases) {
    JobMessage m = MessageOf(c.outcome, c.completion);
    EXPECT_EQ(m.icon, c.icon) << c.what;
    EXPECT_EQ(m.text, c.text) << c.what;
  }
}

// The English column, for a display language other than Japanese.
TEST(JobTexts, EnglishTextsStandInTheSamePlaces) {
  Outcome converted;
  converted.status = Status::kConverted;
  converted.sourceSize = 1000;
  converted.newSize = 905;
  Outcome notSmf;
  notSmf.failure = Failure::kFilterPass;
  notSmf.passResult = kNotSmf;
  // The "%s" in the path must come out as it stands in this column too.
  notSmf.failedPath = "/d/100%s.mid";
  EXPECT_EQ(MessageOf(converted, true, kEnglishColumn).text,
            "The conversion is complete.\n 905/1000 bytes = 90%, 95 bytes smaller.");
  EXPECT_EQ(MessageOf(notSmf, true, kEnglishColumn).text,
            "\nThe MIDI file /d/100%s.mid is not valid.\nThe conversion failed.");
  // One byte is singular in English; Japanese has one form.
  Outcome oneSmaller = converted;
  // 999 of 1000 bytes is one byte smaller, and 1001 below is one byte larger, so both directions
  // meet the singular. Calls without a column argument expect Japanese.
  oneSmaller.newSize = 999;
  Outcome oneLarger;
  oneLarger.status = Status::kSkipped;
  oneLarger.failure = Failure::kNotSmaller;
  oneLarger.source = "/d/a.mid";
  oneLarger.sourceSize = 1000;
  oneLarger.newSize = 1001;
  EXPECT_EQ(MessageOf(oneSmaller, true, kEnglishColumn).text,
            "The conversion is complete.\n 999/1000 bytes = 99%, 1 byte smaller.");
  EXPECT_EQ(MessageOf(oneSmaller, true).text, "変換が正常に終了しました。\n 999/1000Bytes=99％、1Bytesコンパクトになりました。");
  EXPECT_EQ(MessageOf(oneLarger, true, kEnglishColumn).text,
            "\nThe MIDI file /d/a.mid was left as it was:\nthe result would be 1 byte larger.");
  EXPECT_EQ(MessageOf(oneLarger, true).text, "\nMIDファイル /d/a.mid は元のままにしました。\n変換結果は 1Bytes大きくなります。");
  EXPECT_EQ(OverwriteQuestion("/d/a.mi_", kEnglishColumn), "The file /d/a.mi_ exists. Overwrite it?");
  EXPECT_EQ(PlayerMissingText(kEnglishColumn), "The player cannot be found. Check the settings.");
}

// What a player would hear otherwise, worded from the comparison's data;
// English is the comparison's own line.
TEST(JobTexts, DifferencesAreWordedInTheUsersLanguage) {
  // Tick 96 is common to all cases. Channel 0 and key -1 mean that the difference has none, and
  // the expected line then leaves out that part, as the tempo and event cases show.
  auto difference = [](VerifyDifferenceKind kind, int channel, int key) {
    VerifyDifference d{96, channel, key, "the comparison's words"};
    d.kind = kind;
    return d;
  };
  VerifyDifference lost = difference(VerifyDifferenceKind::kNoteLost, 1, 60);
  lost.velocity = 100;
  VerifyDifference span = difference(VerifyDifferenceKind::kSpan, 2, 62);
  span.sourceTick = 192;
  span.resultTick = 208;
  VerifyDifference change = difference(VerifyDifferenceKind::kChangeValue, 10, -1);
  change.param = {VerifyParam::kController, 11};
  change.sourceValue = 13;
  change.resultValue = 127;
  VerifyDifference tempo = difference(VerifyDifferenceKind::kChangeMissing, 0, -1);
  tempo.param = {VerifyParam::kTempo, 0};
  tempo.sourceValue = 500000;
  VerifyDifference rpn = difference(VerifyDifferenceKind::kStateAtNoteOn, 3, 64);
  rpn.param = {VerifyParam::kRpn, 0};
  // An RPN value packs its two data bytes, the high one shifted by 8, and FF marks a byte that was
  // not set: 2 and FF read as "2/-". A value of -1 as a whole reads as not set at all.
  rpn.sourceValue = 2 << 8 | 0xFF;
  rpn.resultValue = -1;
  // Further differences of the same sort are counted here and not listed; the line ends with the
  // number in brackets.
  rpn.more = 2;
  VerifyDifference event = difference(VerifyDifferenceKind::kEventMissing, 0, -1);
  // The literal is split because "a" and "b" are hex digits and would be taken into the \x02
  // escape. The bytes are shown in hex, text included, so "ab" appears as 61 62.
  event.event = std::string("\xFF\x01\x02" "ab", 5);
  struct Case {
    VerifyDifference d;
    std::string japanese;
  } cases[] = {
      {lost, "ティック 96、チャネル 1、キー 60: ノートオン（ベロシティ 100）が結果にありません"},
      {span, "ティック 96、チャネル 2、キー 62: ティック 208 まで鳴ります（元はティック 192 まで）"},
      {change, "ティック 96、チャネル 10: コントローラー 11 が 127 に変わります（元は 13）（チャネルが鳴っている間）"},
      {tempo, "ティック 96: テンポ の 500000 への変化が結果にありません"},
      {rpn, "ティック 96、チャネル 3、キー 64: ノートオンで RPN 0/0 が 未設定 です（元は 2/-）（ほかに 2 個）"},
      {event, "ティック 96: イベント FF 01 02 61 62 が結果にありません"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DifferenceLine(c.d, kJapaneseColumn), c.japanese);
    // The English line must equal the comparison's own, so a change of wording there needs no
    // second edit here, while the Japanese is built from the fields.
    EXPECT_EQ(DifferenceLine(c.d, kEnglishColumn), VerifyDifferenceLine(c.d));
  }
}

}  // namespace
}  // namespace velmora
