// The floor of the latency benchmark: the least a program can do for a key.
// It puts the terminal in raw mode, writes a start screen, and answers every
// read with one write of the next of its answers, in turn: the very bytes
// qv-color sent for the keys of one cycle, so that the terminal has the same
// work to do and only qv-color's own work is missing. It ends at the end of
// its input.
//
//   echo_floor FILE
// FILE holds records of a 4-byte length (little-endian) and that many bytes:
// the start screen first, then the answers.
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The records of the file; empty when it cannot be read.
std::vector<std::string> echo_records(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> records;
  constexpr size_t kLengthBytes = 4;
  constexpr int kBitsPerByte = 8;
  for (size_t at = 0; at + kLengthBytes <= all.size();) {
    uint32_t len = 0;
    for (size_t i = 0; i < kLengthBytes; ++i)
      len |= static_cast<uint32_t>(static_cast<unsigned char>(all[at + i])) << (kBitsPerByte * i);
    at += kLengthBytes;
    records.push_back(all.substr(at, len));
    at += len;
  }
  return records;
}

// Writes all of s.
bool echo_write(const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t n = write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> records = argc > 1 ? echo_records(argv[1]) : std::vector<std::string>{};
  if (records.size() < 2) return 1;
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
  if (!echo_write(records[0])) return 1;
  char in[256];
  for (size_t turn = 0;; ++turn) {
    if (read(STDIN_FILENO, in, sizeof in) <= 0) break;
    if (!echo_write(records[1 + turn % (records.size() - 1)])) break;
  }
  return 0;
}
