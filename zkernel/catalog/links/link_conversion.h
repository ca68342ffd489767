// Moving the pairs of one link into a link of another kind, joining two
// one-to-many links that meet in a junction table into one many-to-many
// link, splitting a many-to-many link into a junction table with two links,
// and filling an ObjectPtr field from a relational key.
//
// A link has branches 1 and 2, each bound to a table. Links made by the link
// classes, links on values and ObjectPtr fields (whose branch 1 is the
// target table) are all taken. The checks throw xLinkError with the source
// link name(s) and the target link name(s) as parameters, two names on one
// side joined with ", ", before anything changes. The moves throw what the
// fields and links throw; work done before a failure stays done. The caller
// holds the engine lock.
#pragma once

namespace tqr {

class I_Field;
class I_Link;

// Throws when CONVERT LINK may not run: the same link twice, a source that
// is not one-to-many or one-to-one, other tables, a target with pairs.
void CheckLinkConversion(I_Link& source, I_Link& target);
// Each record of the source's branch 2 linked to a record of branch 1 gets
// that record's id in the target ObjectPtr field.
void ConvertLinkToObjectPtr(I_Link& source, I_Link& target);
// The target's first key field takes the record ids of branch 1 (unless it
// is the RecID field), its first pointer field the id of the linked record.
void ConvertLinkToLinkOnValues(I_Link& source, I_Link& target);
// The key and pointer values of the source's first pair of fields into the
// target's; both target fields end indexed.
void CopyLinkOnValues(I_Link& source, I_Link& target);
// The same pairs in the target, in record order of branch 1.
void ConvertLinkToBinaryLink(I_Link& source, I_Link& target);

// Throws when CONCAT LINKS may not run.
void CheckLinkConcatenation(I_Link& first, I_Link& second, I_Link& target);
// Links p and q in the target for each junction record that the first link
// links to p and the second to q.
void ConcatenateLinks(I_Link& first, I_Link& second, I_Link& target);

// Throws when SPLIT LINK may not run.
void CheckLinkSplit(I_Link& source, I_Link& first, I_Link& second);
// One new blank junction record per pair of the source, linked to the
// pair's two records through the two targets.
void SplitLink(I_Link& source, I_Link& first, I_Link& second);

// Sets each child's ObjectPtr to the parent record whose key equals the
// child's foreign key; a child whose foreign key is 0 or names no parent
// points nowhere. A unique foreign key makes the ObjectPtr unique.
void FillObjectPtrFromKeys(I_Field& objectPtr, I_Field& key, I_Field& foreignKey);

}  // namespace tqr
