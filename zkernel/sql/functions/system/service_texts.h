// The service texts: the kernel's version, the statement's database's file
// format and schema versions (decimal; empty without a database or for a
// storage that keeps none), and the login name of the current client (NULL
// for a local call, which has no client).
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/sql/functions/strings/string_function_node.h"

namespace tqr {

// The base of the three version texts: fixed once per node.
class VersionText : public StringFunctionNode {
 public:
  void InitStringKind() override { mStringKind = kStringKind_Fixed; }
  int32_t CalcStringLength(uint32_t) override { return 10; }

 protected:
  VersionText() = default;
  VersionText(VersionText const&) = default;
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;
  String mVersionText;
};

class ENode_Func_KernelVersion final : public VersionText {
 public:
  ENode_Func_KernelVersion();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_KernelVersion(*this); }
  int32_t CalcStringLength(uint32_t) override { return mVersionText.length(); }

 private:
  ENode_Func_KernelVersion(ENode_Func_KernelVersion const&) = default;
};

class ENode_Func_DatabaseVersion final : public VersionText {
 public:
  ENode_Func_DatabaseVersion();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_DatabaseVersion(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_DatabaseVersion(ENode_Func_DatabaseVersion const&) = default;
};

class ENode_Func_SchemaVersion final : public VersionText {
 public:
  ENode_Func_SchemaVersion();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_SchemaVersion(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Func_SchemaVersion(ENode_Func_SchemaVersion const&) = default;
};

class ENode_Func_Current_User final : public StringFunctionNode {
 public:
  ENode_Func_Current_User();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Current_User(*this); }
  int32_t CalcStringLength(uint32_t record) override;
  // The same for a whole statement, but never folded into a constant.
  int32_t get_Stability() const override { return kStability_PerStatement; }

 protected:
  bool Compute(uint32_t record, int32_t bound, std::u16string_view& result) override;

 private:
  ENode_Func_Current_User(ENode_Func_Current_User const&) = default;
  String mName;
};

// Installs the catalogue's makers of the service texts.
void RegisterServiceTextClasses();

}  // namespace tqr
