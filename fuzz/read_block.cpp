// Fuzz target: the text-file line reader, the block finder and the colour-set
// table. The input (after an optional padding that moves its bytes across the
// reader's chunk boundary) is written as QV.CFG in the current folder and read
// twice: line by line through the file services, and by ReadColorSetBlock.
// Both are compared with a plain model of the reading rules and the block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "main/colorset.h"
#include "main/state.h"
#include "main/text.h"
#include "files/files.h"
#include "fuzz/fuzz_check.h"

namespace {

// The lines of bytes by the reading rules, written out the plain way: NUL
// dropped, Ctrl-Z ends the file, CR (with an LF right after it) ends a line,
// a lone LF and a CR right after it stay in the line.
std::vector<std::string> read_block_model_lines(std::string_view bytes) {
  std::string clean;
  for (char c : bytes) {
    if (c == 26) break;
    if (c != 0) clean += c;
  }
  std::vector<std::string> lines;
  std::string line;
  bool afterLoneLf = false;
  for (size_t i = 0; i < clean.size(); ++i) {
    char c = clean[i];
    if (c == '\r' && !afterLoneLf) {
      lines.push_back(line);
      line.clear();
      if (i + 1 < clean.size() && clean[i + 1] == '\n') ++i;
    } else {
      line += c;
      afterLoneLf = c == '\n';
    }
  }
  // Bytes after the last line end make one more line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// True when line starts the block: "COLOR" in its first eight characters, capitalised.
bool read_block_model_starts(const std::string& line) {
  return UpperCase(line.substr(0, 8)).find("COLOR") != std::string::npos;
}

// Capitalised prefix test after the leading blanks.
bool read_block_model_keyword(const std::string& line, std::string_view word) {
  size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  return UpperCase(line.substr(first, word.size())) == word;
}

}  // namespace

int FuzzReadBlock(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // An input that starts with "~" is padded so that its remaining bytes
  // straddle the reader's 64 KiB chunks; the next byte says where.
  if (bytes.size() >= 2 && bytes[0] == '~') {
    size_t back = static_cast<unsigned char>(bytes[1]);
    bytes = std::string(65536 - back, 'p') + bytes.substr(2);
  }
  {
    std::ofstream out(kConfigFile, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FuzzCheck("read_block", out.good(), "cannot write QV.CFG");
  }
  std::vector<std::string> model = read_block_model_lines(bytes);

  // The line reader on its own, into a fresh string and a reused one in turn.
  std::vector<std::string> read;
  {
    InputFile in;
    OpenForReading(in, kConfigFile);
    std::string reused = "left over";
    while (!AtEndOfFile(in)) {
      if (read.size() % 2 == 0) {
        std::string fresh;
        ReadLineInto(in, fresh);
        read.push_back(fresh);
      } else {
        ReadLineInto(in, reused);
        read.push_back(reused);
      }
    }
    bool pastEnd = false;
    try {
      ReadLineInto(in, reused);
    } catch (const QvError& e) {
      pastEnd = e.number == err::kPastEnd;
    }
    FuzzCheck("read_block", pastEnd, "reading past the end is not error 62");
    CloseFile(in);
  }
  FuzzCheck("read_block", read == model, "the lines read differ from the reading rules");

  // The block finder and the table.
  ConsoleReset();
  ResetProgramState();
  size_t first = 0;
  while (first < model.size() && !read_block_model_starts(model[first])) ++first;
  bool ended = false;
  try {
    ReadColorSetBlock();
  } catch (const ProgramEnd&) {
    ended = true;
  }
  FuzzCheck("read_block", ended == (first == model.size()), "missing block not told apart");
  if (ended) return 0;

  const ColorSetTable& t = colorSetTable;
  FuzzCheck("read_block", t.linesBeforeBlock == static_cast<long>(first), "linesBeforeBlock");
  size_t count = 0;
  while (first + count < model.size() && model[first + count].find("Colors") != std::string::npos) ++count;
  // Where the block stands: the bytes before it hold exactly the lines before
  // it, the bytes to its end the lines to its end; the head is verbatim when
  // writing its lines back gives its bytes.
  FuzzCheck("read_block", t.blockStart >= 0 && t.blockStart <= t.blockEnd && t.blockEnd <= static_cast<long long>(bytes.size()),
                   "block offsets");
  std::vector<std::string> head(model.begin(), model.begin() + static_cast<long>(first));
  std::vector<std::string> toEnd(model.begin(), model.begin() + static_cast<long>(first + count));
  FuzzCheck("read_block", read_block_model_lines(bytes.substr(0, static_cast<size_t>(t.blockStart))) == head, "blockStart");
  FuzzCheck("read_block", read_block_model_lines(bytes.substr(0, static_cast<size_t>(t.blockEnd))) == toEnd, "blockEnd");
  std::string written;
  for (const std::string& line : head) written += line + "\r\n";
  FuzzCheck("read_block", t.headVerbatim == (written == bytes.substr(0, static_cast<size_t>(t.blockStart))), "headVerbatim");
  FuzzCheck("read_block", t.setCount == static_cast<int>(count), "setCount");
  size_t rows = count + 1;
  FuzzCheck("read_block", t.lineText.size() == rows && t.recognized.size() == rows, "table sizes");
  int active = 0;
  for (size_t i = 1; i <= count; ++i) {
    const std::string& line = model[first + i - 1];
    bool isActive = read_block_model_keyword(line, "COLORS");
    bool known = isActive || read_block_model_keyword(line, "% COLORS");
    if (isActive) active = static_cast<int>(i);
    // A line too long to hold: its start, and its length in the digest.
    const LinePlace* place = TableLinePlace(t, static_cast<int>(i));
    const std::string_view held = TableLineText(t, static_cast<int>(i));
    const bool asHeld = place ? line.compare(0, held.size(), held) == 0 &&
                                    place->digest.length == static_cast<long long>(line.size())
                              : held == line;
    FuzzCheck("read_block", asHeld, "the line as held");
    FuzzCheck("read_block", t.recognized[i] == known, "recognized");
    FuzzCheck("read_block", place || ColorSetText(t, static_cast<int>(i)) == (known ? line : std::string()), "the set's line");
    std::string name = known && line.size() > 53 ? line.substr(53, kDisplayNameLimit) : std::string();
    std::string room;
    FuzzCheck("read_block", ColorSetDisplayName(t, static_cast<int>(i), room) == (isActive ? "** " + name + " **" : name),
              "displayName");
  }
  FuzzCheck("read_block", t.activeIndex == active, "activeIndex");
  // Every set opens.
  for (int i = 1; i <= t.setCount; ++i) LoadColorSet(i);
  return 0;
}

#ifdef QV_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzReadBlock(data, size); }
#endif
