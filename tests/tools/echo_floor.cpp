// The floor of the latency benchmark: the least a program can do for a key.
// It puts the terminal in raw mode and answers every read with one write of
// a fixed number of bytes (its argument), the same size as qv-color's answer
// to the key it stands beside: a cursor home and a screenful of one letter,
// the letter taking turns between A and B so that each answer changes the
// screen. It ends at the end of its input.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kCells = 25 * 80 - 3;  // letters that fit without scrolling, with room for the remainder
constexpr const char kHome[] = "\033[H";
constexpr const char kPad[] = "\033[m";  // bytes that change nothing on the screen

// The answer of `size` bytes drawing `letter`.
std::string echo_answer(size_t size, char letter) {
  std::string s = kHome;
  size_t room = size > s.size() ? size - s.size() : 0;
  size_t letters = std::min(room, static_cast<size_t>(kCells));
  size_t pad = room - letters;
  // The padding in whole resets; what does not divide goes to the letters' end.
  size_t resets = pad / (sizeof kPad - 1);
  letters += pad - resets * (sizeof kPad - 1);
  for (size_t i = 0; i < resets; ++i) s += kPad;
  s.append(letters, letter);
  return s;
}

}  // namespace

// echo_floor SIZE
int main(int argc, char** argv) {
  size_t size = argc > 1 ? static_cast<size_t>(std::strtoul(argv[1], nullptr, 10)) : 1;
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
  const std::string answers[2] = {echo_answer(size, 'A'), echo_answer(size, 'B')};
  char in[256];
  for (int turn = 0;; turn ^= 1) {
    ssize_t n = read(STDIN_FILENO, in, sizeof in);
    if (n <= 0) break;
    const std::string& a = answers[turn];
    if (write(STDOUT_FILENO, a.data(), a.size()) < 0) break;
  }
  return 0;
}
