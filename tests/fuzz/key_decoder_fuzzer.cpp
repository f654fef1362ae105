// Fuzzes the terminal's key decoder with any bytes, cut into reads at any
// point, with the escape delay passing and the keyboard flushed between any
// two reads. Besides the sanitizers, it checks what the program relies on:
// - a read boundary changes nothing: the bytes fed in one read or one by one
//   give the same codes and the same refused characters;
// - an extended key always comes out whole: its 0 is followed at once by a
//   scan code that some key has, also across a flush;
// - no code is ever FFh (the work log's end marker);
// - nothing stays half received once the delay has passed, and a flush
//   leaves nothing to read but the scan code of a key whose 0 was taken.
//   build-fuzz/bin/exo_keys_fuzz [corpus folder] [-max_total_time=SECONDS]
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace exo {
namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

constexpr int kRefused = -1;  // a refused character among the codes

// The scan codes that some key gives: the Alt combinations of the US layout
// and the named keys.
const std::array<bool, 256>& knownScanCodes() {
  static const std::array<bool, 256> known = [] {
    std::array<bool, 256> k{};
    for (int c = 0x21; c < 0x7F; ++c) k[altScanCode(static_cast<char>(c))] = true;
    for (const int scan : {1, 3, 14, 15, 28, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 133, 134}) k[scan] = true;
    for (int f = 59; f <= 68; ++f) k[static_cast<std::size_t>(f)] = true;
    k[0] = false;
    return k;
  }();
  return known;
}

// Takes what the decoder has, checking every code as the platform hands it on.
class Reader {
 public:
  explicit Reader(KeyDecoder& decoder) : decoder_(decoder) {}

  // Takes at most limit entries (codes and refusals).
  void take(std::size_t limit = SIZE_MAX) {
    for (std::size_t n = 0; n < limit; ++n) {
      if (const int refusals = decoder_.takeRefusals(); refusals > 0) {
        require(!scanDue_, "a refused character between the two bytes of an extended key");
        for (int r = 0; r < refusals; ++r) out.push_back(kRefused);
        continue;
      }
      if (!decoder_.ready()) {
        require(!scanDue_, "an extended key came out without its scan code");
        return;
      }
      const uint8_t code = decoder_.pop();
      out.push_back(code);
      require(code != 0xFF, "a code FFh, the end marker of the work log");
      if (scanDue_) {
        require(knownScanCodes()[code], "a scan code that no key has");
        scanDue_ = false;
      } else if (code == 0) {
        scanDue_ = true;
        require(decoder_.ready(), "an extended key came out half");
      }
    }
  }
  void flush() {
    decoder_.dropAll();
    if (scanDue_) {
      require(decoder_.ready(), "a flush cut an extended key in two");
      take(1);
    }
    require(!decoder_.ready() && decoder_.takeRefusals() == 0, "a code left after a flush");
  }
  void finish() {
    decoder_.expire();
    require(!decoder_.partial(), "a key half received after the escape delay");
    take();
    require(!decoder_.ready(), "a code left unread");
  }

  std::vector<int> out;

 private:
  KeyDecoder& decoder_;
  bool scanDue_ = false;
};

std::vector<int> decodeWhole(const uint8_t* data, std::size_t size, bool byteByByte) {
  KeyDecoder decoder;
  Reader reader(decoder);
  if (byteByByte) {
    for (std::size_t i = 0; i < size; ++i) decoder.feed(data[i]);
  } else {
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  reader.finish();
  return reader.out;
}

}  // namespace
}  // namespace exo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace exo;
  // The same bytes in one read and one byte a read: the same keys.
  const std::vector<int> whole = decodeWhole(data, size, false);
  require(decodeWhole(data, size, true) == whole, "a read boundary changed the keys");
  std::size_t codes = 0;
  for (const int c : whole) codes += c != kRefused;
  require(codes <= 2 * size, "more than two codes for a byte");

  // Reads of any length, the program taking some of the codes between them,
  // the escape delay passing or the keyboard flushed. FuzzedDataProvider takes
  // the choices from the end of the input and the bytes from its front.
  FuzzedDataProvider input(data, size);
  KeyDecoder decoder;
  Reader reader(decoder);
  while (input.remaining_bytes() > 0) {
    const std::string chunk = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 24));
    decoder.feed(chunk);
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: decoder.expire(); break;
      case 1: reader.flush(); break;
      case 2: reader.take(input.ConsumeIntegralInRange<std::size_t>(0, 4)); break;
      case 3: reader.take(); break;
      default: break;  // the next read follows at once
    }
  }
  reader.finish();
  return 0;
}
