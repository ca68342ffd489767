// The process-wide holder of the five file extensions of a native database:
// description, main data, index, BLOBs and temporary data. Each is a
// zero-terminated UTF-16 text of at most 31 units beginning with ".", empty
// until it is set. Setting and reading are serialised by the manager's lock;
// a reader that keeps the returned pointer may see a later change.
#pragma once

#include <atomic>

#include "zshared/foundation/interfaces/singleton.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locks/thread_mutex.h"

namespace tqr {

class ResourceManager : public SingletonEternal<ResourceManager> {
 public:
  static constexpr int mExtSize = 32;

  // The instance, created on first call.
  static ResourceManager* get_ResourceManager();
  // Destroys the instance; the next get_ResourceManager makes a new one.
  static void CleanUp();

  const char16_t* get_DescriptionExt();
  const char16_t* get_MainDataFileExt();
  const char16_t* get_IndexDataFileExt();
  const char16_t* get_BlobsDataFileExt();
  const char16_t* get_TmpDataFileExt();

  // A null or empty text selects the slot's default; a leading "." is added
  // when missing; the text is cut to 31 units.
  void put_DescriptionExt(const char16_t* ext);
  void put_MainDataFileExt(const char16_t* ext);
  void put_IndexDataFileExt(const char16_t* ext);
  void put_BlobsDataFileExt(const char16_t* ext);
  void put_TmpDataFileExt(const char16_t* ext);

 private:
  friend class Singleton<ResourceManager>;

  enum Slot { kDescription, kMainData, kIndex, kBlobs, kTmp, kSlotCount };

  ResourceManager() = default;
  const char16_t* Get(Slot slot);
  void Put(Slot slot, const char16_t* ext);

  Thread_Mutex_Win mLock;
  char16_t mExt[kSlotCount][mExtSize] = {};
};

}  // namespace tqr
