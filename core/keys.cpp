// The key reader: live keys are logged into the WorkLog, a replay takes them
// back from it, the teacher's keys are read and not logged.
#include "core/keys.h"

#include "core/program.h"

namespace exo {

namespace {

// The replay's pause between two codes: a fraction of a second, cut short by any key.
constexpr unsigned kReplayPauseMilliseconds = 150;

uint8_t readLive(Program& program) {
  ProgramState& st = program.state();
  uint8_t code = program.platform.rawKey();
  // FFh is the log's end marker: logged, it would cut the pupil's work there.
  // No key gives it (the terminal turns the no-break space into a space); a
  // byte FFh is taken as the space it shows.
  if (code == kLogEnd) code = ' ';
  if (st.inputMode != InputMode::kLive) return code;
  if (st.keyCount < 0xFFFF) ++st.keyCount;  // every read from the 2000th on stays the abort key
  if (st.keyCount >= kWorkLogSize) code = key::kAbort;
  WorkLog& log = program.data.log;
  if (st.logPosition < kWorkLogSize) {
    log.bytes[st.logPosition] = code;
    ++st.logPosition;
    if (st.logPosition < kWorkLogSize) log.bytes[st.logPosition] = kLogEnd;
  }
  return code;
}

uint8_t readReplayed(Program& program) {
  ProgramState& st = program.state();
  WorkLog& log = program.data.log;
  // From the end marker on (and at the end of the log) every read gives the
  // abort key, so that a log cut in the middle of a turn ends the replay.
  if (st.logPosition >= kWorkLogSize || log.bytes[st.logPosition] == kLogEnd) {
    st.runRequest = RunRequest::kNone;
    program.keyReader.lastReplayedCode = key::kAbort;
    return key::kAbort;
  }
  const uint8_t code = log.bytes[st.logPosition];
  ++st.logPosition;
  Platform& platform = program.platform;
  platform.flushKeyboard();
  if (code != 0 && program.keyReader.lastReplayedCode != 0) {
    if (platform.waitForKey(kReplayPauseMilliseconds)) {
      if (waitForAnyKey(program, KeySource::Keyboard) == key::kAbort) {
        platform.flushKeyboard();
        waitForAnyKey(program, KeySource::Keyboard);
      }
    }
  }
  if (st.logPosition >= kWorkLogSize || log.bytes[st.logPosition] == kLogEnd) st.runRequest = RunRequest::kNone;
  program.keyReader.lastReplayedCode = code;
  return code;
}

}  // namespace

TeacherKeys::TeacherKeys(Program& program) : program_(program), saved_(program.state().inputMode) {
  program.state().inputMode = InputMode::kTeacher;
}

TeacherKeys::~TeacherKeys() { program_.state().inputMode = saved_; }

uint8_t readKey(Program& program) {
  if (program.state().inputMode == InputMode::kReplay) return readReplayed(program);
  return readLive(program);
}

uint8_t waitForAnyKey(Program& program, KeySource source) {
  const auto next = [&] { return source == KeySource::Keyboard ? program.platform.rawKey() : readKey(program); };
  const uint8_t code = next();
  if (code != key::kExtended) return code;
  return next() == key::kAltT ? key::kAbort : key::kExtended;
}

}  // namespace exo
