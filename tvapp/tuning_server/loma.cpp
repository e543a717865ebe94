// The LOMA server: function table, frame execution, the serial line, UDP
// and TCP, and the serve loop.
#include "tvapp/tuning_server/loma.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/board/system_files.h"
#include "platform/board/repeats.h"
#include "platform/fs/boardfs.h"
#include "tvapp/tuning/dtt_core.h"

static_assert(sizeof(void*) == 4, "argument words carry addresses");

namespace {

constexpr char kVersion[] = "V3.0 167700";
constexpr char kDefaultSerial[] = "/dev/ttyS2";
constexpr int kSerialRounds = 101;
constexpr uint32_t kCallbacks = 5;

// ---- Server state (the server thread's own) -------------------------------------------------

alignas(8) uint8_t g_frame[kLomaFrameBytes];
// TCP bytes received and not yet executed (a frame may come in parts, or
// several in one read).
alignas(8) uint8_t g_tcp[kLomaFrameBytes];
uint32_t g_tcp_fill;
// The serial reader: the frame coming in, the bytes of it read so far and
// its length once its first 8 bytes are here. A frame that comes in parts
// is read as its bytes come, between the other transports' requests.
alignas(8) uint8_t g_line[kLomaFrameBytes];
uint32_t g_line_have;
uint32_t g_line_length;

// Bytes on their way to a peer that has not taken them yet (the TCP
// client, the serial line). Nothing more is read from the peer while any
// wait, so they are never more than the replies of one read: a peer that
// stops reading holds its own replies, never the server.
struct Outgoing {
  alignas(8) uint8_t bytes[kLomaFrameBytes];
  uint32_t at;    // the first byte not yet taken
  uint32_t fill;  // the end of the bytes
  bool empty() const { return at == fill; }
  void clear() { at = fill = 0; }
  bool add(const uint8_t* p, uint32_t n) {
    if (n > sizeof bytes - fill) {
      std::memmove(bytes, bytes + at, fill - at);
      fill -= at;
      at = 0;
      if (n > sizeof bytes - fill) return false;
    }
    std::memcpy(bytes + fill, p, n);
    fill += n;
    return true;
  }
};
Outgoing g_to_client;
Outgoing g_to_line;
// The client: its address for the lines, and whether it was said to read
// none of its replies.
uint32_t g_client_host;
uint16_t g_client_port;
bool g_client_behind;
// The areas of the parameters passed by reference, and the values given
// to a parameter call that carries none.
alignas(8) uint8_t g_area[kLomaMaxParams][kLomaAreaBytes];
alignas(8) uint8_t g_spare[kLomaAreaBytes];

int g_serial = -1;
int g_udp = -1;
int g_listener = -1;
int g_client = -1;
bool g_running = true;
char g_end_why[96];  // why the loop ends, for its last line
int32_t g_verbose;
FILE* g_record;
bool g_recording;
uint64_t g_record_bytes;   // written into the recording so far
uint64_t g_record_others;  // what the folder's other files held when it began
char g_record_name[sizeof LomaFrame::name + 1];
uint32_t g_handles[kLomaHandleSlots];
LomaCallback g_callbacks[kCallbacks];

void default_exit(int status) { std::exit(status); }
void (*g_exit)(int) = default_exit;
std::atomic<int> g_wake{-1};  // the host's stop: write end of a pipe the loop waits on
std::atomic<bool> g_serving{false};
// The ports the next loop listens on (0: a free one the host chooses), and
// those the running loop is bound to.
std::atomic<uint16_t> g_udp_port{kLomaUdpPort};
std::atomic<uint16_t> g_tcp_port{kLomaTcpPort};
std::atomic<uint16_t> g_udp_bound{0};
std::atomic<uint16_t> g_tcp_bound{0};

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

// The length of the UTF-8 sequence at `p` (1 to 4), or 0 when the bytes
// there are no character's (a stray continuation byte, an overlong or cut
// sequence, a surrogate, past U+10FFFF).
size_t utf8_length(const unsigned char* p) {
  const unsigned c = p[0];
  if (c < 0x80) return 1;
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  for (size_t k = 1; k < n; ++k)
    if ((p[k] & 0xC0) != 0x80) return 0;
  if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
      (c == 0xF4 && p[1] > 0x8F))
    return 0;
  return n;
}

// Whether the bytes at `p` are a control character: C0, DEL, or C1 (U+0080
// to U+009F, which a terminal may take for an escape: U+009B is CSI), or no
// character at all (a C1 byte sent alone is no UTF-8).
bool control_at(const unsigned char* p, size_t n) {
  return n == 0 || p[0] < 0x20 || p[0] == 0x7f || (n == 2 && p[0] == 0xC2 && p[1] < 0xA0);
}

// A name the peer sent, as a console line may show it: each control
// character (C0, DEL, C1) and each byte that is no UTF-8 as \xNN, so that a
// name never forges a line or reaches the terminal as an escape sequence.
struct Printable {
  char text[4 * 128 + 1];  // a name or a path of the recording folder, each byte as \xNN at worst
};
Printable printable(const char* name) {
  Printable p{};
  size_t at = 0;
  const auto* c = reinterpret_cast<const unsigned char*>(name);
  while (*c && at + 9 < sizeof p.text) {
    const size_t n = utf8_length(c);
    if (control_at(c, n)) {
      const size_t bytes = n == 0 ? 1 : n;
      for (size_t k = 0; k < bytes && at + 5 < sizeof p.text; ++k)
        at += static_cast<size_t>(std::snprintf(p.text + at, sizeof p.text - at, "\\x%02X", c[k]));
      c += bytes;
    } else {
      std::memcpy(p.text + at, c, n);
      at += n;
      c += n;
    }
  }
  p.text[at] = 0;
  return p;
}

bool has_control_character(const char* name) {
  for (const auto* c = reinterpret_cast<const unsigned char*>(name); *c;) {
    const size_t n = utf8_length(c);
    if (control_at(c, n)) return true;
    c += n;
  }
  return false;
}

// The lines a flood of refused frames or bytes repeats: each kind printed
// the first time, then counted, a count line at most once a second.
board::Repeats g_unknown_function{"Cannot found the function entry"};
board::Repeats g_record_past_frame{"a parameter runs past the bytes received"};
board::Repeats g_area_too_big{"a parameter passed by reference is too large"};
board::Repeats g_handle_outside{"a handle position outside 0 to 63"};
board::Repeats g_not_a_header{"Not a header"};
board::Repeats g_wrong_message{"Wrong message"};
board::Repeats g_saved{"saved successfully."};

void say_count(const char* text) { say("LOMA: %s\n", text); }

// A line of a kind a flood repeats, through its repeats.
void say_repeated(board::Repeats* repeats, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say_repeated(board::Repeats* repeats, const char* format, ...) {
  if (!board::repeats_let(repeats, say_count)) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

uint32_t word_at(const uint8_t* p, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}
void put_word(uint8_t* p, uint32_t offset, uint32_t v) { std::memcpy(p + offset, &v, 4); }

[[noreturn]] void fail_system(const char* what) {
  std::perror(what);
  std::fflush(stdout);
  g_exit(1);
  std::abort();  // an exit hook that returns
}

// ---- The function table's thunks ------------------------------------------------------------

uint32_t arg(const LomaArgs& a, uint32_t k) { return k < a.count ? a.word[k] : 0; }

// DTT_SetParameter and its like: (handle, module, index, opcode, count, values).
int32_t parameter_call(const LomaArgs& a, bool set) {
  const uint32_t module = arg(a, 1);
  HWL_HANDLE handle = reinterpret_cast<HWL_HANDLE>(static_cast<uintptr_t>(arg(a, 0)));
  // A handle from outside is only taken when it is one the core holds.
  if (handle && !DTT_IsCachedHandle(static_cast<int32_t>(module), handle)) {
    say("LOMA: handle 0x%x is no instance of module %d, refused\n", static_cast<unsigned>(arg(a, 0)),
        static_cast<int>(module));
    return kDttNoHandle;
  }
  uint32_t* values;
  if (a.count > 5) {
    if (!a.area[5]) {
      say("LOMA: the values must be passed by reference, refused\n");
      return -1;
    }
    values = static_cast<uint32_t*>(a.area[5]);
  } else {
    std::memset(g_spare, 0, sizeof g_spare);
    values = reinterpret_cast<uint32_t*>(g_spare);
  }
  return set ? DTT_SetParameter(handle, module, arg(a, 2), arg(a, 3), arg(a, 4), values)
             : DTT_GetParameter(handle, module, arg(a, 2), arg(a, 3), arg(a, 4), values);
}

int32_t call_initialize(const LomaArgs&) { return DTT_Initialize(); }
int32_t call_set(const LomaArgs& a) { return parameter_call(a, true); }
int32_t call_get(const LomaArgs& a) { return parameter_call(a, false); }
int32_t call_version(const LomaArgs&) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(DTT_GetVersion())); }
int32_t call_debug(const LomaArgs& a) {
  DTT_ToggleDebugMsg(static_cast<int32_t>(arg(a, 0)));
  return 0;
}

}  // namespace

// The sized entries forward unchanged, as the core's do.
const LomaFunctionEntry kLomaFunctionTable[12] = {
    {"DTT_Initialize", call_initialize}, {"DTT_SetParameter", call_set},     {"DTT_GetParameter", call_get},
    {"DTT_GetVersion", call_version},    {"DTT_ToggleDebugMsg", call_debug}, {"DTT_SetPara256", call_set},
    {"DTT_GetPara256", call_get},        {"DTT_SetPara1024", call_set},      {"DTT_GetPara1024", call_get},
    {"DTT_SetPara4096", call_set},       {"DTT_GetPara4096", call_get},      {"DTT_HWLAPI_LUT_END", nullptr},
};

namespace {

const LomaFunctionEntry* find_function(const char* name) {
  constexpr char kByAddress[] = "callbackfunctionaddress";
  if (std::strncmp(name, kByAddress, sizeof kByAddress - 1) == 0) {
    unsigned address = 0;
    if (std::sscanf(name, "callbackfunctionaddress %u", &address) != 1) return nullptr;
    for (const LomaFunctionEntry& e : kLomaFunctionTable) {
      if (!e.function) break;
      if (static_cast<unsigned>(reinterpret_cast<uintptr_t>(e.function)) == address) return &e;
    }
    return nullptr;
  }
  for (const LomaFunctionEntry& e : kLomaFunctionTable) {
    if (!e.function) break;
    if (std::strncmp(e.name, name, sizeof e.name) == 0) return &e;
  }
  return nullptr;
}

struct Param {
  uint32_t offset;  // of the record in the frame
  uint32_t flags;
  uint32_t size;
  bool by_reference() const { return flags & kLomaByReference; }
  uint32_t position() const { return flags >> 16; }
};

// The first word of a parameter's data, zero-padded past its size.
uint32_t data_word(const uint8_t* frame, const Param& p, uint32_t k) {
  uint32_t v = 0;
  if (p.size > 4 * k) std::memcpy(&v, frame + p.offset + 8 + 4 * k, p.size - 4 * k < 4 ? p.size - 4 * k : 4);
  return v;
}

void trace_param(const uint8_t* frame, const Param& p) {
  if (p.by_reference()) {
    say("*%x,", data_word(frame, p, 0));
  } else if (p.size == 8) {
    double d;
    std::memcpy(&d, frame + p.offset + 8, 8);
    say("%f,", d);
  } else if ((p.flags & 0xFF) == kLomaFloatType) {
    const uint32_t w = data_word(frame, p, 0);
    float f;
    std::memcpy(&f, &w, 4);
    say("%f,", static_cast<double>(f));
  } else {
    say("0x%x,", data_word(frame, p, 0));
  }
}

void record_call(uint8_t* frame, uint32_t size, const char* name, const LomaArgs& args, const Param* first) {
  if (g_verbose) say("saving a new API %s\n", printable(name).text);
  if (args.count > 0 && first && !first->by_reference()) {
    const uint32_t value = args.word[0];
    uint32_t slot = kLomaHandleSlots;
    for (uint32_t k = 0; k < kLomaHandleSlots && slot == kLomaHandleSlots; ++k)
      if (g_handles[k] == value) slot = k;
    if (slot < kLomaHandleSlots) {
      say("Found the handle value %d; replace it with index %d\n", static_cast<int>(value), static_cast<int>(slot));
      if (first->size >= 4) put_word(frame, first->offset + 8, slot);
    } else {
      say("Warning:::: didn't find the handle's index for HWL API %s!!!!\n", printable(name).text);
    }
  }
  const size_t written = std::fwrite(frame, 1, size, g_record);
  std::fflush(g_record);
  g_record_bytes += written;
  if (written == size && size > 0) {
    say_repeated(&g_saved, "saved successfully.\n");
  } else {
    say("save failed!!!!!.\n");
  }
}

int32_t execute_call(uint8_t* frame, uint32_t size, const char* name) {
  const uint32_t count = word_at(frame, offsetof(LomaFrame, count));
  if (count > kLomaMaxParams) {
    if (g_verbose) say("Too many parameters\n");
    return kLomaTooManyParameters;
  }
  const LomaFunctionEntry* entry = find_function(name);
  if (!entry) {
    if (g_verbose) say("couldn't find %s in the exec either.\n", printable(name).text);
    say_repeated(&g_unknown_function, "### WARNING!!! Cannot found the function entry [%s]! ### \n",
                 printable(name).text);
    return kLomaFailed;
  }
  // Every record lies within the bytes received.
  Param params[kLomaMaxParams];
  uint64_t at = kLomaHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + 8 > size) {
      say_repeated(&g_record_past_frame, "LOMA: parameter %u of %s runs past the %u bytes received, refused\n", i,
                   printable(name).text, size);
      return kLomaFailed;
    }
    Param& p = params[i];
    p = {static_cast<uint32_t>(at), word_at(frame, static_cast<uint32_t>(at)),
         word_at(frame, static_cast<uint32_t>(at) + 4)};
    if (at + 8 + p.size > size) {
      say_repeated(&g_record_past_frame, "LOMA: parameter %u of %s runs past the %u bytes received, refused\n", i,
                   printable(name).text, size);
      return kLomaFailed;
    }
    if (p.by_reference() && p.size > kLomaAreaBytes) {
      say_repeated(&g_area_too_big, "LOMA: parameter %u of %s passes %u bytes by reference, more than %u, refused\n", i,
                   name, p.size, kLomaAreaBytes);
      return kLomaFailed;
    }
    at += 8 + p.size;
  }
  // A call the recording folder cannot hold whole is not run: the recording stops.
  if (g_recording && g_record && g_record_others + g_record_bytes + size > kLomaRecordCap) {
    say("LOMA: the recording %s holds %u bytes and the folder's other recordings %u of the folder's %u MiB, %s does "
        "not fit: the recording stops\n",
        printable(g_record_name).text, static_cast<unsigned>(g_record_bytes), static_cast<unsigned>(g_record_others),
        kLomaRecordCap >> 20, printable(name).text);
    g_recording = false;
    std::fclose(g_record);
    g_record = nullptr;
    return kLomaFailed;
  }
  // The argument words in position order.
  if (g_verbose) say("LOMA: %s (", printable(name).text);
  LomaArgs args{};
  const Param* first = nullptr;
  for (uint32_t pos = 0; pos < count; ++pos) {
    for (uint32_t i = 0; i < count; ++i) {
      const Param& p = params[i];
      if (p.position() != pos) continue;
      const uint32_t words = !p.by_reference() && p.size == 8 ? 2 : 1;
      if (args.count + words > kLomaMaxArgs) {
        if (g_verbose) say("\nToo many parameters\n");
        return kLomaTooManyParameters;
      }
      if (g_verbose) trace_param(frame, p);
      if (args.count == 0) first = &p;
      if (p.by_reference()) {
        std::memset(g_area[i], 0, sizeof g_area[i]);
        std::memcpy(g_area[i], frame + p.offset + 8, p.size);
        args.area[args.count] = g_area[i];
        args.word[args.count++] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_area[i]));
      } else {
        for (uint32_t k = 0; k < words; ++k) args.word[args.count++] = data_word(frame, p, k);
      }
      break;
    }
  }
  if (g_verbose) say(");\n");
  const int32_t result = entry->function(args);
  // What the function left in the areas goes back, as much as each parameter holds.
  for (uint32_t i = 0; i < count; ++i)
    if (params[i].by_reference()) std::memcpy(frame + params[i].offset + 8, g_area[i], params[i].size);
  put_word(frame, offsetof(LomaFrame, result), static_cast<uint32_t>(result));
  if (g_recording && g_record) record_call(frame, size, name, args, first);
  // The reply: the header and the returned parameters that lead the frame.
  uint32_t reply = 0;
  if (word_at(frame, offsetof(LomaFrame, flag)) != 0) {
    reply = kLomaHeaderBytes;
    for (uint32_t i = 0; i < count && (params[i].flags & (kLomaByReference | kLomaReturned)); ++i)
      reply += 8 + params[i].size;
  }
  put_word(frame, offsetof(LomaFrame, length), reply);
  return kLomaDone;
}

// The bytes of the recording folder's regular files but `name`'s (the
// recording about to be emptied and written again), counted through the
// folder's descriptor.
uint64_t folder_bytes_but(int folder, const char* name) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!d) {
    if (listing >= 0) ::close(listing);
    return 0;
  }
  uint64_t bytes = 0;
  while (dirent* e = ::readdir(d)) {
    struct stat st;
    if (std::strcmp(e->d_name, name) == 0 || ::fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) bytes += static_cast<uint64_t>(st.st_size);
  }
  ::closedir(d);
  return bytes;
}

// The recording file: a regular file of the recording folder (made when
// missing), named without any folder and opened without following a link.
// A FIFO, a device, a folder, a link or a hard link there is refused, so a
// recording never writes into a device, a store or a module of the set. A
// name that filled the frame's field (the sender's was cut), or holds a
// control character (C0, DEL, C1) or bytes that are no UTF-8, is refused;
// so is a recording for which the folder, bounded as a whole, has no room.
FILE* open_record(const char* name) {
  if (std::strlen(name) >= sizeof LomaFrame::name) {
    say("LOMA: \"%s\" fills the frame's %u bytes of name: the name sent was longer, refused\n", printable(name).text,
        static_cast<unsigned>(sizeof LomaFrame::name));
    return nullptr;
  }
  if (!bfs::is_entry_name(name) || has_control_character(name)) {
    say("LOMA: \"%s\" is no file name of the recording folder %s, refused\n", printable(name).text, kLomaRecordFolder);
    return nullptr;
  }
  // The folder is a folder of its own, not a link to another.
  const int folder = bfs::mkdirs(kLomaRecordFolder) == 0
                         ? bfs::open(kLomaRecordFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                         : -1;
  if (folder < 0) {
    say("LOMA: the recording folder %s is no folder (%s), refused\n", kLomaRecordFolder, std::strerror(errno));
    return nullptr;
  }
  g_record_others = folder_bytes_but(folder, name);
  ::close(folder);
  if (g_record_others >= kLomaRecordCap) {
    say("LOMA: the recording folder %s holds %u bytes, its %u MiB: no room for %s, refused\n", kLomaRecordFolder,
        static_cast<unsigned>(g_record_others), kLomaRecordCap >> 20, printable(name).text);
    return nullptr;
  }
  char path[sizeof kLomaRecordFolder + sizeof LomaFrame::name + 1];
  std::snprintf(path, sizeof path, "%s/%s", kLomaRecordFolder, name);
  // A regular file of one link only, opened without blocking and emptied
  // only then: a FIFO, a link or a hard link to a store is refused.
  const int fd = bfs::open_plain_file(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    say("LOMA: %s is no regular file of its own (%s), refused\n", printable(path).text, std::strerror(errno));
    return nullptr;
  }
  FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    say("LOMA: %s cannot be written (%s)\n", printable(path).text, std::strerror(errno));
    ::close(fd);
  }
  return f;
}

int32_t execute_control(const uint8_t* frame, const char* name) {
  const uint32_t value = word_at(frame, offsetof(LomaFrame, result));
  switch (word_at(frame, offsetof(LomaFrame, subcode))) {
    case kLomaStop:
      g_running = false;
      std::snprintf(g_end_why, sizeof g_end_why, "a stop request came");
      break;
    case kLomaVerbose: g_verbose = static_cast<int32_t>(value); break;
    case kLomaRecord:
      if (value != 0) {
        if (g_record) std::fclose(g_record);
        g_record = nullptr;
        g_recording = false;
        g_record = open_record(name);
        if (!g_record) {
          say("Failed to open the file %s.\n", printable(name).text);
          return kLomaFailed;
        }
        say("succeeded in opening the file %s.\n", printable(name).text);
        g_recording = true;
        g_record_bytes = 0;
        std::snprintf(g_record_name, sizeof g_record_name, "%s", name);
      } else {
        g_recording = false;
        if (g_record) std::fclose(g_record);
        g_record = nullptr;
        say("Close the file\n");
      }
      break;
    case kLomaRegisterHandle: {
      if (value >= kLomaHandleSlots) {
        say_repeated(&g_handle_outside, "LOMA: handle position %d lies outside 0 to %u, refused\n",
                     static_cast<int>(value), kLomaHandleSlots - 1);
        return kLomaFailed;
      }
      const uint32_t handle = word_at(frame, offsetof(LomaFrame, flag));
      g_handles[value] = handle;
      say("registered a new handle. %d is %x\n", static_cast<int>(value), handle);
      break;
    }
    default: break;
  }
  return kLomaDone;
}

}  // namespace

int32_t LOMA_Execute(uint8_t* frame, uint32_t size) {
  if (size > kLomaFrameBytes) size = kLomaFrameBytes;
  char name[sizeof LomaFrame::name + 1];
  std::memcpy(name, frame + offsetof(LomaFrame, name), sizeof LomaFrame::name);
  name[sizeof LomaFrame::name] = 0;
  int32_t status = kLomaFailed;
  switch (word_at(frame, offsetof(LomaFrame, request))) {
    case kLomaConnectCallback:
      say("Receive connect callback server command, host IP is %s\n", printable(name).text);
      status = kLomaDone;
      break;
    case kLomaControl: status = execute_control(frame, name); break;
    case kLomaCall: status = execute_call(frame, size, name); break;
    default: break;
  }
  put_word(frame, offsetof(LomaFrame, status), static_cast<uint32_t>(status));
  return status;
}

// ---- Serial line ----------------------------------------------------------------------------------

int LOMA_OpenSerialPort(const char* path) {
  const int fd = bfs::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    std::perror("unable to open the port");
    return -1;
  }
  ::fcntl(fd, F_SETFL, 0);
  say("LOMA: Open serial port %s\n", path);
  return fd;
}

void LOMA_ConfigureSerial(int handle) {
  termios t{};
  if (::tcgetattr(handle, &t) != 0) return;
  ::cfsetispeed(&t, B115200);
  ::cfsetospeed(&t, B115200);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8;
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | PARMRK | IGNBRK | BRKINT);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(handle, TCSANOW, &t);
}

void LOMA_CloseSerialPort(int handle) { ::close(handle); }

int LOMA_WriteSerialFrame(int handle, uint8_t* frame, uint32_t length) {
  put_word(frame, offsetof(LomaFrame, magic), kLomaMagic);
  put_word(frame, offsetof(LomaFrame, length), length);
  if (length > kLomaFrameBytes) length = kLomaFrameBytes;
  uint32_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(handle, frame + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  // On the serve loop's line, what the line does not take now goes when it can.
  if (done < length && (errno == EAGAIN || errno == EWOULDBLOCK) && handle == g_serial &&
      g_to_line.add(frame + done, length - done))
    done = length;
  if (done < length) say("Write failed\n");
  return static_cast<int>(done);
}

// Bytes are read up to the end of the frame they belong to, never beyond,
// so nothing of the next frame is held back between calls.
int LOMA_ReadSerialFrame(int handle, uint8_t* buffer) {
  int idle = 0;
  for (;;) {
    const uint32_t want = g_line_have == 0 ? 1 : g_line_have < 8 ? 8 - g_line_have : g_line_length - g_line_have;
    const ssize_t n = ::read(handle, buffer + g_line_have, want);
    if (n < 0 && errno == EINTR) continue;
    // A line that has nothing more for now: what came of the frame stays.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kLomaSerialWaiting;
    if (n <= 0) {
      if (g_line_have != 0) {
        g_line_have = 0;
        return -1;
      }
      if (++idle >= kSerialRounds) return -1;
      continue;
    }
    if (g_line_have == 0 && buffer[0] != 0xA5) {
      say_repeated(&g_not_a_header, "Not a header: 0x%x\n", buffer[0]);
      if (++idle >= kSerialRounds) return -1;
      continue;
    }
    g_line_have += static_cast<uint32_t>(n);
    if (g_line_have == 8) {
      // Nothing of a refused header is taken for the start of the next
      // frame: the reader looks for a 0xA5 after it.
      const uint32_t magic = word_at(buffer, 0);
      g_line_length = word_at(buffer, 4);
      if (magic != kLomaMagic) {
        g_line_have = 0;
        say_repeated(&g_wrong_message, "Wrong message: 0x%x\n", magic);
        return 0;
      }
      if (g_line_length < kLomaHeaderBytes || g_line_length > kLomaFrameBytes) {
        g_line_have = 0;
        say_repeated(&g_wrong_message, "Wrong message: 0x%x\n", g_line_length);
        return 0;
      }
    }
    if (g_line_have >= 8 && g_line_have == g_line_length) {
      g_line_have = 0;
      return static_cast<int>(g_line_length);
    }
  }
}

// ---- Network ------------------------------------------------------------------------------------

int LOMA_OpenTcpListener(uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) fail_system("socket");
  const int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  const linger off{0, 0};
  ::setsockopt(s, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(board::network_address());
  if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) fail_system("bind");
  if (::listen(s, 1) != 0) fail_system("listen");
  return s;
}

int32_t LOMA_TcpFrameSize(const uint8_t* b, uint32_t fill) {
  // The magic, as far as it has come.
  for (uint32_t k = 0; k < 4 && k < fill; ++k)
    if (b[k] != static_cast<uint8_t>(kLomaMagic >> (8 * k))) return -1;
  if (fill < 8) return 0;
  const uint32_t length = word_at(b, offsetof(LomaFrame, length));
  if (length < kLomaHeaderBytes || length > kLomaFrameBytes) return -1;
  if (fill < length) return 0;
  // A call's records lie within its length (a count above 10 is answered as such).
  const uint32_t count = word_at(b, offsetof(LomaFrame, count));
  if (word_at(b, offsetof(LomaFrame, request)) == kLomaCall && count <= kLomaMaxParams) {
    uint64_t at = kLomaHeaderBytes;
    for (uint32_t i = 0; i < count; ++i) {
      if (at + 8 > length) return -1;
      at += 8 + static_cast<uint64_t>(word_at(b, static_cast<uint32_t>(at) + 4));
      if (at > length) return -1;
    }
  }
  return static_cast<int32_t>(length);
}

namespace {

// Runs every whole frame among the client's bytes held, each reply waiting
// to go: 1 while the connection goes on, 0 when its bytes are no frame, -1
// when a stop ends the loop.
int run_tcp_frames() {
  while (g_running) {
    const int32_t size = LOMA_TcpFrameSize(g_tcp, g_tcp_fill);
    if (size < 0) {
      uint8_t head[8] = {};
      std::memcpy(head, g_tcp, g_tcp_fill < sizeof head ? g_tcp_fill : sizeof head);
      say("LOMA: the client's bytes are no frame (magic 0x%x, length %u, %u bytes held): its connection is closed\n",
          word_at(head, 0), word_at(head, 4), g_tcp_fill);
      return 0;
    }
    if (size == 0) return 1;
    const uint32_t n = static_cast<uint32_t>(size);
    std::memset(g_frame, 0, sizeof g_frame);
    std::memcpy(g_frame, g_tcp, n);
    std::memmove(g_tcp, g_tcp + n, g_tcp_fill - n);
    g_tcp_fill -= n;
    LOMA_Execute(g_frame, n);
    // TCP answers what came.
    if (!g_to_client.add(g_frame, n)) {
      say("LOMA: the client's replies do not fit: its connection is closed\n");
      return 0;
    }
    if (g_verbose) say("Sent the result back.\n");
  }
  return -1;
}

int open_udp(uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) fail_system("socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(board::network_address());
  if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) fail_system("bind");
  return s;
}

// The port a socket is bound to.
uint16_t bound_port(int s) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0) fail_system("getsockname");
  return ntohs(a.sin_port);
}

void close_fd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// Hands a peer what waits for it, as much as it takes now: false when the
// peer is gone (its waiting bytes are dropped; its next read says so).
bool send_waiting(int fd, Outgoing* out, bool socket) {
  while (!out->empty()) {
    const ssize_t n = socket ? ::send(fd, out->bytes + out->at, out->fill - out->at, MSG_NOSIGNAL | MSG_DONTWAIT)
                             : ::write(fd, out->bytes + out->at, out->fill - out->at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
      out->clear();
      return false;
    }
    out->at += static_cast<uint32_t>(n);
  }
  out->clear();
  return true;
}

void send_to_client() {
  send_waiting(g_client, &g_to_client, true);
  if (!g_to_client.empty() && !g_client_behind) {
    g_client_behind = true;
    say("LOMA: the client from host %08x, port %hd reads none of its replies: nothing more is read from it until it "
        "does\n",
        static_cast<unsigned>(g_client_host), static_cast<short>(g_client_port));
  }
}

void send_to_line() {
  if (!send_waiting(g_serial, &g_to_line, false)) say("Write failed\n");
}

// The server ends the client's connection (the server goes on).
void end_client() {
  send_waiting(g_client, &g_to_client, true);
  close_fd(&g_client);
  g_tcp_fill = 0;
  g_to_client.clear();
}

void serve_udp() {
  std::memset(g_frame, 0, sizeof g_frame);
  sockaddr_in from{};
  socklen_t from_size = sizeof from;
  const ssize_t n =
      ::recvfrom(g_udp, g_frame, sizeof g_frame, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &from_size);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
    fail_system("recvfrom");
  }
  if (n == 0) {
    g_running = false;
    std::snprintf(g_end_why, sizeof g_end_why, "an empty datagram came from host %08x, port %hd",
                  static_cast<unsigned>(from.sin_addr.s_addr), static_cast<short>(ntohs(from.sin_port)));
    return;
  }
  LOMA_Execute(g_frame, static_cast<uint32_t>(n));
  // The reply's length, never more than what came; a reply the socket
  // cannot take now is lost, as a datagram may be.
  uint32_t reply = word_at(g_frame, offsetof(LomaFrame, length));
  if (reply > static_cast<uint32_t>(n)) reply = static_cast<uint32_t>(n);
  ::sendto(g_udp, g_frame, reply, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&from), from_size);
}

void serve_serial() {
  const int n = LOMA_ReadSerialFrame(g_serial, g_line);
  if (n <= 0) return;
  std::memset(g_frame, 0, sizeof g_frame);
  std::memcpy(g_frame, g_line, static_cast<uint32_t>(n));
  LOMA_Execute(g_frame, word_at(g_frame, offsetof(LomaFrame, length)));
  LOMA_WriteSerialFrame(g_serial, g_frame, word_at(g_frame, offsetof(LomaFrame, length)));
}

void serve_listener() {
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  const int c = ::accept4(g_listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (c < 0) {
    // A client that gave up before it was taken is no failure of the server.
    if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK || errno == EPROTO) return;
    fail_system("accept");
  }
  // One client at a time: the new one takes the place of the old, and
  // nothing the old one left unfinished runs.
  if (g_client >= 0) {
    if (g_tcp_fill > 0) {
      say("LOMA: a new connection takes the place of the client from host %08x, port %hd: the %u bytes of its "
          "unfinished frame are dropped\n",
          static_cast<unsigned>(g_client_host), static_cast<short>(g_client_port), g_tcp_fill);
    } else {
      say("LOMA: a new connection takes the place of the client from host %08x, port %hd\n",
          static_cast<unsigned>(g_client_host), static_cast<short>(g_client_port));
    }
  }
  close_fd(&g_client);
  g_client = c;
  g_tcp_fill = 0;
  g_to_client.clear();
  g_client_host = peer.sin_addr.s_addr;
  g_client_port = ntohs(peer.sin_port);
  g_client_behind = false;
  say("Server: connect from host %08x, port %hd.\n", static_cast<unsigned>(g_client_host),
      static_cast<short>(g_client_port));
}

void serve_client() {
  const ssize_t n = ::recv(g_client, g_tcp + g_tcp_fill, sizeof g_tcp - g_tcp_fill, MSG_DONTWAIT);
  if (g_verbose) say("Received a new TCP command.\n");
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // A reset connection is a client that went away, as one that closed it.
  if (n == 0 || (n < 0 && (errno == ECONNRESET || errno == ETIMEDOUT))) {
    g_running = false;
    std::snprintf(g_end_why, sizeof g_end_why, "the client from host %08x, port %hd %s its connection",
                  static_cast<unsigned>(g_client_host), static_cast<short>(g_client_port), n == 0 ? "closed" : "lost");
    return;
  }
  if (n < 0) fail_system("read");
  g_tcp_fill += static_cast<uint32_t>(n);
  const int go_on = run_tcp_frames();
  if (go_on == 0) {
    end_client();
    return;
  }
  send_to_client();
}

}  // namespace

int LOMA_TcpReceived(const uint8_t* bytes, uint32_t n) {
  if (n > sizeof g_tcp - g_tcp_fill) n = sizeof g_tcp - g_tcp_fill;
  std::memcpy(g_tcp + g_tcp_fill, bytes, n);
  g_tcp_fill += n;
  const int go_on = run_tcp_frames();
  if (go_on == 0) {
    g_tcp_fill = 0;
    g_to_client.clear();
  }
  return go_on;
}

uint32_t LOMA_TcpTakeReplies(uint8_t* out, uint32_t size) {
  uint32_t n = g_to_client.fill - g_to_client.at;
  if (n > size) n = size;
  std::memcpy(out, g_to_client.bytes + g_to_client.at, n);
  g_to_client.at += n;
  if (g_to_client.empty()) g_to_client.clear();
  return n;
}

uint32_t LOMA_TcpRoom() { return sizeof g_tcp - g_tcp_fill; }

int LOMA_ServeLoop() {
  std::memset(g_handles, 0, sizeof g_handles);
  int line_flags = -1;
  if (g_serial < 0) {
    say("Failed to open Serail port %d !\n", -1);
  } else {
    say("Setup Serial Handle: 0x%X\n", static_cast<unsigned>(g_serial));
    LOMA_ConfigureSerial(g_serial);
    // The loop never waits on the line: it reads and writes what the line
    // has and takes, and serves the network between.
    line_flags = ::fcntl(g_serial, F_GETFL);
    if (line_flags >= 0) ::fcntl(g_serial, F_SETFL, line_flags | O_NONBLOCK);
  }
  g_udp = open_udp(g_udp_port);
  g_listener = LOMA_OpenTcpListener(g_tcp_port);
  g_udp_bound = bound_port(g_udp);
  g_tcp_bound = bound_port(g_listener);
  say("LOMA: UDP port %u, TCP port %u\n", static_cast<unsigned>(g_udp_bound), static_cast<unsigned>(g_tcp_bound));
  g_tcp_fill = 0;
  g_line_have = 0;
  g_to_client.clear();
  g_to_line.clear();
  int wake[2] = {-1, -1};
  if (::pipe2(wake, O_CLOEXEC) == 0) g_wake = wake[1];
  g_end_why[0] = 0;
  g_serving = true;
  if (g_verbose) say("Entered into the infinite loop and waiting for commands.\n");
  while (g_running) {
    // A peer is read while nothing waits for it, and written while something does.
    fd_set ready, writable;
    FD_ZERO(&ready);
    FD_ZERO(&writable);
    int top = -1;
    const auto watch = [&top](int fd, fd_set* set) {
      if (fd < 0) return;
      FD_SET(fd, set);
      if (fd > top) top = fd;
    };
    watch(g_udp, &ready);
    watch(g_listener, &ready);
    watch(wake[0], &ready);
    watch(g_serial, g_to_line.empty() ? &ready : &writable);
    watch(g_client, g_to_client.empty() ? &ready : &writable);
    if (::select(top + 1, &ready, &writable, nullptr, nullptr) <= 0) continue;
    if (wake[0] >= 0 && FD_ISSET(wake[0], &ready)) {
      std::snprintf(g_end_why, sizeof g_end_why, "the board ends it");
      break;
    }
    if (g_client >= 0 && FD_ISSET(g_client, &writable)) send_to_client();
    if (g_serial >= 0 && FD_ISSET(g_serial, &writable)) send_to_line();
    if (FD_ISSET(g_udp, &ready)) {
      serve_udp();
    } else if (g_serial >= 0 && FD_ISSET(g_serial, &ready)) {
      serve_serial();
    } else if (FD_ISSET(g_listener, &ready)) {
      serve_listener();
    } else if (g_client >= 0 && FD_ISSET(g_client, &ready)) {
      serve_client();
    }
  }
  if (g_verbose) say("Escaped from the infinite loop and exit LOMA!!!!\n");
  say("LOMA: the server ends: %s\n", g_end_why[0] ? g_end_why : "it was stopped");
  g_end_why[0] = 0;
  // The last replies (a stop's) go if the peers take them now.
  if (g_client >= 0) send_waiting(g_client, &g_to_client, true);
  if (g_serial >= 0) send_waiting(g_serial, &g_to_line, false);
  g_to_client.clear();
  g_to_line.clear();
  if (g_serial >= 0 && line_flags >= 0) ::fcntl(g_serial, F_SETFL, line_flags);
  close_fd(&g_client);
  close_fd(&g_listener);
  close_fd(&g_udp);
  g_udp_bound = 0;
  g_tcp_bound = 0;
  g_serving = false;
  g_wake = -1;
  close_fd(&wake[1]);
  close_fd(&wake[0]);
  return 0;
}

int LOMA_RunOnHandle(int serial) {
  g_serial = serial;
  LOMA_ServeLoop();
  return 0;
}

int LOMA_Run(const char* device) {
  g_serial = -1;
  if (device) g_serial = LOMA_OpenSerialPort(std::strncmp(device, "/dev/", 5) == 0 ? device : kDefaultSerial);
  LOMA_ServeLoop();
  if (g_serial >= 0) {
    LOMA_CloseSerialPort(g_serial);
    g_serial = -1;
  }
  return 0;
}

const char* LOMA_GetVersion() { return kVersion; }

void LOMA_ClearCallbacks() {
  for (LomaCallback& c : g_callbacks) c = nullptr;
}

void LOMA_SetCallback(uint32_t n, LomaCallback function) {
  if (n < kCallbacks) g_callbacks[n] = function;
}

void LOMA_InvokeCallback(uint32_t n, uint32_t a, uint32_t b, uint32_t c) {
  if (n < kCallbacks && g_callbacks[n]) g_callbacks[n](&g_callbacks[n], a, b, c);
}

// ---- Host ----------------------------------------------------------------------------------------

void LOMA_HostSetExit(void (*exit_fn)(int status)) { g_exit = exit_fn ? exit_fn : default_exit; }

void LOMA_HostStop() {
  const int w = g_wake.load();
  if (w >= 0) {
    const char b = 1;
    (void)!::write(w, &b, 1);
  }
}

bool LOMA_HostServing() { return g_serving.load(); }

void LOMA_HostSetPorts(uint16_t udp, uint16_t tcp) {
  g_udp_port = udp;
  g_tcp_port = tcp;
}

void LOMA_HostPorts(uint16_t* udp, uint16_t* tcp) {
  *udp = g_udp_bound;
  *tcp = g_tcp_bound;
}

void LOMA_HostForget() {
  for (board::Repeats* r : {&g_unknown_function, &g_record_past_frame, &g_area_too_big, &g_handle_outside,
                            &g_not_a_header, &g_wrong_message, &g_saved})
    board::repeats_reset(r);
  g_exit = default_exit;
  g_running = true;
  g_verbose = 0;
  g_recording = false;
  if (g_record) std::fclose(g_record);
  g_record = nullptr;
  g_tcp_fill = 0;
  g_line_have = 0;
  g_to_client.clear();
  g_to_line.clear();
  LOMA_ClearCallbacks();
}
