// Every user-visible text of the program, written once, each language in a
// column of its own: TEXTS(Japanese, English). Whoever includes this file
// says what TEXTS makes of a pair: velmora.rc picks one column for each
// LANGUAGE block of its resources, C++ keeps both and picks at run time
// (LocalText below). A third language is a third column here, a third
// LANGUAGE block in velmora.rc and a third entry in ui/ui_language.cpp.
//
// Source files are UTF-8 and so are these texts in both builds; the Windows
// program hands them to the system as UTF-16, and the resource compiler
// reads them for the string table. The Japanese column is, byte for byte,
// what the program has always shown on a Japanese system.
#ifndef VELMORA_RESOURCES_TEXTS_H
#define VELMORA_RESOURCES_TEXTS_H

#ifndef RC_INVOKED
namespace velmora {

// The columns of TEXTS, in their order.
enum TextColumn { kJapaneseColumn, kEnglishColumn, kTextColumns };

struct LocalText {
  const char* column[kTextColumns];
  constexpr const char* operator[](TextColumn which) const { return column[which]; }
};

}  // namespace velmora

#define TEXTS(ja, en) (::velmora::LocalText{{ja, en}})
#endif

// Pass failure templates, indexed by the pass result; "%s" is the file.
#define TEXT_ERR_BAD_NAME TEXTS("\nファイル名 %s が正しくありません。\n", "\nThe file name %s is not valid.\n")
#define TEXT_ERR_CANNOT_READ TEXTS("\nMIDファイル %s が読めません。\n", "\nThe MIDI file %s cannot be read.\n")
#define TEXT_ERR_NOT_SMF TEXTS("\nMIDファイル %s が正しくありません。\n", "\nThe MIDI file %s is not valid.\n")
#define TEXT_ERR_FILE TEXTS("\nファイルエラー %s 。\n", "\nFile error: %s.\n")
#define TEXT_PASS2_FAILED TEXTS("変換に失敗しました。", "The conversion failed.")
// A target path longer than its field; "%s" is the path.
#define TEXT_ERR_PATH_TOO_LONG \
  TEXTS("\nパス %s は長すぎます（259 文字まで）。\n", "\nThe path %s is too long (259 characters at most).\n")
// A result a player would hear otherwise; "%s" is the file, the first
// differences follow, then the failure's line.
#define TEXT_MUSIC_CHANGED                                                              \
  TEXTS("\nMIDファイル %s は元のままにしました。変換結果では音楽が変わります:\n", \
        "\nThe MIDI file %s was left as it was: the result changes the music:\n")
// What the job leaves as it is, and why; "%s" is the file.
#define TEXT_SKIPPED_FOLDER TEXTS("\n%s はフォルダーです。変換しませんでした。", "\n%s is a folder; it was not converted.")
#define TEXT_SKIPPED_NOT_SMALLER                                                    \
  TEXTS("\nMIDファイル %s は元のままにしました。\n変換結果は %ldBytes大きくなります。", \
        "\nThe MIDI file %s was left as it was:\nthe result would be %ld bytes larger.")

// The string table.
#define TEXT_STR_FILTER TEXTS("MIDIファイル(*.MID)|*.MID|", "MIDI files (*.MID)|*.MID|") /* 2 */
#define TEXT_STR_SOURCE_MISSING TEXTS("ＭＩＤファイルが見つかりません", "The MIDI file cannot be found") /* 6 */
#define TEXT_STR_CAPTION TEXTS("Velmora Pro", "Velmora Pro")                         /* 7 */
#define TEXT_STR_TITLE TEXTS("Velmora Pro v1.10", "Velmora Pro v1.10")               /* 8 */
#define TEXT_STR_PASS1_FAILED TEXTS("変換に失敗しました", "The conversion failed.")   /* 9 */
#define TEXT_STR_OVERWRITE \
  TEXTS("ファイル %s は存在します。上書きしますか？", "The file %s exists. Overwrite it?") /* 10 */
#define TEXT_STR_DONE                                                                  \
  TEXTS("変換が正常に終了しました。\n %ld/%ldBytes=%ld％、%ldBytesコンパクトになりました。", \
        "The conversion is complete.\n %ld/%ld bytes = %ld%%, %ld bytes smaller.") /* 11 */
#define TEXT_STR_NO_PLAYER \
  TEXTS("プレイヤーが見つかりません。設定を確認してください。", "The player cannot be found. Check the settings.") /* 12 */

#define TEXT_STR_FILTER_EXE TEXTS("実行ファイル(*.EXE)|*.EXE|", "Programs (*.EXE)|*.EXE|") /* 4 */
#define TEXT_STR_FILTER_SMF TEXTS("SMFファイル(*.MID)|*.MID|", "SMF files (*.MID)|*.MID|") /* 5 */
#define TEXT_STR_ENGINE_PAGE TEXTS("エンジン", "Engine")                                /* 14 */
#define TEXT_STR_OPTIONS TEXTS("オプション", "Options")                                 /* 15 */
#define TEXT_STR_FILE_PAGE TEXTS("ファイル", "Files")                                   /* 16 */

// Menus of the Windows program. The key names after the tab are labels only.
#define TEXT_MENU_FILE TEXTS("ファイル(&F)", "&File")
#define TEXT_MENU_OPEN TEXTS("開く(&O)...", "&Open...")
#define TEXT_MENU_SAVE TEXTS("上書き保存(&S)\tF5", "&Save\tF5")
#define TEXT_MENU_SAVE_AS TEXTS("名前を付けて保存(&A)...", "Save &As...")
#define TEXT_MENU_OPTIONS TEXTS("オプション(&E)...", "Opt&ions...")
#define TEXT_MENU_EXIT TEXTS("終了(&Q)\tAlt+F4", "&Quit\tAlt+F4")
#define TEXT_MENU_HELP TEXTS("ヘルプ(&H)", "&Help")
#define TEXT_MENU_CONTENTS TEXTS("目次(&C)\tF1", "&Contents\tF1")
#define TEXT_MENU_UPDATE TEXTS("製品の更新(&U)", "Product &updates")
#define TEXT_MENU_HOME TEXTS("作者のホームページ(&H)", "The author's &home page")
#define TEXT_MENU_ABOUT TEXTS("バージョン情報(&A)...", "&About Velmora Pro...")
#define TEXT_POPUP_TITLE TEXTS(" ", " ")
#define TEXT_POPUP_SAVE TEXTS("上書き保存(&S)", "&Save")
#define TEXT_POPUP_EXIT TEXTS("終了(&Q)", "&Quit")
#define TEXT_POPUP_TRACK TEXTS("トラックの設定(&T)...", "&Track settings...")

// Dialogs. Their font and its size: the options sheet lays its pages out
// in the units of its own font, the system's dialog font of that language,
// so every dialog takes that font.
#define TEXT_DIALOG_FONT TEXTS("ＭＳ Ｐゴシック", "MS Shell Dlg")
#define TEXT_DIALOG_POINTS TEXTS(9, 8)
#define TEXT_OK TEXTS("OK", "OK")
#define TEXT_CANCEL TEXTS("キャンセル", "Cancel")
#define TEXT_ABOUT_CAPTION TEXTS("バージョン情報", "About Velmora Pro")
#define TEXT_ABOUT_PRODUCT TEXTS("Velmora  Pro V1.10", "Velmora  Pro V1.10")
#define TEXT_ABOUT_COPYRIGHT TEXTS("Copyright (C) 2026 Velmora Pro", "Copyright (C) 2026 Velmora Pro")
#define TEXT_ABOUT_CONTACT TEXTS("velmora@example.jp", "velmora@example.jp")
#define TEXT_PANEL_CONVERT TEXTS("変換", "Convert")
#define TEXT_PANEL_QUIT TEXTS("終了", "Quit")
#define TEXT_PANEL_FILE_GROUP TEXTS("MIDIファイル", "MIDI file")
#define TEXT_PANEL_BROWSE TEXTS("...", "...")
#define TEXT_PANEL_OPTIONS TEXTS("オプション", "Options")
#define TEXT_PANEL_TITLE_LABEL TEXTS("タイトル :", "Title :")
#define TEXT_PANEL_PLAY TEXTS("＞", "＞")
#define TEXT_PANEL_STOP TEXTS("■", "■")
#define TEXT_PANEL_PAUSE TEXTS("| |", "| |")
#define TEXT_ENGINE_GROUP TEXTS("変換エンジン詳細設定", "Rules of the conversion engine")
#define TEXT_RULE_DELCP TEXTS("チャネルプレッシャーを削除する(&A)", "Drop ch&annel pressure")
#define TEXT_RULE_MAC TEXTS("MACバイナリを削除する(&M)", "Drop the &MacBinary header")
#define TEXT_RULE_DELKP TEXTS("キープレッシャーを削除する(&K)", "Drop &key pressure")
#define TEXT_RULE_P TEXTS("CC#64をノートイベントに変換する(&C)", "&CC#64 into note events")
#define TEXT_RULE_DELMULTI TEXTS("同値の連続を削除する(&S)", "Drop repeated value&s")
#define TEXT_RULE_INNOTEOFF TEXTS("ノートオフ中の無駄なイベントを削除する(&N)", "Drop idle eve&nts in silence")
#define TEXT_RULE_RSFLG TEXTS("ランニングステータスを適用する(&R)", "Use &running status")
#define TEXT_RULE_DELTEXT TEXTS("テキストメタイベントを削除する(&T)", "Drop &text meta events")
#define TEXT_RULE_USEUEX TEXTS("Universal SysExを利用する(&U)", "Use &Universal SysEx")
#define TEXT_RULE_DELNOTEOFF TEXTS("ノートオフをノートオンベロシティ 0に変換する(&V)", "Note-off as note-on &velocity 0")
#define TEXT_TRACK_RULE_DELNOTEOFF \
  TEXTS("ノートオフをノートオンベロシティ0に変換する(&V)", "Note-off as note-on &velocity 0")
#define TEXT_FILE_OUTPUT_GROUP TEXTS("出力ファイル", "Output file")
#define TEXT_FILE_FIXED_OUTPUT TEXTS("出力ファイルを固定する(&N)", "Fi&xed output file")
#define TEXT_FILE_OUTPUT_LABEL TEXTS("出力ファイル", "Output")
#define TEXT_FILE_BROWSE TEXTS("参照...", "Find...")
#define TEXT_FILE_PLAY_GROUP TEXTS("演奏設定", "Playing")
#define TEXT_FILE_PLAY_AFTER TEXTS("変換終了後、演奏を開始する(&P)", "&Play after converting")
#define TEXT_FILE_PLAYER_LABEL TEXTS("プレイヤー設定", "Player")
#define TEXT_FILE_COMP TEXTS("完了のメッセージボックスを表示する(&C)", "Show the &completion message")
#define TEXT_TRACK_CAPTION TEXTS("トラック", "Track")
#define TEXT_TRACK_GROUP TEXTS("トラックごとの設定", "Rules of this track")

// The version resource.
#define TEXT_FILE_DESCRIPTION TEXTS("スタンダードMIDIファイル圧縮ツール", "Makes Standard MIDI Files smaller")

#ifndef RC_INVOKED
// Texts the Windows program formats at run time.
#define TEXT_TRACK_CAPTION_FORMAT TEXTS("トラック %3d の設定", "Settings of track %3d")
#define TEXT_COLUMN_NAME TEXTS("トラック名", "Track name")
#define TEXT_COLUMN_SIZE TEXTS("ｻｲｽﾞ", "Size")
#define TEXT_COLUMN_SIZE_AFTER TEXTS("ｻｲｽﾞ(後)", "Size after")
#define TEXT_COLUMN_RATIO TEXTS("縮小率", "Ratio")
#define TEXT_ROW_LABEL_FORMAT TEXTS("トラック %3d ：%s", "Track %3d: %s")
#define TEXT_ROW_SIZE_FORMAT "%8d"
#define TEXT_ROW_RATIO_FORMAT "%3d%%"

// Names and commands the Windows program hands to the system.
#define TEXT_HELP_FILE "davezid.hlp"
#define TEXT_SHELL_OPEN "open"
#define TEXT_MIDI_EXTENSION ".mid"
#define TEXT_UPDATE_PAGE "sp.cgi?pid=velmp&ver=110"
// The file is named as a quoted element with the device type after it:
// MCI strips the quotes only there, not behind "sequencer!".
#define TEXT_MCI_OPEN_FORMAT "open \"%s\" type sequencer alias midi"
#define TEXT_MCI_PLAY "play midi"
#define TEXT_MCI_STOP "stop midi"
#define TEXT_MCI_CLOSE "close midi"
#endif

#endif
