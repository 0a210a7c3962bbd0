// The program state of the run.
#include "main/state.h"

#include <algorithm>
#include <utility>

namespace {

// The room of one piece of ColorSetLines: lines shorter than this share
// pieces, a longer one has a piece of its own.
constexpr size_t kLinePieceSize = size_t{1} << 20;

}  // namespace

ColorSetLines::ColorSetLines(const ColorSetLines& other) : places(other.places) {
  for (size_t i = 1; i < other.lines.size(); ++i) push_back(other.lines[i]);
}

ColorSetLines& ColorSetLines::operator=(const ColorSetLines& other) {
  if (this != &other) *this = ColorSetLines(other);
  return *this;
}

void ColorSetLines::push_back(std::string_view text) {
  if (text.empty()) {
    lines.emplace_back();
    return;
  }
  if (text.size() >= kLinePieceSize) {
    pieces.emplace_front(text);
    lines.emplace_back(pieces.front());
    return;
  }
  if (pieces.empty() || pieces.back().capacity() - pieces.back().size() < text.size()) {
    pieces.emplace_back();
    pieces.back().reserve(kLinePieceSize);
  }
  std::string& piece = pieces.back();  // within its capacity: the views into it stay
  const size_t at = piece.size();
  piece.append(text);
  lines.emplace_back(piece.data() + at, text.size());
}

void ColorSetLines::PushMoved(std::string&& text) {
  if (text.size() < kLinePieceSize) {
    push_back(text);
    return;
  }
  pieces.push_front(std::move(text));
  lines.emplace_back(pieces.front());
}

void ColorSetLines::PushPlaced(std::string_view start, const LinePlace& place) {
  push_back(start);
  places.emplace_back(lines.size() - 1, place);
}

const LinePlace* ColorSetLines::Place(size_t i) const {
  auto at = std::lower_bound(places.begin(), places.end(), i,
                             [](const std::pair<size_t, LinePlace>& p, size_t line) { return p.first < line; });
  return at != places.end() && at->first == i ? &at->second : nullptr;
}

void ColorSetLines::resize(size_t count) {
  lines.resize(count);
  std::erase_if(places, [count](const std::pair<size_t, LinePlace>& p) { return p.first >= count; });
}

void ColorSetLines::Replace(size_t i, std::string&& text) {
  ReplaceStart(i, std::move(text));
  std::erase_if(places, [i](const std::pair<size_t, LinePlace>& p) { return p.first == i; });
}

void ColorSetLines::ReplaceStart(size_t i, std::string&& text) {
  pieces.push_front(std::move(text));
  lines[i] = pieces.front();
}

// Every line's bytes lie in a piece, which this object owns and may change.
char* ColorSetLines::Room(size_t i) { return const_cast<char*>(lines[i].data()); }

ColorSetTable colorSetTable;
ColorSlotArray ColorSlots{};
int chosenIndex = 0;
int16_t isNewSet = 0;
std::string setName;
std::string workFolder;

void ResetProgramState() {
  colorSetTable = ColorSetTable{};
  ColorSlots = ColorSlotArray{};
  chosenIndex = 0;
  isNewSet = 0;
  setName.clear();
  workFolder.clear();
}
