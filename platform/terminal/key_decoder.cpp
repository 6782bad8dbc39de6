#include "platform/terminal/key_decoder.h"

#include <string>
#include <string_view>

#include "platform/terminal/console.h"
#include "platform/text/cp437_conversion.h"

namespace quav {
namespace {

// The escape sequences understood, written without their leading ESC, and
// the PC scan code each gives. "ESC [" sequences are matched with their
// modifiers removed: ESC [ 1 ; 5 A matches "[A", ESC [ 5 ; 3 ~ matches "[5~".
// "ESC O" sequences are matched on their final byte alone.
struct EscapeKey {
  std::string_view sequence;
  int scanCode;
};
constexpr EscapeKey kEscapeKeys[] = {
    // Cursor keys, normal and application mode.
    {"[A", 72},
    {"[B", 80},
    {"[C", 77},
    {"[D", 75},
    {"OA", 72},
    {"OB", 80},
    {"OC", 77},
    {"OD", 75},
    // Home and End: xterm, application mode, VT220 and rxvt forms.
    {"[H", 71},
    {"[F", 79},
    {"OH", 71},
    {"OF", 79},
    {"[1~", 71},
    {"[4~", 79},
    {"[7~", 71},
    {"[8~", 79},
    // Editing keypad.
    {"[2~", 82},
    {"[3~", 83},
    {"[5~", 73},
    {"[6~", 81},
    // F1-F4: VT100 form, and xterm's form with a modifier (ESC [ 1 ; 2 P).
    {"OP", 59},
    {"OQ", 60},
    {"OR", 61},
    {"OS", 62},
    {"[P", 59},
    {"[Q", 60},
    {"[R", 61},
    {"[S", 62},
    // F1-F12: VT220 form.
    {"[11~", 59},
    {"[12~", 60},
    {"[13~", 61},
    {"[14~", 62},
    {"[15~", 63},
    {"[17~", 64},
    {"[18~", 65},
    {"[19~", 66},
    {"[20~", 67},
    {"[21~", 68},
    {"[23~", 133},
    {"[24~", 134},
    // F1-F5: Linux console form.
    {"[[A", 59},
    {"[[B", 60},
    {"[[C", 61},
    {"[[D", 62},
    {"[[E", 63},
};

int ScanCodeOf(std::string_view sequence) {
  for (const EscapeKey& key : kEscapeKeys) {
    if (key.sequence == sequence) return key.scanCode;
  }
  return -1;
}

// "[1;5A" -> "[A", "[5;3~" -> "[5~": the first parameter counts only for
// "~" keys, and a 1 before a letter is the default that carries a modifier.
std::string WithoutModifiers(std::string_view csi) {
  char final = csi.back();
  std::string_view parameters = csi.substr(1, csi.size() - 2);
  std::string_view first = parameters.substr(0, parameters.find(';'));
  std::string key = "[";
  if (final == '~' || (first != "" && first != "1")) key += first;
  key += final;
  return key;
}

bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

// The PC scan code of Alt with a printable key: the letter keys' own scan
// codes (either case), the digit row's Alt codes 120-129 (1 to 9, then 0),
// and kAltOtherScanCode for the rest.
int AltScanCode(unsigned char byte) {
  static constexpr unsigned char kLetterScanCodes[26] = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
  };
  if (byte >= 'a' && byte <= 'z') return kLetterScanCodes[byte - 'a'];
  if (byte >= 'A' && byte <= 'Z') return kLetterScanCodes[byte - 'A'];
  if (byte >= '1' && byte <= '9') return 120 + (byte - '1');
  if (byte == '0') return 129;
  return kAltOtherScanCode;
}

bool IsCsiParameterOrIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::Feed(unsigned char byte) {
  switch (state_) {
    case State::kGround: FeedGround(byte); return;
    case State::kEscape:
      if (byte == '[') return StartSequence(State::kCsi, '[');
      if (byte == 'O') return StartSequence(State::kSs3, 'O');
      state_ = State::kGround;
      if (IsPrintableAscii(byte)) return PushAlt(byte);
      keys_.push_back(kKeyEscape);  // ESC then a control or non-ASCII key: two keys
      FeedGround(byte);
      return;
    case State::kCsi:
      if (IsCsiParameterOrIntermediate(byte)) break;
      if (byte == '[' && length_ == 1) {
        state_ = State::kLinuxFunction;
        break;
      }
      if (IsFinal(byte)) return Finish(static_cast<char>(byte));
      CutSequence();  // the byte stands alone
      FeedGround(byte);
      return;
    case State::kSs3:
      if (byte >= 0x30 && byte <= 0x3F) {  // a modifier
        introducerOnly_ = false;
        return;
      }
      [[fallthrough]];
    case State::kLinuxFunction:
      if (IsFinal(byte)) return Finish(static_cast<char>(byte));
      CutSequence();
      FeedGround(byte);
      return;
  }
  introducerOnly_ = false;
  if (length_ < kMaxSequence) {
    sequence_[length_++] = static_cast<char>(byte);
  } else {
    overflow_ = true;
  }
}

void KeyDecoder::StartSequence(State state, char introducer) {
  state_ = state;
  sequence_[0] = introducer;
  length_ = 1;
  overflow_ = false;
  introducerOnly_ = true;
}

void KeyDecoder::CutSequence() {
  const bool alone = introducerOnly_;
  state_ = State::kGround;
  introducerOnly_ = false;
  // ESC [ or ESC O alone was Alt with that key; anything longer is dropped.
  if (alone) PushAlt(static_cast<unsigned char>(sequence_[0]));
}

void KeyDecoder::PushAlt(unsigned char byte) {
  keys_.push_back(kKeyExtended);
  keys_.push_back(AltScanCode(byte));
}

void KeyDecoder::Finish(char final) {
  State state = state_;
  state_ = State::kGround;
  introducerOnly_ = false;
  if (overflow_ || length_ >= kMaxSequence) return;
  sequence_[length_++] = final;
  std::string_view sequence(sequence_, length_);
  int scanCode = ScanCodeOf(state == State::kCsi ? WithoutModifiers(sequence) : sequence);
  if (scanCode < 0) return;  // unknown: dropped whole
  keys_.push_back(kKeyExtended);
  keys_.push_back(scanCode);
}

void KeyDecoder::FeedGround(unsigned char byte) {
  bool afterCr = lastWasCr_;
  lastWasCr_ = false;
  if (utf8_ && (byte >= 0x80 || utf8Decoder_.Pending())) return FeedUtf8(byte);
  switch (byte) {
    case 0x1B: state_ = State::kEscape; return;
    case '\r':
      lastWasCr_ = true;
      keys_.push_back(kKeyEnter);
      return;
    case '\n':
      if (!afterCr) keys_.push_back('\n');  // CR LF is one Enter
      return;
    case 0x7F:
    case 0x08: keys_.push_back(kKeyBackspace); return;
    default: keys_.push_back(byte);
  }
}

void KeyDecoder::FeedUtf8(unsigned char byte) {
  Utf8Step step = utf8Decoder_.Feed(byte);
  if (step.kind == Utf8Step::kChar) {
    // Typed text is stored as the user meant it: a typographic quote or dash
    // from the keyboard layout becomes its plain look-alike, "..." for an
    // ellipsis as if typed (the line editor keeps what fits), '?' for what
    // has no plain form.
    std::string cp437;
    AppendCharacterAsCp437(cp437, step.ch, {.nullByte = NullByte::kBlank, .lookAlikes = true});
    for (char c : cp437) keys_.push_back(static_cast<unsigned char>(c));
  }
  if (step.kind == Utf8Step::kInvalid) keys_.push_back('?');
  if (step.retry) FeedGround(byte);
}

void KeyDecoder::TimeoutPassed() {
  if (state_ == State::kEscape) {
    keys_.push_back(kKeyEscape);
    state_ = State::kGround;
    return;
  }
  CutSequence();
}

void KeyDecoder::InputEnded() {
  TimeoutPassed();
  if (utf8Decoder_.Reset()) keys_.push_back('?');
}

int KeyDecoder::NextKey() {
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace quav
