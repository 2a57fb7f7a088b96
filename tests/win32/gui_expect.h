// What the user must see, written down independently of the program's own
// text header: menus, dialog templates (dialog units) and message texts.
// UTF-8 here; the driver is compiled with -fexec-charset=CP932, so at run
// time these are the code page 932 bytes the program shows.
#ifndef VELMORA_TESTS_WIN32_GUI_EXPECT_H
#define VELMORA_TESTS_WIN32_GUI_EXPECT_H

#include <vector>

#include "resources/resource.h"
#include "tests/win32/gui_windows.h"

namespace velmora::gui {

// A two-level menu flattened into a list: a line of depth 0 opens a popup, and the lines of depth
// 1 after it are its items until the next 0.
struct MenuLine {
  int depth;        // 0: a popup of the bar, 1: an item of that popup
  int id;           // 0 for popups and separators
  const char* text; // nullptr: separator
};

// The order of the lines is part of the expectation, and separators take a line of their own, so
// an item added to the menu needs its line at the same place.
inline const std::vector<MenuLine> kMainMenu = {
    {0, 0, "ファイル(&F)"},
    {1, IDM_OPEN, "開く(&O)..."},
    {1, IDM_SAVE, "上書き保存(&S)\tF5"},
    {1, IDM_SAVE_AS, "名前を付けて保存(&A)..."},
    {1, 0, nullptr},
    {1, IDM_OPTIONS, "オプション(&E)..."},
    {1, 0, nullptr},
    {1, IDM_EXIT, "終了(&Q)\tAlt+F4"},
    {0, 0, "ヘルプ(&H)"},
    {1, IDM_HELP_CONTENTS, "目次(&C)\tF1"},
    {1, 0, nullptr},
    {1, IDM_UPDATE_PAGE, "製品の更新(&U)"},
    {1, IDM_HOME_PAGE, "作者のホームページ(&H)"},
    {1, 0, nullptr},
    {1, IDM_ABOUT, "バージョン情報(&A)..."},
};

// The single popup is titled with one space, not an empty text. Its save and quit items carry no
// key names after a tab, unlike the same commands in kMainMenu.
inline const std::vector<MenuLine> kPanelMenu = {
    {0, 0, " "},
    {1, IDM_OPEN, "開く(&O)..."},
    {1, 0, nullptr},
    {1, IDM_SAVE, "上書き保存(&S)"},
    {1, IDM_SAVE_AS, "名前を付けて保存(&A)..."},
    {1, 0, nullptr},
    {1, IDM_OPTIONS, "オプション(&E)..."},
    {1, IDM_EXIT, "終了(&Q)"},
};

inline const std::vector<MenuLine> kTrackMenu = {
    {0, 0, " "},
    {1, IDM_TRACK_SETTINGS, "トラックの設定(&T)..."},
};

struct StringLine {
  int id;
  const char* text;
};

// Texts as stored, with their placeholders unfilled and "|" between the parts of a file filter.
// The overwrite and completion texts appear again below as kOverwriteFormat and kDoneFormat, so a
// change to one has to be made in both places.
inline const std::vector<StringLine> kStrings = {
    {IDS_FILTER_MIDI, "MIDIファイル(*.MID)|*.MID|"},
    {IDS_FILTER_EXE, "実行ファイル(*.EXE)|*.EXE|"},
    {IDS_FILTER_SMF, "SMFファイル(*.MID)|*.MID|"},
    {IDS_SOURCE_MISSING, "ＭＩＤファイルが見つかりません"},
    {IDS_CAPTION, "Velmora Pro"},
    {IDS_TITLE, "Velmora Pro v1.10"},
    {IDS_PASS1_FAILED, "変換に失敗しました"},
    {IDS_OVERWRITE, "ファイル %s は存在します。上書きしますか？"},
    {IDS_DONE, "変換が正常に終了しました。\n %ld/%ldBytes=%ld％、%ldBytesコンパクトになりました。"},
    {IDS_NO_PLAYER, "プレイヤーが見つかりません。設定を確認してください。"},
    {IDS_ENGINE_PAGE, "エンジン"},
    {IDS_OPTIONS_CAPTION, "オプション"},
    {IDS_FILE_PAGE, "ファイル"},
};

constexpr char kCaption[] = "Velmora Pro";
// Takes four long values. The full-width ％ is an ordinary character to the formatter and is not
// doubled, unlike the ASCII sign in kRowRatioFormat.
constexpr char kDoneFormat[] =
    "変換が正常に終了しました。\n %ld/%ldBytes=%ld％、%ldBytesコンパクトになりました。";
constexpr char kOverwriteFormat[] = "ファイル %s は存在します。上書きしますか？";
constexpr char kNotSmfFormat[] = "\nMIDファイル %s が正しくありません。\n変換に失敗しました";
// The number is padded to three places, so track 1 has two extra spaces before its digit; the
// colon is the full-width one.
constexpr char kRowLabelFormat[] = "トラック %3d ：%s";
// Sizes are padded on the left to eight places: 352 becomes five spaces and the three digits.
constexpr char kRowSizeFormat[] = "%8d";
// "%%" prints one percent sign, so 71 gives a space, then "71%".
constexpr char kRowRatioFormat[] = "%3d%%";
constexpr char kTrackCaptionFormat[] = "トラック %3d の設定";
constexpr char kOptionsCaption[] = "オプション";
constexpr char kAboutCaption[] = "バージョン情報";

struct ColumnLine {
  const char* title;
  int format;  // LVCFMT_LEFT 0, LVCFMT_RIGHT 1
  int width;
};

// A line's position is its column number. The two size titles use half-width katakana, which a
// text comparison tells apart from the full-width form.
inline const std::vector<ColumnLine> kColumns = {
    {"トラック名", 0, 260},
    {"ｻｲｽﾞ", 1, 64},
    {"ｻｲｽﾞ(後)", 1, 64},
    {"縮小率", 1, 48},
};

// The items below stay inside this size: the track list ends at 4 + 265 = 269 across, the quit
// button at 218 + 14 = 232 down.
constexpr int kPanelWidth = 274;  // IDD_PANEL, dialog units
constexpr int kPanelHeight = 237;

// Each line gives id, window class, text, then x, y, width and height. The frame and the title
// label both have id 0, so an id alone does not identify them; nullptr takes the place of a text
// for the edit, progress and list controls.
inline const std::vector<TemplateItem> kPanelTemplate = {
    {IDC_CONVERT, "Button", "変換", 218, 21, 50, 14},
    {IDC_QUIT, "Button", "終了", 218, 218, 50, 14},
    {IDC_PROGRESS, "msctls_progress32", nullptr, 6, 217, 206, 13},
    {0, "Button", "MIDIファイル", 4, 1, 207, 35},
    {IDC_FILE_FIELD, "Edit", nullptr, 7, 14, 177, 14},
    {IDC_BROWSE, "Button", "...", 188, 13, 16, 14},
    {IDC_OPTIONS, "Button", "オプション", 218, 40, 50, 14},
    {IDC_TRACK_LIST, "SysListView32", nullptr, 4, 59, 265, 149},
    {0, "Static", "タイトル :", 5, 44, 26, 8},
    {IDC_TITLE_FIELD, "Edit", nullptr, 33, 42, 178, 12},
    {IDC_PLAY, "Button", "＞", 219, 5, 13, 11},
    {IDC_STOP, "Button", "■", 237, 5, 13, 11},
    {IDC_PAUSE, "Button", "| |", 254, 5, 13, 11},
};

constexpr int kTrackDialogWidth = 286;
constexpr int kTrackDialogHeight = 97;

// Frame, push buttons and check boxes share the class "Button", so the class does not tell them
// apart. The check boxes stand in two columns, the left ending at 11 + 115 = 126 before the right
// begins at 130, and their shortcut letters A, K, C, S, N and V must stay distinct.
inline const std::vector<TemplateItem> kTrackTemplate = {
    {IDOK, "Button", "OK", 150, 78, 50, 14},
    {IDCANCEL, "Button", "キャンセル", 231, 78, 50, 14},
    {0, "Button", "トラックごとの設定", 7, 5, 274, 65},
    {IDC_TRACK_DELCP, "Button", "チャネルプレッシャーを削除する(&A)", 11, 21, 114, 10},
    {IDC_TRACK_DELKP, "Button", "キープレッシャーを削除する(&K)", 11, 36, 109, 10},
    {IDC_TRACK_P, "Button", "CC#64をノートイベントに変換する(&C)", 11, 51, 115, 10},
    {IDC_TRACK_DELMULTI, "Button", "同値の連続を削除する(&S)", 130, 21, 110, 10},
    {IDC_TRACK_INNOTEOFF, "Button", "ノートオフ中の無駄なイベントを削除する(&N)", 130, 35, 137, 10},
    {IDC_TRACK_DELNOTEOFF, "Button", "ノートオフをノートオンベロシティ0に変換する(&V)", 130, 50, 149, 10},
};

constexpr int kAboutWidth = 175;
constexpr int kAboutHeight = 83;

// The version text has two spaces before "Pro" and a capital V, so it differs from IDS_TITLE and
// cannot be replaced by it.
inline const std::vector<TemplateItem> kAboutTemplate = {
    {IDOK, "Button", "OK", 64, 57, 47, 14},
    {0, "Static", "Velmora  Pro V1.10", 97, 15, 69, 8},
};

// These ids are separate from the IDC_TRACK_ ones even where the wording is the same. The note-off
// text has a space before its 0 here and none in kTrackTemplate.
inline const std::vector<TemplateItem> kEnginePageTemplate = {
    {0, "Button", "変換エンジン詳細設定", 6, 7, 273, 93},
    {IDC_DELCP, "Button", "チャネルプレッシャーを削除する(&A)", 13, 33, 115, 10},
    {IDC_MAC, "Button", "MACバイナリを削除する(&M)", 13, 19, 105, 10},
    {IDC_DELKP, "Button", "キープレッシャーを削除する(&K)", 13, 45, 103, 10},
    {IDC_P, "Button", "CC#64をノートイベントに変換する(&C)", 13, 59, 123, 10},
    {IDC_DELMULTI, "Button", "同値の連続を削除する(&S)", 142, 19, 110, 10},
    {IDC_INNOTEOFF, "Button", "ノートオフ中の無駄なイベントを削除する(&N)", 142, 33, 135, 10},
    {IDC_RSFLG, "Button", "ランニングステータスを適用する(&R)", 142, 47, 126, 10},
    {IDC_DELTEXT, "Button", "テキストメタイベントを削除する(&T)", 142, 59, 121, 10},
    {IDC_USEUEX, "Button", "Universal SysExを利用する(&U)", 13, 73, 118, 10},
    {IDC_DELNOTEOFF, "Button", "ノートオフをノートオンベロシティ 0に変換する(&V)", 13, 85, 163, 10},
};

// The labels beside the two path fields have ids of their own here, unlike the panel's title
// label. The last check box, at 117, lies below both frames, the lower of which ends at 67 + 45 =
// 112.
inline const std::vector<TemplateItem> kFilePageTemplate = {
    {0, "Button", "出力ファイル", 7, 8, 273, 51},
    {IDC_FIXED_OUTPUT, "Button", "出力ファイルを固定する(&N)", 14, 23, 118, 10},
    {IDC_OUTPUT_FILE, "Edit", nullptr, 55, 36, 186, 13},
    {IDC_OUTPUT_LABEL, "Static", "出力ファイル", 13, 39, 37, 11},
    {IDC_OUTPUT_BROWSE, "Button", "参照...", 245, 36, 29, 14},
    {0, "Button", "演奏設定", 7, 67, 273, 45},
    {IDC_PLAY_AFTER, "Button", "変換終了後、演奏を開始する(&P)", 13, 79, 134, 10},
    {IDC_PLAYER_LABEL, "Static", "プレイヤー設定", 13, 96, 52, 11},
    {IDC_PLAYER_FILE, "Edit", nullptr, 65, 93, 176, 13},
    {IDC_PLAYER_BROWSE, "Button", "参照...", 244, 92, 30, 14},
    {IDC_COMP, "Button", "完了のメッセージボックスを表示する(&C)", 9, 117, 131, 10},
};

// The prescribed order of the keys in a file the program writes.
inline const std::vector<const char*> kIniKeyOrder = {
    "smffile", "mac", "n", "rsflg", "delcp", "delkp", "innoteoff", "p", "play",
    "delmulti", "deltext", "useuex", "delnoteoff", "newmiddir", "playerfile", "xpos", "ypos", "comp",
};

}  // namespace velmora::gui

#endif
