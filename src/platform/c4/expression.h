#pragma once

// The xBase expressions of tag keys and filters, as far as the patient
// table's tags use them: field names, "+", SUBSTR, UPPER, DTOS, quoted
// strings, comparisons, .NOT., .AND., .OR. and DELETED(). Anything else is
// refused when the expression is compiled, with a sentence saying what.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/c4/dbf_layout.h"
#include "platform/c4/error.h"

namespace c4 {

enum class ValueType { kChar, kLogical, kNumeric, kDate };

class ExprNode;

class Expression {
 public:
  ~Expression();

  // Null, with an e4expr error, when the text is not understood. Fields are
  // looked up in `layout`; UPPER leaves the second byte of a double-byte
  // character of `code_page` alone.
  static std::unique_ptr<Expression> Compile(const std::string& text, const DbfLayout& layout,
                                             int code_page, Error* err);

  const std::string& text() const { return text_; }
  ValueType type() const;
  // Bytes of a character or date result; every row gives that many.
  uint32_t length() const;

  // `record` is a whole record, deletion flag first. EvalChar writes
  // length() bytes; it is for character and date results.
  void EvalChar(const char* record, char* out) const;
  bool EvalLogical(const char* record) const;

 private:
  Expression(std::string text, std::unique_ptr<ExprNode> root);

  std::string text_;
  std::unique_ptr<ExprNode> root_;
};

}  // namespace c4
