#pragma once

namespace de103::run {

#if defined(__has_builtin)
#if __has_builtin(__builtin_COLUMN)
#define DE103_CALL_COLUMN() __builtin_COLUMN()
#endif
#endif
#ifndef DE103_CALL_COLUMN
#define DE103_CALL_COLUMN() 0u  // the line alone tells the call sites apart
#endif

// The place in the program from which an operation was called: taken as a default argument,
// like std::source_location, which not every compiler in use provides yet.
class CallSite {
 public:
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE(),
                                    unsigned column = DE103_CALL_COLUMN()) {
    return CallSite(file, line, column);
  }

  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }
  constexpr unsigned column() const { return column_; }

 private:
  constexpr CallSite(const char* file, unsigned line, unsigned column)
      : file_(file), line_(line), column_(column) {}

  const char* file_;
  unsigned line_;
  unsigned column_;
};

}  // namespace de103::run
