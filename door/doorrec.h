// The record of the current call, shared by every module of the door.
#pragma once

#include <cstdint>

#include "terminal/cp437.h"

namespace door {

struct DOORREC {
    int16_t ComPort = 0;  // 0 none, 1..4 COM1..COM4, or a FOSSIL port
    // The caller's line when the drop file hands one over: "SOCKET:n" for
    // an inherited socket, "FD:n" for an inherited serial descriptor. Empty:
    // the node's own line.
    Cp437 DropLine;
    int16_t NodeNum = 0;
    int16_t ScreenOn = 0;
    int16_t PrinterOn = 0;
    int16_t PageBell = 0;
    int16_t CallerAlarm = 0;
    int16_t TimeLimit = 0;  // minutes the caller had when the door started
    int16_t GraphMode = 0;  // 1 ANSI colour (also with RIP), 0 plain text
    int16_t PageLength = 0;
    int16_t ExpertMode = 0;
    int16_t LocalMode = 0;  // 1 no serial line in use
    int16_t KeepCase = 0;   // 1 letters stay as typed
    int16_t TimeLeft = 0;
    int16_t TimeAdjust = 0;
    int16_t TimeCredit = 0;
    int16_t TextColor = 0;  // 0..15, 0 stands for 15
    int32_t MaxFiles = 0;
    int16_t FilesToday = 0;
    Cp437 MainDir;
    Cp437 GenDir;
    Cp437 SysopName;
    Cp437 BirthDate;
    Cp437 DropDir;
    Cp437 BbsName;
    Cp437 UserName;
    Cp437 FirstName;
    Cp437 LastName;
    Cp437 UserCity;
    Cp437 HomePhone;
    Cp437 DataPhone;
    Cp437 UserPassword;
    Cp437 LastDate;
    Cp437 SubDate;
    Cp437 CrLf;
    Cp437 UserAlias;
    Cp437 EventTime;
    Cp437 ScanDate;
    int32_t ConnectBps = 0;
    int32_t PortBps = 0;  // 0 leaves the port's speed unchanged
    int32_t TimesOn = 0;
    int32_t Uploads = 0;
    int32_t Downloads = 0;
    int32_t UploadKb = 0;
    int32_t TodayKb = 0;
    int32_t DailyKbMax = 0;
    int32_t NowSecs = 0;
    int32_t StartSecs = 0;
    int32_t DoorsOpened = 0;
    int32_t MsgsLeft = 0;
    int32_t DownloadKb = 0;
    Cp437 BbsType;  // "GAP", "RA" ..., or "LOCAL" for a local run
    Cp437 ProgTitle;
    Cp437 ProgDate;
    Cp437 Protocol;
    Cp437 CurRoutine;  // the routine now running, for the error log
    Cp437 IniPath;
    Cp437 HomeDir;
    int16_t NodeCount = 0;
    int16_t PortBase = 0;
    int16_t PortIrq = 0;
    Cp437 ErrCorrect;
    Cp437 Conferences;
    Cp437 ConfExited;
    Cp437 DteText;
    Cp437 SfLine17;
    Cp437 SfLine18;
    int16_t SfLine33 = 0;
    int32_t SecondsLeft = 0;
    Cp437 AnsiInNg;
    Cp437 RecLocking;
    Cp437 CallTime;
    Cp437 LastCallTime;
    Cp437 UserComment;
    int32_t SecLevel = 0;
    int16_t FossilMode = 0;
    Cp437 IrqText;
    Cp437 RipActive;  // empty: no RIP graphics
    int16_t UserRecord = 0;
    Cp437 TaskTags;  // "[DV]", "[WIN]", "[OS2]" or empty
    float DvVersion = 0;
    int16_t WinMode = 0;
    int16_t Os2Flag = 0;    // -1 in an OS/2 DOS box
    int16_t WarnState = 0;  // 0 not armed, 1 armed, 2 given
    int16_t StatusPage = 0;
    int16_t ChatActive = 0;
    int32_t LastActive = 0;
    Cp437 WarnText;
    Cp437 EntryTime;  // "hh:mm" of the caller's entry into the door
    Cp437 ExpireText;
};

// The one record of the run.
extern DOORREC Door;

}  // namespace door
