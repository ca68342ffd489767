// The log file and its factories. Every factory returns a new, open log file
// with reference count 0; failures to create the file are the file's own
// exceptions.
#pragma once

#include <string>

#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locks/thread_mutex.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class LogFile_Imp : public UnknownImpl<I_LogFile> {
 public:
  // Creates (or empties) the file at the location.
  LogFile_Imp(smart_ptr<I_Location> location, uint8_t level, bool flush);
  // The child `name` of the application folder.
  LogFile_Imp(const String& name, uint8_t level, bool flush);
  ~LogFile_Imp() override;

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  uint8_t get_VerboseLevel() const override { return mLevel; }
  void put_VerboseLevel(uint8_t level) override;
  I_LogFile& put(const char16_t* text) override;
  I_LogFile& put(const char* text) override;
  I_LogFile& put(double value) override;
  I_LogFile& put(float value) override;
  I_LogFile& put(uint64_t value) override;
  I_LogFile& put(int64_t value) override;
  I_LogFile& put(uint32_t value) override;
  I_LogFile& put(int32_t value) override;
  I_LogFile& put(uint16_t value) override;
  I_LogFile& put(int16_t value) override;
  I_LogFile& put(uint8_t value) override;
  I_LogFile& put(char value) override;
  void Flush() override;
  void Close() override;
  smart_ptr<I_OStream> get_Stream() const override;

 private:
  void OpenOn(smart_ptr<I_Location> location);
  template <class Write>
  I_LogFile& Put(Write write);

  std::atomic<uint8_t> mLevel;
  uint8_t mFlush;
  I_OStream* mStream = nullptr;  // held with a reference
  Thread_Mutex_Win mMutex;
};

// The folder of the kit edition's logs, set by CreateMTXLogFile.
extern smart_ptr<I_Disk_Location> pgMTXLogsFolderLocation;

I_LogFile* CreateLogFile(smart_ptr<I_Location> location, uint8_t level, bool flush);
// In the "zlogs" folder under the current directory when it exists, else in
// the "zlogs" folder of the application folder (made when missing).
I_LogFile* CreateLogFile(const String& name, uint8_t level, bool flush);
// At the path `folder` directly followed by `name`.
I_LogFile* CreateLogFile(const String& folder, const String& name, uint8_t level, bool flush);
I_LogFile* CreateLogFileInAppFolder(const String& name, uint8_t level, bool flush);
// In PrepareHomeLogFolder(appFolderName), or as CreateLogFile(name) when
// that folder cannot be had.
I_LogFile* CreateMTXLogFile(const String& appFolderName, const String& name, uint8_t level, bool flush);

// The user's data folder (XDG_DATA_HOME, else ~/.local/share) + "/" +
// appFolderName + "/zlogs", made when missing; empty when it cannot be made,
// read and written.
std::string PrepareHomeLogFolder(const char* appFolderName);

}  // namespace tqr
