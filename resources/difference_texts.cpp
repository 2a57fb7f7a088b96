/*
 * Words each difference as one line, in Japanese here or through VerifyDifferenceLine for any
 * other language. A Japanese line opens with the tick, and with the channel and key where the
 * difference has them; the text after the colon is chosen by its kind. Kinds about a value build
 * that text from the parameter's name and the values on the source and result sides. No state is
 * kept between calls.
 */
#include "resources/difference_texts.h"

#include <cstdio>

namespace velmora {

namespace {

using Kind = VerifyDifferenceKind;

std::string Number(long long n) { return std::to_string(n); }

std::string ParamText(const VerifyParam& p) {
  switch (p.kind) {
    case VerifyParam::kController: return "コントローラー " + Number(p.number);
    case VerifyParam::kPitchBend: return "ピッチベンド";
    case VerifyParam::kProgram: return "プログラム";
    case VerifyParam::kChannelPressure: return "チャネルプレッシャー";
    case VerifyParam::kKeyPressure: return "キー " + Number(p.number) + " のキープレッシャー";
    // The number packs two 7-bit halves, the high one first: 130 is 1 * 128 + 2 and reads "RPN
    // 1/2".
    case VerifyParam::kRpn: return "RPN " + Number(p.number >> 7) + "/" + Number(p.number & 0x7F);
    case VerifyParam::kNrpn: return "NRPN " + Number(p.number >> 7) + "/" + Number(p.number & 0x7F);
    case VerifyParam::kTempo: return "テンポ";
  }
  return std::string();
}

std::string ValueText(const VerifyParam& p, int value) {
  // Must come before the split below, which would take a negative value apart as if it were two
  // bytes.
  if (value < 0) return "未設定";
  if (p.kind != VerifyParam::kRpn && p.kind != VerifyParam::kNrpn) return Number(value);
  // An RPN or NRPN value holds two bytes. 0xFF is beyond any 7-bit data value and prints as "-",
  // so 0x40FF reads "64/-".
  auto part = [](int v) { return v == 0xFF ? std::string("-") : Number(v); };
  return part(value >> 8) + "/" + part(value & 0xFF);
}

std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    // Room for a space, two hex digits and the closing zero. The unsigned loop variable keeps
    // bytes from 0x80 up at two digits.
    char two[4];
    std::snprintf(two, sizeof two, "%s%02X", out.empty() ? "" : " ", b);
    out += two;
  }
  return out;
}

// A change of a value: the channel sounds while it comes (tempo has none).
std::string ChangeText(const VerifyDifference& d) {
  const std::string what = ParamText(d.param);
  const std::string when = d.param.kind == VerifyParam::kTempo ? "" : "（チャネルが鳴っている間）";
  // A missing change has only a source value to quote and an added one only a result value; the
  // remaining kind quotes both.
  if (d.kind == Kind::kChangeMissing) return what + " の " + ValueText(d.param, d.sourceValue) + " への変化が結果にありません" + when;
  if (d.kind == Kind::kChangeAdded) return what + " が " + ValueText(d.param, d.resultValue) + " に変わりますが、元のファイルでは変わりません" + when;
  return what + " が " + ValueText(d.param, d.resultValue) + " に変わります（元は " + ValueText(d.param, d.sourceValue) + "）" + when;
}

std::string StateText(const VerifyDifference& d) {
  // Equal values give nothing to contrast, so the general sentence names no parameter.
  if (d.sourceValue == d.resultValue) return "ノートオンでのコントローラーの状態が違います";
  std::string text = "ノートオンで " + ParamText(d.param) + " が " + ValueText(d.param, d.resultValue) + " です（元は " +
                     ValueText(d.param, d.sourceValue) + "）";
  // One parameter is spelled out and the others are only counted; a count of 0 adds nothing.
  return d.more ? text + "（ほかに " + Number(d.more) + " 個）" : text;
}

// What differs, in Japanese.
std::string JapaneseText(const VerifyDifference& d) {
  const std::string track = "トラック " + Number(d.track);
  switch (d.kind) {
    case Kind::kNoteLost: return "ノートオン（ベロシティ " + Number(d.velocity) + "）が結果にありません";
    case Kind::kNoteAdded: return "ノートオン（ベロシティ " + Number(d.velocity) + "）が元のファイルにありません";
    case Kind::kNoteMoved:
      return "ノートオン（ベロシティ " + Number(d.velocity) + "）がティック " + Number(d.resultTick) + " にベロシティ " +
             Number(d.otherVelocity) + " で鳴ります";
    case Kind::kSpan:
      return "ティック " + Number(d.resultTick) + " まで鳴ります（元はティック " + Number(d.sourceTick) + " まで）";
    case Kind::kStateAtNoteOn: return StateText(d);
    case Kind::kChangeMissing:
    case Kind::kChangeAdded:
    case Kind::kChangeValue: return ChangeText(d);
    case Kind::kEventMissing: return "イベント " + Hex(d.event) + " が結果にありません";
    case Kind::kEventAdded: return "イベント " + Hex(d.event) + " が元のファイルにありません";
    case Kind::kHeaderFormat:
      return "ヘッダーのフォーマットが " + Number(d.resultValue) + " です（元は " + Number(d.sourceValue) + "）";
    case Kind::kHeaderDivision:
      return "ヘッダーの分解能が " + Number(d.resultValue) + " です（元は " + Number(d.sourceValue) + "）";
    case Kind::kTrackMissing: return track + " が結果にありません";
    case Kind::kTrackAdded: return track + " が元のファイルにありません";
    case Kind::kTrackWithoutEnd: return "結果の" + track + " にトラックの終わりがありません";
    case Kind::kTrackEnd:
      return track + " がティック " + Number(d.resultTick) + " で終わります（元はティック " + Number(d.sourceTick) + "）";
  }
  // A kind without a case above falls through to the text carried in the difference itself.
  return d.text;
}

}  // namespace

std::string DifferenceLine(const VerifyDifference& d, TextColumn language) {
  // English is the comparison's own wording, which --verify shows.
  if (language != kJapaneseColumn) return VerifyDifferenceLine(d);
  std::string at = "ティック " + Number(static_cast<long long>(d.tick));
  // Channel 0 means none, whereas key 0 is a real MIDI note, so a missing key is negative instead.
  if (d.channel) at += "、チャネル " + Number(d.channel);
  if (d.key >= 0) at += "、キー " + Number(d.key);
  return at + ": " + JapaneseText(d);
}

std::string DifferenceLines(const std::vector<VerifyDifference>& differences, TextColumn language) {
  std::string lines;
  // The break goes before every line but the first, so the result has no trailing newline and an
  // empty list gives an empty string.
  for (const VerifyDifference& d : differences) lines += (lines.empty() ? "" : "\n") + DifferenceLine(d, language);
  return lines;
}

}  // namespace velmora
