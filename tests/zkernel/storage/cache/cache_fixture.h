// A small cache over fake embedded files of one fake volume.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/zkernel/storage/cache/fake_storage.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/file_aspect_cached.h"

namespace tqr::test {

class CacheFixture : public ::testing::Test {
 protected:
  // 17 pages: a quarter of them is 4.
  static constexpr uint32_t kCacheBytes = 65536;

  // A file of `bytes` with a cached aspect in `cache`.
  smart_ptr<FakeEmbeddedFile> MakeFile(std::string const& bytes = {}, Cache* cache = nullptr,
                                       FakeVolume* volume = nullptr) {
    smart_ptr<FakeEmbeddedFile> file(new FakeEmbeddedFile(volume ? volume : mVolume.get()));
    file->put_Bytes(bytes);
    file->mRecord.mSegmentCount = 1;
    new File_Aspect_Cached(file.get(), cache ? cache : mCache.get());
    return file;
  }
  static File_Aspect_Cached* AspectOf(smart_ptr<FakeEmbeddedFile> const& file) {
    return GetCachedAspect(file.get()).get();
  }
  static void AddWordSwapper(smart_ptr<FakeEmbeddedFile> const& file) {
    file->AddAspect(smart_ptr<I_Aspect>(new WordSwapper(file.get())));
  }
  std::string PageText(PageHeader_Ptr const& page, uint32_t from, uint32_t count) const {
    return std::string(mCache->PtrOf(page.get()) + from, count);
  }
  void Put(PageHeader_Ptr const& page, uint32_t at, std::string const& text) {
    std::memcpy(mCache->PtrOf(page.get()) + at, text.data(), text.size());
    if (page->mLength < at + text.size()) page->mLength = static_cast<uint32_t>(at + text.size());
  }

  // Fills every page of the cache with 'x' through a file of its own and
  // frees them again, so that no page is fresh from the cache's making.
  void SoilEveryPage() {
    auto scratch = MakeFile();
    for (uint32_t p = 0; p < mCache->get_MaxPageCount(); ++p)
      Put(mCache->GetPage(AspectOf(scratch), uint64_t{p} * 4096, kZAccessWrite), 0, std::string(4096, 'x'));
    mCache->FreePagesOf(GetCachedAspect(scratch.get()), false);
    ASSERT_TRUE(mCache->get_IsEmpty());
  }

  smart_ptr<FakeVolume> mVolume{new FakeVolume};
  std::unique_ptr<Cache> mCache = std::make_unique<Cache>(kCacheBytes, 4096, Cache::kDataCache);
};

}  // namespace tqr::test
