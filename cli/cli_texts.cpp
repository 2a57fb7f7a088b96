/*
 * Turns message ids and outcomes into the words the command line prints, in the language chosen
 * for the run. A table with one row per Msg is read through TextOf, which takes the column from
 * one shared setting; a text fetched before UseLanguage is called is therefore English.
 * FailureText and CompletionText let MessageFor decide what is to be told, pick rows by its
 * answer, then fill in paths and numbers and tidy the line breaks. FailureCode stands apart from
 * the table, as its words must not change with the language.
 */
#include "cli/cli_texts.h"

#include <cstdio>

#include "resources/difference_texts.h"
#include "resources/text_format.h"
#include "resources/texts.h"

namespace velmora {

namespace {

// Both columns of a row are filled with the same arguments, so their placeholders must agree in
// type, and in order where snprintf fills them. A null text means the language has no form of its
// own; that is allowed only in rows fetched through CountedText, which falls back to the general
// row. Elsewhere the null would reach code that expects a string.
struct Row {
  Msg msg;
  const char* text[kTextColumns];  // in the columns of texts.h: Japanese, English
};

// The Japanese texts are the Windows program's where it has them.
constexpr Row kTexts[] = {
    {Msg::kSourceMissing, {TEXT_STR_SOURCE_MISSING[kJapaneseColumn], "%s: no such file"}},
    {Msg::kBadName, {TEXT_ERR_BAD_NAME[kJapaneseColumn], "%s: not a valid file name"}},
    {Msg::kCannotRead, {TEXT_ERR_CANNOT_READ[kJapaneseColumn], "%s: cannot be read"}},
    {Msg::kNotSmf, {TEXT_ERR_NOT_SMF[kJapaneseColumn], "%s: not a Standard MIDI File"}},
    {Msg::kFileError, {TEXT_ERR_FILE[kJapaneseColumn], "%s: cannot be written"}},
    {Msg::kNotConverted, {TEXT_STR_PASS1_FAILED[kJapaneseColumn], "; not converted"}},
    {Msg::kNotPlaced, {TEXT_PASS2_FAILED[kJapaneseColumn], "; not converted"}},
    {Msg::kConverted, {TEXT_STR_DONE[kJapaneseColumn], "converted: %ld of %ld bytes (%ld%%), %ld bytes smaller"}},
    {Msg::kConvertedLarger, {"変換が正常に終了しました。\n %ld/%ldBytes=%ld％、%ldBytes大きくなりました。",
      "converted: %ld of %ld bytes (%ld%%), %ld bytes larger"}},
    {Msg::kConvertedOneByte, {nullptr, "converted: %ld of %ld bytes (%ld%%), %ld byte smaller"}},
    {Msg::kConvertedOneByteLarger, {nullptr, "converted: %ld of %ld bytes (%ld%%), %ld byte larger"}},
    {Msg::kFolder, {"%s: フォルダーなので変換しませんでした", "%s: a folder, not converted"}},
    {Msg::kPathTooLong, {"%s: パスが長すぎます (259 文字まで)。変換しませんでした",
      "%s: the path is too long (259 characters at most); not converted"}},
    {Msg::kNotSmaller, {"%s: 元のままにしました。変換結果は %ld バイト大きくなります",
      "%s: left as it was: the result would be %ld bytes larger"}},
    {Msg::kNotSmallerOneByte, {nullptr, "%s: left as it was: the result would be %ld byte larger"}},
    {Msg::kOverwrite, {TEXT_STR_OVERWRITE[kJapaneseColumn], "%s exists. Overwrite it?"}},
    {Msg::kAnsweredNo, {" (no: -n)", " (no: -n)"}},
    {Msg::kNotATerminal, {" (no: 標準入力が端末ではありません)", " (no: standard input is not a terminal)"}},
    {Msg::kYesNo, {" [y/N] ", " [y/N] "}},
    {Msg::kNoPlayer, {TEXT_STR_NO_PLAYER[kJapaneseColumn], "the player did not start; check the settings"}},
    {Msg::kNoMatch, {"%s に合うファイルがありません", "no file matches %s"}},
    {Msg::kPlacedAnyway, {": 結果の音符が変わりますが、--force により置き換えました: ",
      ": placed all the same (--force), though the result changes the notes: "}},
    {Msg::kRefused, {": 結果の音符が変わるため、変換しませんでした: ", ": not converted, the result would change the notes: "}},
    {Msg::kResultUnreadable, {"変換結果を読み込めません", "the result cannot be read"}},
    {Msg::kResultMalformed, {"変換結果が正しい MIDI ファイルではありません: %s", "the result is not a well-formed MIDI file: %s"}},
    {Msg::kNotesChanged, {"トラック %d、チャネル %d: 元のファイルでは %u 音、変換結果では %u 音",
      "track %d, channel %d: %u notes in the source, %u in the result"}},
    {Msg::kNotesChangedSeparator, {"、", "; "}},
    {Msg::kMoreNotesChanged, {"、ほか %d 件", "; and %d more"}},
    {Msg::kMusicPlacedAnyway, {"%s: 結果の音楽が変わりますが、--force により置き換えました:",
      "%s: placed all the same (--force), though a player hears the result otherwise:"}},
    {Msg::kMusicRefused, {"%s: 結果の音楽が変わるため、変換しませんでした:", "%s: not converted, a player would hear the result otherwise:"}},
    {Msg::kRules, {"ルール: %s", "rules: %s"}},
    {Msg::kNoRules, {"なし", "none"}},
    {Msg::kTryHelp, {"詳しくは 'velmora --help' を見てください。", "Try 'velmora --help'."}},
    {Msg::kNoSettingsFile, {"%s: 設定ファイルがありません", "%s: no such settings file"}},
    {Msg::kNeedsList, {"%s には一覧が要ります", "%s needs a list"}},
    {Msg::kNeedsFile, {"%s にはファイルが要ります", "%s needs a file"}},
    {Msg::kNeedsTwoFiles, {"--verify-only には元のファイルと結果が要ります", "--verify-only needs a source and a result"}},
    {Msg::kVerifyOnlyAlone, {"--verify-only のほかにファイルは指定できません", "--verify-only takes no further file"}},
    {Msg::kNoFile, {"ファイルが指定されていません", "no file given"}},
    {Msg::kUnknownOption, {"不明なオプション %s", "unknown option %s"}},
    {Msg::kUnknownRule, {"不明なルール %s", "unknown rule %s"}},
    {Msg::kAmbiguousOption, {"オプション %s はあいまいです", "option %s is ambiguous"}},
    {Msg::kNeedsNumber, {"%s には数が要ります", "%s needs a number"}},
    {Msg::kJobsNeedAnswer, {"2 つ以上のワーカーの -j には -y か -n が要ります: ワーカーは質問できません",
      "-j with more than one worker needs -y or -n: the workers cannot ask"}},
    {Msg::kInterruptedWhile, {"%s の変換中に中断しました。ファイルは元のままです", "interrupted while converting %s; it is as it was"}},
    {Msg::kInterruptedAfter, {"%s の後で中断しました", "interrupted after %s"}},
    {Msg::kHelp, {"使い方: velmora [オプション] ファイル|パターン...\n"
      "スタンダードMIDIファイルを、音楽を変えずに小さくします。\n"
      "ファイルはその場で変換され、元のファイルは名前の最後の文字を '_' に\n"
      "変えて残ります (song.mid -> song.mi_)。ファイルのパスには、どの瞬間にも元の\n"
      "ファイルか完全な結果があります。結果を置く前に --verify と同じように元の\n"
      "ファイルと比べ (16 MB まで。それより大きいファイルはノートを数える)、演奏が\n"
      "変わる結果は置きません (終了ステータス 1)。元より大きい結果も置きません\n"
      "(元のまま、終了ステータス 0)。RIFF RMID ファイルは data チャンクの SMF を\n"
      "変換し、ほかのチャンクはそのまま残します。SMF の中の MTrk 以外の種類の\n"
      "チャンクは、その位置のまま残します。\n"
      "\n"
      "オプション:\n"
      "  -e, --enable LIST   これらのルールを有効にし (コンマ区切り)、ほかは無効にする:\n"
      "%s"
      "                      または 'all'、'safe' (delmulti,delnoteoff)、'none'\n"
      "  -o, --output FILE   その場ではなく FILE に書く。複数のファイルでは、\n"
      "                      結果ごとに前のものを置き換える (先に確認する)\n"
      "  -j, --jobs N        N 個のワーカーで変換する (複数のファイル、または一つの\n"
      "                      ファイルのトラック。0 と既定: コアごとに一つ)。報告は\n"
      "                      ファイルの順のまま。-j N (N > 1) では -y か -n が要る\n"
      "  -y, --yes           上書きの確認に「はい」と答える\n"
      "  -n, --no            上書きの確認に「いいえ」と答える\n"
      "      --ini FILE      すべての設定をプログラムの INI ファイルから読む\n"
      "      --scan          トラック (番号、サイズ、名前) と RMID コンテナの\n"
      "                      チャンクを示すだけで変換しない\n"
      "      --json          機械で読める報告を、実行全体で一つの JSON 文書として出す\n"
      "                      (失敗は標準エラーにも出る)\n"
      "      --stats         変換ごとに、各ルールが減らしたバイト数と、ランニング\n"
      "                      ステータス、デルタタイムの統合、余分なデータバイト、\n"
      "                      コントローラー 79、修復の行を示す。合計は差に等しい\n"
      "      --verify        変換ごとに、元のファイルと結果をプレイヤーが鳴らす\n"
      "                      とおりに、全トラックを合わせてチャネルごとに比べる。\n"
      "                      どの音符も、その長さと始まりのコントローラーも、\n"
      "                      鳴っている間の変化も、テンポマップも、エクスクルーシブ\n"
      "                      とメタイベントも。有効なルールが認めない違いがあると\n"
      "                      終了ステータスは 1\n"
      "      --verify-only SOURCE RESULT\n"
      "                      変換せず、RESULT を SOURCE と --verify のように比べる\n"
      "                      (ルールは -e か --ini のもの)\n"
      "      --force         音符が減るか増える結果 (壊れた元ファイル)、演奏が変わる\n"
      "                      結果、元より大きい結果でも、何が変わるかを示して置き換える\n"
      "  -q, --quiet         エラーだけを出す (報告も --stats、--verify の報告も\n"
      "                      出さない)\n"
      "  -h, --help          この説明を出す\n"
      "  -V, --version       バージョンを出す\n"
      "\n"
      "-e が無いとき、ルールは --ini から、それも無ければ安全な組 delmulti と\n"
      "delnoteoff: どの General MIDI プレイヤーでも音符も音もテキストも変わらない。\n"
      "ランニングステータスは常に適用される。\n"
      "終了ステータス: すべて変換 (と確認) できたか、わざと元のままにした (フォルダー、\n"
      "小さくならない結果) なら 0、失敗があれば 1、\n"
      "使い方の誤りは 2、中断されたときは 128 + シグナル番号 (Ctrl-C で 130)。\n"
      "ファイルが変換の途中のまま残ることはありません。\n",
      "Usage: velmora [OPTIONS] FILE|PATTERN...\n"
      "Make Standard MIDI Files smaller without changing the music.\n"
      "Each file is converted in place, its original kept with the last\n"
      "character of its name changed to '_' (song.mid -> song.mi_); the file's\n"
      "path holds the original or the whole result at every moment. Before a\n"
      "result is placed, it is compared with its source as --verify compares\n"
      "them (sources up to 16 MB; the notes are counted of larger ones): one a\n"
      "player would hear otherwise is not placed (exit status 1), nor one larger\n"
      "than its source (left as it was, exit status 0). A RIFF RMID file\n"
      "converts the SMF in its data chunk and keeps its other chunks as they are;\n"
      "chunks of other types than MTrk in an SMF are kept where they stand.\n"
      "\n"
      "Options:\n"
      "  -e, --enable LIST   turn these rules on (comma-separated), all others off:\n"
      "%s"
      "                      or 'all', 'safe' (delmulti,delnoteoff), or 'none'\n"
      "  -o, --output FILE   write the result to FILE instead of in place; of several\n"
      "                      files, each result replaces the one before (asked first)\n"
      "  -j, --jobs N        convert on N workers, the files or one file's tracks\n"
      "                      (0 and the default: one per core); the report keeps\n"
      "                      the files' order; -j N > 1 needs -y or -n\n"
      "  -y, --yes           answer yes when asked to overwrite\n"
      "  -n, --no            answer no when asked to overwrite\n"
      "      --ini FILE      take every setting from an INI file of the program\n"
      "      --scan          list the tracks (index, size, name) and the chunks of\n"
      "                      an RMID container; convert nothing\n"
      "      --json          print a machine-readable report: one JSON document for\n"
      "                      the whole run (failures go to standard error too)\n"
      "      --stats         after each conversion, the bytes each rule saved, and\n"
      "                      running status, merged delta times, stray data bytes,\n"
      "                      controller 79 and repairs; the lines add up\n"
      "      --verify        after each conversion, compare the original and the\n"
      "                      result as a player hears them, all tracks together,\n"
      "                      channel by channel: every note, how long it sounds and\n"
      "                      the controllers it starts with, every change while a\n"
      "                      channel sounds, the tempo map, and the exclusive and\n"
      "                      meta events; a difference no enabled rule allows makes\n"
      "                      the exit status 1\n"
      "      --verify-only SOURCE RESULT\n"
      "                      convert nothing: compare RESULT with SOURCE as --verify\n"
      "                      does, under the rules of -e or --ini\n"
      "      --force         place a result even when it would lose or add notes (a\n"
      "                      damaged source), change the music, or be larger than\n"
      "                      its source, saying what changed\n"
      "  -q, --quiet         print errors only (no report, no --stats or --verify\n"
      "                      report)\n"
      "  -h, --help          show this help\n"
      "  -V, --version       show the version\n"
      "\n"
      "Without -e the rules come from --ini, or else are the safe set, delmulti and\n"
      "delnoteoff: every note, sound and text stays as any General MIDI player\n"
      "plays it. Running status is always applied.\n"
      "Exit status: 0 when every file converted (and verified) or was left as it\n"
      "was on purpose (a folder, a result not smaller), 1 when any failed,\n"
      "2 for a usage error, 128 + the signal number when interrupted (130 for\n"
      "Ctrl-C); no file is left half converted.\n"}},
};

// TextOf uses a Msg directly as an index, so row i must carry the Msg with value i. The loop finds
// a swapped or misplaced row, and the size test finds rows beyond kCount. A missing last row makes
// the loop read past the array, which is itself an error in a constant expression.
constexpr bool InMsgOrder() {
  for (int i = 0; i < static_cast<int>(Msg::kCount); ++i) {
    if (static_cast<int>(kTexts[i].msg) != i) return false;
  }
  return sizeof kTexts / sizeof kTexts[0] == static_cast<std::size_t>(Msg::kCount);
}
// A Msg added without its row, or in another place than its row, stops the build here instead of
// printing a neighbour's text.
static_assert(InMsgOrder(), "one row per text, in the order of Msg");

// Shared by the whole program and not guarded by a lock, so it has to be set before other threads
// fetch texts.
TextColumn language = kEnglishColumn;

// The Windows program's texts are made for a message box and start and end
// with line breaks; on a terminal each is one block.
std::string OneBlock(const std::string& text) {
  // Only line breaks at the two ends go; those between lines stay. "\nOne\nTwo\n\n" becomes
  // "One\nTwo".
  std::size_t begin = text.find_first_not_of('\n');
  // A text that is empty or nothing but line breaks has no first character to keep, and substr
  // would throw when given npos as its start.
  if (begin == std::string::npos) return std::string();
  // This search cannot fail, since the one above found a character that is not a line break.
  std::size_t end = text.find_last_not_of('\n');
  return text.substr(begin, end - begin + 1);
}

// Lines, each on a line of its own and indented.
std::string Indented(const std::string& lines) {
  // The leading line break ends the heading that the callers put in front, so "a\nb" becomes "\n
  // a\n  b". A line break at the end of `lines` would leave a last line of two spaces.
  std::string out = "\n  ";
  for (char c : lines) out += c == '\n' ? std::string("\n  ") : std::string(1, c);
  return out;
}

// The differences in this run's language; why the comparison could not be
// made as the comparison says it.
std::string MusicChangedLines(const Outcome& o) {
  // An empty list does not mean that nothing differs: musicChanged then holds the only explanation
  // there is, and it is passed on untranslated.
  return o.differences.empty() ? o.musicChanged : DifferenceLines(o.differences, language);
}

// What a failed pass names, by its result.
Msg PassMessage(PassResult result) {
  // Zero is tested as a number, apart from the named results in the switch. FailureCode treats the
  // same value as "bad-name", so the text and the code agree.
  if (static_cast<int>(result) == 0) return Msg::kBadName;
  switch (result) {
    case kCannotOpenInput: return Msg::kCannotRead;
    case kCannotCreateOutput: return Msg::kFileError;
    // This takes kNotSmf and any result not named above. A new PassResult needs a case here and a
    // branch in FailureCode, where the last branch is "cannot-write".
    default: return Msg::kNotSmf;
  }
}

}  // namespace

void UseLanguage(TextColumn l) { language = l; }

TextColumn RunLanguage() { return language; }

// Null for a row without a form in this language, as the one-byte rows are in Japanese. `msg` must
// be below kCount, since the index is not checked. The pointer leads into the constant table, so
// it stays valid, and a later UseLanguage does not change what it points to.
const char* TextOf(Msg msg) { return kTexts[static_cast<int>(msg)].text[language]; }

// With a count of 1, English gives the `one` row, while Japanese has null there and gives `any`.
// The test is for exactly 1, so callers pass the size of a change without its sign: -1 would get
// the plural.
const char* CountedText(Msg any, Msg one, long long count) {
  return count == 1 && TextOf(one) ? TextOf(one) : TextOf(any);
}

std::string TextWith(Msg msg, const std::string& value) { return FillIn(TextOf(msg), value); }

// The switch has no default, so a compiler that warns of unhandled enumerators will point here
// when Told gains a value. The texts that may come from the Windows table with line breaks around
// them go through OneBlock; the others are written for the terminal and need no trimming.
std::string FailureText(const Outcome& o) {
  // False asks for the message of an outcome without its completion text; CompletionText passes
  // true for that.
  const OutcomeMessage m = MessageFor(o, false);
  switch (m.told) {
    case Told::kNothing:
    case Told::kConverted: return std::string();
    case Told::kSourceMissing: return OneBlock(TextWith(Msg::kSourceMissing, m.path));
    case Told::kFolder: return TextWith(Msg::kFolder, m.path);
    case Told::kPathTooLong: return TextWith(Msg::kPathTooLong, m.path);
    // The refusal ends in a colon and the differences follow below it, each indented on its own
    // line.
    case Told::kMusicChanged: return TextWith(Msg::kMusicRefused, m.path) + Indented(MusicChangedLines(o));
    case Told::kNotSmaller:
      // The number goes in first, while the text holds nothing but the table's own placeholders.
      // With the path first, a file name containing "%ld" could be taken for the number's place.
      return FillIn(FillNumber(CountedText(Msg::kNotSmaller, Msg::kNotSmallerOneByte, m.bytes), m.bytes).c_str(), m.path);
    // Two rows make one sentence: "a.mid: cannot be read" and "; not converted". They are trimmed
    // after they are joined, so only the outer line breaks go and any at the seam stay.
    case Told::kNotConverted: return OneBlock(TextWith(PassMessage(m.passResult), m.path) + TextOf(Msg::kNotConverted));
    // The same reasons as above with the ending for a later failure. In English the two endings
    // read alike; the Japanese ones come from separate texts.
    case Told::kNotPlaced: return OneBlock(TextWith(PassMessage(m.passResult), m.path) + TextOf(Msg::kNotPlaced));
  }
  return std::string();
}

// Programs read these words from the JSON report, so renaming one breaks its readers even though
// no text on the terminal changes.
const char* FailureCode(const Outcome& o) {
  switch (o.failure) {
    // No failure and yet not converted is how an overwrite answered No arrives here.
    case Failure::kNone: return o.status == Status::kConverted ? "converted" : "skipped";
    case Failure::kSourceMissing: return "no-source";
    case Failure::kFolder: return "folder";
    case Failure::kPathTooLong: return "path-too-long";
    case Failure::kNotSmaller: return "not-smaller";
    case Failure::kNoTempFile: return "no-temporary-file";
    case Failure::kFilterPass:
    case Failure::kCompactPass:
      // Both passes share these codes: what went wrong is told, not in which pass. Whatever is
      // none of the three named results, kCannotCreateOutput among them, becomes "cannot-write".
      return o.passResult == kCannotOpenInput ? "cannot-read"
             : o.passResult == kNotSmf       ? "not-smf"
             : o.passResult == static_cast<PassResult>(0) ? "bad-name"
                                             : "cannot-write";
    case Failure::kNotesLost: return "notes-changed";
    case Failure::kMusicChanged: return "music-changed";
    case Failure::kPlace: return "cannot-place";
  }
  // Reached only with a value outside the enumerators above; the report then still has a code.
  return "failed";
}

// An outcome that was neither converted nor has one of these two failures gives false, including
// one with kNone because the overwrite was answered No.
bool Succeeded(const Outcome& o) {
  return o.status == Status::kConverted || o.failure == Failure::kFolder || o.failure == Failure::kNotSmaller;
}

// The reason alone, without the "; not converted" that FailureText adds, because a scan has
// nothing to convert.
std::string PassErrorText(PassResult result, const std::string& path) {
  return OneBlock(TextWith(PassMessage(result), path));
}

std::string CompletionText(const Outcome& o) {
  const OutcomeMessage m = MessageFor(o, true);
  // The sign of `bytes` tells the direction: above zero the file shrank, below zero it grew. No
  // change at all counts as smaller and reads "0 bytes smaller".
  const bool larger = m.bytes < 0;
  const long long change = larger ? -m.bytes : m.bytes;
  // With -1 from MessageFor, a source of 1000 bytes and a result of 1001, `larger` is true and
  // `change` is 1, so English ends in "1 byte larger". Japanese has no such row and uses the
  // general one.
  const char* format = larger ? CountedText(Msg::kConvertedLarger, Msg::kConvertedOneByteLarger, change)
                              : CountedText(Msg::kConverted, Msg::kConvertedOneByte, change);
  char text[256];
  // The four rows that can be chosen take the same arguments in this order: new size, source size,
  // percent, change. Each is cast to long because the rows say %ld; another width would make
  // snprintf read the arguments wrongly. A text over 255 bytes would be cut, not overrun.
  std::snprintf(text, sizeof text, format, static_cast<long>(o.newSize), static_cast<long>(o.sourceSize),
                static_cast<long>(m.percent), static_cast<long>(change));
  return text;
}

// For a result already in place; FailureText has the wording for one that was refused. Both list
// the differences in the same way.
std::string MusicPlacedText(const Outcome& o) {
  return TextWith(Msg::kMusicPlacedAnyway, o.source) + Indented(MusicChangedLines(o));
}

// What the check of the notes found, in the user's language.
std::string NotesFoundText(const NotesFound& found) {
  // Only kChanged goes on to the list below. The other kinds say all they have in one text, and
  // kSame gives an empty one.
  switch (found.kind) {
    case NotesFound::Kind::kSame: return std::string();
    case NotesFound::Kind::kUnreadable: return TextOf(Msg::kResultUnreadable);
    case NotesFound::Kind::kMalformed: return TextWith(Msg::kResultMalformed, found.fault);
    case NotesFound::Kind::kChanged: break;
  }
  std::string text;
  for (const NotesFound::Change& c : found.changes) {
    char line[160];
    // The row takes two %d and then two %u, so the order of these arguments is fixed for both
    // languages. The track number is cast to int to fit its %d.
    std::snprintf(line, sizeof line, TextOf(Msg::kNotesChanged), static_cast<int>(c.track), c.channel, c.source, c.result);
    // The separator goes before each change but the first, so none is left at the end.
    if (!text.empty()) text += TextOf(Msg::kNotesChangedSeparator);
    text += line;
  }
  // `changes` may hold just a part of what was found, with `more` counting the rest. One listed
  // change and a `more` of 4 give "track 1, channel 2: 10 notes in the source, 9 in the result;
  // and 4 more".
  if (found.more) {
    char more[64];
    std::snprintf(more, sizeof more, TextOf(Msg::kMoreNotesChanged), found.more);
    text += more;
  }
  return text;
}

// The same findings serve both endings, and the status tells which applies: converted means the
// result was placed despite them. Both rows begin with their own colon, so the path is put
// directly in front.
std::string NotesLostText(const Outcome& o) {
  return o.source + TextOf(o.status == Status::kConverted ? Msg::kPlacedAnyway : Msg::kRefused) +
         NotesFoundText(o.notesLost);
}

}  // namespace velmora
