// A table's constraints in kind order, with an index of their names so
// that a look-up by name walks no list: a table of thousands of columns,
// each bringing a constraint, otherwise compares every new name with every
// name before it. Names compare without regard to case; the index keys a
// name by its Unicode default case folding, the folding that comparison
// makes, so two names compare equal exactly when their keys are equal.
//
// The index is made at the first look-up and kept in step with every change
// of the list made here; a listed constraint renamed tells the list
// (NamesChanged), which makes the index again when next asked. A hit is
// checked against the constraint's name as it is now. While two listed
// names fold alike, which the table refuses, look-ups walk the list. The
// list holds no lock: its table reads and changes it under the engine lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

#include "zkernel/catalog/constraints/i_constraint.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class NamedConstraints {
 public:
  // A table that goes lets its constraints go from the first: a vector
  // would move every later one up at each.
  using List = std::deque<smart_ptr<I_Constraint>>;

  List const& get_List() const { return mList; }
  size_t size() const { return mList.size(); }
  bool empty() const { return mList.empty(); }
  List::const_iterator begin() const { return mList.begin(); }
  List::const_iterator end() const { return mList.end(); }
  smart_ptr<I_Constraint> const& front() const { return mList.front(); }
  smart_ptr<I_Constraint> const& operator[](size_t index) const { return mList[index]; }

  // The first constraint whose name equals `name` without regard to case,
  // with its position from 1 (untouched when none); null when none.
  smart_ptr<I_Constraint> Find(String const& name, uint32_t* position = nullptr) const;

  void Insert(List::const_iterator at, smart_ptr<I_Constraint> constraint);
  void EraseAt(List::const_iterator at);
  // Removes every entry that holds the constraint; the number removed.
  size_t Erase(I_Constraint const* constraint);
  // Removes every entry the test answers true for; the number removed.
  template <class Test>
  size_t EraseIf(Test test) {
    size_t removed = 0;
    for (auto at = mList.begin(); at != mList.end();) {
      if (test(*at)) {
        Unindex(at->get());
        at = mList.erase(at);
        ++removed;
      } else {
        ++at;
      }
    }
    return removed;
  }
  // The name of a listed constraint changed.
  void NamesChanged() { mIndexed = false; }
  // Puts `constraint` at `index`, where another listed one was; the names
  // stay indexed.
  void Place(size_t index, smart_ptr<I_Constraint> constraint) { mList[index] = std::move(constraint); }

 private:
  void MakeIndex() const;
  void Unindex(I_Constraint const* constraint);
  smart_ptr<I_Constraint> Walk(String const& name, uint32_t* position) const;

  List mList;
  // Folded name -> the constraint listed under it; valid while mIndexed.
  mutable std::unordered_map<std::u16string, I_Constraint*> mByName;
  mutable bool mIndexed = false;
  mutable bool mNamesFoldAlike = false;
};

}  // namespace tqr
