; The Windows installer of Velmora Pro, built by scripts/release with
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.10 -DSTAGE=<folder> -DLISTS=<folder>
;            -DOUTFILE=<exe> -DICON=<ico> velmora.nsi
; STAGE holds the files of the zip; LISTS the two lists install_files.nsh and
; uninstall_files.nsh that scripts/release writes from it, so the uninstaller
; removes exactly what was installed.
;
; The program keeps its settings in davezid.ini beside velmora.exe and writes
; it at every exit, so it must live in a folder the user can write to. The
; installer therefore runs without elevation and installs per user, by
; default into %LOCALAPPDATA%\Programs\Velmora Pro (where Windows puts
; per-user programs); a folder the user cannot write to (Program Files) is
; refused with a message instead of giving a program that silently forgets
; its settings. The Start menu entry and the Add/Remove Programs entry are
; the user's own (HKCU), matching the per-user install.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "Velmora Pro"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoraPro"
!define SETTINGS_KEY "Software\Velmora Pro"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "Velmora Pro developers"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) 2026 Velmora Pro developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmora.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckFolderWritable
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used when Windows' own is neither.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

LangString WelcomeText ${LANG_JAPANESE} "Velmora Pro ${VERSION} をインストールします。$\r$\n$\r$\nVelmora Pro は設定ファイル davezid.ini をプログラムと同じフォルダーに保存し、終了するたびに書き込みます。そのため、管理者の権限を使わずに、あなた専用のフォルダーにインストールします。既定のインストール先は次のとおりです。$\r$\n$\r$\n$LOCALAPPDATA\Programs\Velmora Pro$\r$\n$\r$\nほかのフォルダーも選べますが、Program Files のように書き込めないフォルダーでは設定が保存されないため、選べません。USB メモリーなど持ち運べる場所にも入れられます。$\r$\n$\r$\n[次へ] をクリックして続けてください。"
LangString WelcomeText ${LANG_ENGLISH} "This installs Velmora Pro ${VERSION}.$\r$\n$\r$\nVelmora Pro keeps its settings file davezid.ini in its own folder and writes it every time it exits. It is therefore installed for you alone, without administrator rights, by default into:$\r$\n$\r$\n$LOCALAPPDATA\Programs\Velmora Pro$\r$\n$\r$\nYou may pick another folder, but not one you cannot write to, such as Program Files: the program could not save its settings there. A portable place such as a USB stick works too.$\r$\n$\r$\nClick Next to continue."
LangString NotWritable ${LANG_JAPANESE} "フォルダー $INSTDIR には書き込めません。$\r$\nVelmora Pro は設定をプログラムのフォルダーに保存するため、書き込めるフォルダーを選んでください。"
LangString NotWritable ${LANG_ENGLISH} "The folder $INSTDIR cannot be written to.$\r$\nVelmora Pro saves its settings in its own folder: please choose a folder you can write to."
LangString ManualJa ${LANG_JAPANESE} "Velmora Pro マニュアル"
LangString ManualJa ${LANG_ENGLISH} "Velmora Pro manual (Japanese)"
LangString ManualEn ${LANG_JAPANESE} "Velmora Pro マニュアル (英語)"
LangString ManualEn ${LANG_ENGLISH} "Velmora Pro manual"

; Creates the folder and a file in it; on failure tells the user, removes
; the folder again if it is empty and stays on the page (or, silent, fails).
!macro CHECK_WRITABLE
  ClearErrors
  CreateDirectory "$INSTDIR"
  FileOpen $0 "$INSTDIR\velmora-write-test.tmp" w
  ${If} ${Errors}
    RMDir "$INSTDIR"
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(NotWritable)" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  FileClose $0
  Delete "$INSTDIR\velmora-write-test.tmp"
!macroend

Function CheckFolderWritable
  !insertmacro CHECK_WRITABLE
FunctionEnd

Section "Velmora Pro" SecMain
  SectionIn RO
  SetShellVarContext current
  ${If} ${Silent}
    !insertmacro CHECK_WRITABLE
  ${EndIf}
  SetOutPath "$INSTDIR"
  !include "${LISTS}/install_files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\velmora.exe"
  ${If} ${FileExists} "$INSTDIR\manual.ja.txt"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(ManualJa).lnk" "$INSTDIR\manual.ja.txt"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\manual.en.txt"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(ManualEn).lnk" "$INSTDIR\manual.en.txt"
  ${EndIf}

  WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Velmora Pro developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes the installed files by name (never the whole folder: the user may
; have picked one that holds other files), the settings file the program
; wrote, then the folder if that left it empty.
Section "Uninstall"
  SetShellVarContext current
  !include "${LISTS}/uninstall_files.nsh"
  Delete "$INSTDIR\davezid.ini"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}\*.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
