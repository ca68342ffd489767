// The kernel's side information besides errors: warnings (something was
// ignored or adjusted), tunes (how a query ran) and report messages. A mode
// per kind says where each goes; the caller of one query may install lists
// that collect the warnings, tunes and output lines of that query.
//
// Mode bits: bit 0 writes the message to the kind's log file, bit 1 is raised
// while a collecting list of the kind is installed. The log functions look
// only at bit 0 and at whether a list is installed, never fail their caller,
// and hold the kind's named lock for the whole call (outputs share the
// warnings lock). Making a log file takes the global engine lock, so the
// message that makes it does so before it takes its kind's lock.
//
// A log file is made on the kind's first message with bit 0 set, in the
// kernel's logs folder, named "<kind>_<YYYYMMDD_HHMMSS>.log" with the stamp of
// the kernel start, and opens with six banner lines. Each line is the local
// time "YYYYMMDD_HHMMSS : ", the message, " : " and the text when there is a
// text, and a line feed. A log that cannot be made clears bit 0 of its mode.
#pragma once

#include <cstdint>

#include "zkernel/base/context/gtls_var.h"
#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

using StringList = ArrayOfClasses<String>;

inline constexpr uint16_t kLogToFile = 1;
inline constexpr uint16_t kCollectIntoList = 2;
// The UTF-16 warnings of one query that a list takes at most.
inline constexpr uint32_t kMaxListedWarnings = 40000;

extern GTLS_Var gWarningsMode;  // warnings and outputs
extern GTLS_Var gTunesMode;
extern GTLS_Var gReportsMode;

// The lists of the current query; null when none is installed.
extern smart_ptr<StringList> gWarnings;
extern smart_ptr<StringList> gTunes;
extern smart_ptr<StringList> gOutputs;

extern char const* const gWarningLogName;
extern char const* const gTuneLogName;
extern char const* const gReportsLogName;

// The kernel's logs folder; null means the application's folder.
extern smart_ptr<I_Disk_Location> pgLogsFolderLocation;

// Counts "WARNINGS"; a list takes "message : text"; bit 0 writes the log.
void LogWarning(char const* message, char const* text, bool flush = false);
// The same; the list takes no more than kMaxListedWarnings.
void LogWarning(char const* message, char16_t const* text, bool flush = false);
// Counts "WARNINGS"; the tunes list takes "message : text"; bit 0 writes the log.
void LogTuneMessage(char const* message, char16_t const* text, bool flush = false);
// Only the reports log, when bit 0 of the reports mode is set.
void LogReportMessage(char const* message, char16_t const* text, bool flush = false);
// The outputs list takes the text alone; with bit 0 of the warnings mode the
// line is counted and written to the warnings log.
void LogOutputMessage(char const* message, char const* text, bool flush = false);
void LogOutputMessage(char const* message, char16_t const* text, bool flush = false);

// The kind's log stream, made on first use; null when it could not be made.
smart_ptr<I_OStream> GetWarningsLog();
smart_ptr<I_OStream> GetTunesLog();
smart_ptr<I_OStream> GetReportsLog();

// forFileName: the stamp "YYYYMMDD_HHMMSS" of the kernel start's log names,
// made on the first call and kept until CloseKernelLogs. Otherwise the line
// prefix "YYYYMMDD_HHMMSS : " of now, kept per thread until the thread's next
// call.
char const* GetLogTimeStamp(bool forFileName);

// Installs the lists of the next query (each may be null), releasing the
// ones before, and raises or clears bit 1 of the warnings and tunes modes.
void InitQueryOptions(smart_ptr<StringList> warnings, smart_ptr<StringList> tunes,
                      smart_ptr<StringList> outputs);

// Outside server mode, the logs folder becomes the relative folder `name`.
void SetKernelLogsFolder(char const* name);
// Closes the three logs and forgets the file-name stamp.
void CloseKernelLogs();

// Sets the warnings mode for a scope and restores it afterwards.
class StWarningsModeSaver {
 public:
  explicit StWarningsModeSaver(uint16_t mode = 0) : mSaved(gWarningsMode.Get()) { gWarningsMode.Set(mode); }
  ~StWarningsModeSaver() { gWarningsMode.Set(mSaved); }
  StWarningsModeSaver(StWarningsModeSaver const&) = delete;
  StWarningsModeSaver& operator=(StWarningsModeSaver const&) = delete;

 private:
  uint16_t mSaved;
};

}  // namespace tqr
