#include "zkernel/sql/joins/join_pair.h"

#include <utility>

namespace tqr {

bool IsOuterJoin(EJoinType type) {
  return type == kJoin_LeftOuter || type == kJoin_RightOuter || type == kJoin_FullOuter;
}

EJoinType MirrorJoinType(EJoinType type) {
  if (type == kJoin_LeftOuter) return kJoin_RightOuter;
  if (type == kJoin_RightOuter) return kJoin_LeftOuter;
  return type;
}

ERecursionDirection FlipDirection(ERecursionDirection direction) {
  return direction == kFromParentToChild ? kFromChildToParent : kFromParentToChild;
}

bool IsMarkedJoined(TableOrAlias const& alias) {
  return alias.get_Position() != 0;
}

void MarkJoined(TableOrAlias& alias) {
  alias.put_Position(1);
}

bool HasRestriction(TableOrAlias const& alias) {
  return alias.get_AttachedNode() != nullptr;
}

JoinPair::JoinPair(JoinOperand first, JoinOperand second, smart_ptr<I_Link> link, EJoinType type,
                   ERecursionDirection direction)
    : mFirst(std::move(first)),
      mSecond(std::move(second)),
      mLink(std::move(link)),
      mType(type),
      mDirection(direction) {}

JoinPair::JoinPair(JoinPair const& other, bool keepOrder, EJoinType type)
    : mFirst(keepOrder ? other.mFirst : other.mSecond),
      mSecond(keepOrder ? other.mSecond : other.mFirst),
      mLink(other.mLink),
      mType(type),
      mDirection(other.mDirection),
      mKey(other.mKey),
      mRestrictions(other.mRestrictions),
      mRowCondition(other.mRowCondition) {}

void JoinPair::Exchange() {
  std::swap(mFirst, mSecond);
  mDirection = FlipDirection(mDirection);
  mType = MirrorJoinType(mType);
}

namespace {

String DisplayName(JoinOperand const& operand) {
  if (operand.mAlias && !operand.mAlias->get_Alias().isEmpty()) return operand.mAlias->get_Alias();
  return operand.mTable ? operand.mTable->get_Name() : String();
}

char16_t const* TypeText(EJoinType type) {
  switch (type) {
    case kJoin_LeftOuter:
      return u"LEFT OUTER JOIN";
    case kJoin_RightOuter:
      return u"RIGHT OUTER JOIN";
    case kJoin_FullOuter:
      return u"FULL OUTER JOIN";
    case kJoin_Inner:
      return u"INNER JOIN";
    case kJoin_Cross:
      return u"CROSS JOIN";
    case kJoin_Filter:
      return u"FILTER JOIN";
  }
  return u"";
}

}  // namespace

String JoinPair::BuildExplainString() const {
  String text(u"[");
  text += DisplayName(mFirst);
  text += u"] ";
  text += TypeText(mType);
  text += u" [";
  text += DisplayName(mSecond);
  text += u"] ";
  if (I_LinkEx const* link = LinkExOf(mLink.get())) {
    text += u"ON [";
    text += link->get_LinkName();
    text += u"]";
  } else if (mKey) {
    text += u"ON [";
    text += mKey->get_Text();
    text += u"]";
  }
  return text;
}

}  // namespace tqr
