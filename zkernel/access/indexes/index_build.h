// Filling an index from a field's stored values in one pass: small fixed-size
// values through a sorted map set poured into the index, other values through
// a value sorter that feeds the index in sorted runs, and record by record
// when neither applies. Every way gives the same index: each non-NULL
// (value, record id) pair of the chosen records, with NULLs only counted.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class Index_Imp;
class I_FldStorageOwner;
class I_Index;
class I_SortSource;

enum class IndexBuildWay : uint32_t { kSortedMap, kValueSorter };

// The sorted map for values of at most four bytes while its 8 bytes per
// record stay below a quarter of the memory; the value sorter otherwise.
IndexBuildWay ChooseIndexBuildWay(uint32_t typeCode, uint64_t recordCount, uint64_t totalMemory);

// Record sets are reference counted: pass sets held by a smart_ptr.
// Re-creates the index empty, then fills it from the given records of the
// source, or from all of them when none are given, and flushes it. The index
// is invalid (its searches refuse) from the start until the build completes,
// and stays so when the build fails.
void BuildIndex(smart_ptr<I_SortSource> const& source, BitSet const* records, Index_Imp& index);
// Takes the NULL records out, builds from the rest and counts the NULLs.
void BuildIndexFromColumn(smart_ptr<I_SortSource> const& source, Index_Imp& index, BitSet const& records);
// The field's entry: a paged index is built through BuildIndex from the
// field's column (the given records, or the table's records in use); any
// other index takes the records one by one, as it has no bulk way.
void BuildFieldIndex(I_FldStorageOwner& field, I_Index& index, BitSet const* records);
// Records without NULLs only.
void BuildIndexFromValues(smart_ptr<I_SortSource> const& source, Index_Imp& index, BitSet const& records,
                          IndexBuildWay way);

}  // namespace tqr
