; The Windows installer, ZuvraviewSetup.exe, made by `make windows`:
;
;   makensis -INPUTCHARSET UTF8 -DPROGRAM_DIR=<portable program folder> -DVERSION=1.0.0
;            -DCOMPANY=<company> -DCOPYRIGHT=<copyright> -DOUTFILE=<setup.exe> ZuvraviewSetup.nsi
;
; It installs for all users into Program Files\Zuvraview: zuvraview.exe, korzuv.exe, the web
; folder, a Start-menu shortcut, the record file type (.korzuv, shown with the program's icon and
; opened by the program) and the uninstaller. /S installs silently, /D=<folder> chooses another
; folder. The uninstaller (/S silently as well) takes all of that away and leaves the user's
; settings (HKEY_CURRENT_USER\Software\KOR s.r.o.\Zuvraview) alone.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define FILE_TYPE "Zuvraview.Record"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zuvraview"
; Explorer's notice that file types changed (SHCNE_ASSOCCHANGED), so that icons are redrawn.
!define SHCNE_ASSOCCHANGED 0x08000000

Name "Zuvraview"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Zuvraview"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Zuvraview"
VIAddVersionKey /LANG=0 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=0 "FileDescription" "Zuvraview Setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Zuvraview"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${PROGRAM_DIR}\zuvraview.exe"
  File "${PROGRAM_DIR}\korzuv.exe"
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
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Zuvraview"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\zuvraview.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; Only what the installer put there: a folder chosen with /D may hold other files.
  Delete "$INSTDIR\zuvraview.exe"
  Delete "$INSTDIR\korzuv.exe"
  RMDir /r "$INSTDIR\web"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Zuvraview.lnk"

  ; The file type, unless another program has taken the extension over since.
  ReadRegStr $0 HKLM "Software\Classes\.korzuv" ""
  StrCmp $0 "${FILE_TYPE}" 0 +2
    DeleteRegKey HKLM "Software\Classes\.korzuv"
  DeleteRegKey HKLM "Software\Classes\${FILE_TYPE}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
