#pragma once

// The compiled form of an expression: a tree of nodes whose character
// results have a length fixed at compile time, so that a key is written
// straight into its buffer without allocating per row.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/c4/dbf_layout.h"
#include "platform/c4/expression.h"

namespace c4 {

class ExprNode {
 public:
  ExprNode(ValueType type, uint32_t length) : type_(type), length_(length) {}
  virtual ~ExprNode() = default;

  ValueType type() const { return type_; }
  uint32_t length() const { return length_; }
  // Whether the value is the same for every row (literals and what is
  // made of them only).
  virtual bool IsConstant() const { return false; }

  // For character and date nodes: writes length() bytes.
  virtual void EvalChar(const char*, char*) const {}
  virtual bool EvalLogical(const char*) const { return false; }
  virtual double EvalNumeric(const char*) const { return 0; }

 private:
  ValueType type_;
  uint32_t length_;
};

using NodePtr = std::unique_ptr<ExprNode>;

enum class CompareOp { kEqual, kExactEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual };
enum class LogicOp { kAnd, kOr };

NodePtr MakeStringLiteral(std::string value);
NodePtr MakeNumberLiteral(double value);
NodePtr MakeLogicalLiteral(bool value);
NodePtr MakeFieldRef(const FieldDesc& field);
NodePtr MakeConcat(NodePtr left, NodePtr right);
NodePtr MakeSubstr(NodePtr text, uint32_t start, uint32_t length);
NodePtr MakeUpper(NodePtr text, int code_page);
NodePtr MakeDtos(NodePtr date);
NodePtr MakeDeleted();
NodePtr MakeNot(NodePtr operand);
NodePtr MakeLogic(LogicOp op, NodePtr left, NodePtr right);
NodePtr MakeCompare(CompareOp op, NodePtr left, NodePtr right);

}  // namespace c4
