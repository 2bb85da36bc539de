; The Windows installer: the folder scripts/win-build staged, for the user who runs it (no
; administrator rights): programs under %LOCALAPPDATA%\Programs\vkmag, a Start-menu entry,
; "Open with" for vk_nerol.dat and an entry in Apps & features with the uninstaller.
; makensis -DVERSION=0.1.0 -DSTAGE=<staged folder> -DOUTFILE=<setup.exe> vkmag.nsi
; A 64-bit installer for the 64-bit programs (and it runs under a 64-bit Wine alone).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define APP "vkmag"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
!define PROGID "vkmag.magazine"

Name "vkmag ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "Software\${APP}" "InstallDir"
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "vkmag"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "Software\${APP}" "InstallDir" "$INSTDIR"

  CreateShortCut "$SMPROGRAMS\vkmag.lnk" "$INSTDIR\vkmag.exe" "" "$INSTDIR\vkmag.exe" 0

  ; "Open with": the magazine's file is a .dat, which is not ours alone to take, so vkmag is
  ; offered for it and nothing else changes.
  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "VK magazine"
  WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\vkmag.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\vkmag.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.dat\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "Software\Classes\Applications\vkmag.exe" "FriendlyAppName" "vkmag"
  WriteRegStr HKCU "Software\Classes\Applications\vkmag.exe\SupportedTypes" ".dat" ""
  WriteRegStr HKCU "Software\Classes\Applications\vkmag.exe\shell\open\command" "" '"$INSTDIR\vkmag.exe" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "vkmag"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "vkmag developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vkmag.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; Explorer reads the associations again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\vkmag.lnk"
  DeleteRegValue HKCU "Software\Classes\.dat\OpenWithProgids" "${PROGID}"
  DeleteRegKey HKCU "Software\Classes\${PROGID}"
  DeleteRegKey HKCU "Software\Classes\Applications\vkmag.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\${APP}"
  ; Only what the installer put there; settings, shots and recordings are the user's.
  RMDir /r "$INSTDIR\sampler"
  Delete "$INSTDIR\vkmag.exe"
  Delete "$INSTDIR\vkmag-tool.exe"
  Delete "$INSTDIR\vkmag_media.dll"
  Delete "$INSTDIR\*.html"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
