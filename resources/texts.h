// Every user-visible text of the program, written once. Source files are
// UTF-8 and so are these texts in both builds; the Windows program hands
// them to the system as UTF-16, and the resource compiler reads them for
// the string table.
#ifndef VELMORA_RESOURCES_TEXTS_H
#define VELMORA_RESOURCES_TEXTS_H

// Pass failure templates, indexed by the pass result; "%s" is the file.
#define TEXT_ERR_BAD_NAME "\nファイル名 %s が正しくありません。\n"
#define TEXT_ERR_CANNOT_READ "\nMIDファイル %s が読めません。\n"
#define TEXT_ERR_NOT_SMF "\nMIDファイル %s が正しくありません。\n"
#define TEXT_ERR_FILE "\nファイルエラー %s 。\n"
#define TEXT_PASS2_FAILED "変換に失敗しました。"
// After a failed placement whose original could not be moved back.
#define TEXT_ORIGINAL_KEPT_AS "\n元のファイルは %s にあります。"

// The string table.
#define TEXT_STR_FILTER "MIDIファイル(*.MID)|*.MID|"                      /* 2 */
#define TEXT_STR_SOURCE_MISSING "ＭＩＤファイルが見つかりません"             /* 6 */
#define TEXT_STR_CAPTION "Velmora Pro"                                     /* 7 */
#define TEXT_STR_TITLE "Velmora Pro v1.10"                                 /* 8 */
#define TEXT_STR_PASS1_FAILED "変換に失敗しました"                           /* 9 */
#define TEXT_STR_OVERWRITE "ファイル %s は存在します。上書きしますか？"         /* 10 */
#define TEXT_STR_DONE \
  "変換が正常に終了しました。\n %ld/%ldBytes=%ld％、%ldBytesコンパクトになりました。" /* 11 */
#define TEXT_STR_NO_PLAYER "プレイヤーが見つかりません。設定を確認してください。" /* 12 */

#define TEXT_STR_FILTER_EXE "実行ファイル(*.EXE)|*.EXE|"                    /* 4 */
#define TEXT_STR_FILTER_SMF "SMFファイル(*.MID)|*.MID|"                     /* 5 */
#define TEXT_STR_ENGINE_PAGE "エンジン"                                      /* 14 */
#define TEXT_STR_OPTIONS "オプション"                                        /* 15 */
#define TEXT_STR_FILE_PAGE "ファイル"                                        /* 16 */

// Menus of the Windows program. The key names after the tab are labels only.
#define TEXT_MENU_FILE "ファイル(&F)"
#define TEXT_MENU_OPEN "開く(&O)..."
#define TEXT_MENU_SAVE "上書き保存(&S)\tF5"
#define TEXT_MENU_SAVE_AS "名前を付けて保存(&A)..."
#define TEXT_MENU_OPTIONS "オプション(&E)..."
#define TEXT_MENU_EXIT "終了(&Q)\tAlt+F4"
#define TEXT_MENU_HELP "ヘルプ(&H)"
#define TEXT_MENU_CONTENTS "目次(&C)\tF1"
#define TEXT_MENU_UPDATE "製品の更新(&U)"
#define TEXT_MENU_HOME "作者のホームページ(&H)"
#define TEXT_MENU_ABOUT "バージョン情報(&A)..."
#define TEXT_POPUP_TITLE " "
#define TEXT_POPUP_SAVE "上書き保存(&S)"
#define TEXT_POPUP_EXIT "終了(&Q)"
#define TEXT_POPUP_TRACK "トラックの設定(&T)..."

// Dialogs.
#define TEXT_DIALOG_FONT "ＭＳ Ｐゴシック"
#define TEXT_OK "OK"
#define TEXT_CANCEL "キャンセル"
#define TEXT_ABOUT_CAPTION "バージョン情報"
#define TEXT_ABOUT_PRODUCT "Velmora  Pro V1.10"
#define TEXT_ABOUT_COPYRIGHT "Copyright (C) 2026 Velmora Pro"
#define TEXT_ABOUT_CONTACT "velmora@example.jp"
#define TEXT_PANEL_CONVERT "変換"
#define TEXT_PANEL_QUIT "終了"
#define TEXT_PANEL_FILE_GROUP "MIDIファイル"
#define TEXT_PANEL_BROWSE "..."
#define TEXT_PANEL_OPTIONS "オプション"
#define TEXT_PANEL_TITLE_LABEL "タイトル :"
#define TEXT_PANEL_PLAY "＞"
#define TEXT_PANEL_STOP "■"
#define TEXT_PANEL_PAUSE "| |"
#define TEXT_ENGINE_GROUP "変換エンジン詳細設定"
#define TEXT_RULE_DELCP "チャネルプレッシャーを削除する(&A)"
#define TEXT_RULE_MAC "MACバイナリを削除する(&M)"
#define TEXT_RULE_DELKP "キープレッシャーを削除する(&K)"
#define TEXT_RULE_P "CC#64をノートイベントに変換する(&C)"
#define TEXT_RULE_DELMULTI "同値の連続を削除する(&S)"
#define TEXT_RULE_INNOTEOFF "ノートオフ中の無駄なイベントを削除する(&N)"
#define TEXT_RULE_RSFLG "ランニングステータスを適用する(&R)"
#define TEXT_RULE_DELTEXT "テキストメタイベントを削除する(&T)"
#define TEXT_RULE_USEUEX "Universal SysExを利用する(&U)"
#define TEXT_RULE_DELNOTEOFF "ノートオフをノートオンベロシティ 0に変換する(&V)"
#define TEXT_TRACK_RULE_DELNOTEOFF "ノートオフをノートオンベロシティ0に変換する(&V)"
#define TEXT_FILE_OUTPUT_GROUP "出力ファイル"
#define TEXT_FILE_FIXED_OUTPUT "出力ファイルを固定する(&N)"
#define TEXT_FILE_OUTPUT_LABEL "出力ファイル"
#define TEXT_FILE_BROWSE "参照..."
#define TEXT_FILE_PLAY_GROUP "演奏設定"
#define TEXT_FILE_PLAY_AFTER "変換終了後、演奏を開始する(&P)"
#define TEXT_FILE_PLAYER_LABEL "プレイヤー設定"
#define TEXT_FILE_COMP "完了のメッセージボックスを表示する(&C)"
#define TEXT_TRACK_CAPTION "トラック"
#define TEXT_TRACK_GROUP "トラックごとの設定"

#ifndef RC_INVOKED
// Texts the Windows program formats at run time.
#define TEXT_TRACK_CAPTION_FORMAT "トラック %3d の設定"
#define TEXT_COLUMN_NAME "トラック名"
#define TEXT_COLUMN_SIZE "ｻｲｽﾞ"
#define TEXT_COLUMN_SIZE_AFTER "ｻｲｽﾞ(後)"
#define TEXT_COLUMN_RATIO "縮小率"
#define TEXT_ROW_LABEL_FORMAT "トラック %3d ：%s"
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
