#include "zkernel/catalog/links/link2ex_imp.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/links/link_conversion.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

namespace {

// Record ids in ascending order, each once.
using Ids = std::vector<uint32_t>;

// Appends the set's ids in its order.
void Gather(Ids& ids, smart_ptr<I_RowSet> const& set) {
  if (!set) return;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  if (!walk) return;
  for (ID_TYPE id = walk->FirstItem(); id != 0; id = walk->NextItem()) ids.push_back(id);
}

Ids Sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

Ids IdsOf(smart_ptr<I_RowSet> const& set) {
  Ids ids;
  Gather(ids, set);
  return Sorted(std::move(ids));
}

Ids Merge(Ids const& a, Ids const& b) {
  Ids out;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

Ids Minus(Ids const& a, Ids const& b) {
  Ids out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Null for no records; the ids in the order given.
smart_ptr<I_RowSet> RowSetOf(Ids const& ids) {
  if (ids.empty()) return nullptr;
  smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
  for (uint32_t id : ids) set->Append(id);
  return MakeNewRowSet(set);
}

I_TableEx* KernelTable(I_Table* table) {
  return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
}

}  // namespace

Link2Ex_Imp::Link2Ex_Imp(I_Database* database, int32_t id, String name, EOnDeletion onDelete,
                         EOnUpdate onUpdate, bool registered, bool temporary)
    : UnknownJoined(database, id, std::move(name), onDelete, onUpdate, registered, temporary) {}

// ---- tables and directions

bool Link2Ex_Imp::get_IsBetween(I_Table const* a, I_Table const* b) const {
  StGlobalEngineLock lock;
  smart_ptr<I_Table> left = get_Table(1);
  smart_ptr<I_Table> right = get_Table(2);
  if (!left || !right) return false;
  return (a == left.get() && b == right.get()) || (a == right.get() && b == left.get());
}

bool Link2Ex_Imp::get_IsRecursive() const {
  StGlobalEngineLock lock;
  smart_ptr<I_Table> left = get_Table(1);
  return left && left.get() == get_Table(2).get();
}

ELinkDirection Link2Ex_Imp::GetDirection(I_Table const* a, I_Table const* b) const {
  smart_ptr<I_Table> left = get_Table(1);
  smart_ptr<I_Table> right = get_Table(2);
  if (left && left.get() == right.get())
    return b == left.get() ? kLinkDirection_Recursive : kLinkDirection_None;
  if (left && right && a == left.get() && b == right.get()) return kLinkDirection_LeftToRight;
  if (left && right && a == right.get() && b == left.get()) return kLinkDirection_RightToLeft;
  return kLinkDirection_None;
}

smart_ptr<I_Table> Link2Ex_Imp::get_OppositeTable(I_Table const* table) const {
  StGlobalEngineLock lock;
  smart_ptr<I_Table> left = get_Table(1);
  smart_ptr<I_Table> right = get_Table(2);
  if (table && table == left.get()) return right;
  if (table && table == right.get()) return left;
  return nullptr;
}

smart_ptr<I_IndexIterator> Link2Ex_Imp::MakeLinkIterator(I_Table*, uint32_t) {
  return nullptr;
}

void Link2Ex_Imp::SetNameAndNotify(String const& name) {
  if (!get_IsRegistered()) {
    Link_Imp::SetNameAndNotify(name);
    return;
  }
  smart_ptr<I_Table> left = get_Table(1);
  smart_ptr<I_Table> right = get_Table(2);
  if (I_TableEx* kernel = KernelTable(left.get())) kernel->RenameLink(static_cast<I_Link*>(this), name);
  if (right.get() != left.get())
    if (I_TableEx* kernel = KernelTable(right.get())) kernel->RenameLink(static_cast<I_Link*>(this), name);
  Link_Imp::SetNameAndNotify(name);
}

// ---- generic count and find

uint32_t Link2Ex_Imp::CountLinked(uint32_t recID, I_Table* a, I_Table* b, ERecursionDirection direction) {
  StGlobalEngineLock lock;
  if (!a || !b) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"Link2Ex_Imp::CountLinked");
  switch (GetDirection(a, b)) {
    case kLinkDirection_LeftToRight:
      return CountLinkedFrom1ToMany(recID);
    case kLinkDirection_RightToLeft:
      return CountLinkedFromManyTo1(recID);
    case kLinkDirection_Recursive:
      return direction == kFromParentToChild ? CountLinkedFrom1ToMany(recID) : CountLinkedFromManyTo1(recID);
    default:
      CountStatistic(Link_Statistics::kCountLinked);
      return 0;
  }
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindLinked(uint32_t recID, I_Table* a, I_Table* b,
                                            ERecursionDirection direction) {
  StGlobalEngineLock lock;
  if (!a || !b) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"Link2Ex_Imp::FindLinked");
  smart_ptr<I_RowSet> found;
  switch (GetDirection(a, b)) {
    case kLinkDirection_LeftToRight:
      found = FindLinkedFrom1ToMany(recID);
      break;
    case kLinkDirection_RightToLeft:
      found = FindLinkedFromManyTo1(recID);
      break;
    case kLinkDirection_Recursive:
      found = direction == kFromParentToChild ? FindLinkedFrom1ToMany(recID) : FindLinkedFromManyTo1(recID);
      break;
    default:
      break;
  }
  CountStatistic(Link_Statistics::kFindLinked);
  return found;
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindExclusivelyLinked(uint32_t recID, I_Table* a, I_Table* b,
                                                       ERecursionDirection direction) {
  StGlobalEngineLock lock;
  CountStatistic(Link_Statistics::kFindExclusivelyLinked);
  return FindLinked(recID, a, b, direction);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindAllLinked(I_Table* a, I_Table* b, ERecursionDirection direction) {
  StGlobalEngineLock lock;
  if (!a || !b) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, u"Link2Ex_Imp::FindAllLinked");
  CountStatistic(Link_Statistics::kFindAllLinked);
  switch (GetDirection(a, b)) {
    case kLinkDirection_LeftToRight:
      return FindAllLinkedInManyTable();
    case kLinkDirection_RightToLeft:
      return FindAllLinkedIn1Table();
    case kLinkDirection_Recursive:
      return direction == kFromParentToChild ? FindAllLinkedInManyTable() : FindAllLinkedIn1Table();
    default:
      return nullptr;
  }
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindLinkedAsBitSet(smart_ptr<I_RowSet> set, I_Table* a, I_Table* b,
                                                    ERecursionDirection direction) {
  StGlobalEngineLock lock;
  if (!set) return nullptr;
  I_TableEx* target = KernelTable(b);
  smart_ptr<I_RowSet> result = target ? target->SelectNoneRecords() : nullptr;
  if (!result)
    result = MakeNewRowSet(smart_ptr<I_Set>(new BitSet(target ? target->get_PhysicalRecordCount() : 0)));
  for (uint32_t recID : IdsOf(set))
    if (smart_ptr<I_RowSet> found = FindLinked(recID, a, b, direction)) result->UnionInPlace(found);
  return result->get_IsEmpty() ? nullptr : result;
}

// ---- changes of pairs

void Link2Ex_Imp::LinkRecords2(uint32_t left, uint32_t right) {
  StGlobalEngineLock lock;
  smart_ptr<I_Database> database = get_Database();
  if (database && database->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
  DoLinkRecords(LinkPair{left, right}, true, true, true);
}

void Link2Ex_Imp::UnlinkRecords2(uint32_t left, uint32_t right) {
  StGlobalEngineLock lock;
  UnlinkRecords(LinkPair{left, right});
}

void Link2Ex_Imp::LinkRecords_RecToSet(uint32_t left, smart_ptr<I_RowSet> rights) {
  StGlobalEngineLock lock;
  smart_ptr<I_Database> database = get_Database();
  if (database && database->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
  if (rights && !rights->get_IsEmpty()) DoLinkRecordToSet(left, rights, true, true, true);
}

void Link2Ex_Imp::LinkRecords_SetToRec(smart_ptr<I_RowSet> lefts, uint32_t right) {
  StGlobalEngineLock lock;
  if (!lefts || lefts->get_IsEmpty()) return;
  smart_ptr<I_SetIterator> walk = lefts->MakeNewIterator();
  for (ID_TYPE left = walk->FirstItem(); left != 0; left = walk->NextItem())
    LinkRecords(LinkPair{left, right});
}

void Link2Ex_Imp::DoLinkRecordToSet(uint32_t left, smart_ptr<I_RowSet> rights, bool checkLeft,
                                    bool checkRight, bool checkNotLinked) {
  if (checkLeft) {
    smart_ptr<I_Table> table = get_Table(1);
    if (I_TableEx* kernel = KernelTable(table.get())) kernel->CheckRecordExists(left);
  }
  if (!rights) return;
  smart_ptr<I_SetIterator> walk = rights->MakeNewIterator();
  for (ID_TYPE right = walk->FirstItem(); right != 0; right = walk->NextItem())
    DoLinkRecords(LinkPair{left, right}, false, checkRight, checkNotLinked);
}

void Link2Ex_Imp::CopyLinksFrom(I_Link*, I_Link*) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Convert M::1, 1::M or 1::1 from link-pair");
}

void Link2Ex_Imp::CopyLinksFrom(I_Link*) {}

void Link2Ex_Imp::CopyLinksTo(I_Link* first, I_Link* second) {
  StGlobalEngineLock lock;
  I_LinkEx* firstTarget = LinkExOf(first);
  I_LinkEx* secondTarget = LinkExOf(second);
  // Every refusal comes before the first middle record.
  if (!firstTarget || !secondTarget || firstTarget == secondTarget || static_cast<I_Link*>(this) == first ||
      static_cast<I_Link*>(this) == second)
    throw xLinkError(ERR_LINK_CONVERT);
  smart_ptr<I_Table> left = get_Table(1);
  smart_ptr<I_Table> right = get_Table(2);
  smart_ptr<I_Table> middle = firstTarget->get_Table(2);
  // The two targets meet in one middle table.
  if (!middle || secondTarget->get_Table(2).get() != middle.get())
    throw xLinkError(ERR_LINK_CONVERT_TARGET_LINKS_NOT_CORRESPONDED);
  // Each target starts at one of this link's tables, either way round.
  I_Table* const firstStart = firstTarget->get_Table(1).get();
  I_Table* const secondStart = secondTarget->get_Table(1).get();
  bool const inOrder = firstStart == left.get() && secondStart == right.get();
  bool const swapped = firstStart == right.get() && secondStart == left.get();
  if (!left || !right || (!inOrder && !swapped)) throw xLinkError(ERR_LINK_CONVERT_DIFFERENT_TABLES);
  if (LinkHasPairs(*first) || LinkHasPairs(*second)) throw xLinkError(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY);
  SplitLink(*this, *first, *second);
}

// ---- walks over a recursive link

void Link2Ex_Imp::CheckRecursive(I_Table const* table, bool withTable) const {
  smart_ptr<I_Table> left = get_Table(1);
  const bool recursive = left && left.get() == get_Table(2).get();
  if (!recursive || (withTable && table != left.get()))
    throw xLinkError(ERR_LINK_MUST_BE_RECURSIVE, get_LinkName().c_str());
}

smart_ptr<I_RowSet> Link2Ex_Imp::StepOf(Step step, smart_ptr<I_RowSet> const& set) {
  return step == Step::kDown ? Children(set) : Parents(set);
}

smart_ptr<I_RowSet> Link2Ex_Imp::Children(smart_ptr<I_RowSet> const& set) {
  Ids all;
  for (uint32_t recID : IdsOf(set)) Gather(all, FindLinkedFrom1ToMany(recID));
  return RowSetOf(Sorted(std::move(all)));
}

smart_ptr<I_RowSet> Link2Ex_Imp::Parents(smart_ptr<I_RowSet> const& set) {
  Ids all;
  for (uint32_t recID : IdsOf(set)) Gather(all, FindLinkedFromManyTo1(recID));
  return RowSetOf(Sorted(std::move(all)));
}

namespace {

// The generations of a walk, each the step of the one before. An unlimited
// walk over pairs that run in a circle would never end: it stops once it
// has taken more generations than it has reached distinct records, which
// only a circle allows, and reports that it did.
struct Generations {
  std::vector<Ids> list;
  Ids reached;
  bool circular = false;
};

template <class StepFn>
Generations TakeGenerations(Ids const& start, uint32_t level, StepFn step) {
  Generations out;
  out.reached = start;
  Ids current = start;
  while (level == kAllLevels || out.list.size() < level) {
    Ids next = step(current);
    if (next.empty()) break;
    out.reached = Merge(out.reached, next);
    out.list.push_back(next);
    current = std::move(next);
    if (level == kAllLevels && out.list.size() > out.reached.size()) {
      out.circular = true;
      break;
    }
  }
  return out;
}

void AddStart(Ids& result, uint32_t recID, bool includeStart) {
  if (includeStart) result = Merge(result, Ids{recID});
}

}  // namespace

smart_ptr<I_RowSet> Link2Ex_Imp::Walk(uint32_t recID, Step step, uint32_t level, bool onlyThatLevel,
                                      bool includeStart) {
  auto stepIds = [&](Ids const& ids) { return IdsOf(StepOf(step, RowSetOf(ids))); };
  Ids result;
  if (level != 0) {
    Generations generations = TakeGenerations(Ids{recID}, level, stepIds);
    if (!onlyThatLevel) {
      // Ancestors keep their generations' order; a record is reported once.
      Ids seen;
      for (Ids const& generation : generations.list) {
        Ids fresh = Minus(generation, seen);
        seen = Merge(seen, fresh);
        if (step == Step::kUp)
          result.insert(result.end(), fresh.begin(), fresh.end());
        else
          result = Merge(result, fresh);
      }
    } else if (level != kAllLevels) {
      if (generations.list.size() == level) result = generations.list.back();
    } else if (!generations.circular) {
      if (!generations.list.empty()) result = generations.list.back();
    } else {
      // Over a circle there is no last generation: the ends reached (records
      // with no further step) stand for it.
      for (uint32_t id : generations.reached)
        if (id != recID && stepIds(Ids{id}).empty()) result.push_back(id);
    }
  }
  if (includeStart && std::find(result.begin(), result.end(), recID) == result.end()) {
    if (step == Step::kUp)
      result.push_back(recID);
    else
      result = Merge(result, Ids{recID});
  }
  return RowSetOf(result);
}

smart_ptr<I_RowSet> Link2Ex_Imp::BrothersOf(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                            bool includeStart) {
  auto up = [&](Ids const& ids) { return IdsOf(Parents(RowSetOf(ids))); };
  auto down = [&](Ids const& ids) { return IdsOf(Children(RowSetOf(ids))); };
  Ids result;
  Ids parents = level == 0 ? Ids{} : up(Ids{recID});
  if (!parents.empty()) {
    Ids reached;  // the generation from which the brothers are the children
    if (level == 1) {
      reached = parents;
    } else {
      const uint32_t climb = level == kAllLevels ? kAllLevels : level - 1;
      Generations above = TakeGenerations(parents, climb, up);
      const bool short_ = climb != kAllLevels && above.list.size() < climb;
      if (!(onlyThatLevel && short_) && !above.list.empty()) {
        Ids top = above.list.back();
        Ids belowTop = above.list.size() >= 2 ? above.list[above.list.size() - 2] : parents;
        reached = top;
        for (std::size_t generation = 0; generation < above.list.size() && !reached.empty(); ++generation) {
          reached = down(reached);
          // Closest common ancestor exactly at the top: leave out the branch
          // the start came up by.
          if (onlyThatLevel && generation == 0) reached = Minus(reached, belowTop);
        }
      } else if (above.list.empty() && !(onlyThatLevel && climb != kAllLevels)) {
        // Nothing above the parents: they are the top.
        reached = parents;
      }
    }
    result = down(reached);
  }
  if (!includeStart) {
    result = Minus(result, Ids{recID});
  } else {
    AddStart(result, recID, true);
  }
  return RowSetOf(result);
}

template <class RecordForm>
smart_ptr<I_RowSet> Link2Ex_Imp::ForEachOfSet(smart_ptr<I_RowSet> const& set, RecordForm form) {
  if (!set) return nullptr;
  Ids all;
  for (uint32_t recID : IdsOf(set)) Gather(all, form(recID));
  return RowSetOf(Sorted(std::move(all)));
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindAncestors(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                               bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(nullptr, false);
  return Walk(recID, Step::kUp, level, onlyThatLevel, includeStart);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindDescendants(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                                 bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(nullptr, false);
  return Walk(recID, Step::kDown, level, onlyThatLevel, includeStart);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindBrothers(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                              bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(nullptr, false);
  return BrothersOf(recID, level, onlyThatLevel, includeStart);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindAncestors(smart_ptr<I_RowSet> set, uint32_t level, bool onlyThatLevel,
                                               bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(nullptr, false);
  return ForEachOfSet(set,
                      [&](uint32_t id) { return Walk(id, Step::kUp, level, onlyThatLevel, includeStart); });
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindDescendants(smart_ptr<I_RowSet> set, uint32_t level, bool onlyThatLevel,
                                                 bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(nullptr, false);
  return ForEachOfSet(set,
                      [&](uint32_t id) { return Walk(id, Step::kDown, level, onlyThatLevel, includeStart); });
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindBrothers(smart_ptr<I_RowSet> set, uint32_t level, bool onlyThatLevel,
                                              bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(nullptr, false);
  return ForEachOfSet(set, [&](uint32_t id) { return BrothersOf(id, level, onlyThatLevel, includeStart); });
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindAncestors(uint32_t recID, I_Table* table, uint32_t level,
                                               bool onlyThatLevel, bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(table, true);
  return FindAncestors(recID, level, onlyThatLevel, includeStart);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindDescendants(uint32_t recID, I_Table* table, uint32_t level,
                                                 bool onlyThatLevel, bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(table, true);
  return FindDescendants(recID, level, onlyThatLevel, includeStart);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindBrothers(uint32_t recID, I_Table* table, uint32_t level,
                                              bool onlyThatLevel, bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(table, true);
  return FindBrothers(recID, level, onlyThatLevel, includeStart);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindAncestors(smart_ptr<I_RowSet> set, I_Table* table, uint32_t level,
                                               bool onlyThatLevel, bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(table, true);
  return FindAncestors(std::move(set), level, onlyThatLevel, includeStart);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindDescendants(smart_ptr<I_RowSet> set, I_Table* table, uint32_t level,
                                                 bool onlyThatLevel, bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(table, true);
  return FindDescendants(std::move(set), level, onlyThatLevel, includeStart);
}

smart_ptr<I_RowSet> Link2Ex_Imp::FindBrothers(smart_ptr<I_RowSet> set, I_Table* table, uint32_t level,
                                              bool onlyThatLevel, bool includeStart) {
  StGlobalEngineLock lock;
  CheckRecursive(table, true);
  return FindBrothers(std::move(set), level, onlyThatLevel, includeStart);
}

// ---- walks with levels

smart_ptr<I_RowSet> Link2Ex_Imp::WalkWithLevels(uint32_t recID, Step step, uint32_t level, bool onlyThatLevel,
                                                bool includeStart, smart_ptr<I_RowSet>& pairs,
                                                ArraySet* starts) {
  CheckRecursive(nullptr, false);
  auto report = [&](uint32_t first, uint32_t second) {
    if (!pairs) pairs = MakeNewRowSet(smart_ptr<I_Set>(new ArraySet(2)));
    pairs->Append(first);
    pairs->Append(second);
    if (starts) starts->Append(recID);
  };
  if (includeStart) report(recID, recID);
  if (level == 0) return nullptr;
  auto stepIds = [&](Ids const& ids) { return IdsOf(StepOf(step, RowSetOf(ids))); };
  Generations generations = TakeGenerations(Ids{recID}, level, stepIds);
  Ids seen;
  for (std::size_t index = 0; index < generations.list.size(); ++index) {
    if (onlyThatLevel && index + 1 != generations.list.size()) continue;
    if (onlyThatLevel && level != kAllLevels && generations.list.size() != level) break;
    Ids fresh = onlyThatLevel ? generations.list[index] : Minus(generations.list[index], seen);
    seen = Merge(seen, fresh);
    for (uint32_t id : fresh) report(static_cast<uint32_t>(index + 1), id);
  }
  return pairs;
}

void Link2Ex_Imp::FindDescendantsWithLevels(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                            bool includeStart, smart_ptr<I_RowSet>& pairs, ArraySet* starts) {
  WalkWithLevels(recID, Step::kDown, level, onlyThatLevel, includeStart, pairs, starts);
}

void Link2Ex_Imp::FindAncestorsWithLevels(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                          bool includeStart, smart_ptr<I_RowSet>& pairs, ArraySet* starts) {
  WalkWithLevels(recID, Step::kUp, level, onlyThatLevel, includeStart, pairs, starts);
}

void Link2Ex_Imp::FindBrothersWithLevels(uint32_t recID, uint32_t level, bool onlyThatLevel,
                                         bool includeStart, smart_ptr<I_RowSet>& pairs, ArraySet* starts) {
  CheckRecursive(nullptr, false);
  auto report = [&](uint32_t first, uint32_t second) {
    if (!pairs) pairs = MakeNewRowSet(smart_ptr<I_Set>(new ArraySet(2)));
    pairs->Append(first);
    pairs->Append(second);
    if (starts) starts->Append(recID);
  };
  if (includeStart) report(recID, recID);
  if (level == 0) return;
  // The degrees end with the generations above the record (over a circle,
  // where the guard of the walk stops).
  auto up = [&](Ids const& ids) { return IdsOf(Parents(RowSetOf(ids))); };
  const auto above = static_cast<uint32_t>(TakeGenerations(Ids{recID}, level, up).list.size());
  const uint32_t first = !onlyThatLevel ? 1 : level == kAllLevels ? above : level;
  for (uint32_t degree = first; degree != 0 && degree <= above; ++degree)
    for (uint32_t id : IdsOf(BrothersOf(recID, degree, true, false))) report(degree, id);
}

// ---- stored definition

void Link2Ex_Imp::CheckTwoTableDefinition() const {
  const int32_t ownerId = ReadSchemaInt(kLinkAttr_LinkOwner);
  const int32_t rightId = ReadSchemaInt(kLinkAttr_RightTable);
  const int32_t leftId = ReadSchemaInt(kLinkAttr_LeftTable);
  const int32_t onDelete = ReadSchemaInt(kLinkAttr_DeletionControl);
  const int32_t onUpdate = ReadSchemaInt(kLinkAttr_UpdateControl);
  smart_ptr<I_Database> database = get_Database();
  auto byId = [&](int32_t id) { return database ? database->GetTableByID(id) : nullptr; };
  smart_ptr<I_Table> owner = byId(ownerId);
  if (ownerId != 0 && owner.get() != get_Owner().get())
    throw xLinkError(ERR_LINK_WRONG_OWNER, owner ? owner->get_Name().c_str() : u"", get_LinkName().c_str());
  for (uint32_t side = 1; side <= 2; ++side) {
    smart_ptr<I_Table> mine = get_Table(side);
    if (byId(side == 1 ? leftId : rightId).get() != mine.get())
      throw xLinkError(ERR_LINK_WRONG_TABLE, mine ? mine->get_Name().c_str() : u"", get_LinkName().c_str());
  }
  if (onDelete != get_OnDelete()) throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, get_LinkName().c_str());
  if (onUpdate != get_OnUpdate()) throw xLinkError(ERR_LINK_WRONG_ON_UPDATE_FLAG, get_LinkName().c_str());
}

}  // namespace tqr
