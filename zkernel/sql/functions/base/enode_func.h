// The base of every function, operator and predicate node. A function node
// owns its arguments in call order (1-based), carries the description the
// catalogue lists (display name, category, accepted argument counts,
// parameter and help texts) and answers the tree-wide questions of the node
// face from its arguments.
//
// What a concrete class does:
// - its constructor runs a base constructor and then Describe(...) with its
//   display name, category, counts and texts;
// - it overrides the getter of its natural value (or derives from one of the
//   result-type bases of result_bases.h, which give the other getters);
// - where needed it overrides Preprocess_alg (call the base's first: it checks
//   the argument count and preprocesses the arguments), CalcResultType,
//   InitStringKind and CalcStringLength;
// - Clone: `return new MyClass(*this);` with a copy constructor that calls
//   this class's; arguments are cloned through the clone registries, so a
//   node shared by several parents stays shared in the copy;
// - to be made by name, its source file installs a maker under the class
//   name at load (`SetENodeMaker("ENode_Func_Abs", &MakeFuncNodeOf<ENode_Func_Abs>)`):
//   the SQL builders and the catalogue rows of that class then make it.
//
// A missing argument (a null node given to a constructor, AddArgument,
// put_Arg or SetArguments) becomes a plain NULL node, so every position up to
// get_ArgCount holds a node. Argument counts are checked at preprocessing and
// by SetArguments: xMethodError ERR_METHOD_PARAMS_TOO_FEW /
// ERR_METHOD_PARAMS_TOO_MUCH with the display name and the bound in decimal.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/faces/nodes/i_func_node.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/enode.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

// The result type of a function over arguments of two types (symmetric):
// NULL adds nothing, STRING wins over the scalar types, DATE with TIME gives
// DATETIME, MONEY wins over the numbers, ARRAY over all but VARIANT and
// VARIANT over everything; a code outside the table gives INT.
I_ENode::ResultType PromoteResultType(I_ENode::ResultType current, I_ENode::ResultType argument);

// A new plain node (node type 0) that reads as NULL and is constant: what a
// missing argument becomes. It is not the NULL literal (get_SpecialKind 0).
smart_ptr<I_ENode> MakeNullArgument();

// The accepted argument counts packed as the catalogue keeps them: the
// minimum in the low 16 bits, the maximum (kUnlimitedArgs: none) in the high.
constexpr uint32_t PackArgCounts(uint16_t minArgs, uint16_t maxArgs) {
  return static_cast<uint32_t>(maxArgs) << 16 | minArgs;
}

class ENode_Func : public ENode, public I_FuncNode {
 public:
  // Which nodes FlattenArgs splices into their parent: operators and
  // predicates of the same code. kFlatten_None takes no part.
  enum FlattenFamily : uint8_t { kFlatten_None = 0, kFlatten_Operator = 1, kFlatten_Predicate = 2 };
  struct FlattenKey {
    FlattenFamily mFamily = kFlatten_None;
    int32_t mCode = 0;
  };

  ~ENode_Func() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // EXPLAIN: PrintJoinIndex, then the arguments one level deeper.
  void Print(I_OStream& stream) override;

  // ---- the node face, answered from the arguments

  // Cached; computed by CalcResultType while the cache holds NULL (so a
  // function whose arguments are all NULL computes again on every call). A
  // type computed before preprocessing bound the arguments is computed
  // again afterwards; one the constructor fixed stays.
  ResultType get_ResultType() const override;
  // Of an ARRAY result: the items' type and count (0: not set).
  ResultType get_ElementResultType() const override { return mItemType; }
  uint32_t get_ElementCount() const override { return mItemCount; }
  // The lowest of the arguments', kStability_Constant without arguments.
  int32_t get_Stability() const override;
  bool get_IsFunction() const override { return true; }
  bool get_HasFieldReference() const override;
  bool get_IsSimple() const override { return false; }
  uint32_t get_ArgCount() const override { return mArgCount; }
  // 1-based; null for 0 and past the end.
  I_ENode* get_Arg(uint32_t position) const override;
  // The arguments in order, for the evaluations that walk them on every row.
  std::span<smart_ptr<I_ENode> const> Args() const { return {mArgs, mArgCount}; }
  bool get_HasAggregate() const override;
  bool get_HasWindowFunction() const override;
  JoinIndex get_JoinIndex() const override;
  // The first argument's table, kept only while every later argument is a
  // constant that reads a table: a later argument without a table, or a
  // varying one with a table, leaves none.
  smart_ptr<I_Table> get_Table() const override;

  void ComputeAggregate(void* first, void* second) override;
  void put_RecordSet(I_Set* set) override;
  void put_RecordSet2(I_Set* set) override;
  void put_TableRecordSet(I_Table* table, I_Set* set) override;
  void put_TableRecordSet2(I_Table* table, I_Set* set) override;

  bool get_IsDirty() const override;
  bool UsesField(I_Field const* field) const override;
  // The one field the non-constant arguments read (cached); null when they
  // read none or different ones.
  I_Field* FindField() override;
  // The common locale settings of the arguments (cached): the first
  // argument's that has some, dropped when a later non-constant argument has
  // other ones (another locale name).
  I_Localizable* get_Localizable() override;
  // The field FindField cached, without computing.
  I_Field* get_Field() override { return mCommonField; }
  void CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) override;
  // The records that the arguments read in other tables (through links and
  // pointers) are locked argument by argument, so that a calculated field
  // over UPPER(ptr->name) or ptr->price * 2 locks what it reads; a refusal
  // gives back what the earlier arguments took.
  std::unique_ptr<LockConflict> LockRecords(smart_ptr<I_Set> set, ELockKind kind, uint32_t owner) override;
  // Every argument is asked, also past one that answers false.
  bool UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) override;

  // Checks the argument count, preprocesses the arguments (a returned node
  // takes the argument's place), fills the field and locale caches (the
  // database's locale when no argument has one). Never a replacement itself.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void Reset() override;
  bool IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) override;
  void CollectFields(smart_ptr<ArrayOfENodeFields> fields) override;
  // Below the level: the registered name (the display name when it has
  // none), then "::" and the first argument's non-empty text.
  String get_TextBelowStability(int32_t level) override;

  uint32_t IndexOfArg(I_ENode const* node) const override;
  void RemoveArg(I_ENode const* node) override;
  // Index 0 or past the end does nothing; the capacity stays.
  void RemoveArgAt(uint32_t position) override;
  // Appends without a count check (preprocessing checks); grows the slots to
  // 3, then to twice the count.
  void AddArgument(smart_ptr<I_ENode> node) override;
  // Index 0 does nothing; an index past the end is a fault of the caller.
  void put_Arg(uint32_t position, smart_ptr<I_ENode> node) override;
  // The value for record 0 by the result type; null for NULL, POINTER and ENUM.
  smart_ptr<I_Value> get_Value() override;

  // ---- the catalogue's face

  // The display name, category, ExtraText as the result type name, texts and counts.
  FuncInfo get_Description() const override;
  void put_Description(FuncInfo const& description) override;
  // The registered name when the catalogue gave one, else the display name.
  String get_Name() const override;
  // Sets the registered name; the display name becomes its UTF-8 text.
  void put_Name(String const& name) override;
  void put_ElementType(ResultType type, uint32_t count) override;
  // Replaces every argument: throws the count errors first, leaving the node
  // as it was; null entries become NULL nodes.
  void SetArguments(smart_ptr<FuncArguments> arguments) override;

  // ---- the function's own

  String get_ArgsDescription() const;
  String get_FuncDescription() const;
  // User-defined function calls answer false.
  virtual bool get_IsBuiltIn() const { return true; }
  char const* get_DisplayName() const { return mName; }
  int32_t get_Category() const { return mCategory; }
  String get_CategoryName() const { return GetCategoryTitle(static_cast<uint32_t>(mCategory)); }
  String get_ExtraText() const;
  uint16_t get_ExpectedArgCountMin() const { return static_cast<uint16_t>(mExpectedArgCount & 0xFFFF); }
  uint16_t get_ExpectedArgCountMax() const { return static_cast<uint16_t>(mExpectedArgCount >> 16); }
  uint32_t get_ArgCapacity() const { return mArgCapacity; }

  // Stores and answers the promotion of the arguments' types.
  virtual ResultType CalcResultType();
  // "<name> {join_index = (Kind::...) <position>}".
  virtual void PrintJoinIndex(I_OStream& stream);

  // Gathers the constant arguments into one constant at the end (the
  // non-constant ones first, last position first). Keeps the value only for
  // commutative and associative functions; nothing for results other than
  // INT, DOUBLE, MONEY and STRING.
  void MergeConstArgs();
  // Splices the arguments of nested nodes of the same family and code (one level).
  void FlattenArgs();
  virtual FlattenKey get_FlattenKey() const { return {}; }

 protected:
  ENode_Func();
  explicit ENode_Func(smart_ptr<I_ENode> arg1);
  ENode_Func(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2);
  ENode_Func(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, smart_ptr<I_ENode> arg3);
  explicit ENode_Func(smart_ptr<ArrayOfENodes> arguments);
  // Copies the description, the item type and count and the arguments
  // (through the clone registries); the capacity becomes the count; the
  // field and locale caches start empty.
  ENode_Func(ENode_Func const& other);
  ENode_Func& operator=(ENode_Func const&) = delete;

  // What a concrete constructor sets. `params` and `help` are kept, not
  // copied: they must live as long as the program (literals, static tables).
  void Describe(char const* displayName, int32_t category, uint16_t minArgs, uint16_t maxArgs,
                char16_t const* params, char16_t const* help);
  // Throws the count errors when `count` is outside the expected counts.
  void CheckArgCount(uint32_t count) const;
  // The node's 64-bit integer value as a constant node (the value of
  // constant arguments: read for record 0); an unsigned 64-bit result
  // (IsUnsigned64) stays one.
  smart_ptr<I_ENode> IntegerConstant();
  // Replaces the argument list by `arguments`, of which the 16-bit count
  // holds at most kUnlimitedArgs (more: ERR_METHOD_PARAMS_TOO_MUCH with the
  // display name); the class's own counts wait for preprocessing. A class
  // given its list when made takes it here once it has described itself,
  // so that the refusal names it.
  void TakeArgumentList(ArrayOfENodes const* arguments);

  // Nearly every function and operator takes up to three arguments: a list
  // of that room lives in the node itself, a longer one in a heap block.
  static constexpr uint16_t kInlineArgs = 3;
  uint16_t mArgCount = 0;
  uint16_t mArgCapacity = 0;
  smart_ptr<I_ENode> mInlineArgs[kInlineArgs];
  std::unique_ptr<smart_ptr<I_ENode>[]> mHeapArgs;
  // mInlineArgs or mHeapArgs' block: mArgCapacity slots, mArgCount of them used.
  smart_ptr<I_ENode>* mArgs = mInlineArgs;
  // The display name. Every node of every statement is described, so it is
  // kept as given, a text that lasts as long as the program (Describe's
  // literal, a class's static name); a name put later lives in the owned
  // texts (PutOwnedName).
  char const* mName = "";
  int32_t mCategory = 0;
  uint32_t mExpectedArgCount = PackArgCounts(0, kUnlimitedArgs);
  // Only the catalogue, EXPLAIN and error messages read the texts, and every
  // node of every statement is described: Describe keeps its literals, and
  // texts of their own are made only when a name or a description is put.
  char16_t const* mArgsText = nullptr;
  char16_t const* mHelpText = nullptr;
  struct OwnedTexts {
    String mOriginName;
    String mExtraText;
    String mFuncDescription;
    String mArgsDescription;
    std::string mName;
  };
  std::unique_ptr<OwnedTexts> mOwnedTexts;
  // The owned texts, made from the literals on first use.
  OwnedTexts& get_OwnedTexts();
  // Makes a copy of `name` the display name.
  void PutOwnedName(std::string name);
  ResultType mItemType = kResult_NULL;
  uint32_t mItemCount = 0;
  // Cache of FindField; not owned.
  I_Field* mCommonField = nullptr;

 private:
  // The cached result type came from the arguments, not from the class.
  bool mResultTypeComputed = false;

  void GrowArgs();
  // Makes `capacity` the room of the list, keeping the arguments it holds
  // (at most `capacity` of them).
  void ResizeArgs(uint32_t capacity);
  // Replaces the argument list; no count check.
  void TakeArguments(ArrayOfENodes const* arguments);
};

// Hands a maker's request to a new function node: a description given with
// the request replaces the class's own, then the operands become the
// arguments through SetArguments (counts checked). No operands: the node
// stays without arguments (the catalogue gives them later; preprocessing
// checks the count).
void FillFuncNode(ENode_Func& node, ENodeMakeRequest& request);

// The maker of a function class that is made without arguments.
template <class T>
smart_ptr<I_ENode> MakeFuncNodeOf(ENodeMakeRequest& request) {
  smart_ptr<T> node(new T());
  FillFuncNode(*node, request);
  return node;
}

}  // namespace tqr
