// Turns expression text into nodes, checking types on the way, so that a
// compiled expression cannot fail while rows are evaluated.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/c4/c4dll.h"
#include "platform/c4/expression.h"
#include "platform/c4/expression_nodes.h"

namespace c4 {

namespace {

enum class Tok { kEnd, kIdent, kNumber, kString, kLParen, kRParen, kComma, kPlus, kNot, kAnd, kOr,
                 kTrue, kFalse, kCompare, kBad };

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;
  double number = 0;
  CompareOp op = CompareOp::kEqual;
};

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
 public:
  explicit Lexer(const std::string& text) : text_(text) {}

  Token Next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    Token t;
    if (pos_ >= text_.size()) return t;
    char c = text_[pos_];
    if (IsIdentStart(c)) return Word();
    if (IsDigit(c)) return Number();
    if (c == '\'' || c == '"' || c == '[') return String(c == '[' ? ']' : c);
    if (c == '.') return Dotted();
    return Symbol();
  }

 private:
  Token Word() {
    size_t start = pos_;
    while (pos_ < text_.size() && (IsIdentStart(text_[pos_]) || IsDigit(text_[pos_]))) ++pos_;
    Token t;
    t.kind = Tok::kIdent;
    t.text = Upper(text_.substr(start, pos_ - start));
    if (t.text == "NOT") t.kind = Tok::kNot;
    if (t.text == "AND") t.kind = Tok::kAnd;
    if (t.text == "OR") t.kind = Tok::kOr;
    return t;
  }

  Token Number() {
    size_t start = pos_;
    while (pos_ < text_.size() && (IsDigit(text_[pos_]) || text_[pos_] == '.')) ++pos_;
    Token t;
    t.kind = Tok::kNumber;
    t.text = text_.substr(start, pos_ - start);
    t.number = std::strtod(t.text.c_str(), nullptr);
    return t;
  }

  Token String(char close) {
    size_t end = text_.find(close, pos_ + 1);
    Token t;
    if (end == std::string::npos) {
      t.kind = Tok::kBad;
      t.text = "a quoted text that does not end";
      pos_ = text_.size();
      return t;
    }
    t.kind = Tok::kString;
    t.text = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    return t;
  }

  Token Dotted() {
    static const struct { const char* word; Tok kind; } kWords[] = {
        {".NOT.", Tok::kNot}, {".AND.", Tok::kAnd}, {".OR.", Tok::kOr},
        {".T.", Tok::kTrue},  {".F.", Tok::kFalse}, {".Y.", Tok::kTrue}, {".N.", Tok::kFalse}};
    std::string rest = Upper(text_.substr(pos_, 5));
    Token t;
    for (const auto& w : kWords) {
      size_t n = std::strlen(w.word);
      if (rest.compare(0, n, w.word) == 0) {
        pos_ += n;
        t.kind = w.kind;
        t.text = w.word;
        return t;
      }
    }
    t.kind = Tok::kBad;
    t.text = "\".\"";
    ++pos_;
    return t;
  }

  Token Symbol() {
    static const struct { const char* text; Tok kind; CompareOp op; } kSymbols[] = {
        {"<=", Tok::kCompare, CompareOp::kLessEqual}, {">=", Tok::kCompare, CompareOp::kGreaterEqual},
        {"<>", Tok::kCompare, CompareOp::kNotEqual},  {"!=", Tok::kCompare, CompareOp::kNotEqual},
        {"==", Tok::kCompare, CompareOp::kExactEqual}, {"=", Tok::kCompare, CompareOp::kEqual},
        {"#", Tok::kCompare, CompareOp::kNotEqual},   {"<", Tok::kCompare, CompareOp::kLess},
        {">", Tok::kCompare, CompareOp::kGreater},    {"!", Tok::kNot, CompareOp::kEqual},
        {"(", Tok::kLParen, CompareOp::kEqual},       {")", Tok::kRParen, CompareOp::kEqual},
        {",", Tok::kComma, CompareOp::kEqual},        {"+", Tok::kPlus, CompareOp::kEqual}};
    Token t;
    for (const auto& s : kSymbols) {
      size_t n = std::strlen(s.text);
      if (text_.compare(pos_, n, s.text) == 0) {
        pos_ += n;
        t.kind = s.kind;
        t.op = s.op;
        t.text = s.text;
        return t;
      }
    }
    t.kind = Tok::kBad;
    t.text = "\"" + text_.substr(pos_, 1) + "\"";
    ++pos_;
    return t;
  }

  const std::string& text_;
  size_t pos_ = 0;
};

// xBase accepts a function name cut to four letters or more.
bool NamesFunction(const std::string& word, const char* function) {
  size_t n = std::strlen(function);
  return word.size() <= n && (word.size() >= 4 || word.size() == n) &&
         std::strncmp(function, word.c_str(), word.size()) == 0;
}

class Parser {
 public:
  Parser(const std::string& text, const DbfLayout& layout, int code_page, Error* err)
      : text_(text), lexer_(text), layout_(layout), code_page_(code_page), err_(err) {
    Advance();
  }

  NodePtr ParseAll() {
    NodePtr node = ParseOr();
    if (node && token_.kind != Tok::kEnd) return Fail("unexpected " + Describe(token_));
    return failed_ ? nullptr : std::move(node);
  }

 private:
  NodePtr Fail(const std::string& what) {
    if (!failed_) err_->Fail(e4expr, "expression \"" + text_ + "\": " + what);
    failed_ = true;
    return nullptr;
  }

  static std::string Describe(const Token& t) {
    if (t.kind == Tok::kEnd) return "end of the expression";
    if (t.kind == Tok::kBad) return t.text;
    return "\"" + t.text + "\"";
  }

  void Advance() {
    token_ = lexer_.Next();
    if (token_.kind == Tok::kBad && !failed_) Fail(token_.text + " is not understood");
  }

  bool Expect(Tok kind, const char* what) {
    if (token_.kind != kind) {
      Fail(std::string("expected ") + what + ", found " + Describe(token_));
      return false;
    }
    Advance();
    return true;
  }

  NodePtr ParseOr() {
    NodePtr left = ParseAnd();
    while (left && token_.kind == Tok::kOr) {
      Advance();
      NodePtr right = ParseAnd();
      if (!right) return nullptr;
      if (left->type() != ValueType::kLogical || right->type() != ValueType::kLogical) {
        return Fail(".OR. needs logical values");
      }
      left = MakeLogic(LogicOp::kOr, std::move(left), std::move(right));
    }
    return left;
  }

  NodePtr ParseAnd() {
    NodePtr left = ParseNot();
    while (left && token_.kind == Tok::kAnd) {
      Advance();
      NodePtr right = ParseNot();
      if (!right) return nullptr;
      if (left->type() != ValueType::kLogical || right->type() != ValueType::kLogical) {
        return Fail(".AND. needs logical values");
      }
      left = MakeLogic(LogicOp::kAnd, std::move(left), std::move(right));
    }
    return left;
  }

  NodePtr ParseNot() {
    if (token_.kind != Tok::kNot) return ParseCompare();
    Advance();
    NodePtr operand = ParseNot();
    if (!operand) return nullptr;
    if (operand->type() != ValueType::kLogical) return Fail(".NOT. needs a logical value");
    return MakeNot(std::move(operand));
  }

  NodePtr ParseCompare() {
    NodePtr left = ParseSum();
    if (!left || token_.kind != Tok::kCompare) return left;
    CompareOp op = token_.op;
    std::string symbol = token_.text;
    Advance();
    NodePtr right = ParseSum();
    if (!right) return nullptr;
    if (left->type() != right->type() || left->type() == ValueType::kLogical) {
      return Fail("\"" + symbol + "\" compares values of different or logical types");
    }
    return MakeCompare(op, std::move(left), std::move(right));
  }

  NodePtr ParseSum() {
    NodePtr left = ParsePrimary();
    while (left && token_.kind == Tok::kPlus) {
      Advance();
      NodePtr right = ParsePrimary();
      if (!right) return nullptr;
      if (left->type() == ValueType::kNumeric && right->type() == ValueType::kNumeric) {
        double sum = left->EvalNumeric(nullptr) + right->EvalNumeric(nullptr);
        left = MakeNumberLiteral(sum);
      } else if (left->type() == ValueType::kChar && right->type() == ValueType::kChar) {
        left = MakeConcat(std::move(left), std::move(right));
      } else {
        return Fail("\"+\" joins character values only");
      }
    }
    return left;
  }

  NodePtr ParsePrimary() {
    Token t = token_;
    switch (t.kind) {
      case Tok::kString: Advance(); return MakeStringLiteral(t.text);
      case Tok::kNumber: Advance(); return MakeNumberLiteral(t.number);
      case Tok::kTrue: Advance(); return MakeLogicalLiteral(true);
      case Tok::kFalse: Advance(); return MakeLogicalLiteral(false);
      case Tok::kLParen: {
        Advance();
        NodePtr inner = ParseOr();
        if (!inner || !Expect(Tok::kRParen, "\")\"")) return nullptr;
        return inner;
      }
      case Tok::kIdent:
        Advance();
        if (token_.kind == Tok::kLParen) return ParseCall(t.text);
        return ParseField(t.text);
      default:
        return Fail("unexpected " + Describe(t));
    }
  }

  NodePtr ParseField(const std::string& name) {
    int index = layout_.FindField(name);
    if (index < 0) return Fail("no field named " + name);
    const FieldDesc& field = layout_.fields[index];
    if (field.type != 'C' && field.type != 'D' && field.type != 'L') {
      return Fail("field " + name + " of type '" + std::string(1, field.type) +
                  "' is not supported in expressions");
    }
    return MakeFieldRef(field);
  }

  // Arguments of a call; the "(" is the current token.
  bool ParseArguments(std::vector<NodePtr>* args) {
    Advance();
    if (token_.kind == Tok::kRParen) {
      Advance();
      return true;
    }
    for (;;) {
      NodePtr arg = ParseOr();
      if (!arg) return false;
      args->push_back(std::move(arg));
      if (token_.kind == Tok::kComma) {
        Advance();
        continue;
      }
      return Expect(Tok::kRParen, "\")\"");
    }
  }

  NodePtr ParseCall(const std::string& name) {
    std::vector<NodePtr> args;
    if (!ParseArguments(&args)) return nullptr;
    if (NamesFunction(name, "SUBSTR")) return Substr(std::move(args));
    if (NamesFunction(name, "UPPER")) {
      if (args.size() != 1 || args[0]->type() != ValueType::kChar) {
        return Fail("UPPER takes one character value");
      }
      return MakeUpper(std::move(args[0]), code_page_);
    }
    if (NamesFunction(name, "DTOS")) {
      if (args.size() != 1 || args[0]->type() != ValueType::kDate) {
        return Fail("DTOS takes one date value");
      }
      return MakeDtos(std::move(args[0]));
    }
    if (NamesFunction(name, "DELETED")) {
      if (!args.empty()) return Fail("DELETED takes no value");
      return MakeDeleted();
    }
    return Fail("function " + name + "() is not supported");
  }

  // SUBSTR's start and length must be constants, so that every key has the
  // same length.
  NodePtr Substr(std::vector<NodePtr> args) {
    if (args.size() < 2 || args.size() > 3 || args[0]->type() != ValueType::kChar) {
      return Fail("SUBSTR takes a character value, a start and an optional length");
    }
    for (size_t i = 1; i < args.size(); ++i) {
      double v = args[i]->type() == ValueType::kNumeric && args[i]->IsConstant()
                     ? args[i]->EvalNumeric(nullptr)
                     : -1;
      if (v < 0 || v != std::floor(v) || (i == 1 && v < 1) || v > 65535) {
        return Fail("SUBSTR needs whole-number constants for its start and length");
      }
    }
    uint32_t start = static_cast<uint32_t>(args[1]->EvalNumeric(nullptr));
    uint32_t text_length = args[0]->length();
    uint32_t length = args.size() == 3 ? static_cast<uint32_t>(args[2]->EvalNumeric(nullptr))
                                       : (start > text_length ? 0 : text_length - start + 1);
    return MakeSubstr(std::move(args[0]), start, length);
  }

  const std::string& text_;
  Lexer lexer_;
  const DbfLayout& layout_;
  int code_page_;
  Error* err_;
  Token token_;
  bool failed_ = false;
};

}  // namespace

Expression::Expression(std::string text, std::unique_ptr<ExprNode> root)
    : text_(std::move(text)), root_(std::move(root)) {}

Expression::~Expression() = default;

std::unique_ptr<Expression> Expression::Compile(const std::string& text, const DbfLayout& layout,
                                                int code_page, Error* err) {
  Parser parser(text, layout, code_page, err);
  NodePtr root = parser.ParseAll();
  if (!root) return nullptr;
  return std::unique_ptr<Expression>(new Expression(text, std::move(root)));
}

ValueType Expression::type() const { return root_->type(); }
uint32_t Expression::length() const { return root_->length(); }

void Expression::EvalChar(const char* record, char* out) const { root_->EvalChar(record, out); }

bool Expression::EvalLogical(const char* record) const { return root_->EvalLogical(record); }

}  // namespace c4
