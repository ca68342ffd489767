#include "zkernel/base/reporting/kernel_logs.h"

#include <time.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "zkernel/base/reporting/statistics.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/locks/global_locks.h"
#include "zshared/foundation/logs/log_file.h"
#include "zshared/foundation/streams/file_stream.h"

namespace tqr {

GTLS_Var gWarningsMode;
GTLS_Var gTunesMode;
GTLS_Var gReportsMode;

smart_ptr<StringList> gWarnings;
smart_ptr<StringList> gTunes;
smart_ptr<StringList> gOutputs;

char const* const gWarningLogName = "Warnings";
char const* const gTuneLogName = "Tunes";
char const* const gReportsLogName = "Reports";

smart_ptr<I_Disk_Location> pgLogsFolderLocation;

namespace {

constexpr char kBanner[] = "*****************************************************************\n";

// One kind of log: its file, its mode and its locks. The log object is made
// once under the creation lock and kept, with or without a stream, until the
// logs are closed.
struct KernelLog {
  smart_ptr<I_OStream> stream;
};

struct LogKind {
  LogKind(char const* const& kindName, char const* kindDescription, char const* kindProperty,
          GTLS_Var& kindMode, Thread_Mutex_Win& (*kindLock)())
      : name(kindName),
        description(kindDescription),
        property(kindProperty),
        mode(kindMode),
        lock(kindLock) {}

  char const* const& name;
  char const* description;  // the second banner line
  char const* property;     // the fifth banner line
  GTLS_Var& mode;
  Thread_Mutex_Win& (*lock)();
  Thread_Mutex_Win creation;
  std::unique_ptr<KernelLog> log;  // under the creation lock
};

LogKind gTunesKind{gTuneLogName, "This log contains tune info from Zarquine engine.\n",
                   "Zarquine.SqlQuery(  \"SET PROPERTY TuneMode TO FALSE\" );\n", gTunesMode,
                   &GetTunesLogLock};
LogKind gWarningsKind{gWarningLogName, "This log contains warnings from Zarquine engine.\n",
                      "Zarquine.SqlQuery(  \"SET PROPERTY WarningMode TO FALSE\" );\n", gWarningsMode,
                      &GetWarningLogLock};
LogKind gReportsKind{gReportsLogName, "This log contains warnings from Zarquine reports.\n",
                     "Zarquine.SqlQuery(  \"SET PROPERTY ReportLogMode TO FALSE\" );\n", gReportsMode,
                     &GetReportsLogLock};

// The file-name stamp of one kernel start.
struct LogTimeStamp {
  char fileName[38] = {};
};
std::unique_ptr<LogTimeStamp> gTimeStamp;

// Each thread formats its own line prefix, so two threads that log at once
// never see each other's time.
thread_local char tLinePrefix[41];

void FormatNow(char* out, size_t size, char const* format) {
  time_t const now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  std::snprintf(out, size, format, static_cast<long>(local.tm_year + 1900),
                static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday), '_',
                static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                static_cast<unsigned>(local.tm_sec));
}

// Outside server mode the logs folder follows the foundation's logs folder,
// or is made inside the application's folder when it does not exist.
void PrepareKernelLogsFolder() {
  if (gKernelInServerMode) return;
  std::lock_guard<Thread_Mutex_Win> guard(GetLogFolderCreationLock());
  if (pgMTXLogsFolderLocation)
    pgLogsFolderLocation = pgMTXLogsFolderLocation;
  else if (pgLogsFolderLocation)
    pgLogsFolderLocation = PrepareAppRelativeFolderLocation(pgLogsFolderLocation);
}

smart_ptr<I_Location> LogsFolder() {
  std::lock_guard<Thread_Mutex_Win> guard(GetLogFolderCreationLock());
  if (pgLogsFolderLocation) return smart_ptr<I_Location>(pgLogsFolderLocation.get());
  return smart_ptr<I_Location>(I_Disk_Location::GetAppLocation().get());
}

void OpenLog(LogKind& kind, KernelLog& log) {
  try {
    char fileName[64];
    std::snprintf(fileName, sizeof fileName, "%s_%s.log", kind.name, GetLogTimeStamp(true));
    PrepareKernelLogsFolder();
    smart_ptr<I_Location> folder = LogsFolder();
    smart_ptr<I_Location> file = folder->get_ChildLocation(fileName);
    smart_ptr<I_IStream> stream(CreateTextStream(file));
    smart_ptr<I_OStream> out(static_cast<I_OStream*>(stream->QueryInterface(I_OStream::kInterfaceId)));
    out->put(kBanner).put(kind.description).put("This log is useful during development and debugging.\n");
    out->put("To disable it for RELEASE, just after Zarquine.Init() do\n").put(kind.property).put(kBanner);
    out->Flush();
    log.stream = out;
  } catch (...) {  // a log that cannot be made stops its kind's file output, never its caller
    kind.mode.Set(static_cast<uint16_t>(kind.mode.Get() & ~kLogToFile));
  }
}

// Making a log creates its file, which takes the global engine lock; the
// engine lock comes first, as everywhere in the kernel, so a log is made
// before its kind's log lock is taken, never under it.
smart_ptr<I_OStream> MakeLog(LogKind& kind) {
  StGlobalEngineLock engine;
  std::lock_guard<Thread_Mutex_Win> guard(kind.creation);
  if (!kind.log) {
    kind.log = std::make_unique<KernelLog>();
    OpenLog(kind, *kind.log);
  }
  return kind.log->stream;
}

// The log as it is, made or not. It is read under its creation lock, so that
// closing it cannot pull the stream from under a reader.
smart_ptr<I_OStream> ExistingLog(LogKind& kind, bool* made = nullptr) {
  std::lock_guard<Thread_Mutex_Win> guard(kind.creation);
  if (made) *made = kind.log != nullptr;
  return kind.log ? kind.log->stream : nullptr;
}

// Called before the log lock: makes the kind's log when its file output is on.
void PrepareLog(LogKind& kind) {
  if (!(kind.mode.Get() & kLogToFile)) return;
  try {
    bool made = false;
    ExistingLog(kind, &made);
    if (!made) MakeLog(kind);
  } catch (...) {  // a log that cannot be made never fails its caller
  }
}

void WriteLine(LogKind& kind, char const* message, String const* text, bool flush) {
  smart_ptr<I_OStream> out = ExistingLog(kind);
  if (!out) return;
  out->put(GetLogTimeStamp(false));
  if (message) out->put(message);
  if (text) out->put(" : ").put(text->c_str(), text->length());
  out->put('\n');
  if (flush) out->Flush();
}

String ListEntry(char const* message, String const& text) {
  String entry(message ? message : "");
  entry += " : ";
  entry += text;
  return entry;
}

// Null texts list as empty and log as nothing.
String TextOf(char const* text) {
  return text ? String(text) : String();
}
String TextOf(char16_t const* text) {
  return text ? String(text) : String();
}

template <class Char>
void Warn(char const* message, Char const* text, bool flush, bool bounded) {
  PrepareLog(gWarningsKind);
  std::lock_guard<Thread_Mutex_Win> guard(GetWarningLogLock());
  try {
    gKernelStatistics.Increment(Kernel_Statistics::kWarnings);
    String const body = TextOf(text);
    if (gWarnings && (!bounded || gWarnings->get_Count() < kMaxListedWarnings))
      gWarnings->Append(ListEntry(message, body));
    if (gWarningsMode.Get() & kLogToFile) WriteLine(gWarningsKind, message, text ? &body : nullptr, flush);
  } catch (...) {  // warnings never fail the operation that reports them
  }
}

template <class Char>
void Output(char const* message, Char const* text, bool flush) {
  PrepareLog(gWarningsKind);
  std::lock_guard<Thread_Mutex_Win> guard(GetWarningLogLock());
  try {
    String const body = TextOf(text);
    if (gOutputs) gOutputs->Append(body);
    if (gWarningsMode.Get() & kLogToFile) {
      gKernelStatistics.Increment(Kernel_Statistics::kWarnings);
      WriteLine(gWarningsKind, message, text ? &body : nullptr, flush);
    }
  } catch (...) {  // output lines never fail the statement that prints them
  }
}

void CloseLog(LogKind& kind) {
  std::lock_guard<Thread_Mutex_Win> writers(kind.lock());
  std::lock_guard<Thread_Mutex_Win> guard(kind.creation);
  kind.log.reset();
}

void Install(smart_ptr<StringList>& list, smart_ptr<StringList> next, Thread_Mutex_Win& lock) {
  std::lock_guard<Thread_Mutex_Win> guard(lock);
  list = std::move(next);
}

void SetListBit(GTLS_Var& mode, bool listed) {
  uint16_t const value = mode.Get();
  mode.Set(static_cast<uint16_t>(listed ? value | kCollectIntoList : value & ~kCollectIntoList));
}

}  // namespace

void LogWarning(char const* message, char const* text, bool flush) {
  Warn(message, text, flush, false);
}

void LogWarning(char const* message, char16_t const* text, bool flush) {
  Warn(message, text, flush, true);
}

void LogTuneMessage(char const* message, char16_t const* text, bool flush) {
  PrepareLog(gTunesKind);
  std::lock_guard<Thread_Mutex_Win> guard(GetTunesLogLock());
  try {
    gKernelStatistics.Increment(Kernel_Statistics::kWarnings);
    String const body = TextOf(text);
    if (gTunes) gTunes->Append(ListEntry(message, body));
    if (gTunesMode.Get() & kLogToFile) WriteLine(gTunesKind, message, text ? &body : nullptr, flush);
  } catch (...) {  // tunes never fail the query they describe
  }
}

void LogReportMessage(char const* message, char16_t const* text, bool flush) {
  PrepareLog(gReportsKind);
  std::lock_guard<Thread_Mutex_Win> guard(GetReportsLogLock());
  try {
    if (gReportsMode.Get() & kLogToFile) {
      String const body = TextOf(text);
      WriteLine(gReportsKind, message, text ? &body : nullptr, flush);
    }
  } catch (...) {  // report messages never fail the report
  }
}

void LogOutputMessage(char const* message, char const* text, bool flush) {
  Output(message, text, flush);
}

void LogOutputMessage(char const* message, char16_t const* text, bool flush) {
  Output(message, text, flush);
}

smart_ptr<I_OStream> GetWarningsLog() {
  return MakeLog(gWarningsKind);
}

smart_ptr<I_OStream> GetTunesLog() {
  return MakeLog(gTunesKind);
}

smart_ptr<I_OStream> GetReportsLog() {
  return MakeLog(gReportsKind);
}

char const* GetLogTimeStamp(bool forFileName) {
  if (!forFileName) {
    FormatNow(tLinePrefix, sizeof tLinePrefix, "%.4ld%.2u%.2u%c%.2u%.2u%.2u : ");
    return tLinePrefix;
  }
  std::lock_guard<Thread_Mutex_Win> guard(GetLogTimeStampLock());
  if (!gTimeStamp) {
    gTimeStamp = std::make_unique<LogTimeStamp>();
    FormatNow(gTimeStamp->fileName, sizeof gTimeStamp->fileName, "%.4ld%.2u%.2u%c%.2u%.2u%.2u");
  }
  return gTimeStamp->fileName;
}

void InitQueryOptions(smart_ptr<StringList> warnings, smart_ptr<StringList> tunes,
                      smart_ptr<StringList> outputs) {
  StGlobalEngineLock engine;
  bool const hasWarnings = warnings != nullptr;
  bool const hasTunes = tunes != nullptr;
  Install(gWarnings, std::move(warnings), GetWarningLogLock());
  Install(gTunes, std::move(tunes), GetTunesLogLock());
  Install(gOutputs, std::move(outputs), GetWarningLogLock());
  SetListBit(gWarningsMode, hasWarnings);
  SetListBit(gTunesMode, hasTunes);
}

void SetKernelLogsFolder(char const* name) {
  std::lock_guard<Thread_Mutex_Win> guard(GetLogFolderCreationLock());
  if (gKernelInServerMode) return;
  pgLogsFolderLocation = smart_ptr<I_Disk_Location>(CreateDiskLocation(name));
}

void CloseKernelLogs() {
  StGlobalEngineLock engine;
  {
    std::lock_guard<Thread_Mutex_Win> guard(GetLogTimeStampLock());
    gTimeStamp.reset();
  }
  CloseLog(gTunesKind);
  CloseLog(gWarningsKind);
  CloseLog(gReportsKind);
}

}  // namespace tqr
