#include "kestrel/escaped_message.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kes {

namespace {

bool IsControl(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Whether one of the eight bytes of `word` is a control character: bytes
// below 0x20 borrow into their top bit when 0x20 is taken from each, and
// 0x7F is a zero byte after the exclusive or (bytes of 0x80 and above are
// masked out by ~word).
bool HasControl(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kTops = 0x8080808080808080ull;
  const uint64_t del = word ^ (0x7F * kOnes);
  return (((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del)) & kTops;
}

// The first control character in [from, end), or end; eight bytes a step.
const char* FindControl(const char* from, const char* end) {
  while (end - from >= 8) {
    uint64_t word;
    std::memcpy(&word, from, sizeof(word));
    if (HasControl(word)) break;
    from += 8;
  }
  return std::find_if(from, end, IsControl);
}

void AppendEscape(char c, spdlog::memory_buf_t& dest) {
  static const char kHex[] = "0123456789abcdef";
  const char* named = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
  if (named != nullptr) {
    dest.append(named, named + 2);
    return;
  }
  const unsigned char byte = static_cast<unsigned char>(c);
  const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
  dest.append(escape, escape + sizeof(escape));
}

// The message field of a line pattern, escaped.
class EscapedMessageField : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    if (!padinfo_.enabled()) {
      AppendEscaped(msg.payload.data(), msg.payload.size(), dest);
      return;
    }
    spdlog::memory_buf_t escaped;
    AppendEscaped(msg.payload.data(), msg.payload.size(), escaped);
    spdlog::details::scoped_padder padder(escaped.size(), padinfo_, dest);
    dest.append(escaped.data(), escaped.data() + escaped.size());
  }

  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<EscapedMessageField>();
  }
};

}  // namespace

void AppendEscaped(const char* text, size_t size, spdlog::memory_buf_t& dest) {
  const char* end = text + size;
  // Nearly every message has nothing to escape: copy it in runs.
  for (const char* run = text; run != end;) {
    const char* control = FindControl(run, end);
    dest.append(run, control);
    if (control == end) break;
    AppendEscape(*control, dest);
    run = control + 1;
  }
}

std::string EscapeControlCharacters(const std::string& text) {
  spdlog::memory_buf_t escaped;
  AppendEscaped(text.data(), text.size(), escaped);
  return std::string(escaped.data(), escaped.size());
}

void EscapeMessageField(spdlog::pattern_formatter& formatter) {
  formatter.add_flag<EscapedMessageField>('v');
}

}  // namespace kes
