#include "zkernel/storage/cache/file_aspect_cached.h"

#include <typeinfo>

#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

File_Aspect_Cached::File_Aspect_Cached(I_File* host, Cache* cache) : mHost(host), mCache(cache) {
  mDirty.reserve(8);
  mDirty.max_load_factor(1.0f);
  mEmbedded = static_cast<I_File_Embedded*>(host->QueryInterface(I_File_Embedded::kInterfaceId));
  auto* aspectHost = static_cast<I_AspectHost*>(host->QueryInterface(I_AspectHost::kInterfaceId));
  if (!aspectHost) return;
  // Refused before the host takes a reference: a constructor must not end in
  // the last release of the object it builds.
  if (aspectHost->get_KnownAspectCount() <= kAspectId) throw xAspectError(ERR_ASPECT_BAD_ID);
  if (aspectHost->get_Aspect(kAspectId)) throw xAspectError(ERR_ASPECT_ALREADY_EXIST);
  aspectHost->AddAspect(smart_ptr<I_Aspect>(this));
}

File_Aspect_Cached::~File_Aspect_Cached() {
  // A closed file has no pages left; a file destroyed without closing must
  // not leave pages that name this aspect. Their changes are lost: the file
  // underneath is already gone.
  if (mCache && (mStrayPages.load() != 0 || !mPages.get_IsEmpty())) mCache->ForgetFile(this);
}

INTERFACE_ITEM const* File_Aspect_Cached::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Aspect::kInterfaceId, FaceOffset<I_Aspect>(this)}, {0, 0}};
  return kTable;
}

smart_ptr<I_AspectHost> File_Aspect_Cached::get_Host() const {
  if (!mHost) return nullptr;
  return smart_ptr<I_AspectHost>(
      static_cast<I_AspectHost*>(mHost->QueryInterface(I_AspectHost::kInterfaceId)));
}

int File_Aspect_Cached::OnMessage(int message, void*) {
  if (message == 1 && mCache && HasCachedPages())
    mCache->FreePagesOf(smart_ptr<File_Aspect_Cached>(this), true);
  return 0;
}

void File_Aspect_Cached::RegisterPage(FreePageMap const&, PageHeader* page) {
  mPages.Put(page->mOffset, page);
  mPageCount.store(static_cast<uint32_t>(mPages.get_Count()));
}

void File_Aspect_Cached::UnregisterPage(FreePageMap const&, PageHeader* page) {
  if (mPages.Remove(page->mOffset, page)) mPageCount.fetch_sub(1);
}

PageHeader* File_Aspect_Cached::GetCachedPage(FreePageMap const&, uint64_t offset) {
  return mPages.Find(offset - offset % kCachePageSize);
}

bool File_Aspect_Cached::HasDirtyPages() const {
  std::lock_guard lock(mDirtyLock);
  return !mDirty.empty();
}

bool File_Aspect_Cached::Invariant(FreePageMap const&) {
  if (!mHost) return false;
  if (!mCache) return mPageCount.load() == 0 && !HasDirtyPages();
  if (mPageCount.load() != mPages.get_Count()) return false;
  {
    std::lock_guard lock(mDirtyLock);
    if (mDirty.size() > mPageCount.load()) return false;
  }
  bool sound = true;
  mPages.ForEach([&](uint64_t offset, PageHeader* page) {
    if (page->mFile != this || page->mOffset != offset || mPages.Find(offset) != page) sound = false;
  });
  return sound;
}

smart_ptr<File_Aspect_Cached> GetCachedAspect(I_File* file) {
  if (!file) return nullptr;
  auto* host = static_cast<I_AspectHost*>(file->QueryInterface(I_AspectHost::kInterfaceId));
  if (!host || host->get_KnownAspectCount() <= File_Aspect_Cached::kAspectId) return nullptr;
  smart_ptr<I_Aspect> aspect = host->get_Aspect(File_Aspect_Cached::kAspectId);
  // The class is final: its exact type answers, which a commit asks of every
  // file twice, where a dynamic cast would walk the hierarchy each time.
  I_Aspect* const raw = aspect.get();
  if (!raw || typeid(*raw) != typeid(File_Aspect_Cached)) return nullptr;
  return smart_ptr<File_Aspect_Cached>(static_cast<File_Aspect_Cached*>(raw));
}

}  // namespace tqr
