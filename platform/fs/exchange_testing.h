// Test support: a thread that exchanges entries of the board root with links
// that lead out of it, again and again (renameat2 with RENAME_EXCHANGE), as a
// hostile local process would while the board works through their names.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fstest {

// One exchange: the entry `name` of the host folder `folder` and the entry
// `other` of the host folder `other_folder` (a link beside it, or anywhere on
// the same file system), each folder held by its descriptor from the start
// (a name of several components is walked from it at each exchange).
struct ExchangePair {
  std::string folder;
  std::string name;
  std::string other_folder;
  std::string other;
};

class Exchanger {
 public:
  explicit Exchanger(std::vector<ExchangePair> pairs)
      : pairs_(std::move(pairs)), done_(pairs_.size(), 0), pair_swaps_(pairs_.size()) {
    for (const ExchangePair& p : pairs_) {
      folders_.push_back(::open(p.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      others_.push_back(::open(p.other_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        for (size_t i = 0; i < pairs_.size(); ++i) exchange(i);
      }
    });
  }
  ~Exchanger() { stop(); }

  // Stops the thread and puts every pair back as it was (each exchanged an
  // even number of times).
  void stop() {
    if (!thread_.joinable()) return;
    stop_.store(true);
    thread_.join();
    for (size_t i = 0; i < pairs_.size(); ++i) {
      for (int tries = 0; done_[i] % 2 != 0 && tries < 1000; ++tries) exchange(i);
    }
    for (int fd : folders_) ::close(fd);
    for (int fd : others_) ::close(fd);
  }
  // Exchanges made so far, in all and of the pair `i`.
  long swaps() const { return swaps_.load(); }
  long swaps_of(size_t i) const { return pair_swaps_[i].load(); }

 private:
  void exchange(size_t i) {
    const ExchangePair& p = pairs_[i];
    if (::renameat2(folders_[i], p.name.c_str(), others_[i], p.other.c_str(), RENAME_EXCHANGE) != 0) return;
    ++done_[i];
    pair_swaps_[i].fetch_add(1);
    swaps_.fetch_add(1);
  }

  std::vector<ExchangePair> pairs_;
  std::vector<long> done_;
  std::vector<std::atomic<long>> pair_swaps_;
  std::vector<int> folders_;
  std::vector<int> others_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

}  // namespace fstest
