// ShowHelp: the context-help viewer. It lists the help files ("*.HLP", any
// case) of the first folder that has any: the one that the environment
// variable HELP names, the folder HELP beside QV.CFG (in the current folder),
// then the installed one (share/qv-color/HELP beside the program's bin folder,
// else under the prefix it was built for); each folder and each file is
// reached under the link rule (FollowPath): a folder behind a link the rule
// refuses is passed over, such a file cannot be read. A chosen topic shows
// as plain code page 437 text in a scrolling window, a line too wide for it
// wrapped at a blank. It works over the screen and puts the screen, the
// cursor position and the cursor shape back when it returns.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/error.h"
#include "console/keycodes.h"
#include "files/files.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOwnAttr = 31;  // white on blue, the viewer's own colours
constexpr int kTabStop = 8;

// The list window: rows 4..20, columns 14..65.
constexpr int kListTop = 4, kListLeft = 14, kListHeight = 17, kListWidth = 52;
constexpr int kListFirstRow = 9, kListRows = 11, kNameColumn = 34, kNameWidth = 14;
// The topic window: rows 2..23, columns 2..78; text from column 4, 73 wide.
constexpr int kTopicTop = 2, kTopicLeft = 2, kTopicHeight = 22, kTopicWidth = 77;
constexpr int kTopicRows = kTopicHeight - 2, kTopicColumn = 4, kTopicTextWidth = 73;
// The message window: rows 10..14, columns 17..64; the message on its
// second row and the prompt on its fourth, from its third column.
constexpr int kMessageTop = 10, kMessageLeft = 17, kMessageHeight = 5, kMessageWidth = 48;
constexpr int kMessageRow = kMessageTop + 1, kPromptRow = kMessageTop + 3, kMessageColumn = kMessageLeft + 2;
// The list window's two lines of instructions, under its top border.
constexpr int kListIntroRow = kListTop + 2, kListHintRow = kListTop + 3;

constexpr std::string_view kHelpExtension = ".HLP";
constexpr size_t kMaxTopicLength = 8;  // a topic names a file of up to 8 characters before ".HLP"

// One help file of the folder.
struct HelpFile {
  std::string name;   // the file's name in the folder
  std::string topic;  // the name without ".HLP"
};

// The viewer's window colour and its highlight.
struct HelpColors {
  int attr, highlight;
};

// The installed help folder beside the running program: its bin folder's
// sibling share/qv-color/HELP; empty when the program's path is unknown.
fs::path help_installed_beside_program() {
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return {};
  return program.parent_path() / QV_HELP_FROM_BIN;
}

// The folders that may hold the help files, in the order they are looked in.
std::vector<fs::path> help_candidate_folders() {
  std::vector<fs::path> folders;
  const char* env = std::getenv("HELP");
  if (env && *env) folders.emplace_back(env);
  folders.emplace_back("HELP");
  for (const std::string& installed : InstalledHelpFolders()) folders.emplace_back(installed);
  return folders;
}

// The folder as the link rule reaches it: its absolute path free of links;
// empty when a link on the way is refused or the folder cannot be reached.
fs::path help_reached(const fs::path& folder) {
  FollowedPath walk;
  try {
    FollowPath(folder.string(), walk);
  } catch (const QvError&) {
    return {};
  }
  return walk.fd >= 0 ? fs::path(walk.real) : fs::path();
}

// The files of the folder whose names end in ".HLP" in any case, sorted by topic.
std::vector<HelpFile> help_list_files(const fs::path& candidate) {
  std::vector<HelpFile> files;
  fs::path folder = help_reached(candidate);
  if (folder.empty()) return files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    size_t extension = kHelpExtension.size();
    if (name.size() <= extension || UpperCase(name.substr(name.size() - extension)) != kHelpExtension) continue;
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    files.push_back({name, name.substr(0, name.size() - extension)});
  }
  std::sort(files.begin(), files.end(),
            [](const HelpFile& a, const HelpFile& b) { return UpperCase(a.topic) < UpperCase(b.topic); });
  return files;
}

// The first candidate folder that holds a help file, with its files; the
// first candidate (and no files) when none does.
fs::path help_folder(std::vector<HelpFile>& files) {
  std::vector<fs::path> folders = help_candidate_folders();
  for (const fs::path& folder : folders) {
    files = help_list_files(folder);
    if (!files.empty()) return folder;
  }
  return folders.front();
}

// Splits a line wider than width at its last blank that lets the part fit
// (at width when it has none); the parts after the first keep the line's
// indent when that leaves room. The blanks at a split are dropped.
std::vector<std::string> help_wrap(const std::string& line, size_t width) {
  std::vector<std::string> parts;
  size_t indent = line.find_first_not_of(' ');
  if (indent == std::string::npos || indent >= width / 2) indent = 0;
  std::string rest = line;
  while (rest.size() > width) {
    size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut <= rest.find_first_not_of(' ')) cut = width;  // no blank past the indent
    std::string head = rest.substr(0, cut);
    head.erase(head.find_last_not_of(' ') + 1);
    parts.push_back(head);
    size_t next = rest.find_first_not_of(' ', cut);
    rest = next == std::string::npos ? std::string() : std::string(indent, ' ') + rest.substr(next);
    if (rest.find_first_not_of(' ') == std::string::npos) rest.clear();
  }
  if (parts.empty() || !rest.empty()) parts.push_back(rest);
  return parts;
}

// The bytes of a help file, reached under the link rule (a regular file
// only); nothing when it cannot be read.
std::optional<std::string> help_read_bytes(const fs::path& file) {
  InputFile in;
  try {
    OpenForReading(in, file.string());
  } catch (const QvError&) {
    return std::nullopt;
  }
  constexpr size_t kPiece = 64 * 1024;
  std::string bytes;
  for (;;) {
    size_t had = bytes.size();
    bytes.resize(had + kPiece);
    ssize_t n = ::read(in.fd, bytes.data() + had, kPiece);
    bytes.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && errno != EINTR) return std::nullopt;
    if (n == 0) break;
  }
  return bytes;
}

// The lines of a help file with tabs expanded, or nothing when it cannot be read.
std::optional<std::vector<std::string>> help_read_topic(const fs::path& file) {
  std::optional<std::string> read = help_read_bytes(file);
  if (!read) return std::nullopt;
  std::string bytes = read->substr(0, read->find(kEndOfTextByte));
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else if (c == '\t') {
      lines.back().append(kTabStop - lines.back().size() % kTabStop, ' ');
    } else {
      lines.back() += c;
    }
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  std::vector<std::string> shown;
  for (const std::string& line : lines) {
    std::vector<std::string> parts = help_wrap(line, kTopicTextWidth);
    shown.insert(shown.end(), parts.begin(), parts.end());
  }
  return shown;
}

// Opens one of the viewer's windows in the toolkit's frame and shadow.
void help_open(int top, int left, int height, int width, int attr) {
  OpenWindow(top, left, height, width, attr, kWindowFrameStyle, kWindowShadowStyle, kDefaultDelay);
}

// Prints text centred on a row of a window (its border, or a row inside).
void help_caption(int row, int left, int width, const std::string& text, int attr) {
  PrintAt(row, left + (width - static_cast<int>(text.size())) / 2, text, attr);
}

// Shows a message with "Press any key to continue " and waits for a key.
void help_message(const std::string& text, const HelpColors& colors) {
  help_open(kMessageTop, kMessageLeft, kMessageHeight, kMessageWidth, colors.attr);
  PrintAt(kMessageRow, kMessageColumn, text, colors.attr);
  PrintAt(kPromptRow, kMessageColumn, "Press any key to continue ", colors.attr);
  WaitKey();
  CloseWindow(kDefaultDelay);
}

// Shows one topic in the scrolling window until Esc; false when it cannot be read.
bool help_show_topic(const fs::path& folder, const HelpFile& file, const HelpColors& colors) {
  std::optional<std::vector<std::string>> lines = help_read_topic(folder / file.name);
  if (!lines) {
    help_message("Can't read selected Help topic", colors);
    return false;
  }
  help_open(kTopicTop, kTopicLeft, kTopicHeight, kTopicWidth, colors.attr);
  help_caption(kTopicTop, kTopicLeft, kTopicWidth, " " + file.topic + " ", colors.attr);
  help_caption(kTopicTop + kTopicHeight - 1, kTopicLeft, kTopicWidth,
               " \x18\x19 PgUp PgDn Home End: scroll   Esc: back ", colors.attr);
  int count = static_cast<int>(lines->size());
  int lastTop = std::max(0, count - kTopicRows);
  for (int top = 0;;) {
    for (int i = 0; i < kTopicRows; ++i) {
      std::string text = top + i < count ? (*lines)[static_cast<size_t>(top + i)] : std::string();
      text.resize(kTopicTextWidth, ' ');
      PrintAt(kTopicTop + 1 + i, kTopicColumn, text, colors.attr);
    }
    int k = WaitKey();
    if (k == key::kEsc) break;
    if (k == key::kUp) top--;
    if (k == key::kDown) top++;
    if (k == key::kPgUp) top -= kTopicRows;
    if (k == key::kPgDn) top += kTopicRows;
    if (k == key::kHome) top = 0;
    if (k == key::kEnd) top = lastTop;
    top = std::clamp(top, 0, lastTop);
  }
  CloseWindow(kDefaultDelay);
  return true;
}

// The list of topics: arrows move the highlight, PgUp and PgDn page, Enter
// shows the topic, Esc leaves.
void help_list(const fs::path& folder, const std::vector<HelpFile>& files, const HelpColors& colors,
               const std::string& title) {
  help_open(kListTop, kListLeft, kListHeight, kListWidth, colors.attr);
  help_caption(kListTop, kListLeft, kListWidth, title.empty() ? " Help " : " " + title + " ", colors.attr);
  help_caption(kListIntroRow, kListLeft, kListWidth, "Information is available on the following topics", colors.attr);
  help_caption(kListHintRow, kListLeft, kListWidth, "Highlight topic name then press <RETURN>", colors.attr);
  int count = static_cast<int>(files.size());
  int sel = 0, top = 0;
  for (;;) {
    top = std::clamp(top, std::max(0, sel - kListRows + 1), sel);
    for (int i = 0; i < kListRows; ++i) {
      int index = top + i;
      std::string name = index < count ? files[static_cast<size_t>(index)].topic : std::string();
      name = " " + name.substr(0, kNameWidth - 2);
      name.resize(kNameWidth, ' ');
      PrintAt(kListFirstRow + i, kNameColumn, name, index == sel ? colors.highlight : colors.attr);
    }
    int k = WaitKey();
    if (k == key::kEsc) break;
    if (k == key::kEnter) help_show_topic(folder, files[static_cast<size_t>(sel)], colors);
    if (k == key::kUp || k == key::kLeft) sel--;
    if (k == key::kDown || k == key::kRight) sel++;
    if (k == key::kPgUp) sel -= kListRows, top -= kListRows;
    if (k == key::kPgDn) sel += kListRows, top += kListRows;
    if (k == key::kHome) sel = 0;
    if (k == key::kEnd) sel = count - 1;
    sel = std::clamp(sel, 0, count - 1);
    top = std::clamp(top, 0, std::max(0, count - kListRows));
  }
  CloseWindow(kDefaultDelay);
}

}  // namespace

std::vector<std::string>& InstalledHelpFolders() {
  static std::vector<std::string> folders = [] {
    std::vector<std::string> found;
    fs::path beside = help_installed_beside_program();
    if (!beside.empty()) found.push_back(beside.lexically_normal().string());
    found.emplace_back(QV_HELP_DIR);
    return found;
  }();
  return folders;
}

void CheckHelpVariable() {
  const char* env = std::getenv("HELP");
  if (env == nullptr || *env == '\0') return;
  FollowedPath walk;
  FollowPath(env, walk);  // a folder that cannot be reached is only passed over
}

// The viewer: with a topic flag and a topic of 1 to 8 characters that topic
// at once, otherwise the list of topics.
void ShowHelp(int attr, const std::string& title, int topicFlag, const std::string& topic) {
  const CursorState cursor = SaveCursor();
  MoveCursor(std::nullopt, std::nullopt, 0);
  HelpColors colors =
      attr == 0 ? HelpColors{kOwnAttr, kBlackOnGrey} : HelpColors{attr, attr == kBlackOnGrey ? kOwnAttr : kBlackOnGrey};
  std::vector<HelpFile> files;
  fs::path folder = help_folder(files);

  if (topicFlag != 0 && !topic.empty() && topic.size() <= kMaxTopicLength) {
    // A topic names a file of the folder, never a path: look it up among the listed files.
    auto found = std::find_if(files.begin(), files.end(),
                              [&](const HelpFile& f) { return UpperCase(f.topic) == UpperCase(topic); });
    if (found == files.end())
      help_message("Can't read selected Help topic", colors);
    else
      help_show_topic(folder, *found, colors);
  } else if (files.empty()) {
    help_message("There are no Help files currently available", colors);
  } else {
    help_list(folder, files, colors, title);
  }
  RestoreCursor(cursor);
}
