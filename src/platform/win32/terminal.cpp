#include "platform/terminal.h"

#include <windows.h>

#include "platform/win32/console_break.h"

namespace de103::platform {

struct Terminal::Device {};

std::optional<Terminal> Terminal::open() { return std::nullopt; }
Terminal::Terminal(std::unique_ptr<Device> device) : device_(std::move(device)) {}
Terminal::Terminal(Terminal&& other) noexcept = default;
Terminal::~Terminal() = default;
int Terminal::columns() const { return 0; }
int Terminal::lines() const { return 0; }
WindowSize Terminal::window_size() const { return {}; }
bool Terminal::utf8_locale() { return false; }
bool Terminal::write(std::string_view) { return true; }
ScreenCells* Terminal::cells() { return nullptr; }
TerminalInput Terminal::read(int) { return {TerminalInput::Kind::gone}; }
void Terminal::wake_up() {}
void Terminal::discard_input() {}

TerminalSession::TerminalSession(Terminal&, std::string) {}
TerminalSession::~TerminalSession() {}
void restore_terminal_now() {}

bool console_takes_break() { return false; }

}  // namespace de103::platform
