#pragma once
// Turns the bytes a keyboard sends into the key codes the program reads:
// plain characters, and keys that send an escape sequence as the two codes
// 0 and their PC scan code. Pure: the caller reads the bytes and tells the
// decoder when the escape timeout has passed.
//
// ESC is read three ways:
//   ESC [ ... final, ESC O final   a key from the table (cursor, F-keys ...)
//   ESC then a printable ASCII byte before the timeout
//                                  Alt plus that key, as the PC keyboard gives
//                                  it: 0, then the key's scan code
//   ESC alone until the timeout    the Escape key, 27
// ESC [ and ESC O with nothing after them are Alt+[ and Alt+Shift+O.

#include <cstddef>
#include <deque>

#include "platform/text/utf8.h"

namespace quav {

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Escape key.
inline constexpr int kEscapeTimeoutMs = 30;

// The second code of Alt with a key that has no scan code here (punctuation,
// space). No PC key has it, and it is neither a digit nor a letter, so no
// prompt takes it for a choice, even when it reads the second code as a key.
inline constexpr int kAltOtherScanCode = 0xFF;

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8, and multibyte characters become their
  // CP437 codes; otherwise every byte is a key of its own.
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  void Feed(unsigned char byte);
  // An escape sequence has begun: wait at most kEscapeTimeoutMs for the next
  // byte, then call TimeoutPassed.
  bool AwaitingSequence() const { return state_ != State::kGround; }
  // No further byte came: a lone ESC is the Escape key, ESC [ or ESC O alone
  // is Alt with that key, a longer cut sequence is dropped.
  void TimeoutPassed();
  // Input has ended: as TimeoutPassed, and an unfinished character is '?'.
  void InputEnded();

  bool HasKey() const { return !keys_.empty(); }
  int NextKey();  // requires HasKey()
  std::size_t KeysWaiting() const { return keys_.size(); }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction };
  void FeedGround(unsigned char byte);
  void FeedUtf8(unsigned char byte);
  void Finish(char final);
  void StartSequence(State state, char introducer);
  // The sequence ends before its final byte.
  void CutSequence();
  void PushAlt(unsigned char byte);

  bool utf8_;
  State state_ = State::kGround;
  bool lastWasCr_ = false;
  // The sequence after ESC, kept up to a length no real key exceeds; longer
  // ones are read to their end and dropped.
  static constexpr std::size_t kMaxSequence = 16;
  char sequence_[kMaxSequence] = {};
  std::size_t length_ = 0;
  bool overflow_ = false;
  bool introducerOnly_ = false;  // nothing after ESC [ or ESC O yet
  Utf8Decoder utf8Decoder_;
  std::deque<int> keys_;
};

}  // namespace quav
