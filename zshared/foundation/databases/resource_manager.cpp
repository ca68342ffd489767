#include "zshared/foundation/databases/resource_manager.h"

#include <mutex>

namespace tqr {

namespace {

const char16_t* const kDefaults[] = {u".zdb", u".dat", u".ind", u".blb", u".tmp"};

}  // namespace

ResourceManager* ResourceManager::get_ResourceManager() {
  return Instance();
}

void ResourceManager::CleanUp() {
  Destroy();
}

const char16_t* ResourceManager::Get(Slot slot) {
  std::lock_guard<Thread_Mutex_Win> guard(mLock);
  return mExt[slot];
}

void ResourceManager::Put(Slot slot, const char16_t* ext) {
  std::lock_guard<Thread_Mutex_Win> guard(mLock);
  if (!ext || !*ext) ext = kDefaults[slot];
  char16_t* out = mExt[slot];
  int n = 0;
  if (*ext != u'.') out[n++] = u'.';
  while (*ext && n < mExtSize - 1) out[n++] = *ext++;
  out[n] = 0;
}

const char16_t* ResourceManager::get_DescriptionExt() {
  return Get(kDescription);
}
const char16_t* ResourceManager::get_MainDataFileExt() {
  return Get(kMainData);
}
const char16_t* ResourceManager::get_IndexDataFileExt() {
  return Get(kIndex);
}
const char16_t* ResourceManager::get_BlobsDataFileExt() {
  return Get(kBlobs);
}
const char16_t* ResourceManager::get_TmpDataFileExt() {
  return Get(kTmp);
}

void ResourceManager::put_DescriptionExt(const char16_t* ext) {
  Put(kDescription, ext);
}
void ResourceManager::put_MainDataFileExt(const char16_t* ext) {
  Put(kMainData, ext);
}
void ResourceManager::put_IndexDataFileExt(const char16_t* ext) {
  Put(kIndex, ext);
}
void ResourceManager::put_BlobsDataFileExt(const char16_t* ext) {
  Put(kBlobs, ext);
}
void ResourceManager::put_TmpDataFileExt(const char16_t* ext) {
  Put(kTmp, ext);
}

}  // namespace tqr
