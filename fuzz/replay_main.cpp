// The corpus replay of a fuzz target in the test build: every input of the
// folders (and files) named on the command line, in name order, once each
// through the target's entry, with the input's name printed before it runs,
// so that a sanitizer report or a crash names the input that caused it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

#if defined(__SANITIZE_ADDRESS__)
#define VYR_REPLAY_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYR_REPLAY_LEAK_CHECK 1
#endif
#endif
#ifdef VYR_REPLAY_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The targets keep their host machine (and its threads: serial-line
// relays, the chip model's timers, the set's own threads) up until the
// process ends, as libFuzzer's process does. The replay ends without
// running the static destructors, which would free the host layers'
// objects under those threads; the leak check that the exit would make
// is made first.
[[noreturn]] void end(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
#ifdef VYR_REPLAY_LEAK_CHECK
  if (__lsan_do_recoverable_leak_check() != 0) status = 1;
#endif
  _exit(status);
}

void collect(const std::string& path, std::vector<std::string>& out) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "replay: %s does not exist\n", path.c_str());
    std::exit(2);
  }
  if (!S_ISDIR(st.st_mode)) {
    out.push_back(path);
    return;
  }
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.empty() || n[0] == '.' || n == "README.md") continue;
      struct stat f{};
      if (stat((path + "/" + n).c_str(), &f) == 0 && S_ISREG(f.st_mode)) names.push_back(path + "/" + n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  out.insert(out.end(), names.begin(), names.end());
}

}  // namespace

int main(int argc, char** argv) {
  // Targets that keep state between inputs for speed start afresh for each.
  setenv("VYR_FUZZ_REPLAY", "1", 1);
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) collect(argv[i], inputs);
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no inputs\n");
    return 2;
  }
  const auto began = std::chrono::steady_clock::now();
  for (const std::string& name : inputs) {
    std::fprintf(stderr, "replay %s\n", name.c_str());
    std::ifstream in(name, std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // An empty input is passed as libFuzzer passes it: a valid pointer to no bytes.
    static const uint8_t kNone = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &kNone : bytes.data(), bytes.size());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::fprintf(stderr, "replay: %zu inputs in %.1f s, none failed\n", inputs.size(), seconds);
  end(0);
}
