// Fuzz target: the key decoder. The input picks a terminal (its installed
// terminfo entry, UTF-8 or a single-byte charset) and a list of complete
// sequences: the entry's key strings, CSI and SS3 sequences, the Linux
// console's form, control strings (OSC, DCS, SOS, PM, APC), characters,
// control and invalid bytes, Alt with a character or a sequence, two Escs
// together, mouse reports and lone Escs, and in a single-byte charset the
// 8-bit forms of CSI and the strings, letters in the CSI u and
// modifyOtherKeys forms, reports that are no keys and pastes. Their
// concatenation must give exactly one event per sequence (none for an
// ignored mouse report, a report, a control string or a key's release, and
// one per character of a paste), the known ones with their own code, Esc
// only where a lone Esc was, and the same events when the bytes arrive in
// pieces.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/keycodes.h"
#include "terminal/keydecode.h"
#include "fuzz/fuzz_check.h"

namespace {

const char* const kKeyDecoderTerminals[] = {
    "xterm", "xterm-256color", "screen", "screen-256color", "tmux-256color", "rxvt-unicode", "rxvt-unicode-256color",
    "linux", "vt220"};
constexpr uint8_t kKeyDecoderC1First = 0x80;  // the single-byte charset has no C1 controls
constexpr uint8_t kKeyDecoderC1Last = 0x9F;

// A string capability of the current terminal, nullptr when absent.
const char* key_decoder_cap(const char* name) {
  char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// Every terminal that is installed, in UTF-8 and in a single-byte charset
// (Latin-1 without its C1 controls), and one without key strings.
const std::vector<KeyDecoderSetup>& key_decoder_setups() {
  static const std::vector<KeyDecoderSetup> setups = [] {
    std::vector<KeyDecoderSetup> all(1);
    for (const char* name : kKeyDecoderTerminals) {
      int err = 0;
      if (setupterm(name, STDERR_FILENO, &err) != OK) continue;
      KeyDecoderSetup s;
      s.keys = KeyStringsFromTerminfo(key_decoder_cap);
      del_curterm(cur_term);
      all.push_back(s);
      s.utf8 = false;
      for (size_t b = 0; b < s.charset.size(); ++b)
        s.charset[b] = b >= kKeyDecoderC1First && b <= kKeyDecoderC1Last ? 0 : static_cast<char32_t>(b);
      all.push_back(s);
    }
    return all;
  }();
  return setups;
}

// What one sequence of the input must give.
struct Expect {
  enum What { AnyKey, ExactKey, Esc, Mouse, Nothing, Pasted } what = AnyKey;
  int16_t code = 0;
  InputEvent mouse;
  std::string pasted;  // Pasted: the characters, one event each
};

// The kinds of sequences the input is made of.
enum Unit : uint8_t {
  kEntryString,
  kCsi,
  kSs3,
  kLinux,
  kPrintable,
  kCharacter,
  kControl,
  kAltPrintable,
  kAltSequence,
  kInvalid,
  kSgrMouse,
  kX10Mouse,
  kString,
  kCharacterForm,
  kReport,
  kPaste,
  kAltEsc,
  kLoneEsc,
  kUnitKinds
};

// The introducers of the control strings after Esc, and the 8-bit forms of
// the introducers (Esc and the byte less 0x40), ST among them.
const std::string kStringIntros = "]PX^_";
constexpr uint8_t kC1ToSevenBit = 0x40;
constexpr uint8_t kC1St = 0x9C;
// True for a byte that a single-byte charset without C1 characters reads as an introducer.
bool key_decoder_c1_intro(uint8_t b) {
  char letter = static_cast<char>(b - kC1ToSevenBit);
  return b >= kKeyDecoderC1First && b <= kKeyDecoderC1Last &&
         (letter == '[' || letter == 'O' || kStringIntros.find(letter) != std::string::npos);
}

// Reads the input's bytes one at a time; 0 once it is used up.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool done() const { return at >= size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
};

const std::string kEsc = "\x1b";

// The KeyCode of a character as a key: its CP437 code, or unknown.
int16_t key_decoder_char_code(char32_t c) {
  std::optional<uint8_t> b = UnicodeToCp437(c);
  return b && *b >= 0x20 && *b != 0x7F ? static_cast<int16_t>(*b) : key::kUnknown;
}

// The event a mouse report with button code cb at (row, col) must give.
Expect key_decoder_mouse(int cb, int row, int col, bool released, bool x10) {
  Expect e;
  e.what = Expect::Nothing;
  int button = cb & 3;
  bool motion = cb & 32;
  e.mouse.row = row;
  e.mouse.col = col;
  if ((cb & (64 | 128)) == 64) {  // the wheel: a notch up or down, not sideways
    if (motion || released || button > 1) return e;
    e.what = Expect::Mouse;
    e.mouse.kind = InputEvent::MouseWheel;
    e.mouse.button = button == 0 ? -1 : 1;
    return e;
  }
  if (cb & (64 | 128)) return e;
  if (x10 && button == 3 && !motion) {
    e.what = Expect::Mouse;
    e.mouse.kind = InputEvent::MouseUp;
    return e;
  }
  if (button == 1 || button == 3) return e;
  e.what = Expect::Mouse;
  e.mouse.button = button == 2 ? 1 : 0;
  e.mouse.kind = motion ? InputEvent::MouseMove : released ? InputEvent::MouseUp : InputEvent::MouseDown;
  return e;
}

// A CSI sequence made of input bytes, never a mouse report nor the Linux form.
std::string key_decoder_csi(Reader& r) {
  std::string s = kEsc + "[";
  constexpr uint8_t kLongFrom = 250;  // now and then a sequence longer than any key's
  uint8_t length = r.next();
  int params = length >= kLongFrom ? 100 * (length - kLongFrom + 1) : length % 8;
  for (int i = 0; i < params; ++i) s += static_cast<char>(0x30 + r.next() % 16);
  int inter = r.next() % 3;
  for (int i = 0; i < inter; ++i) {
    char c = static_cast<char>(0x20 + r.next() % 16);
    s += c == '$' ? ' ' : c;
  }
  uint8_t f = r.next() % 64;
  char final = f == 63 ? '$' : static_cast<char>(0x40 + f);
  if (s.size() == 2 && (final == 'M' || final == '[')) final = '~';
  if (s.size() > 2 && s[2] == '<' && (final == 'M' || final == 'm')) final = '~';
  // '$' ends rxvt's ESC [ n $ only; after a marker or a ';' it is an
  // intermediate byte, as in a mode report (ESC [ ? 1 ; 2 $ y).
  if (final == '$' && (s.find(';') != std::string::npos || (s.size() > 2 && s[2] >= '<'))) final = '~';
  s += final;
  if (s == kEsc + "[200~") s = kEsc + "[201~";  // a paste's start is a unit of its own
  return s;
}

// An SS3 sequence made of input bytes: one byte, or xterm's parameters and a byte.
std::string key_decoder_ss3(Reader& r) {
  std::string s = kEsc + "O";
  int digits = r.next() % 3;
  for (int i = 0; i < digits; ++i) s += static_cast<char>('0' + r.next() % 10);
  if (digits == 2 && (r.next() & 1)) s += ';';
  char c = static_cast<char>(0x20 + r.next() % 0x5F);
  if (c >= 0x30 && c <= 0x3F) c = 'A';  // a parameter byte would not end it
  return s + c;
}

// True when some key string of the setup starts with s.
bool key_decoder_entry_starts(const KeyDecoderSetup& setup, const std::string& s) {
  for (const KeyString& k : setup.keys)
    if (k.bytes.starts_with(s)) return true;
  return false;
}

// The code the decoder gives a key string: that of its first equal string.
int16_t key_decoder_entry_code(const KeyDecoderSetup& setup, const std::string& bytes) {
  for (const KeyString& k : setup.keys)
    if (k.bytes == bytes) return k.code;
  return key::kUnknown;
}

// One sequence of the given kind made of input bytes, and what it must give.
void key_decoder_make(const KeyDecoderSetup& setup, Unit kind, Reader& r, std::string& bytes, Expect& e) {
  switch (kind) {
    case kEntryString:
      if (!setup.keys.empty()) {
        bytes = setup.keys[r.next() % setup.keys.size()].bytes;
        e.what = Expect::ExactKey;
        e.code = key_decoder_entry_code(setup, bytes);
        return;
      }
      [[fallthrough]];
    case kCsi:
      bytes = key_decoder_csi(r);
      if (!setup.utf8 && (r.next() & 1)) bytes = "\x9b" + bytes.substr(2);  // the 8-bit CSI
      return;
    case kSs3: bytes = key_decoder_ss3(r); return;
    case kLinux: bytes = kEsc + "[[" + static_cast<char>(0x20 + r.next() % 0x5F); return;
    case kPrintable: {
      char c = static_cast<char>(0x20 + r.next() % 0x5F);
      bytes = std::string(1, c);
      e.what = Expect::ExactKey;
      e.code = c;
      return;
    }
    case kCharacter: {
      e.what = Expect::ExactKey;
      if (!setup.utf8) {
        uint8_t b = 0xA0 + r.next() % 0x60;
        bytes = std::string(1, static_cast<char>(b));
        e.code = key_decoder_char_code(b);
        return;
      }
      char32_t c = 0x80 + ((r.next() << 16 | r.next() << 8 | r.next()) % (0x110000 - 0x80));
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xE9;
      bytes.clear();
      Utf8Append(bytes, c);
      e.code = key_decoder_char_code(c);
      return;
    }
    case kControl: {
      uint8_t c = r.next() % 33;
      if (c == 32) c = 0x7F;
      if (c == 0x1B) c = 0;
      bytes = std::string(1, static_cast<char>(c));
      e.what = Expect::ExactKey;
      const std::pair<uint8_t, int16_t> named[] = {{'\r', key::kEnter},     {'\n', key::kEnter},
                                                   {'\b', key::kBackspace}, {0x7F, key::kBackspace},
                                                   {'\t', key::kTab},       {0, key::kUnknown}};
      e.code = c;
      for (auto [ch, code] : named)
        if (ch == c) e.code = code;
      if (int16_t code = key_decoder_entry_code(setup, bytes); code != key::kUnknown) e.code = code;
      return;
    }
    case kAltPrintable: {
      char c = static_cast<char>(0x20 + r.next() % 0x5F);
      if (c == '[' || c == 'O' || kStringIntros.find(c) != std::string::npos ||
          key_decoder_entry_starts(setup, kEsc + c))
        c = 'y';
      bytes = kEsc + c;
      bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      e.what = letter ? Expect::ExactKey : Expect::AnyKey;
      e.code = key::AltLetter(c);
      return;
    }
    case kAltSequence: {
      std::string inner;
      switch (r.next() % 4) {
        case 0: inner = key_decoder_csi(r); break;
        case 1: inner = key_decoder_ss3(r); break;
        case 2: inner = kEsc + "[[A"; break;
        default:
          inner = setup.keys.empty() ? kEsc + "[A" : setup.keys[r.next() % setup.keys.size()].bytes;
          if (inner.size() < 2 || inner[0] != '\x1b' || inner[1] == '\x1b') inner = kEsc + "[A";
      }
      bytes = kEsc + inner;
      return;
    }
    case kInvalid: {
      const uint8_t invalid[] = {0x80, 0xBF, 0xC0, 0xC1, 0xF5, 0xFF};
      uint8_t b = setup.utf8 ? invalid[r.next() % sizeof invalid] : kKeyDecoderC1First + r.next() % 32;
      if (!setup.utf8 && key_decoder_c1_intro(b)) b = kC1St;  // ST alone ends nothing
      bytes = std::string(1, static_cast<char>(b));
      e.what = Expect::ExactKey;
      e.code = key::kUnknown;
      return;
    }
    case kSgrMouse: {
      int cb = r.next();
      int col = 1 + (r.next() << 8 | r.next()) % 999;
      int row = 1 + r.next() % 99;
      bool released = r.next() & 1;
      bytes = kEsc + "[<" + std::to_string(cb) + ";" + std::to_string(col) + ";" + std::to_string(row) +
              (released ? "m" : "M");
      e = key_decoder_mouse(cb, row, col, released, false);
      return;
    }
    case kX10Mouse: {
      uint8_t cb = 32 + r.next() % 224;
      uint8_t col = 33 + r.next() % 223;
      uint8_t row = 33 + r.next() % 223;
      bytes = kEsc + "[M" + static_cast<char>(cb) + static_cast<char>(col) + static_cast<char>(row);
      e = key_decoder_mouse(cb - 32, row - 32, col - 32, false, true);
      return;
    }
    case kString: {
      bool eightBit = !setup.utf8 && (r.next() & 1);
      char intro = kStringIntros[r.next() % kStringIntros.size()];
      bytes = eightBit ? std::string(1, static_cast<char>(intro + kC1ToSevenBit)) : kEsc + intro;
      int length = r.next() % 40;
      for (int i = 0; i < length; ++i) bytes += static_cast<char>(0x20 + r.next() % 0x5F);
      const std::string ends[] = {"\a", kEsc + "\\", std::string(1, static_cast<char>(kC1St))};
      bytes += ends[r.next() % (setup.utf8 ? 2 : 3)];
      e.what = Expect::Nothing;  // a reply, no key
      return;
    }
    case kCharacterForm: {
      // A letter with no modifier, Shift, Alt or Ctrl, as CSI u or modifyOtherKeys sends it.
      char c = static_cast<char>('a' + r.next() % 26);
      int mods = r.next() % 4;
      const int bits[] = {0, 1, 2, 4};
      int16_t codes[] = {c, static_cast<int16_t>(c - 'a' + 'A'), key::AltLetter(c), static_cast<int16_t>(c - 'a' + 1)};
      std::string m = std::to_string(1 + bits[mods]);
      bytes = r.next() & 1 ? kEsc + "[" + std::to_string(c) + ";" + m + "u"
                           : kEsc + "[27;" + m + ";" + std::to_string(c) + "~";
      e.what = Expect::ExactKey;
      e.code = codes[mods];
      if (codes[mods] == '\r' || codes[mods] == '\n') e.code = key::kEnter;
      if (codes[mods] == '\b') e.code = key::kBackspace;
      if (codes[mods] == '\t') e.code = key::kTab;
      return;
    }
    case kReport: {
      const char* const reports[] = {"[I",  "[O",      "[12;40R", "[?62;22c", "[>41;354;0c",
                                     "[0n", "[?1;2$y", "[?1u",    "[201~"};
      bytes = kEsc + reports[r.next() % (sizeof reports / sizeof reports[0])];
      e.what = Expect::Nothing;
      return;
    }
    case kPaste: {
      int length = r.next() % 12;
      std::string text;
      for (int i = 0; i < length; ++i) text += static_cast<char>(0x20 + r.next() % 0x5F);
      bytes = kEsc + "[200~" + text + "\r" + kEsc + "[201~";
      e.what = Expect::Pasted;
      e.pasted = text;
      return;
    }
    case kAltEsc:
      bytes = kEsc + kEsc;
      e.what = Expect::ExactKey;
      e.code = key::kAltEsc;
      return;
    default:
      bytes = kEsc;
      e.what = Expect::Esc;
      return;
  }
}

// One sequence made of input bytes, and what it must give; its kind.
Unit key_decoder_unit(const KeyDecoderSetup& setup, Reader& r, std::string& bytes, Expect& e) {
  Unit kind = static_cast<Unit>(r.next() % kUnitKinds);
  e = Expect{};
  key_decoder_make(setup, kind, r, bytes, e);
  return kind;
}

// The events of bytes fed in pieces of 1 to 9 bytes, the delay passing only at the end.
std::vector<InputEvent> key_decoder_in_pieces(const KeyDecoderSetup& setup, const std::string& bytes, uint32_t seed) {
  std::vector<InputEvent> out;
  KeyDecoderState state;
  std::string pending;
  size_t at = 0;
  while (at < bytes.size()) {
    seed = seed * 1103515245u + 12345u;
    size_t piece = 1 + (seed >> 16) % 9;
    pending += bytes.substr(at, piece);
    at += piece;
    size_t used = DecodeInput(setup, state, pending, false, out);
    FuzzCheck("key_decoder", used <= pending.size(), "more bytes used than given");
    pending.erase(0, used);
  }
  size_t used = DecodeInput(setup, state, pending, true, out);
  FuzzCheck("key_decoder", used == pending.size(), "bytes left over once the delay has passed");
  return out;
}

// True when two events are the same.
bool key_decoder_same(const InputEvent& a, const InputEvent& b) {
  return a.kind == b.kind && a.key == b.key && a.button == b.button && a.row == b.row && a.col == b.col;
}

}  // namespace

// Checks the decoder on the sequences the input describes; aborts when a property fails.
int FuzzKeyDecoder(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::vector<KeyDecoderSetup>& setups = key_decoder_setups();
  const KeyDecoderSetup& setup = setups[data[0] % setups.size()];
  Reader r{data + 2, size - 2};
  std::vector<std::string> units;
  std::vector<Expect> expects;
  std::vector<Unit> kinds;
  while (!r.done() && units.size() < 256) {
    std::string bytes;
    Expect e;
    kinds.push_back(key_decoder_unit(setup, r, bytes, e));
    units.push_back(bytes);
    expects.push_back(e);
  }
  // A lone Esc stays one only at the end; two Escs stay Alt+Esc only before
  // the end or what starts with another Esc.
  for (size_t i = units.size(); i-- > 0;) {
    if (i + 1 == units.size() || (kinds[i] != kLoneEsc && kinds[i] != kAltEsc)) continue;
    if (kinds[i] == kLoneEsc || units[i + 1][0] != '\x1b') {
      units.erase(units.begin() + static_cast<long>(i));
      expects.erase(expects.begin() + static_cast<long>(i));
      kinds.erase(kinds.begin() + static_cast<long>(i));
    }
  }
  // A sequence that the grammar reads as a report or a key's release gives
  // nothing, whatever stands around it: what it gives alone, it gives there.
  for (size_t i = 0; i < units.size(); ++i) {
    if (expects[i].what != Expect::AnyKey) continue;
    std::vector<InputEvent> alone;
    DecodeInput(setup, units[i], true, alone);
    FuzzCheck("key_decoder", alone.size() <= 1, "a sequence gives more than one event");
    if (alone.empty()) expects[i].what = Expect::Nothing;
  }
  std::string input;
  for (const std::string& u : units) input += u;

  std::vector<InputEvent> out;
  KeyDecoderState state;
  FuzzCheck("key_decoder", DecodeInput(setup, state, input, true, out) == input.size(),
            "bytes left over once the delay has passed");
  FuzzCheck("key_decoder", !state.pasting, "a paste goes on after its end");
  size_t at = 0;
  for (const Expect& e : expects) {
    if (e.what == Expect::Nothing) continue;
    if (e.what == Expect::Pasted) {
      for (char c : e.pasted) {
        FuzzCheck("key_decoder", at < out.size(), "fewer events than pasted characters");
        const InputEvent& ev = out[at++];
        FuzzCheck("key_decoder", ev.kind == InputEvent::Paste && ev.key == c, "a pasted character gives another event");
      }
      continue;
    }
    FuzzCheck("key_decoder", at < out.size(), "fewer events than sequences");
    const InputEvent& ev = out[at++];
    if (e.what == Expect::Mouse) {
      FuzzCheck("key_decoder", key_decoder_same(ev, e.mouse), "a mouse report gives another event");
      continue;
    }
    FuzzCheck("key_decoder", ev.kind == InputEvent::Key, "a key sequence gives a mouse event");
    FuzzCheck("key_decoder", (ev.key == key::kEsc) == (e.what == Expect::Esc),
              "Esc where no lone Esc was, or none where one was");
    if (e.what == Expect::ExactKey)
      FuzzCheck("key_decoder", ev.key == e.code, "a sequence gives another key than its own");
  }
  FuzzCheck("key_decoder", at == out.size(), "more events than sequences");

  std::vector<InputEvent> pieces = key_decoder_in_pieces(setup, input, data[1]);
  FuzzCheck("key_decoder", pieces.size() == out.size(), "input in pieces gives another number of events");
  for (size_t i = 0; i < out.size(); ++i)
    FuzzCheck("key_decoder", key_decoder_same(pieces[i], out[i]), "input in pieces gives other events");
  return 0;
}

#ifdef QV_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzKeyDecoder(data, size); }
#endif
