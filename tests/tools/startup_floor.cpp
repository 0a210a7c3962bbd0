// The floor of the start-up benchmark: the least a program can do to show
// the first screen. It reads QV.CFG from its folder, as qv-color does, then
// writes the first screen's bytes (recorded from qv-color's own start) in
// one write, and waits for the end of its input. Plain system calls only,
// so that nothing but the exec and the program's loading stands before them.
//
//   startup_floor SCREEN
// SCREEN holds the bytes to write.
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

// All of a file's bytes; false when it cannot be read.
bool floor_read(const char* path, std::string& out) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1 << 16];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string config, screen;
  if (argc < 2 || !floor_read("QV.CFG", config) || !floor_read(argv[1], screen)) return 1;
  for (size_t done = 0; done < screen.size();) {
    ssize_t n = write(STDOUT_FILENO, screen.data() + done, screen.size() - done);
    if (n <= 0) return 1;
    done += static_cast<size_t>(n);
  }
  char in[256];
  while (read(STDIN_FILENO, in, sizeof in) > 0) {}
  return 0;
}
