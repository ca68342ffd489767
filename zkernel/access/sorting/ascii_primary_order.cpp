#include "zkernel/access/sorting/ascii_primary_order.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zshared/foundation/encoding/locale.h"

namespace tqr {

namespace {

constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kLastPrintable = 0x7E;

// Marks the characters of each listed string's leading ASCII run (and, with
// `ranges`, the ASCII code points listed alone). False when an item is not
// to be had.
bool MarkLeadingAscii(USet const* strings, bool ranges, std::array<bool, 128>& contextual) {
  std::vector<UChar> text(64);
  int32_t const items = uset_getItemCount(strings);
  for (int32_t item = 0; item < items; ++item) {
    UChar32 start = 0, end = 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        uset_getItem(strings, item, &start, &end, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      text.resize(static_cast<size_t>(length));
      status = U_ZERO_ERROR;
      length = uset_getItem(strings, item, &start, &end, text.data(), length, &status);
    }
    if (U_FAILURE(status)) return false;
    if (length == 0) {
      if (ranges)
        for (UChar32 c = std::max<UChar32>(start, 0); c <= end && c < 128; ++c) contextual[size_t(c)] = true;
      continue;
    }
    for (int32_t n = 0; n < length && text[size_t(n)] < 128; ++n) contextual[text[size_t(n)]] = true;
  }
  return true;
}

// The root collation of the Unicode library's version that this knows: it
// maps every printable ASCII character to one collation element with a
// primary weight, and its only contractions and context rules that an ASCII
// character starts are those of L and l before a middle dot (U+00B7,
// U+0387).
constexpr uint8_t kKnownRootVersion[U_MAX_VERSION_LENGTH] = {153, 120, 0, 0};
constexpr char16_t kKnownRootContextual[] = {u'L', u'l'};

bool RootIsKnown() {
  static bool const known = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* const root = ucol_open("", &status);
    UVersionInfo version{};
    if (U_SUCCESS(status)) ucol_getVersion(root, version);
    ucol_close(root);
    return U_SUCCESS(status) && std::memcmp(version, kKnownRootVersion, sizeof version) == 0;
  }();
  return known;
}

// Marks the characters a contraction or context rule of the collator may
// weigh otherwise than alone: those of each such string's leading ASCII
// run. A contraction starts with its first character; a context rule hangs
// on a character after its context, which an ASCII text can only match when
// every character before it is ASCII too. `asRoot` marks the characters
// known to weigh as in the root. False when they are not to be had.
bool MarkContextual(UCollator const* collator, bool everyContraction, std::array<bool, 128>& contextual,
                    std::array<bool, 128>& asRoot) {
  UErrorCode status = U_ZERO_ERROR;
  if (!everyContraction && RootIsKnown()) {
    // A collator weighs as the root but for what its tailored set names:
    // every character and string whose weights its tailoring added, changed
    // or took away. The list of every contraction, the root's among them,
    // costs many times as much.
    for (char16_t const unit : kKnownRootContextual) contextual[unit] = true;
    USet* const tailored = ucol_getTailoredSet(collator, &status);
    bool const marked = U_SUCCESS(status) && MarkLeadingAscii(tailored, false, contextual);
    if (marked)
      for (char16_t unit = kFirstPrintable; unit <= kLastPrintable; ++unit)
        asRoot[unit] = !uset_contains(tailored, unit);
    uset_close(tailored);
    return marked;
  }
  USet* const strings = uset_openEmpty();
  ucol_getContractionsAndExpansions(collator, strings, nullptr, true, &status);
  bool const marked = U_SUCCESS(status) && MarkLeadingAscii(strings, true, contextual);
  uset_close(strings);
  return marked;
}

// Whether the character maps to exactly one collation element, with a
// primary weight.
bool HasOnePrimaryElement(UCollator const* collator, UChar unit) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationElements* elements = ucol_openElements(collator, &unit, 1, &status);
  if (U_FAILURE(status) || !elements) return false;
  int32_t const first = ucol_next(elements, &status);
  int32_t const second = U_SUCCESS(status) ? ucol_next(elements, &status) : UCOL_NULLORDER;
  ucol_closeElements(elements);
  return U_SUCCESS(status) && first != UCOL_NULLORDER && second == UCOL_NULLORDER &&
         ucol_primaryOrder(first) != 0;
}

}  // namespace

std::shared_ptr<AsciiPrimaryOrder const> AsciiPrimaryOrder::Build(I_Collator const& collator,
                                                                  bool everyContraction) {
  bool costly = false;
  return Build(collator, everyContraction, false, costly);
}

std::shared_ptr<AsciiPrimaryOrder const> AsciiPrimaryOrder::Build(I_Collator const& collator,
                                                                  bool everyContraction, bool onlyCheap,
                                                                  bool& costly) {
  auto const* handle = static_cast<UCollator const*>(collator.get_Handle());
  if (!handle) return nullptr;
  // Only the known root spares the list of every contraction.
  if (onlyCheap && (everyContraction || !RootIsKnown())) {
    costly = true;
    return nullptr;
  }
  std::array<bool, 128> contextual{};
  std::array<bool, 128> asRoot{};
  if (!MarkContextual(handle, everyContraction, contextual, asRoot)) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  bool const numeric = ucol_getAttribute(handle, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF;
  if (U_FAILURE(status)) return nullptr;
  auto const weighed = [&](char16_t unit) {
    return !contextual[unit] && !(numeric && unit >= u'0' && unit <= u'9');
  };
  if (onlyCheap) {
    for (char16_t unit = kFirstPrintable; unit <= kLastPrintable; ++unit) {
      if (weighed(unit) && !asRoot[unit]) {
        costly = true;
        return nullptr;
      }
    }
  }
  // Each ranked character's primary weight as its sort key writes it, before
  // the first level separator: key order is the collator's order.
  std::vector<std::pair<std::string, char16_t>> primaries;
  for (char16_t unit = kFirstPrintable; unit <= kLastPrintable; ++unit) {
    if (!weighed(unit)) continue;
    // The first iterator over a tailoring's elements costs as much as the
    // list of every contraction.
    if (!asRoot[unit] && !HasOnePrimaryElement(handle, unit)) continue;
    uint8_t key[64];
    int32_t const length = collator.SortKey(&unit, 1, key, sizeof key);
    if (length <= 0 || length > static_cast<int32_t>(sizeof key)) continue;
    std::string primary;
    for (int32_t n = 0; n < length && key[n] > 1; ++n) primary.push_back(static_cast<char>(key[n]));
    // Empty where the weight is shifted to the last level.
    if (!primary.empty()) primaries.emplace_back(std::move(primary), unit);
  }
  std::sort(primaries.begin(), primaries.end());
  auto order = std::make_shared<AsciiPrimaryOrder>();
  order->mRanks.fill(-1);
  int16_t rank = 0;
  for (size_t n = 0; n < primaries.size(); ++n) {
    if (n != 0 && primaries[n].first != primaries[n - 1].first) ++rank;
    order->mRanks[primaries[n].second] = rank;
  }
  return order;
}

std::shared_ptr<AsciiPrimaryOrder const> AsciiPrimaryOrder::Of(I_Collator const& collator, bool build) {
  return Find(collator, build ? Making::kAtAnyCost : Making::kNone);
}

std::shared_ptr<AsciiPrimaryOrder const> AsciiPrimaryOrder::OfIfCheap(I_Collator const& collator) {
  return Find(collator, Making::kCheaply);
}

std::shared_ptr<AsciiPrimaryOrder const> AsciiPrimaryOrder::ForSort(I_Collator const& collator,
                                                                    uint64_t items) {
  if (items >= kWorthBuilding) return Find(collator, Making::kAtAnyCost);
  return Find(collator, items >= kWorthBuildingCheaply ? Making::kCheaply : Making::kNone);
}

std::shared_ptr<AsciiPrimaryOrder const> AsciiPrimaryOrder::Find(I_Collator const& collator, Making making) {
  auto const* handle = static_cast<UCollator const*>(collator.get_Handle());
  if (!handle) return nullptr;
  // A collator weighs as its tailoring's rules, reordered scripts, variable
  // top and attributes say (keywords of a locale name among them).
  using Collation = std::pair<std::u16string, std::vector<int32_t>>;
  int32_t rulesLength = 0;
  UChar const* const rules = ucol_getRules(handle, &rulesLength);
  Collation collation{std::u16string(rules ? reinterpret_cast<char16_t const*>(rules) : u"",
                                     rules ? static_cast<size_t>(rulesLength) : 0),
                      {}};
  std::vector<int32_t>& settings = collation.second;
  for (int32_t const value : AttributesOf(&collator)) settings.push_back(value);
  settings.push_back(static_cast<int32_t>(ucol_getMaxVariable(handle)));
  UErrorCode status = U_ZERO_ERROR;
  int32_t const reordered = ucol_getReorderCodes(handle, nullptr, 0, &status);
  if (reordered > 0) {
    status = U_ZERO_ERROR;
    size_t const first = settings.size();
    settings.resize(first + static_cast<size_t>(reordered));
    ucol_getReorderCodes(handle, settings.data() + first, reordered, &status);
  }
  if (U_FAILURE(status)) return nullptr;
  static std::mutex mutex;
  static std::map<Collation, std::shared_ptr<AsciiPrimaryOrder const>> found;
  // The collations whose ranks were found not to come cheaply.
  static std::set<Collation> costly;
  std::lock_guard<std::mutex> const lock(mutex);
  auto const known = found.find(collation);
  if (known != found.end()) return known->second;
  if (making == Making::kNone) return nullptr;
  bool const onlyCheap = making == Making::kCheaply;
  if (onlyCheap && costly.contains(collation)) return nullptr;
  bool foundCostly = false;
  std::shared_ptr<AsciiPrimaryOrder const> built = Build(collator, false, onlyCheap, foundCostly);
  if (foundCostly) {
    costly.insert(std::move(collation));
    return nullptr;
  }
  found.emplace(std::move(collation), built);
  return built;
}

int AsciiPrimaryOrder::Settle(uint8_t const* a, int32_t unitsA, uint8_t const* b, int32_t unitsB) const {
  int32_t const common = std::min(unitsA, unitsB);
  for (int32_t n = 0; n < common; ++n) {
    char16_t unitA, unitB;
    std::memcpy(&unitA, a + 2 * n, 2);
    std::memcpy(&unitB, b + 2 * n, 2);
    int const rankA = Rank(unitA);
    // An equal unit without a rank may start a contraction that the units
    // after it decide.
    if (rankA < 0) return 0;
    if (unitA == unitB) continue;
    int const rankB = Rank(unitB);
    if (rankB < 0) return 0;
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
  }
  return 0;
}

int32_t AsciiPrimaryOrder::RankedUnits(uint8_t const* units, int32_t count) const {
  for (int32_t n = 0; n < count; ++n) {
    char16_t unit;
    std::memcpy(&unit, units + 2 * n, 2);
    if (Rank(unit) < 0) return n;
  }
  return count;
}

int AsciiPrimaryOrder::SettleRanked(uint8_t const* a, int32_t rankedA, uint8_t const* b,
                                    int32_t rankedB) const {
  // Settle stops at the first unit without a rank on either side.
  int32_t const common = std::min(rankedA, rankedB);
  int32_t n = PastEqualWords(a, b, common);
  for (; n < common; ++n) {
    char16_t unitA, unitB;
    std::memcpy(&unitA, a + 2 * n, 2);
    std::memcpy(&unitB, b + 2 * n, 2);
    if (unitA == unitB) continue;
    int const rankA = mRanks[unitA];
    int const rankB = mRanks[unitB];
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
  }
  return 0;
}

int AsciiPrimaryOrder::SettleAgainstRanked(uint8_t const* a, int32_t unitsA, uint8_t const* b, int32_t unitsB,
                                           int32_t rankedB) const {
  int32_t const common = std::min(unitsA, unitsB);
  int32_t n = PastEqualWords(a, b, common);
  char16_t unitA = 0, unitB = 0;
  for (; n < common; ++n) {
    std::memcpy(&unitA, a + 2 * n, 2);
    std::memcpy(&unitB, b + 2 * n, 2);
    if (unitA != unitB) break;
  }
  // Settle passes over equal units only while they have ranks, and stops
  // at a unit of b without one.
  if (n == common || n >= rankedB) return 0;
  int const rankA = Rank(unitA);
  if (rankA < 0) return 0;
  int const rankB = mRanks[unitB];
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  return Settle(a + 2 * (n + 1), unitsA - n - 1, b + 2 * (n + 1), unitsB - n - 1);
}

AsciiPrimaryOrder::Head AsciiPrimaryOrder::HeadOf(uint8_t const* units, int32_t ranked) const {
  Head head;
  int32_t const count = std::min(ranked, kHeadUnits);
  for (int32_t n = 0; n < count; ++n) {
    char16_t unit;
    std::memcpy(&unit, units + 2 * n, 2);
    head.mWords[n / 8] |= uint64_t(mRanks[unit] + 1) << (8 * (7 - n % 8));
  }
  return head;
}

int AsciiPrimaryOrder::SettleHeads(Head const& a, int32_t rankedA, Head const& b, int32_t rankedB) {
  // Only the units both have ranks for count, as in SettleRanked: the
  // bytes past the fewer are left out of both words.
  int32_t const common = std::min(rankedA, rankedB);
  for (int32_t word = 0; word < 2; ++word) {
    int32_t const bytes = std::clamp(common - 8 * word, 0, 8);
    if (bytes == 0) return 0;
    uint64_t const mask = bytes == 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * bytes));
    uint64_t const wordA = a.mWords[word] & mask;
    uint64_t const wordB = b.mWords[word] & mask;
    if (wordA != wordB) return wordA < wordB ? -1 : 1;
  }
  return 0;
}

}  // namespace tqr
