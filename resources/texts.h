// Every user-visible text of the program, written once. Source files are
// UTF-8: the native build prints these as they are, the Windows build
// compiles them to code page 932 (-fexec-charset=CP932), and the resource
// compiler reads them for the string table.
#ifndef VELMORA_RESOURCES_TEXTS_H
#define VELMORA_RESOURCES_TEXTS_H

// Pass failure templates, indexed by the pass result; "%s" is the file.
#define TEXT_ERR_BAD_NAME "\nファイル名 %s が正しくありません。\n"
#define TEXT_ERR_CANNOT_READ "\nMIDファイル %s が読めません。\n"
#define TEXT_ERR_NOT_SMF "\nMIDファイル %s が正しくありません。\n"
#define TEXT_ERR_FILE "\nファイルエラー %s 。\n"
#define TEXT_PASS2_FAILED "変換に失敗しました。"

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

#endif
