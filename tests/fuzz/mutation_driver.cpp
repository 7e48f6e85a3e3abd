// A small mutation fuzzer for targets written against the libFuzzer entry point
// (LLVMFuzzerTestOneInput). Debian's gcc has no -fsanitize=fuzzer, so the loop is ours:
// seeds from the files named on the command line, then random and mutated inputs until
// VYR_FUZZ_SECONDS (default 10) have passed. Build it with the sanitizers to catch faults.
//
// usage: <target> [seed files...]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

std::vector<Input> read_seeds(int argc, char** argv) {
  std::vector<Input> seeds;
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cannot read seed %s\n", argv[i]);
      std::exit(2);
    }
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  if (seeds.empty()) seeds.emplace_back();
  return seeds;
}

// Bytes that matter to text formats: punctuation, quotes, escapes, line ends, UTF-8 lead bytes.
constexpr uint8_t kInteresting[] = {'{', '}', '[', ']', '"', '\\', ',', ':', '/', '*', '!',
                                    '#', '.', '-', '0', '9', 'e', 'u', '\n', '\r', ' ', '\t',
                                    0x00, 0x7f, 0x80, 0xbf, 0xc3, 0xe2, 0xf0, 0xff};

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : random_(seed) {}

  Input mutate(const Input& base, const std::vector<Input>& pool) {
    Input input = base;
    const int rounds = 1 + pick(8);
    for (int i = 0; i < rounds; ++i) mutate_once(input, pool);
    if (input.size() > 1 << 16) input.resize(1 << 16);
    return input;
  }

  Input random_input() {
    Input input(pick(64));
    for (auto& byte : input) byte = pick(2) ? byte_any() : byte_interesting();
    return input;
  }

  size_t pick(size_t bound) { return bound == 0 ? 0 : random_() % bound; }

 private:
  uint8_t byte_any() { return static_cast<uint8_t>(random_()); }
  uint8_t byte_interesting() { return kInteresting[pick(sizeof kInteresting)]; }

  void mutate_once(Input& input, const std::vector<Input>& pool) {
    switch (pick(7)) {
      case 0:  // flip a bit
        if (!input.empty()) input[pick(input.size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 1:  // set an interesting byte
        if (!input.empty()) input[pick(input.size())] = byte_interesting();
        break;
      case 2:  // insert bytes
        input.insert(input.begin() + pick(input.size() + 1), 1 + pick(4), byte_interesting());
        break;
      case 3:  // erase a range
        if (!input.empty()) {
          const size_t at = pick(input.size());
          input.erase(input.begin() + at, input.begin() + at + pick(input.size() - at + 1));
        }
        break;
      case 4:  // duplicate a range (deep nesting, long runs)
        if (!input.empty()) {
          const size_t at = pick(input.size());
          const size_t length = 1 + pick(std::min<size_t>(input.size() - at, 32));
          const Input piece(input.begin() + at, input.begin() + at + length);
          for (size_t copies = 1 + pick(64); copies > 0; --copies)
            input.insert(input.begin() + at, piece.begin(), piece.end());
        }
        break;
      case 5: {  // splice with another input
        const Input& other = pool[pick(pool.size())];
        if (!other.empty()) {
          const size_t from = pick(other.size());
          input.insert(input.begin() + pick(input.size() + 1), other.begin() + from,
                       other.begin() + from + pick(other.size() - from + 1));
        }
        break;
      }
      default:  // random byte anywhere
        input.insert(input.begin() + pick(input.size() + 1), byte_any());
        break;
    }
  }

  std::mt19937 random_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* seconds_text = std::getenv("VYR_FUZZ_SECONDS");
  const auto budget = std::chrono::seconds(seconds_text ? std::atoi(seconds_text) : 10);
  const auto deadline = std::chrono::steady_clock::now() + budget;

  std::vector<Input> pool = read_seeds(argc, argv);
  for (const Input& seed : pool) LLVMFuzzerTestOneInput(seed.data(), seed.size());

  Mutator mutator(std::random_device{}());
  unsigned long runs = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const Input input = mutator.pick(8) == 0
                            ? mutator.random_input()
                            : mutator.mutate(pool[mutator.pick(pool.size())], pool);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    if (pool.size() < 4096 && mutator.pick(16) == 0) pool.push_back(input);
    ++runs;
  }
  std::printf("%lu runs, no fault\n", runs);
  return 0;
}
