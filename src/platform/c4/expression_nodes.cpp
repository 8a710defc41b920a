#include "platform/c4/expression_nodes.h"

#include <algorithm>
#include <cstring>

#include "platform/c4/code_page.h"

namespace c4 {

namespace {

class StringLiteral : public ExprNode {
 public:
  explicit StringLiteral(std::string value)
      : ExprNode(ValueType::kChar, static_cast<uint32_t>(value.size())), value_(std::move(value)) {}
  bool IsConstant() const override { return true; }
  void EvalChar(const char*, char* out) const override {
    std::memcpy(out, value_.data(), value_.size());
  }

 private:
  std::string value_;
};

class NumberLiteral : public ExprNode {
 public:
  explicit NumberLiteral(double value) : ExprNode(ValueType::kNumeric, 0), value_(value) {}
  bool IsConstant() const override { return true; }
  double EvalNumeric(const char*) const override { return value_; }

 private:
  double value_;
};

class LogicalLiteral : public ExprNode {
 public:
  explicit LogicalLiteral(bool value) : ExprNode(ValueType::kLogical, 0), value_(value) {}
  bool IsConstant() const override { return true; }
  bool EvalLogical(const char*) const override { return value_; }

 private:
  bool value_;
};

ValueType FieldValueType(char type) {
  switch (type) {
    case 'D': return ValueType::kDate;
    case 'L': return ValueType::kLogical;
    default: return ValueType::kChar;
  }
}

class FieldRef : public ExprNode {
 public:
  explicit FieldRef(const FieldDesc& field)
      : ExprNode(FieldValueType(field.type), field.length), offset_(field.offset) {}
  void EvalChar(const char* record, char* out) const override {
    std::memcpy(out, record + offset_, length());
  }
  bool EvalLogical(const char* record) const override {
    return std::strchr("TtYy", record[offset_]) != nullptr && record[offset_] != '\0';
  }

 private:
  uint32_t offset_;
};

class Concat : public ExprNode {
 public:
  Concat(NodePtr left, NodePtr right)
      : ExprNode(ValueType::kChar, left->length() + right->length()),
        left_(std::move(left)),
        right_(std::move(right)) {}
  void EvalChar(const char* record, char* out) const override {
    left_->EvalChar(record, out);
    right_->EvalChar(record, out + left_->length());
  }

 private:
  NodePtr left_, right_;
};

class Substr : public ExprNode {
 public:
  // `start` counts from 1; the part past the end of the text is dropped.
  Substr(NodePtr text, uint32_t start, uint32_t length)
      : ExprNode(ValueType::kChar, start > text->length() ? 0
                                                           : std::min(length, text->length() - start + 1)),
        text_(std::move(text)),
        start_(start),
        buffer_(text_->length(), ' ') {}
  void EvalChar(const char* record, char* out) const override {
    if (length() == 0) return;
    text_->EvalChar(record, &buffer_[0]);
    std::memcpy(out, buffer_.data() + start_ - 1, length());
  }

 private:
  NodePtr text_;
  uint32_t start_;
  mutable std::string buffer_;
};

class Upper : public ExprNode {
 public:
  Upper(NodePtr text, int code_page)
      : ExprNode(ValueType::kChar, text->length()), text_(std::move(text)), code_page_(code_page) {}
  void EvalChar(const char* record, char* out) const override {
    text_->EvalChar(record, out);
    UpperAscii(out, length(), code_page_);
  }

 private:
  NodePtr text_;
  int code_page_;
};

class Dtos : public ExprNode {
 public:
  // A date field already holds CCYYMMDD, or blanks when empty.
  explicit Dtos(NodePtr date) : ExprNode(ValueType::kChar, 8), date_(std::move(date)) {}
  void EvalChar(const char* record, char* out) const override { date_->EvalChar(record, out); }

 private:
  NodePtr date_;
};

class Deleted : public ExprNode {
 public:
  Deleted() : ExprNode(ValueType::kLogical, 0) {}
  bool EvalLogical(const char* record) const override { return record[0] == '*'; }
};

class Not : public ExprNode {
 public:
  explicit Not(NodePtr operand) : ExprNode(ValueType::kLogical, 0), operand_(std::move(operand)) {}
  bool EvalLogical(const char* record) const override { return !operand_->EvalLogical(record); }

 private:
  NodePtr operand_;
};

class Logic : public ExprNode {
 public:
  Logic(LogicOp op, NodePtr left, NodePtr right)
      : ExprNode(ValueType::kLogical, 0), op_(op), left_(std::move(left)), right_(std::move(right)) {}
  bool EvalLogical(const char* record) const override {
    if (op_ == LogicOp::kAnd) return left_->EvalLogical(record) && right_->EvalLogical(record);
    return left_->EvalLogical(record) || right_->EvalLogical(record);
  }

 private:
  LogicOp op_;
  NodePtr left_, right_;
};

// Three-way comparison of two texts, the shorter padded with blanks.
int ComparePadded(const std::string& a, const std::string& b) {
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? a[i] : ' ';
    unsigned char y = i < b.size() ? b[i] : ' ';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool Decide(CompareOp op, int order) {
  switch (op) {
    case CompareOp::kLess: return order < 0;
    case CompareOp::kLessEqual: return order <= 0;
    case CompareOp::kGreater: return order > 0;
    case CompareOp::kGreaterEqual: return order >= 0;
    case CompareOp::kNotEqual: return order != 0;
    default: return order == 0;
  }
}

class CompareText : public ExprNode {
 public:
  CompareText(CompareOp op, NodePtr left, NodePtr right)
      : ExprNode(ValueType::kLogical, 0),
        op_(op),
        left_(std::move(left)),
        right_(std::move(right)),
        a_(left_->length(), ' '),
        b_(right_->length(), ' ') {}

  bool EvalLogical(const char* record) const override {
    if (!a_.empty()) left_->EvalChar(record, &a_[0]);
    if (!b_.empty()) right_->EvalChar(record, &b_[0]);
    if (op_ == CompareOp::kExactEqual) return a_ == b_;
    if (op_ == CompareOp::kEqual || op_ == CompareOp::kNotEqual) {
      // "=" compares as far as the right side goes, as xBase does while
      // exact comparison is off.
      bool equal = ComparePadded(a_.substr(0, std::min(a_.size(), b_.size())), b_) == 0;
      return op_ == CompareOp::kEqual ? equal : !equal;
    }
    return Decide(op_, ComparePadded(a_, b_));
  }

 private:
  CompareOp op_;
  NodePtr left_, right_;
  mutable std::string a_, b_;
};

class CompareNumber : public ExprNode {
 public:
  CompareNumber(CompareOp op, NodePtr left, NodePtr right)
      : ExprNode(ValueType::kLogical, 0), op_(op), left_(std::move(left)), right_(std::move(right)) {}
  bool IsConstant() const override { return true; }
  bool EvalLogical(const char* record) const override {
    double a = left_->EvalNumeric(record), b = right_->EvalNumeric(record);
    return Decide(op_, a < b ? -1 : a > b ? 1 : 0);
  }

 private:
  CompareOp op_;
  NodePtr left_, right_;
};

}  // namespace

NodePtr MakeStringLiteral(std::string value) {
  return std::make_unique<StringLiteral>(std::move(value));
}
NodePtr MakeNumberLiteral(double value) { return std::make_unique<NumberLiteral>(value); }
NodePtr MakeLogicalLiteral(bool value) { return std::make_unique<LogicalLiteral>(value); }
NodePtr MakeFieldRef(const FieldDesc& field) { return std::make_unique<FieldRef>(field); }
NodePtr MakeConcat(NodePtr left, NodePtr right) {
  return std::make_unique<Concat>(std::move(left), std::move(right));
}
NodePtr MakeSubstr(NodePtr text, uint32_t start, uint32_t length) {
  return std::make_unique<Substr>(std::move(text), start, length);
}
NodePtr MakeUpper(NodePtr text, int code_page) {
  return std::make_unique<Upper>(std::move(text), code_page);
}
NodePtr MakeDtos(NodePtr date) { return std::make_unique<Dtos>(std::move(date)); }
NodePtr MakeDeleted() { return std::make_unique<Deleted>(); }
NodePtr MakeNot(NodePtr operand) { return std::make_unique<Not>(std::move(operand)); }
NodePtr MakeLogic(LogicOp op, NodePtr left, NodePtr right) {
  return std::make_unique<Logic>(op, std::move(left), std::move(right));
}
NodePtr MakeCompare(CompareOp op, NodePtr left, NodePtr right) {
  if (left->type() == ValueType::kNumeric) {
    return std::make_unique<CompareNumber>(op, std::move(left), std::move(right));
  }
  return std::make_unique<CompareText>(op, std::move(left), std::move(right));
}

}  // namespace c4
