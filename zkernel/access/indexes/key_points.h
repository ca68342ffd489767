// Key points: an in-memory, sparse directory of an index's data pages that
// remembers the first key of some pages, so that a search narrows the pages
// in which a key can lie before it loads any. Never stored; filled as pages
// are loaded and kept in step as pages come and go.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/access/indexes/text_key_ranks.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_OStream;
class I_Value;
class Value_string;
struct SearchContext;

class I_KeyPoints : public I_Unknown {
 public:
  virtual bool get_IsConsistent() const = 0;
  virtual bool get_IsEmpty() const = 0;
  virtual uint32_t get_Count() const = 0;
  // Nothing when the page is listed already.
  virtual void Add(uint32_t page, void const* keyImage) = 0;
  // Whether the page is listed.
  virtual bool get_Lists(uint32_t page) const = 0;
  // The listed page's first key becomes the image.
  virtual void UpdateRaw(uint32_t page, void const* keyImage) = 0;
  virtual bool Diagnose(I_OStream* stream, int32_t level, uint32_t page, void const* firstKey,
                        bool isFirstBig, bool isBig) = 0;
  virtual void Remove(uint32_t page, bool shift) = 0;
  virtual void OnInsertPage(uint32_t page) = 0;
  virtual void NarrowBounds(SearchContext& context) const = 0;
  // The n-th listed page (from 1).
  virtual uint32_t get_Page(uint32_t n) const = 0;
  virtual String ValueText(uint32_t n) const = 0;
};

// The page list that both kinds of key points share: pages in ascending
// order, each with the first key image of its page, searched by the key
// type's own comparison of index images. A kind keeps the images its way.
class KeyPoints_Pages : public UnknownImpl<I_KeyPoints> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  bool get_IsEmpty() const override { return mPages.empty(); }
  uint32_t get_Count() const override { return static_cast<uint32_t>(mPages.size()); }
  void Add(uint32_t page, void const* keyImage) override;
  bool get_Lists(uint32_t page) const override {
    size_t const at = LowerBound(page);
    return at < mPages.size() && mPages[at] == page;
  }
  void UpdateRaw(uint32_t page, void const* keyImage) override;
  bool Diagnose(I_OStream* stream, int32_t level, uint32_t page, void const* firstKey, bool isFirstBig,
                bool isBig) override;
  void Remove(uint32_t page, bool shift) override;
  void OnInsertPage(uint32_t page) override;
  void NarrowBounds(SearchContext& context) const override;
  uint32_t get_Page(uint32_t n) const override { return n >= 1 && n <= mPages.size() ? mPages[n - 1] : 0; }
  String ValueText(uint32_t n) const override;

 protected:
  // `model` is the index's key value; it must outlive the key points.
  // `compareLength` is what the comparison of a searched value with an image
  // is given (0: the whole key); `textLimit` bounds ValueText (0: none).
  KeyPoints_Pages(I_Value const* model, bool swapped, uint32_t compareLength, uint32_t textLimit);

  virtual char const* ImageAt(size_t n) const = 0;
  // The searched value against an image, as the model compares them.
  int CompareImage(I_Value const& value, char const* image) const;
  // NarrowBounds with `compare(image)` answering the searched value's order
  // against an image.
  template <class Compare>
  void NarrowBy(SearchContext& context, Compare const& compare) const;
  virtual void InsertImage(size_t n, void const* keyImage) = 0;
  virtual void ReplaceImage(size_t n, void const* keyImage) = 0;
  virtual void EraseImage(size_t n) = 0;

  std::vector<uint32_t> mPages;

 private:
  size_t LowerBound(uint32_t page) const;

  I_Value const* mModel;
  bool mSwapped;
  uint32_t mCompareLength;
  uint32_t mTextLimit;
};

// Key points over the fixed-size key images of one value type (numbers are
// compared as numbers), kept side by side in one buffer.
class KeyPoints_Impl final : public KeyPoints_Pages {
 public:
  KeyPoints_Impl(I_Value const* model, uint32_t keySize, bool swapped);
  bool get_IsConsistent() const override { return mImages.size() == mPages.size() * mKeySize; }
  // Images of 32- and 64-bit integer keys are compared as the numbers they
  // hold; the others by the key type's comparison.
  void NarrowBounds(SearchContext& context) const override;

 private:
  char const* ImageAt(size_t n) const override { return mImages.data() + n * mKeySize; }
  void InsertImage(size_t n, void const* keyImage) override;
  void ReplaceImage(size_t n, void const* keyImage) override;
  void EraseImage(size_t n) override;

  uint32_t mKeySize;
  std::vector<char> mImages;
  // The model's type, and whether images are in the other byte order.
  uint32_t mType;
  bool mSwappedImages;
};

// Key points over the key images of text keys (String, VarChar): a length
// byte L and L bytes, compared as the string pages compare them. Each image
// is kept whole.
class KeyPoints_I_Value final : public KeyPoints_Pages {
 public:
  KeyPoints_I_Value(I_Value const* model, bool swapped);
  bool get_IsConsistent() const override { return mImages.size() == mPages.size(); }

 private:
  char const* ImageAt(size_t n) const override { return mImages[n].data(); }
  void NarrowBounds(SearchContext& context) const override;
  void InsertImage(size_t n, void const* keyImage) override;
  void ReplaceImage(size_t n, void const* keyImage) override;
  void EraseImage(size_t n) override { mImages.erase(mImages.begin() + static_cast<ptrdiff_t>(n)); }
  static std::vector<char> ImageOf(void const* keyImage);

  std::vector<std::vector<char>> mImages;
  // The model as a text, whose ranks settle most compares.
  Value_string const* mText;
  mutable TextKeyRanks mRanks;
};

// Key points for the key value's type, or null when the type has none or
// key points are switched off.
smart_ptr<I_KeyPoints> MakeKeyPoints(I_Value const* model, bool swapped);

// The exported index switches of searching, initially true: try the loaded
// page first, and key points. (The switches of bulk builds and sorters live
// with the sorters.)
extern bool gIndex_Opt1_Allowed;
extern bool gIndex_Opt2_Allowed;

}  // namespace tqr
