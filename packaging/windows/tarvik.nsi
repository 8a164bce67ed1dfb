; The Windows installer of Tarvik. scripts/build-windows.sh makes it:
;   makensis -DVERSION=1.5 -DSTAGE=<folder of the files> -DLISTS=<folder of install-files.nsh and
;            uninstall-files.nsh> -DICON=<tarvik.ico> -DINSTALLED_KB=<size> -DOUTFILE=<setup.exe>
;            tarvik.nsi
; For one user (no administrator needed) or for all users of the machine; silently with
;   tarvik-VERSION-win64-setup.exe /S /CurrentUser [/D=FOLDER]   or   /S /AllUsers [/D=FOLDER]
; The uninstaller takes away exactly the files listed in uninstall-files.nsh, its shortcuts and
; its registry keys; folders only when they are empty then.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user ; MultiUser asks for more when /AllUsers is chosen

!define APP_NAME "Tarvik"
!define PUBLISHER "TANVERO CO.,LTD"
!define PROG_ID "Tarvik.vq7"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvik"

Name "${APP_NAME} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${APP_NAME} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

; Per user into the user's own programs folder, per machine into Program Files (64-bit); the
; choice of an earlier install is offered again.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP_NAME}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarvik.exe"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The installer speaks the language of the user's Windows.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString DESC_DOCUMENT ${LANG_ENGLISH} "Tarvik module configuration"
LangString DESC_DOCUMENT ${LANG_JAPANESE} "Tarvik モジュール設定"
LangString NEEDS_64BIT ${LANG_ENGLISH} "Tarvik needs 64-bit Windows."
LangString NEEDS_64BIT ${LANG_JAPANESE} "Tarvik には 64 ビット版 Windows が必要です。"

; The command line an uninstall entry runs: the same install mode as the install.
Var ModeSwitch

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "$(NEEDS_64BIT)" /SD IDOK
        Abort
    ${EndIf}
    ; /D=FOLDER sets $INSTDIR before this; MultiUser would put its default in its place.
    StrCpy $0 $INSTDIR
    !insertmacro MULTIUSER_INIT
    ${If} $0 != ""
        StrCpy $INSTDIR $0
    ${EndIf}
FunctionEnd

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Tarvik" SecMain
    SectionIn RO
    SetRegView 64
    ${If} $MultiUser.InstallMode == "AllUsers"
        StrCpy $ModeSwitch "/AllUsers"
    ${Else}
        StrCpy $ModeSwitch "/CurrentUser"
    ${EndIf}

    !include "${LISTS}\install-files.nsh"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; Start menu (all users' or this user's, as MultiUser set the shell context).
    CreateDirectory "$SMPROGRAMS\${APP_NAME}"
    CreateShortcut "$SMPROGRAMS\${APP_NAME}\${APP_NAME}.lnk" "$INSTDIR\tarvik.exe" "" \
        "$INSTDIR\tarvik.exe" 0
    CreateShortcut "$SMPROGRAMS\${APP_NAME}\Uninstall ${APP_NAME}.lnk" "$INSTDIR\uninstall.exe" \
        "$ModeSwitch" "$INSTDIR\uninstall.exe" 0

    ; .vq7 files open in Tarvik, with its icon (SHCTX: HKLM or HKCU by the install mode).
    WriteRegStr SHCTX "Software\Classes\.vq7" "" "${PROG_ID}"
    WriteRegStr SHCTX "Software\Classes\${PROG_ID}" "" "$(DESC_DOCUMENT)"
    WriteRegStr SHCTX "Software\Classes\${PROG_ID}\DefaultIcon" "" "$INSTDIR\tarvik.exe,0"
    WriteRegStr SHCTX "Software\Classes\${PROG_ID}\shell\open\command" "" \
        '"$INSTDIR\tarvik.exe" "%1"'

    ; The entry of Apps & features.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME} ${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvik.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" $ModeSwitch'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
        '"$INSTDIR\uninstall.exe" /S $ModeSwitch'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${INSTALLED_KB}

    ; Explorer shows the new association and icon at once.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    SetRegView 64
    !include "${LISTS}\uninstall-files.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\${APP_NAME}\${APP_NAME}.lnk"
    Delete "$SMPROGRAMS\${APP_NAME}\Uninstall ${APP_NAME}.lnk"
    RMDir "$SMPROGRAMS\${APP_NAME}"

    ; The extension only while it is still Tarvik's: another program may have taken it since.
    ReadRegStr $0 SHCTX "Software\Classes\.vq7" ""
    ${If} $0 == "${PROG_ID}"
        DeleteRegValue SHCTX "Software\Classes\.vq7" ""
        DeleteRegKey /ifempty SHCTX "Software\Classes\.vq7"
    ${EndIf}
    DeleteRegKey SHCTX "Software\Classes\${PROG_ID}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
