// Feeds arbitrary server bytes to the network port's Telnet / Com Port codec, cut into pieces at
// the places the input's first byte chooses, and checks what must hold for any input: no data byte
// appears that was not sent, the replies stay in proportion to the input, and escaped data comes
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "serial/telnet_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 17;
  ++data;
  --size;

  lxa::TelnetCodec codec;
  codec.Opening();
  lxa::Bytes out;
  std::size_t replies = 0;
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = size - at < piece ? size - at : piece;
    codec.Feed(data + at, n, out);
    replies += codec.TakeReplies().size();
    for (std::uint8_t command = 0; command <= 13; ++command) (void)codec.Answer(command);
    if (codec.ControlAnswers().size() > 8) std::abort();
  }
  // Every data byte costs at least one input byte; every reply (3 bytes) answers a 3-byte request.
  if (out.size() > size || replies > size) std::abort();

  // Whatever the data, escaping it and feeding it back gives it unchanged.
  lxa::Bytes escaped;
  lxa::TelnetCodec::Escape(data, size, escaped);
  lxa::TelnetCodec back;
  lxa::Bytes again;
  back.Feed(escaped.data(), escaped.size(), again);
  if (again.size() != size) std::abort();
  for (std::size_t i = 0; i < size; ++i)
    if (again[i] != data[i]) std::abort();
  return 0;
}
