#include "zkernel/sql/functions/strings/string_function_classes.h"

#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/strings/string_measures.h"
#include "zkernel/sql/functions/strings/string_slicing.h"
#include "zkernel/sql/functions/strings/string_transforms.h"

namespace tqr {

namespace {

template <class Node>
void Register(char const* className, bool forCatalogue, bool forBuilders) {
  if (forCatalogue) SetFuncClassMaker(className, &MakeForCatalogue<Node>);
  if (forBuilders) SetENodeMaker(className, &MakeFuncNodeOf<Node>);
}

}  // namespace

void RegisterStringFunctionClasses() {
  constexpr bool kCatalogue = true;
  constexpr bool kBuilders = true;
  // Measures and search.
  Register<ENode_Func_Length>("ENode_Func_Length", kCatalogue, kBuilders);
  Register<ENode_Func_OctetLength>("ENode_Func_OctetLength", !kCatalogue, kBuilders);
  Register<ENode_Func_BitLength>("ENode_Func_BitLength", !kCatalogue, kBuilders);
  Register<ENode_Func_Locate>("ENode_Func_Locate", kCatalogue, kBuilders);
  Register<ENode_Func_StrSpn>("ENode_Func_StrSpn", kCatalogue, !kBuilders);
  Register<ENode_Func_StrcSpn>("ENode_Func_StrcSpn", kCatalogue, !kBuilders);
  Register<ENode_Func_MurMurHash>("ENode_Func_MurMurHash", kCatalogue, !kBuilders);
  Register<ENode_Func_Size>("ENode_Func_Size", kCatalogue, !kBuilders);
  Register<ENode_Func_BinaryLength>("ENode_Func_BinaryLength", kCatalogue, !kBuilders);
  // Slicing, padding and trimming.
  Register<ENode_Func_Left>("ENode_Func_Left", kCatalogue, !kBuilders);
  Register<ENode_Func_Right>("ENode_Func_Right", kCatalogue, !kBuilders);
  Register<ENode_Func_SubStr>("ENode_Func_SubStr", kCatalogue, kBuilders);
  Register<ENode_Func_Head>("ENode_Func_Head", kCatalogue, !kBuilders);
  Register<ENode_Func_Tail>("ENode_Func_Tail", kCatalogue, !kBuilders);
  Register<ENode_Func_LPad>("ENode_Func_LPad", kCatalogue, !kBuilders);
  Register<ENode_Func_RPad>("ENode_Func_RPad", kCatalogue, !kBuilders);
  Register<ENode_Func_Trim>("ENode_Func_Trim", kCatalogue, kBuilders);
  Register<ENode_Func_LTrim>("ENode_Func_LTrim", kCatalogue, kBuilders);
  Register<ENode_Func_RTrim>("ENode_Func_RTrim", kCatalogue, kBuilders);
  Register<ENode_Func_Space>("ENode_Func_Space", kCatalogue, !kBuilders);
  Register<ENode_Func_Repeat>("ENode_Func_Repeat", kCatalogue, !kBuilders);
  Register<ENode_Func_Insert>("ENode_Func_Insert", kCatalogue, !kBuilders);
  // Concatenation, case and replacement.
  Register<ENode_Func_Concat>("ENode_Func_Concat", kCatalogue, kBuilders);
  Register<ENode_Func_Lower>("ENode_Func_Lower", kCatalogue, kBuilders);
  Register<ENode_Func_Upper>("ENode_Func_Upper", kCatalogue, kBuilders);
  Register<ENode_Func_Reverse>("ENode_Func_Reverse", kCatalogue, !kBuilders);
  Register<ENode_Func_Replace>("ENode_Func_Replace", kCatalogue, !kBuilders);
  Register<ENode_Func_INITCAP>("ENode_Func_INITCAP", kCatalogue, !kBuilders);
  Register<ENode_Func_RegExReplace>("ENode_Func_RegExReplace", kCatalogue, !kBuilders);
}

}  // namespace tqr
