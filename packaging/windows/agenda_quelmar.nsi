; Installer of Agenda Señores Quelmar for one Windows user: no administrator rights, installed
; under %LOCALAPPDATA%\Programs, with its Start-menu entry and its uninstaller.
;
; makensis /DORIGEN=<full path of the folder made by windeployqt> /DINSTALACION=<the office's instalacion.json>
;          /DSALIDA=<installer to write> [/DVERSION=1.3.1] packaging\windows\agenda_quelmar.nsi
; The program is 64-bit; so is its installer.
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef ORIGEN
  !error "Falta /DORIGEN: la carpeta preparada con windeployqt"
!endif
!ifndef INSTALACION
  !error "Falta /DINSTALACION: el instalacion.json de la oficina"
!endif
; The support tool goes with the program: restoring a backup copy by hand needs it.
!if ! /FileExists "${ORIGEN}/agenda_util.exe"
  !error "Falta agenda_util.exe en /DORIGEN"
!endif
!ifndef SALIDA
  !define SALIDA "AgendaQuelmar-instalar.exe"
!endif
!ifndef VERSION
  !define VERSION "1.3.1"
!endif
!define NOMBRE "Agenda Señores Quelmar"
!define CLAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\AgendaQuelmar"

Name "${NOMBRE}"
OutFile "${SALIDA}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\AgendaQuelmar"
InstallDirRegKey HKCU "${CLAVE_DESINSTALAR}" "InstallLocation"
Icon "../../shell/windows/agenda_quelmar.ico"
UninstallIcon "../../shell/windows/agenda_quelmar.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NOMBRE}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Instalador de ${NOMBRE}"
VIAddVersionKey "LegalCopyright" "Señores Quelmar"

LoadLanguageFile "${NSISDIR}/Contrib/Language files/Spanish.nlf"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Programa"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; The program, agenda_util.exe, Qt's libraries and plug-ins, translations\ and data\ (app.so
  ; and assets\).
  File /r "${ORIGEN}/*.*"
  ; Left by versions that loaded the window and the core from libraries of their own.
  Delete "$INSTDIR\libagenda_nucleo.dll"
  Delete "$INSTDIR\data\ventana.so"
  ; The office's server address and key for a new agenda.
  SetOutPath "$INSTDIR\data"
  File "/oname=instalacion.json" "${INSTALACION}"
  SetOutPath "$INSTDIR"

  CreateShortCut "$SMPROGRAMS\${NOMBRE}.lnk" "$INSTDIR\agenda_quelmar.exe" "" "$INSTDIR\agenda_quelmar.exe" 0
  WriteUninstaller "$INSTDIR\desinstalar.exe"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "DisplayName" "${NOMBRE}"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "Publisher" "Señores Quelmar"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\agenda_quelmar.exe"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegDWORD HKCU "${CLAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKCU "${CLAVE_DESINSTALAR}" "NoRepair" 1
SectionEnd

; The agenda itself lives in %APPDATA%\AgendaZizirivQuelmar and the client folders in Documents:
; the uninstaller never touches them.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${NOMBRE}.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "${CLAVE_DESINSTALAR}"
SectionEnd
