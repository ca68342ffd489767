#include "zshared/foundation/logs/log_file.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/streams/file_stream.h"

namespace tqr {

smart_ptr<I_Disk_Location> pgMTXLogsFolderLocation;

LogFile_Imp::LogFile_Imp(smart_ptr<I_Location> location, uint8_t level, bool flush)
    : mLevel(level), mFlush(flush ? 1 : 0) {
  OpenOn(location);
}

LogFile_Imp::LogFile_Imp(const String& name, uint8_t level, bool flush)
    : mLevel(level), mFlush(flush ? 1 : 0) {
  smart_ptr<I_Disk_Location> app = I_Disk_Location::GetAppLocation();
  OpenOn(app->get_ChildLocation(name));
}

LogFile_Imp::~LogFile_Imp() {
  if (mStream) mStream->Release();
}

void LogFile_Imp::OpenOn(smart_ptr<I_Location> location) {
  std::lock_guard<Thread_Mutex_Win> guard(mMutex);
  smart_ptr<I_IStream> stream(CreateTextStream(location));
  auto* out = static_cast<I_OStream*>(stream->QueryInterface(I_OStream::kInterfaceId));
  out->AddRef();
  if (mStream) mStream->Release();
  mStream = out;
}

const INTERFACE_ITEM* LogFile_Imp::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{I_LogFile::kInterfaceId, 0}, {0, 0}};
  return table;
}

void LogFile_Imp::put_VerboseLevel(uint8_t level) {
  std::lock_guard<Thread_Mutex_Win> guard(mMutex);
  mLevel = level;
}

template <class Write>
I_LogFile& LogFile_Imp::Put(Write write) {
  std::lock_guard<Thread_Mutex_Win> guard(mMutex);
  if (!mStream) return *this;
  write(*mStream);
  if (mFlush) mStream->Flush();
  return *this;
}

I_LogFile& LogFile_Imp::put(const char16_t* text) {
  return Put([&](I_OStream& s) { s.put(text, -1); });
}
I_LogFile& LogFile_Imp::put(const char* text) {
  return Put([&](I_OStream& s) { s.put(text, -1); });
}
I_LogFile& LogFile_Imp::put(double value) {
  return Put([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::put(float value) {
  return Put([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::put(uint64_t value) {
  return Put([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::put(int64_t value) {
  return Put([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::put(uint32_t value) {
  return Put([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::put(int32_t value) {
  return Put([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::put(uint16_t value) {
  return Put([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::put(int16_t value) {
  return Put([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::put(uint8_t value) {
  return Put([&](I_OStream& s) { s.put(value); });
}
I_LogFile& LogFile_Imp::put(char value) {
  return Put([&](I_OStream& s) { s.put(value); });
}

void LogFile_Imp::Flush() {
  std::lock_guard<Thread_Mutex_Win> guard(mMutex);
  if (mStream) mStream->Flush();
}

void LogFile_Imp::Close() {
  std::lock_guard<Thread_Mutex_Win> guard(mMutex);
  if (!mStream) return;
  mStream->Flush();
  mStream->Close();
}

smart_ptr<I_OStream> LogFile_Imp::get_Stream() const {
  return smart_ptr<I_OStream>(mStream);
}

I_LogFile* CreateLogFile(smart_ptr<I_Location> location, uint8_t level, bool flush) {
  return new LogFile_Imp(location, level, flush);
}

I_LogFile* CreateLogFile(const String& name, uint8_t level, bool flush) {
  smart_ptr<I_Disk_Location> zlogs(CreateDiskLocation(u"zlogs"));
  smart_ptr<I_Disk_Location> folder = PrepareAppRelativeFolderLocation(zlogs);
  return new LogFile_Imp(folder->get_ChildLocation(name), level, flush);
}

I_LogFile* CreateLogFile(const String& folder, const String& name, uint8_t level, bool flush) {
  String path = folder;
  path += name;
  smart_ptr<I_Location> location(CreateDiskLocation(path.c_str()));
  return new LogFile_Imp(location, level, flush);
}

I_LogFile* CreateLogFileInAppFolder(const String& name, uint8_t level, bool flush) {
  return new LogFile_Imp(name, level, flush);
}

I_LogFile* CreateMTXLogFile(const String& appFolderName, const String& name, uint8_t level, bool flush) {
  std::string folder = PrepareHomeLogFolder(appFolderName.getBufferA(nullptr));
  if (folder.empty()) return CreateLogFile(name, level, flush);
  String path = StoredPath(folder);
  pgMTXLogsFolderLocation = smart_ptr<I_Disk_Location>(CreateDiskLocation(path.c_str()));
  return new LogFile_Imp(pgMTXLogsFolderLocation->get_ChildLocation(name), level, flush);
}

std::string PrepareHomeLogFolder(const char* appFolderName) {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && *xdg)
    base = xdg;
  else if (home && *home)
    base = std::string(home) + "/.local/share";
  if (base.empty()) return std::string();

  std::string path = base + "/" + (appFolderName ? appFolderName : "");
  std::error_code error;
  std::filesystem::create_directories(path, error);
  path += "/zlogs";
  std::filesystem::create_directories(path, error);
  if (::access(path.c_str(), R_OK | W_OK) != 0) return std::string();
  return path;
}

}  // namespace tqr
