// Benchmark: round trips per second of a DTT_GetVersion call (a 96-byte
// frame with its 96-byte reply) to the LOMA server over UDP and over TCP
// on the loopback, and the same 96 bytes through socat's PIPE echo on the
// same transport, in one run; the client is the same loop for both. Prints
// both rates and their ratio; each side's rate is the best of its rounds.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tvapp/tuning_server/loma.h"
#include "platform/testing/bench_result.h"

extern char** environ;

namespace {

constexpr int kTrips = 20000;
constexpr int kRounds = 3;
constexpr uint16_t kSocatUdpPort = 28945;
constexpr uint16_t kSocatTcpPort = 6667;

std::vector<uint8_t> version_call() {
  LomaFrame f{};
  f.magic = kLomaMagic;
  f.length = kLomaHeaderBytes;
  f.request = kLomaCall;
  std::strcpy(f.name, "DTT_GetVersion");
  f.flag = 1;
  std::vector<uint8_t> b(sizeof f);
  std::memcpy(b.data(), &f, sizeof f);
  return b;
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

bool recv_all(int s, uint8_t* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::recv(s, p + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// Round trips per second on a connected socket; -1 when a reply is missing.
double trips(int s, const std::vector<uint8_t>& frame) {
  std::vector<uint8_t> reply(frame.size());
  const auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < kTrips; ++k) {
    if (::send(s, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) return -1;
    if (!recv_all(s, reply.data(), reply.size())) return -1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return kTrips / seconds;
}

int connected(int type, uint16_t port) {
  const int s = ::socket(AF_INET, type, 0);
  if (s < 0) return -1;
  const sockaddr_in a = loopback(port);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  if (type == SOCK_STREAM) {
    const int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  timeval tv{5, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return s;
}

// The best rate of the rounds, each on a fresh connection (TCP) or socket.
double best(int type, uint16_t port, const std::vector<uint8_t>& frame) {
  double top = -1;
  for (int round = 0; round < kRounds; ++round) {
    const int s = connected(type, port);
    if (s < 0) return -1;
    const double r = trips(s, frame);
    ::close(s);
    if (r < 0) return -1;
    if (r > top) top = r;
  }
  return top;
}

pid_t spawn_socat(const std::string& listen) {
  std::vector<std::string> args = {"socat", listen, "PIPE"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "socat", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// Waits until a TCP port takes connections (the echo has started).
bool tcp_listening(uint16_t port) {
  for (int k = 0; k < 500; ++k) {
    const int s = connected(SOCK_STREAM, port);
    if (s >= 0) {
      ::close(s);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// socat's UDP echo answers the first peer it hears from: it is ready once
// it echoes a probe.
double socat_udp(const std::vector<uint8_t>& frame) {
  const pid_t pid = spawn_socat("UDP4-LISTEN:" + std::to_string(kSocatUdpPort) + ",bind=127.0.0.1,reuseaddr");
  if (pid < 0) return -1;
  double top = -1;
  const int s = connected(SOCK_DGRAM, kSocatUdpPort);
  timeval tv{0, 20000};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::vector<uint8_t> reply(frame.size());
  bool ready = false;
  for (int k = 0; k < 500 && !ready; ++k) {
    ::send(s, frame.data(), frame.size(), 0);
    ready = ::recv(s, reply.data(), reply.size(), 0) == static_cast<ssize_t>(reply.size());
    // A refusal comes back at once while the echo is not listening yet.
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  timeval wait{5, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  for (int round = 0; ready && round < kRounds; ++round) {
    const double r = trips(s, frame);
    if (r > top) top = r;
  }
  ::close(s);
  stop(pid);
  return top;
}

double socat_tcp(const std::vector<uint8_t>& frame) {
  const pid_t pid = spawn_socat("TCP4-LISTEN:" + std::to_string(kSocatTcpPort) + ",bind=127.0.0.1,reuseaddr,fork");
  if (pid < 0) return -1;
  const double r = tcp_listening(kSocatTcpPort) ? best(SOCK_STREAM, kSocatTcpPort, frame) : -1;
  stop(pid);
  return r;
}

void report(const char* transport, double ours, double peer) {
  if (ours < 0 || peer < 0) {
    std::printf("%s: not measured (LOMA %.0f, socat %.0f)\n", transport, ours, peer);
    return;
  }
  std::printf("%-4s LOMA server: %9.0f round trips/s   socat PIPE echo: %9.0f round trips/s   ratio %.2f\n", transport,
              ours, peer, ours / peer);
  vyrbench::result((std::string("tuning_server_") + transport).c_str(), ours, peer, "trips/s");
}

}  // namespace

int main() {
  const std::vector<uint8_t> frame = version_call();
  // The server on its serial line as on the set (a pseudo-terminal that
  // stays silent here), which it watches beside the network.
  const int line = ::posix_openpt(O_RDWR | O_NOCTTY);
  const int serial = line >= 0 && ::grantpt(line) == 0 && ::unlockpt(line) == 0
                         ? ::open(::ptsname(line), O_RDWR | O_NOCTTY | O_CLOEXEC)
                         : -1;
  if (serial < 0) {
    std::printf("no pseudo-terminal for the server's serial line\n");
    return 1;
  }
  std::thread server([serial] { LOMA_RunOnHandle(serial); });
  while (!LOMA_HostServing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // UDP: the server answers on the socket it received on, so the client's
  // socket is connected to it.
  const double udp = best(SOCK_DGRAM, kLomaUdpPort, frame);
  // TCP: a connection per round; the last one's close ends the server, so
  // the rounds run on connections that replace each other.
  double tcp = -1;
  {
    int previous = -1;
    for (int round = 0; round < kRounds; ++round) {
      const int s = connected(SOCK_STREAM, kLomaTcpPort);
      if (s < 0) break;
      if (previous >= 0) ::close(previous);
      const double r = trips(s, frame);
      previous = s;
      if (r > tcp) tcp = r;
    }
    LOMA_HostStop();
    server.join();
    if (previous >= 0) ::close(previous);
  }
  ::close(serial);
  ::close(line);
  std::printf("DTT_GetVersion round trips of %d, best of %d rounds, on 127.0.0.1\n", kTrips, kRounds);
  report("UDP", udp, socat_udp(frame));
  report("TCP", tcp, socat_tcp(frame));
  return udp > 0 && tcp > 0 ? 0 : 1;
}
