; The Windows installer, ZuvraviewSetup.exe, made by `make windows`:
;
;   makensis -INPUTCHARSET UTF8 -DPROGRAM_DIR=<portable program folder> -DVERSION=1.0.0
;            -DCOMPANY=<company> -DCOPYRIGHT=<copyright> -DICON=<program icon>
;            -DDEMO_RECORD=<demonstration record> -DOUTFILE=<setup.exe> ZuvraviewSetup.nsi
;
; It installs for all users into Program Files\Zuvraview, or into the folder of an earlier
; install: zuvraview.exe, korzuv.exe, the web folder, a Start-menu shortcut, the record file type
; (.korzuv, shown with the program's icon and opened by the program) and the uninstaller; and it
; gives the installing user the demonstration record (Documents\KOR\Zuvraview\Demo.korzuv) unless
; one is there. /S installs silently, /D=<folder> chooses another folder. The wizard speaks Czech
; where Windows does, English elsewhere: welcome, folder, progress, and a finish page that offers
; to start Zuvraview.
;
; A running Zuvraview of the install is ended first, cleanly, as its tray menu's "Ukončit" ends
; it: the wizard asks the user; the silent mode does it on its own. When the program's files stay
; in use all the same, nothing is changed: the wizard offers to try again, the silent mode ends
; with exit code 2. The uninstaller does the same, and takes the registration away only after the
; files are gone and only when it is the registered install's. The user's settings
; (HKEY_CURRENT_USER\Software\KOR s.r.o.\Zuvraview) and records stay.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define FILE_TYPE "Zuvraview.Record"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zuvraview"
; Explorer's notice that file types changed (SHCNE_ASSOCCHANGED), so that icons are redrawn.
!define SHCNE_ASSOCCHANGED 0x08000000
; The program's main window, and the command of its tray menu's "Ukončit".
!define WINDOW_CLASS "TForm1"
!define EXIT_COMMAND 202
; Access to a process: its image name (PROCESS_QUERY_LIMITED_INFORMATION) and waiting for its end
; (SYNCHRONIZE).
!define PROCESS_ACCESS 0x00101000
; How long a program that was asked to end may take, in milliseconds.
!define END_WAIT 20000

Name "Zuvraview"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Zuvraview"
; An upgrade goes into the folder of the earlier install (proposed on the folder page, used by /S).
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
; A file that cannot be written fails the install instead of being skipped.
AllowSkipFiles off
ShowInstDetails show
ShowUninstDetails show
BrandingText "${COMPANY}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Zuvraview"
VIAddVersionKey /LANG=0 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=0 "FileDescription" "Instalace programu Zuvraview"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}.0"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\zuvraview.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used where Windows speaks neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Czech"

LangString RunningInstall ${LANG_CZECH} "Zuvraview právě běží. Instalace ho musí ukončit.$\r$\n$\r$\nUkončit Zuvraview a pokračovat?"
LangString RunningInstall ${LANG_ENGLISH} "Zuvraview is running. Setup has to end it.$\r$\n$\r$\nEnd Zuvraview and continue?"
LangString RunningUninstall ${LANG_CZECH} "Zuvraview právě běží. Odinstalace ho musí ukončit.$\r$\n$\r$\nUkončit Zuvraview a pokračovat?"
LangString RunningUninstall ${LANG_ENGLISH} "Zuvraview is running. The uninstaller has to end it.$\r$\n$\r$\nEnd Zuvraview and continue?"
LangString FilesInUse ${LANG_CZECH} "Soubory Zuvraview ve složce $INSTDIR stále používá jiný program (například Zuvraview spuštěný bez okna nebo korzuv).$\r$\n$\r$\nUkončete ho a zvolte Opakovat, nebo zvolte Storno: nic se nezmění."
LangString FilesInUse ${LANG_ENGLISH} "Another program (such as Zuvraview running without its window, or korzuv) still uses the files of Zuvraview in $INSTDIR.$\r$\n$\r$\nEnd it and choose Retry, or choose Cancel: nothing will be changed."
LangString NothingChanged ${LANG_CZECH} "Zuvraview stále běží; nic se nezměnilo."
LangString NothingChanged ${LANG_ENGLISH} "Zuvraview is still running; nothing was changed."
LangString Ending ${LANG_CZECH} "Ukončuje se Zuvraview: "
LangString Ending ${LANG_ENGLISH} "Ending Zuvraview: "
LangString NotRemoved ${LANG_CZECH} "Některé soubory Zuvraview se nepodařilo odstranit; Zuvraview zůstává zapsán v seznamu programů."
LangString NotRemoved ${LANG_ENGLISH} "Some files of Zuvraview could not be removed; Zuvraview stays in the list of programs."

; $0 := "busy" when FILE exists and cannot be opened for writing.
!macro SET_BUSY_IF_IN_USE FILE
  ${If} ${FileExists} "${FILE}"
    ClearErrors
    FileOpen $1 "${FILE}" a
    ${If} ${Errors}
      StrCpy $0 "busy"
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
!macroend

; Ends every Zuvraview window whose program is $INSTDIR\zuvraview.exe, as its tray menu's
; "Ukončit" does, and waits for its process to end. The wizard asks first (prompt: the language
; string to ask with); "no" aborts with nothing changed.
!macro DEFINE_END_RUNNING_PROGRAM PREFIX
Function ${PREFIX}EndRunningProgram
  Exch $R9 ; the question
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  StrCpy $R4 "" ; "asked" once the user agreed
  StrCpy $R0 0
  ${Do}
    FindWindow $R0 "${WINDOW_CLASS}" "" 0 $R0
    ${If} $R0 == 0
      ${Break}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R1)'
    System::Call 'kernel32::OpenProcess(i ${PROCESS_ACCESS}, i 0, i R1) p .R2'
    ${If} $R2 != 0
      StrCpy $R3 ""
      System::Call 'kernel32::QueryFullProcessImageNameW(p R2, i 0, w .R3, *i ${NSIS_MAX_STRLEN})'
      ${If} $R3 == "$INSTDIR\zuvraview.exe"
        ${IfNot} ${Silent}
        ${AndIf} $R4 == ""
          MessageBox MB_YESNO|MB_ICONEXCLAMATION "$R9" /SD IDYES IDYES agreed
            System::Call 'kernel32::CloseHandle(p R2)'
            Abort "$(NothingChanged)"
          agreed:
          StrCpy $R4 "asked"
        ${EndIf}
        DetailPrint "$(Ending)$R3"
        SendMessage $R0 ${WM_COMMAND} ${EXIT_COMMAND} 0 /TIMEOUT=5000
        System::Call 'kernel32::WaitForSingleObject(p R2, i ${END_WAIT}) i .R3'
        ; Ended (WAIT_OBJECT_0): the window list changed, look through it from its start again.
        ; A program that did not end is passed over; its files stay in use, which the caller
        ; finds.
        ${If} $R3 == 0
          StrCpy $R0 0
        ${EndIf}
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p R2)'
    ${EndIf}
  ${Loop}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
  Pop $R9
FunctionEnd

; Sets $0 to "busy" when a program file of the install cannot be opened for writing (a program
; that still runs from it), else to "".
Function ${PREFIX}ProgramFilesBusy
  StrCpy $0 ""
  !insertmacro SET_BUSY_IF_IN_USE "$INSTDIR\zuvraview.exe"
  !insertmacro SET_BUSY_IF_IN_USE "$INSTDIR\korzuv.exe"
FunctionEnd

; Ends the running program (the question on the stack), then makes sure its files are free: the
; wizard lets the user retry, the silent mode (and a cancel) aborts with nothing changed.
Function ${PREFIX}FreeProgramFiles
  Call ${PREFIX}EndRunningProgram
  Push $0
  Push $1
  ${Do}
    Call ${PREFIX}ProgramFilesBusy
    ${If} $0 == ""
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(FilesInUse)" /SD IDCANCEL IDRETRY retry
      Abort "$(NothingChanged)"
    retry:
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro DEFINE_END_RUNNING_PROGRAM ""
!insertmacro DEFINE_END_RUNNING_PROGRAM "un."

Section "Zuvraview"
  SetShellVarContext all
  Push "$(RunningInstall)"
  Call FreeProgramFiles

  SetOutPath "$INSTDIR"
  File "${PROGRAM_DIR}\zuvraview.exe"
  File "${PROGRAM_DIR}\korzuv.exe"
  ; The web folder of this version alone: files an earlier version had and this one has not go.
  RMDir /r "$INSTDIR\web"
  SetOutPath "$INSTDIR\web"
  File /r "${PROGRAM_DIR}\web\*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortCut "$SMPROGRAMS\Zuvraview.lnk" "$INSTDIR\zuvraview.exe" "" "$INSTDIR\zuvraview.exe" 0

  ; The record file type: Explorer shows records with the program's icon and opens them with it.
  WriteRegStr HKLM "Software\Classes\.korzuv" "" "${FILE_TYPE}"
  WriteRegStr HKLM "Software\Classes\${FILE_TYPE}" "" "Záznam ZUVRANY"
  WriteRegStr HKLM "Software\Classes\${FILE_TYPE}\DefaultIcon" "" '"$INSTDIR\zuvraview.exe",0'
  WriteRegStr HKLM "Software\Classes\${FILE_TYPE}\shell\open\command" "" \
    '"$INSTDIR\zuvraview.exe" "%1"'

  ; Apps and features.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Zuvraview"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\zuvraview.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'

  ; The installing user's demonstration record, where the program looks when no record was
  ; chosen yet; one that is there already is the user's and stays as it is.
  SetShellVarContext current
  SetOutPath "$DOCUMENTS\KOR\Zuvraview"
  SetOverwrite off
  File "/oname=Demo.korzuv" "${DEMO_RECORD}"
  SetOverwrite on
  SetOutPath "$INSTDIR"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Push "$(RunningUninstall)"
  Call un.FreeProgramFiles

  ; Only what the installer put there: a folder chosen with /D may hold other files.
  Delete "$INSTDIR\zuvraview.exe"
  Delete "$INSTDIR\korzuv.exe"
  RMDir /r "$INSTDIR\web"
  ${If} ${FileExists} "$INSTDIR\zuvraview.exe"
  ${OrIf} ${FileExists} "$INSTDIR\korzuv.exe"
    ; The uninstaller stays, so that the entry in the list of programs still works.
    Abort "$(NotRemoved)"
  ${EndIf}
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  ; The registration belongs to the install it names; another copy's stays.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Delete "$SMPROGRAMS\Zuvraview.lnk"
    ; The file type, unless another program has taken the extension over since.
    ReadRegStr $0 HKLM "Software\Classes\.korzuv" ""
    ${If} $0 == "${FILE_TYPE}"
      DeleteRegKey HKLM "Software\Classes\.korzuv"
    ${EndIf}
    DeleteRegKey HKLM "Software\Classes\${FILE_TYPE}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
  ${EndIf}
SectionEnd
