// The LOMA server: the tuning tool's remote calls of the DTT entry points,
// over UDP port 28944, TCP port 6666 (one client at a time) and, when a
// device is named at start, a serial line at 115200 baud, raw 8N1.
//
// A frame names a function of the function table and carries its
// parameters; the server calls it on its own thread and sends the frame
// back with the result and what the function wrote into the parameters
// passed by reference. A frame can also stop the server, switch its
// verbose trace, record every call into a file or register a handle value
// for such recordings.
//
// What the server accepts from the network:
//   - a parameter record must lie within the bytes received (else status -1);
//   - each parameter passed by reference is given to the function as a
//     zero-filled area of 4096 words (kLomaAreaBytes); after the call its
//     declared size is copied back into the frame, so a function that writes
//     more than the tool sent never reaches past the area;
//   - an instance handle passed to DTT_SetParameter or DTT_GetParameter must
//     be one the core has cached for that module (else the call answers 3),
//     and the values array must be passed by reference (else -1);
//   - a recording goes to a regular file of its own folder (kLomaRecordFolder),
//     named without a folder or control characters and opened without
//     following a link, and stops at kLomaRecordCap;
//   - a name the peer sent is printed with its control characters as \xNN;
//   - a reply is never longer than the frame received.
// On TCP, a frame is its header and the bytes its length declares, gathered
// over as many reads as it takes (several frames may come in one read): a
// frame must begin with the magic, declare 96 to 20480 bytes and hold the
// records its count declares, else the server ends the connection (the
// server goes on). On the serial line a frame starts with its magic and
// length, and lengths below 96 or above 20480 are refused ("Wrong
// message"), the reader looking for the next 0xA5. No peer holds the
// server: the loop never waits for the rest of a frame or for a peer to
// take a reply, and reads nothing more from a peer while its replies wait.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kLomaMagic = 0x5A5AA5A5;
inline constexpr uint32_t kLomaFrameBytes = 20480;
inline constexpr uint32_t kLomaHeaderBytes = 96;
inline constexpr uint32_t kLomaMaxParams = 10;
inline constexpr uint32_t kLomaMaxArgs = 10;  // argument words of one call
inline constexpr uint32_t kLomaAreaBytes = 4096 * 4;
inline constexpr uint32_t kLomaHandleSlots = 64;
inline constexpr uint16_t kLomaUdpPort = 28944;
inline constexpr uint16_t kLomaTcpPort = 6666;
// The folder of the recording files (made when missing).
inline constexpr char kLomaRecordFolder[] = "/var/tmp/loma";
// The most bytes a recording holds. A sender on the network fills a file at
// its own speed (one did 2 GB in 10 s), and the recording folder lies on the
// set's own storage; 64 MiB keeps some 3,000 of the largest frames, more than
// a tuning session records. The call whose frame would pass it is not run:
// it answers kLomaFailed, the recording stops with a line, the server goes on.
inline constexpr uint32_t kLomaRecordCap = 64u << 20;

// Request codes, statuses and control sub-codes.
inline constexpr uint32_t kLomaCall = 2;
inline constexpr uint32_t kLomaConnectCallback = 3;
inline constexpr uint32_t kLomaControl = 4;
inline constexpr int32_t kLomaDone = 0;
inline constexpr int32_t kLomaFailed = -1;
inline constexpr int32_t kLomaTooManyParameters = -6;
inline constexpr uint32_t kLomaStop = 0;
inline constexpr uint32_t kLomaVerbose = 1;
inline constexpr uint32_t kLomaRecord = 2;
inline constexpr uint32_t kLomaRegisterHandle = 3;

// The request and reply header; the parameter records follow it. All words
// little-endian.
struct LomaFrame {
  uint32_t magic;   // checked on the serial line only
  uint32_t length;  // the frame's length (serial); the reply's length
  uint32_t request;
  int32_t status;
  char name[64];    // the function; the callback host; the recording file
  uint32_t flag;    // call: non-zero asks for the returned parameters; handle value to register
  uint32_t result;  // call: the function's result; control: the sub-code's value
  uint32_t subcode;
  uint32_t count;  // parameters of a call, 0 to 10
};
static_assert(sizeof(LomaFrame) == kLomaHeaderBytes);
static_assert(offsetof(LomaFrame, name) == 16 && offsetof(LomaFrame, flag) == 80 && offsetof(LomaFrame, count) == 92);

// One parameter record; the next starts 8 + size bytes further.
struct LomaParam {
  uint32_t flags;  // bits 16-31 argument position, 15 returned, 14 by reference, 0-7 type (5 float)
  uint32_t size;   // data bytes
};
static_assert(sizeof(LomaParam) == 8);
inline constexpr uint32_t kLomaReturned = 1u << 15;
inline constexpr uint32_t kLomaByReference = 1u << 14;
inline constexpr uint32_t kLomaFloatType = 5;

// The argument words of a call, and behind each word the by-reference area
// it is the address of (null for a word passed by value).
struct LomaArgs {
  uint32_t count;
  uint32_t word[kLomaMaxArgs];
  void* area[kLomaMaxArgs];
};

// A table entry calls its function with the function's own arguments.
using LomaFunction = int32_t (*)(const LomaArgs& args);
struct LomaFunctionEntry {
  char name[60];
  LomaFunction function;  // null ends the table
};
static_assert(sizeof(LomaFunctionEntry) == 64);
// The DTT entry points, in table order, ended by "DTT_HWLAPI_LUT_END".
extern const LomaFunctionEntry kLomaFunctionTable[12];

// Runs the server: no serial line for a null name, the named device for a
// name beginning with "/dev/", else /dev/ttyS2. 0 when the loop ends.
int LOMA_Run(const char* device);
// The same over a serial handle already open (-1: none); 0.
int LOMA_RunOnHandle(int serial);
int LOMA_OpenSerialPort(const char* path);  // the handle, or -1
void LOMA_ConfigureSerial(int handle);
void LOMA_CloseSerialPort(int handle);
// Writes the magic and `length` into the frame and sends its first `length`
// bytes: the bytes written, or on the serve loop's line (not blocking) those
// written and waiting to go when the line takes them.
int LOMA_WriteSerialFrame(int handle, uint8_t* frame, uint32_t length);
// Reads one frame into `buffer` (kLomaFrameBytes): its length; 0 for a
// frame refused after its header; -1 after 101 rounds without a start, or
// when the line ends inside a frame; kLomaSerialWaiting when a handle that
// does not block has nothing more for now: the bytes of the frame read so
// far stay in `buffer`, and the next call with it goes on.
int LOMA_ReadSerialFrame(int handle, uint8_t* buffer);
inline constexpr int kLomaSerialWaiting = -2;
// A listening TCP socket on the board's address (backlog 1).
int LOMA_OpenTcpListener(uint16_t port);
// Executes one frame in place; `size` is the number of bytes received.
// Answers the status it wrote into the frame.
int32_t LOMA_Execute(uint8_t* frame, uint32_t size);
// The size of the TCP frame the `fill` bytes received start with (its
// length field); 0 while it is not all here; -1 when the bytes cannot be a
// frame: no magic, a length below 96 or above 20480, or a call whose records
// run past its length.
int32_t LOMA_TcpFrameSize(const uint8_t* received, uint32_t fill);
// The TCP client's bytes as the serve loop takes them (the fuzz target's
// entry): `n` bytes of a read (at most LOMA_TcpRoom) join those held, every
// whole frame runs and its reply waits to go (LOMA_TcpTakeReplies). 1 while
// the connection goes on; 0 when its bytes are no frame (the server ends the
// connection and drops what it held); -1 when a stop ends the loop.
int LOMA_TcpReceived(const uint8_t* bytes, uint32_t n);
uint32_t LOMA_TcpRoom();
// Takes up to `size` bytes of the replies waiting for the client: the bytes taken.
uint32_t LOMA_TcpTakeReplies(uint8_t* out, uint32_t size);
int LOMA_ServeLoop();

// "V3.0 167700".
const char* LOMA_GetVersion();
using LomaCallback = void (*)(void* slot, uint32_t a, uint32_t b, uint32_t c);
void LOMA_ClearCallbacks();
void LOMA_SetCallback(uint32_t n, LomaCallback function);
void LOMA_InvokeCallback(uint32_t n, uint32_t a, uint32_t b, uint32_t c);

// ---- Host ----------------------------------------------------------------------------------------

// What ends the program when a socket cannot be made or used (std::exit
// unless set; board control sets its own exit).
void LOMA_HostSetExit(void (*exit_fn)(int status));
// Ends a running loop at its next wait (the host board's end, tests).
void LOMA_HostStop();
// Whether the serve loop runs, with its sockets open.
bool LOMA_HostServing();
// The ports the next serve loop listens on: the set's own (kLomaUdpPort,
// kLomaTcpPort) unless set; 0 takes a free port the host chooses. The loop
// prints the ports it is bound to ("LOMA: UDP port %u, TCP port %u\n").
// Kept by LOMA_HostForget.
void LOMA_HostSetPorts(uint16_t udp, uint16_t tcp);
// The ports the running loop is bound to; 0 and 0 while none is.
void LOMA_HostPorts(uint16_t* udp, uint16_t* tcp);
// Forgets the verbose flag, the recording, the callbacks, the exit set and
// the bytes held for the client and the line, as a new start of the program
// (tests, the fuzz target).
void LOMA_HostForget();
