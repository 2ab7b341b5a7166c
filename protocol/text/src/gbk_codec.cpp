#include <protocol/gbk_codec.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace protocol {

namespace {

// One conversion direction, opened once per thread: opening costs more than converting the short
// texts of a window (the server's online count is converted at every arrival and departure).
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // In its initial state, whatever the last conversion left.
  iconv_t reset() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return cd_;
  }

 private:
  iconv_t cd_;
};

// Converts with iconv, replacing what cannot be converted and going on after it.
// `skip` says how many input bytes a bad sequence at the given position spans.
using SkipLength = std::size_t (*)(std::string_view bad);

std::string convert(Converter& converter, std::string_view input, std::string_view replacement,
                    SkipLength skip) {
  if (!converter.valid()) return std::string(input);
  iconv_t cd = converter.reset();

  std::string output;
  output.reserve(input.size() * 2);
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  char buffer[1024];
  while (in_left > 0) {
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &in_left, &out, &out_left);
    output.append(buffer, out - buffer);
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      const std::size_t bad = std::min(in_left, skip(std::string_view(in, in_left)));
      output += replacement;
      in += bad;
      in_left -= bad;
    }
  }
  return output;
}

std::size_t one_byte(std::string_view) { return 1; }

std::size_t utf8_sequence_length(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // Stop at the first byte that does not continue the sequence.
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size() || (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return i;
  }
  return length;
}

}  // namespace

std::string gbk_to_utf8(std::string_view gbk) {
  thread_local Converter converter("UTF-8", "GBK");
  return convert(converter, gbk, "\xEF\xBF\xBD", one_byte);
}

std::string utf8_to_gbk(std::string_view utf8) {
  thread_local Converter converter("GBK", "UTF-8");
  return convert(converter, utf8, "?", utf8_sequence_length);
}

}  // namespace protocol
