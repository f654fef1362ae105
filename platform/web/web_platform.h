// The platform of a web seat: one program's process speaks with the server
// over a socket (a socket pair the server made), in the messages of
// seat_protocol.h. The server relays them to the pupil's page and back.
//
// Screen: the video memory is shown whenever the program waits (for a key, a
// tone or a pause): the cells that changed since the last time go out as runs
// (kCells), then the cursor and the border when they changed. kRedraw sends
// everything again (the page came back after a lost connection).
// Keyboard: the page's key messages, as TypedKeys, wait in a TypeAhead of 15
// keys; a key that does not fit rings the bell at once.
// Sound: a tone goes to the page (kTone) and takes its time here, keys
// arriving meanwhile; the bell is kBell.
// Printer: a job goes to the page as text (kPrint), which opens it as a
// printable page.
//
// The program is ended as a terminal that hangs up: when the server closes
// its side of the socket (the tab closed, the time to come back passed, the
// server stops), or, with handleSignals, on SIGTERM, SIGINT, SIGHUP and the
// other requests to stop, the waits throw EndRequest and the program saves
// what would be lost. A write that fails (the server is gone) ends it the
// same way at its next wait.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/type_ahead.h"
#include "platform/web/seat_protocol.h"

namespace exo::web {

struct WebSeatOptions {
  int fd = -1;                 // the socket to the server (not closed by the platform)
  bool colour = true;          // a colour display (false: monochrome, NO_COLOR)
  bool sound = true;           // the tones are sent to the page (false: silent, they still take their time)
  bool handleSignals = false;  // own the process's requests to stop (one seat per process)
};

class WebPlatform final : public Platform {
 public:
  explicit WebPlatform(const WebSeatOptions& options);
  ~WebPlatform() override;
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  // Shows the video memory: the cells that changed, the cursor, the border.
  void present();
  // A line of what the program tells as it ends, for the server's log.
  void sendEndLine(std::string_view utf8Line);

  bool colourDisplay() const override { return options_.colour; }
  VideoMemory& video() override { return video_; }
  void setCursor(int column, int row) override;
  int cursorColumn() const override { return cursorColumn_; }
  int cursorRow() const override { return cursorRow_; }
  void setCursorShape(CursorShape shape) override { shape_ = shape; }
  void setBorder(uint8_t colour) override { border_ = colour; }
  uint8_t rawKey() override;
  bool keyWaiting() override;
  void flushKeyboard() override;
  bool waitForKey(unsigned milliseconds) override;
  int keyPartsLeft() const override { return keys_.partsLeft(); }
  void playTone(unsigned frequency, double seconds) override;
  void bell() override;
  bool printerReady() override { return !gone_; }
  bool printJob(std::string_view cp437Bytes) override;

 private:
  // Waits at most timeoutMs (-1: no limit) for a message or a signal and
  // takes what came; throws EndRequest when the program must end.
  void pump(int timeoutMs);
  void readMessages();
  void take(const Message& message);
  void ringRefusals();
  void send(std::string_view bytes);
  void appendCells(std::string& out);

  WebSeatOptions options_;
  int signalPipe_[2] = {-1, -1};
  VideoMemory video_{};
  VideoMemory shown_{};
  bool full_ = true;  // the next present sends every cell, the cursor and the border
  int cursorColumn_ = 0, cursorRow_ = 0;
  CursorShape shape_ = CursorShape::Normal;
  uint8_t border_ = 0;
  std::string shownCursor_;  // the kCursor payload last sent
  int shownBorder_ = -1;
  MessageDecoder decoder_;
  std::vector<Message> incoming_;
  TypeAhead keys_;
  bool waitingSent_ = false;  // kWaiting sent, and no key taken since
  bool hungUp_ = false;       // the server closed its side: no more keys
  bool gone_ = false;         // a write to the server failed: nothing more can be sent
};

}  // namespace exo::web
